/*
 * Converts between reason codes, their words and the player's sentences by indexing two parallel
 * tables with the enum's value, so both tables must keep the OnlineReason order. LauncherStatus
 * shares codes 0 to 5 with OnlineReason and goes through the same tables by a cast. Service errors
 * fold into launcher statuses, and the game's online state becomes a status-strip sentence.
 */
#include "brusk-pass/online.h"

#include <array>

#include <fmt/format.h>

namespace brusk::pass {
namespace {
constexpr std::array<std::string_view, 10> kReasonWords = {
    "offline", "service-down", "signed-in-elsewhere", "update-needed", "banned",
    "other", "wrong-password", "too-many-tries", "world-full", "world-down"};

constexpr std::array<std::string_view, 10> kReasonTexts = {
    "You need to be online to play.",
    "The game service is not answering. Try again soon.",
    "Your account started the game on another PC.",
    "Please update the game to keep playing.",
    "This account cannot play.",
    "The game could not get a play pass.",
    "That e-mail and password don't match.",
    "Too many sign-in tries. Wait 15 minutes, then try again.",
    "The online world is full right now. Try again in a minute.",
    "The online world is not answering. Try again soon."};
}  // namespace

OnlineReason online_reason_code(std::string_view word) {
  // Index 5 is skipped, yet the fall-through also gives Other, so "other" and any unknown word,
  // e.g. "World-Full" in another case, give the same code.
  for (std::size_t i = 0; i < kReasonWords.size(); ++i)
    if (i != static_cast<std::size_t>(OnlineReason::Other) && kReasonWords[i] == word)
      return static_cast<OnlineReason>(i);
  return OnlineReason::Other;
}

std::string_view online_reason_word(OnlineReason reason) {
  const auto i = static_cast<std::size_t>(reason);
  // A code past the table, such as a cast byte of 10, reads as the word at index 5, "other".
  return i < kReasonWords.size() ? kReasonWords[i] : kReasonWords[5];
}

std::string_view online_reason_text(OnlineReason reason) {
  const auto i = static_cast<std::size_t>(reason);
  // Same fallback as the word: an out-of-range code shows index 5's sentence.
  return i < kReasonTexts.size() ? kReasonTexts[i] : kReasonTexts[5];
}

std::string_view launcher_status_word(LauncherStatus status) {
  return online_reason_word(static_cast<OnlineReason>(status));
}

std::string_view launcher_status_text(LauncherStatus status) {
  return online_reason_text(static_cast<OnlineReason>(status));
}

std::string launcher_status_line(LauncherStatus status) {
  return fmt::format("reason={}\n", launcher_status_word(status));
}

// Only three errors keep their own status; every trouble the player can wait out, a full or down
// world included, shows as ServiceDown, and NoConnection as Offline.
LauncherStatus launcher_status_for(ServiceError error) {
  switch (error) {
    case ServiceError::SignedInElsewhere: return LauncherStatus::SignedInElsewhere;
    case ServiceError::UpdateNeeded: return LauncherStatus::UpdateNeeded;
    case ServiceError::Banned: return LauncherStatus::Banned;
    case ServiceError::Busy:
    case ServiceError::StoreUnavailable:
    case ServiceError::Internal:
    case ServiceError::WorldFull:
    case ServiceError::WorldDown:
    case ServiceError::NoUsableAnswer: return LauncherStatus::ServiceDown;
    case ServiceError::NoConnection: return LauncherStatus::Offline;
    // BadRequest, BadProof, ProofReused, NotSupported, SessionEnded and SignInAgain land here.
    default: return LauncherStatus::Other;
  }
}

std::optional<std::string> online_status_line(const OnlineState& state) {
  switch (state.kind) {
    case OnlineState::Kind::Online: return std::nullopt;
    case OnlineState::Kind::Lost: return std::string("Connection lost.");
    case OnlineState::Kind::Reconnecting:
      // E.g. attempt 3 reads "Connection lost. Reconnecting… (try 3 of 6)"; the ellipsis is one
      // UTF-8 character.
      return fmt::format("Connection lost. Reconnecting\u2026 (try {} of {})", state.attempt,
                         kMostReconnectAttempts);
    case OnlineState::Kind::GaveUp: return std::string(online_reason_text(state.reason));
  }
  // Reached only for a kind value outside the four enumerators.
  return std::nullopt;
}

}  // namespace brusk::pass
