#include "brusk-net-client/social_model.h"

#include <algorithm>
#include <set>

namespace brusk::net_client {

using namespace protocol;

void apply_social_message(SocialModel& model, const ServerMessage& message, const ConversationOpen& open) {
  if (const auto* m = std::get_if<Welcome>(&message)) {
    model.friend_code = m->friend_code;
    model.own_name = m->own_name;
  } else if (const auto* m = std::get_if<FriendList>(&message)) {
    model.friend_list = *m;
    std::set<std::string, std::less<>> listed;
    for (const auto& f : m->friends) listed.insert(f.code);
    std::erase_if(model.friend_states, [&](const auto& e) { return !listed.contains(e.first); });
    std::erase_if(model.friend_details, [&](const auto& e) { return !listed.contains(e.first); });
  } else if (const auto* m = std::get_if<FriendState>(&message)) {
    model.friend_states[m->code] = static_cast<std::uint8_t>(m->state.value);
  } else if (const auto* m = std::get_if<WhisperLine>(&message)) {
    auto& lines = model.whispers[m->code];
    StoredLine line;
    line.sender = m->mine ? model.friend_code : m->code;
    line.sender_display = m->mine ? model.own_name : m->name;
    line.text = m->text;
    line.line_value = m->time;
    line.mine = m->mine;
    lines.push_back(std::move(line));
    if (lines.size() > kKeptLines) lines.erase(lines.begin(), lines.end() - kKeptLines);
    if (!m->mine && !(open && open(m->code))) ++model.unread_whispers[m->code];
  } else if (const auto* m = std::get_if<Refusal>(&message)) {
    model.refusal = m->reason.value;
  } else if (const auto* m = std::get_if<FriendDetail>(&message)) {
    model.friend_details[m->code] = FriendNote{m->byte, m->text};
    ++model.detail_changes;
  } else if (const auto* m = std::get_if<NamePairs>(&message)) {
    model.name_pairs = m->pairs;
  } else if (std::holds_alternative<ReportTaken>(message)) {
    model.status_text = std::string(kReportTakenText);
  } else if (const auto* m = std::get_if<StatusText>(&message)) {
    model.status_text = m->text;
  } else if (const auto* m = std::get_if<Favourites>(&message)) {
    model.favourites = m->codes;
    std::sort(model.favourites.begin(), model.favourites.end());
    model.favourites.erase(std::unique(model.favourites.begin(), model.favourites.end()), model.favourites.end());
  }
}

}  // namespace brusk::net_client
