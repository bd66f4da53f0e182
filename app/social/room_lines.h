#pragma once
// Lines typed for the World or LFG room: whether the room is open, and the
// checks a line passes before it goes to the rooms thread.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

// What a room says of the rows it left out as too large to read (none when
// it left out none), and what hovering it says.
std::optional<std::string> left_out_text(const SocialState& social, RoomKind room);
inline constexpr std::string_view kLeftOutHover = "The room goes on without it; the activity log notes each one.";

}  // namespace brusk::app::social
