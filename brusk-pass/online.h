#pragma once
// The reason words the launcher and the game exchange in the pass folder
// (launcher-status.txt, online-state.txt), the sentence the player sees for
// each, and the one-line text of the game's online state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-pass/service_error.h"

namespace brusk::pass {

enum class OnlineReason : std::uint8_t {
  Offline = 0,
  ServiceDown = 1,
  SignedInElsewhere = 2,
  UpdateNeeded = 3,
  Banned = 4,
  Other = 5,
  WrongPassword = 6,
  TooManyTries = 7,
  WorldFull = 8,
  WorldDown = 9,
};

// The first six reasons: what the launcher writes into launcher-status.txt.
enum class LauncherStatus : std::uint8_t {
  Offline = 0,
  ServiceDown = 1,
  SignedInElsewhere = 2,
  UpdateNeeded = 3,
  Banned = 4,
  Other = 5,
};

// Exact comparison with the words of codes 0-4 and 6-9; anything else
// ("other" included) is Other.
OnlineReason online_reason_code(std::string_view word);
std::string_view online_reason_word(OnlineReason reason);
std::string_view online_reason_text(OnlineReason reason);

std::string_view launcher_status_word(LauncherStatus status);
std::string_view launcher_status_text(LauncherStatus status);
// "reason=" and the word, then a newline.
std::string launcher_status_line(LauncherStatus status);

// The reason the keeper reports to the game when a pass request fails.
LauncherStatus launcher_status_for(ServiceError error);

// The highest reconnect attempt online-state.txt may carry.
inline constexpr std::uint8_t kMostReconnectAttempts = 6;

struct OnlineState {
  enum class Kind : std::uint8_t { Online, Lost, Reconnecting, GaveUp };
  Kind kind = Kind::Online;
  std::uint8_t attempt = 0;                    // Reconnecting: 1 to 6
  OnlineReason reason = OnlineReason::Other;   // GaveUp
  bool operator==(const OnlineState&) const = default;
};

// The status strip's text for the game's online state; none while online.
std::optional<std::string> online_status_line(const OnlineState& state);

}  // namespace brusk::pass
