/*
 * Decides whether a World or LFG room takes lines, and places rows a room left out among its shown
 * lines. room_state derives the state from the room view's notice. submit_room_line checks that
 * state, then the chat guard's room line rules, then queues the checked line to the rooms thread.
 * At the first failing step it returns the sentence that refuses the line.
 */
#include "app/social/room_lines.h"

#include <algorithm>

#include <fmt/format.h>

#include "brusk-chat-guard/item_link.h"

namespace brusk::app::social {

RoomState room_state(const SocialState& s, RoomKind room) {
  auto it = s.room_views.find(room);
  // A room without a view counts as needing sign-in.
  if (it == s.room_views.end()) return RoomSignIn{};
  switch (it->second.notice.kind) {
    case RoomNotice::Clear: return RoomOpen{};
    case RoomNotice::Text: return RoomClosed{it->second.notice.text};
    case RoomNotice::SignIn: return RoomSignIn{};
  }
  // Reached only for a notice kind outside the three handled.
  return RoomSignIn{};
}

std::optional<std::string> submit_room_line(const SocialState& s, RoomKind room, std::string_view text) {
  const RoomState state = room_state(s, room);
  if (std::holds_alternative<RoomSignIn>(state)) return std::string(room_text::kSignIn);
  if (const auto* closed = std::get_if<RoomClosed>(&state)) return closed->sentence;
  auto line = chat_guard::check_room_line(text);
  if (!line) return chat_guard::room_line_rule_text();
  // A missing sender or a failed send both give the no-answer sentence.
  if (!s.rooms_sender || !s.rooms_sender->send(RoomCommand{std::move(*line), room}))
    return std::string(room_text::kNoAnswer);
  return std::nullopt;
}

std::vector<LeftOutRows> left_out_rows(const std::vector<std::uint64_t>& line_ids,
                                       const std::vector<std::uint64_t>& left_out) {
  std::vector<LeftOutRows> out;
  for (const std::uint64_t id : left_out) {
    if (std::find(line_ids.begin(), line_ids.end(), id) != line_ids.end()) continue;  // it came after all
    // Before the first newer line (the lines need not have come in order).
    const auto before = static_cast<std::size_t>(
        std::find_if(line_ids.begin(), line_ids.end(), [id](std::uint64_t l) { return l > id; }) - line_ids.begin());
    // Because left_out is oldest first, neighbours landing at the same place merge into one row.
    if (!out.empty() && out.back().before == before) ++out.back().count;
    else out.push_back({before, 1});
  }
  return out;
}

}  // namespace brusk::app::social
