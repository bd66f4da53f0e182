#pragma once
// The "social-rooms" thread: keeps Brusk Net's two public chat rooms (World
// and LFG) up to date over single HTTP requests, posts the player's lines,
// asks once to unlock chat, and reports everything to the interface as room
// events. It shares nothing with the interface but its two channels and the
// repaint request, and ends when the interface drops either of them.
//
// The rooms protocol (text/plain, the social pass as bearer):
//   GET  /social/world?after=N  |  /social/lfg?after=N  -> "row|..." lines
//   POST /social/world  "{client id}|{text}"
//   POST /social/lfg    "{client id}|-|{text}"          -> "ok|{line id}"
//   POST /social/hello  "{display name}"                -> 200
//
// An answer is read up to the transport's cap. One cut there gives the rows
// that came whole, and the room is asked for the rest a second later; a row
// that alone passes the cap is left out (said so in the room and the
// activity log) and the cursor moves past it, so one such row never stops
// the room.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "account/account_api.h"
#include "brusk-basics/channel.h"
#include "brusk-basics/secret.h"
#include "brusk-protocol/rooms.h"

namespace brusk::app::social {

// 0 World, 1 Lfg.
using RoomKind = std::uint8_t;
inline constexpr RoomKind kWorldRoom = 0;
inline constexpr RoomKind kLfgRoom = 1;

using protocol::RoomLine;

// What a room shows instead of, or above, its lines.
struct RoomNotice {
  enum Kind : std::uint8_t { Clear, Text, SignIn };
  Kind kind = Clear;
  std::string text;  // Text only
  static RoomNotice clear() { return {Clear, {}}; }
  static RoomNotice sentence(std::string text) { return {Text, std::move(text)}; }
  static RoomNotice sign_in() { return {SignIn, {}}; }
  bool operator==(const RoomNotice&) const = default;
};

// A line to post, already checked and trimmed.
struct RoomCommand {
  std::string text;
  RoomKind room = kWorldRoom;
  bool operator==(const RoomCommand&) const = default;
};

struct RoomNoticeEvent {
  RoomNotice notice;
  RoomKind room = kWorldRoom;
  bool operator==(const RoomNoticeEvent&) const = default;
};
struct RoomLinesEvent {
  std::vector<RoomLine> lines;  // answer order, never empty
  RoomKind room = kWorldRoom;
  bool operator==(const RoomLinesEvent&) const = default;
};
struct LineSentEvent {
  std::string text;
  std::uint64_t line_id = 0;
  RoomKind room = kWorldRoom;
  bool operator==(const LineSentEvent&) const = default;
};
struct LineFailedEvent {
  std::string text;
  std::string message;
  RoomKind room = kWorldRoom;
  bool operator==(const LineFailedEvent&) const = default;
};
// A row too large for one answer: the room goes on after it without it.
struct RoomLineLeftOutEvent {
  std::uint64_t line_id = 0;
  RoomKind room = kWorldRoom;
  bool operator==(const RoomLineLeftOutEvent&) const = default;
};
using RoomEvent = std::variant<RoomNoticeEvent, RoomLinesEvent, LineSentEvent, LineFailedEvent, RoomLineLeftOutEvent>;

using RoomCommands = basics::Channel<RoomCommand>;
using RoomEvents = basics::Channel<RoomEvent>;

// Texts the thread reports.
namespace room_text {
inline constexpr std::string_view kConnecting = "Connecting\xE2\x80\xA6";
inline constexpr std::string_view kOutOfReach = "Brusk Net is out of reach (no network?).";
inline constexpr std::string_view kNoAnswer = "Brusk Net does not answer.";
inline constexpr std::string_view kTooLarge = "Brusk Net's answer was too large to read.";
inline constexpr std::string_view kSignInRefused = "Brusk Net did not take the sign-in.";
inline constexpr std::string_view kNotOpen = "This chat room isn't open yet.";
inline constexpr std::string_view kPlayOnce = "Play once to unlock chat.";
inline constexpr std::string_view kNotConnected = "Chat isn't connected yet.";
inline constexpr std::string_view kSignIn = "Sign in to chat.";
inline constexpr std::string_view kWait = "Please wait a moment.";
inline constexpr std::string_view kNotSent = "That line was not sent. Try again in a moment.";
}  // namespace room_text

// The notice for a classified answer; none leaves the room's notice as it is.
std::optional<RoomNotice> room_notice(protocol::RoomReply::Class kind);

// A text from the service may be shown as it is only when it is a plain,
// short sentence: 1 to 140 characters, an upper-case first letter, ending
// in . ! ? or an ellipsis, without [ ] { } < > " = \ / _ | and without "HTTP".
bool is_showable_message(std::string_view text);
std::string message_or_fallback(std::string_view text, std::string_view fallback);

// The thread's clock and its wait for the next command; tests give their own
// so a whole day of polling runs at once.
class RoomsClock {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~RoomsClock() = default;
  virtual Clock::time_point now() = 0;
  // Takes the next command, waiting until `until` at most; a command already
  // waiting comes first even when `until` has passed.
  virtual RoomCommands::Status wait(RoomCommands::Receiver& commands, Clock::time_point until,
                                    std::optional<RoomCommand>& out) = 0;
};
std::unique_ptr<RoomsClock> real_rooms_clock();

struct RoomsStart {
  std::string host;
  std::uint16_t port = 443;
  bool secure = true;
  // A fresh social pass, or none (`social_pass_for`): any failure, signed out
  // included, gives none.
  std::function<std::optional<basics::SecretBuffer>()> pass_source;
  // The signed-in account's display name, or none.
  std::function<std::optional<std::string>()> name_source;
  std::optional<RoomCommands::Receiver> commands;
  std::optional<RoomEvents::Sender> events;
  std::function<void()> repaint;
  // Made from the address when none is given: the HTTPS account client for
  // the host and port, or the plain client for 127.0.0.1 at the port.
  std::unique_ptr<account::ServiceTransport> transport;
  std::unique_ptr<RoomsClock> clock;  // the real clock when none
  // The client id of each posted line: 16 random bytes as 32 lower-case
  // hexadecimal digits, none when the system gives no random bytes.
  std::function<std::optional<std::string>()> client_id;
};

// The thread's whole state; `step` is one turn of its loop.
class RoomsWorker {
 public:
  explicit RoomsWorker(RoomsStart start);
  // One turn: a command posted, or the due rooms polled. False when the
  // thread is to end (a channel end is gone).
  bool step();

  struct Poll {
    std::optional<RoomNotice> last_notice;
    RoomsClock::Clock::time_point due;
    std::uint64_t after = 0;
  };
  const Poll& poll_state(RoomKind room) const { return polls_[room]; }

 private:
  enum class Polled : std::uint8_t { Done, Unlocked, Ended };
  std::optional<std::string> bearer();
  bool send(RoomEvent event);
  Polled poll_room(RoomKind room);
  bool post_line(RoomCommand command);

  RoomsStart s_;
  Poll polls_[2];
  std::optional<std::string> pass_;
  RoomsClock::Clock::time_point pass_stored_at_{};
  bool hello_tried_ = false;
};

// The body of the thread, and its start on a detached thread named
// "social-rooms" (false, with one line on standard error, when it cannot).
void social_rooms_thread(RoomsStart start);
bool spawn_social_rooms_thread(RoomsStart start);

}  // namespace brusk::app::social
