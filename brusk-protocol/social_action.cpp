/*
 * Turns social-window actions into outgoing requests and keeps the stored chat log bounded.
 * mentions_everyone supplies the mention flag that request_from_action sets on group channel
 * lines.
 */
#include "brusk-protocol/social_action.h"

#include "brusk-protocol/text.h"

namespace brusk::protocol {

void trim_chat_log(LineStore& store) {
  // With 250 lines, n is 50 and 200 lines stay. line_ids loses the same first 50, or is emptied
  // when it holds 50 or fewer.
  if (store.lines.size() <= kKeptLines) return;
  std::size_t n = store.lines.size() - kKeptLines;
  store.lines.erase(store.lines.begin(), store.lines.begin() + static_cast<std::ptrdiff_t>(n));
  if (store.line_ids.size() <= n)
    store.line_ids.clear();
  else
    store.line_ids.erase(store.line_ids.begin(), store.line_ids.begin() + static_cast<std::ptrdiff_t>(n));
}

bool mentions_everyone(std::string_view text) {
  std::string lowered = unicode_lower(trim_leading_white_space(text));
  // Only the prefix is checked, so "  @ALL", "@all" and "@allies" all match, and anything shorter
  // than four characters never does.
  return lowered.size() >= 4 && std::string_view(lowered).substr(0, 4) == "@all";
}

std::optional<ClientMessage> request_from_action(const SocialAction& action) {
  if (const auto* send = std::get_if<SendRequest>(&action)) {
    // Only a request wrapped as GroupRequestMessage is passed on. Any other message in a
    // SendRequest gives none.
    if (std::holds_alternative<GroupRequestMessage>(send->message)) return send->message;
    return std::nullopt;
  }
  if (const auto* say = std::get_if<SayInGroupChannel>(&action)) {
    return group_request(SayInGroup{say->group.id, say->channel, say->text, 0, mentions_everyone(say->text)});
  }
  return std::nullopt;
}

ClientMessage report_request(const AskReport& action, std::uint8_t reason) {
  // Only the name, the line number and the line text go into the report.
  if (action.line) return PlayerReport{ReportLine{action.name, action.line->line, action.line->text}, reason};
  return PlayerReport{ReportPlayerName{action.name}, reason};
}

}  // namespace brusk::protocol
