#include "app/social/room_lines.h"

#include <fmt/format.h>

#include "brusk-chat-guard/item_link.h"

namespace brusk::app::social {

RoomState room_state(const SocialState& s, RoomKind room) {
  auto it = s.room_views.find(room);
  if (it == s.room_views.end()) return RoomSignIn{};
  switch (it->second.notice.kind) {
    case RoomNotice::Clear: return RoomOpen{};
    case RoomNotice::Text: return RoomClosed{it->second.notice.text};
    case RoomNotice::SignIn: return RoomSignIn{};
  }
  return RoomSignIn{};
}

std::optional<std::string> submit_room_line(const SocialState& s, RoomKind room, std::string_view text) {
  const RoomState state = room_state(s, room);
  if (std::holds_alternative<RoomSignIn>(state)) return std::string(room_text::kSignIn);
  if (const auto* closed = std::get_if<RoomClosed>(&state)) return closed->sentence;
  auto line = chat_guard::check_room_line(text);
  if (!line) return chat_guard::room_line_rule_text();
  if (!s.rooms_sender || !s.rooms_sender->send(RoomCommand{std::move(*line), room}))
    return std::string(room_text::kNoAnswer);
  return std::nullopt;
}

std::optional<std::string> left_out_text(const SocialState& social, RoomKind room) {
  const auto it = social.room_views.find(room);
  if (it == social.room_views.end() || it->second.left_out == 0) return std::nullopt;
  const std::uint32_t n = it->second.left_out;
  return n == 1 ? std::string("A line too long to show was left out.")
                : fmt::format("{} lines too long to show were left out.", n);
}

}  // namespace brusk::app::social
