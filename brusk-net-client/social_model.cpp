#include "brusk-net-client/social_model.h"

#include <algorithm>

namespace brusk::net_client {

using namespace protocol;

// The same nine sentences as the service's refusal reasons.
std::string_view social_error_text(std::uint8_t code) { return refusal_text(code); }

void apply_social_message(SocialModel& model, const ServerMessage& message, const PlaceKey& open_place,
                          const std::vector<std::string>& open_tab_codes) {
  if (const auto* m = std::get_if<Welcome>(&message)) {
    model.own_code = m->friend_code;
    model.own_name = m->own_name;
  } else if (const auto* m = std::get_if<FriendList>(&message)) {
    // A refresh keeps what is known of those still listed: a friend in a
    // game stays there until the service says otherwise.
    auto unlisted = [&](const auto& e) {
      return std::none_of(m->friends.begin(), m->friends.end(), [&](const FriendEntry& f) { return f.code == e.first; });
    };
    std::erase_if(model.presence, unlisted);
    std::erase_if(model.looks, unlisted);
    model.friend_list = *m;
  } else if (const auto* m = std::get_if<FriendState>(&message)) {
    model.presence[m->code] = static_cast<std::uint8_t>(m->state.value);
  } else if (const auto* m = std::get_if<WhisperLine>(&message)) {
    ChatLine line;
    line.sender = m->mine ? model.own_code : m->code;
    line.sender_display = m->mine ? model.own_name : m->name;
    line.text = m->text;
    line.line_value = m->time;
    line.mine = m->mine;
    auto& lines = model.conversations[m->code];
    // The service greets every link with the recent whisper history: a line
    // already kept is the same line again, neither added nor counted.
    const bool kept = std::any_of(lines.begin(), lines.end(), [&](const ChatLine& l) {
      return l.line_value == line.line_value && l.sender == line.sender && l.text == line.text;
    });
    if (kept) return;
    lines.push_back(std::move(line));
    if (lines.size() > kConversationLines)
      lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kConversationLines));
    if (m->mine) return;
    if (open_place.tag == PlaceKey::Whispers && open_place.text == m->code) return;
    if (std::find(open_tab_codes.begin(), open_tab_codes.end(), m->code) != open_tab_codes.end()) return;
    ++model.unread[m->code];
  } else if (const auto* m = std::get_if<Refusal>(&message)) {
    model.error_code = static_cast<std::uint8_t>(m->reason.value);
  } else if (const auto* m = std::get_if<FriendDetail>(&message)) {
    model.looks[m->code] = FriendLook{m->byte, m->text};
  } else if (const auto* m = std::get_if<NamePairs>(&message)) {
    model.text_pairs = m->pairs;
  } else if (std::holds_alternative<ReportTaken>(message)) {
    model.status_text = std::string(kReportTakenText);
  } else if (const auto* m = std::get_if<StatusText>(&message)) {
    model.status_text = m->text;
  } else if (const auto* m = std::get_if<Favourites>(&message)) {
    model.favourites = std::set<std::string>(m->codes.begin(), m->codes.end());
  }
}

const FriendEntry* find_friend(const SocialModel& model, std::string_view code) {
  if (!model.friend_list) return nullptr;
  for (const auto& f : model.friend_list->friends)
    if (f.code == code) return &f;
  return nullptr;
}

std::string friend_name_or_code(const SocialModel& model, std::string_view code) {
  const FriendEntry* f = find_friend(model, code);
  return f ? f->name : std::string(code);
}

}  // namespace brusk::net_client
