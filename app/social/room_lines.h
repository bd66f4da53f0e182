#pragma once
// Lines typed for the World or LFG room: whether the room is open, and the
// checks a line passes before it goes to the rooms thread.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/social/chat_lines.h"
#include "app/social/social_state.h"

namespace brusk::app::social {

struct RoomOpen {
  bool operator==(const RoomOpen&) const = default;
};
struct RoomClosed {
  std::string sentence;  // the room's notice text
  bool operator==(const RoomClosed&) const = default;
};
struct RoomSignIn {
  bool operator==(const RoomSignIn&) const = default;
};
using RoomState = std::variant<RoomOpen, RoomClosed, RoomSignIn>;

RoomState room_state(const SocialState& social, RoomKind room);

// Queues the line for the rooms thread (none), or gives the sentence that
// refuses it: the room is not open, the line breaks the room line rules, or
// the rooms thread is gone ("Brusk Net does not answer.").
std::optional<std::string> submit_room_line(const SocialState& social, RoomKind room, std::string_view text);

// Where the rows a room left out as too large to read (`left_out`, oldest
// first) stood among the lines it shows (`line_ids`, as shown): before the
// first newer line; rows next to each other make one place.
std::vector<LeftOutRows> left_out_rows(const std::vector<std::uint64_t>& line_ids,
                                       const std::vector<std::uint64_t>& left_out);

}  // namespace brusk::app::social
