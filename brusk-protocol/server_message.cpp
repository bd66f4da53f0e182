#include "brusk-protocol/server_message.h"

namespace brusk::protocol {

std::expected<ServerMessage, WireError> read_server_message(std::span<const std::uint8_t> bytes) {
  WireReader r(bytes);
  ServerMessage message;
  if (!read_value(r, message)) return std::unexpected(r.error());
  return message;
}

std::vector<std::uint8_t> write_server_message(const ServerMessage& message) { return write_whole(message); }

std::string_view refusal_text(std::uint32_t reason) {
  static constexpr std::string_view kTexts[] = {
      "Update the launcher to use Brusk Net.",
      "Brusk Net needs you to sign in again.",
      "Too fast: wait a moment.",
      "No player has that friend code.",
      "Only friends can do that.",
      "That cannot be sent.",
      "Brusk Net could not do that now.",
      "That wasn't sent.",
      "Too many reports: try again later.",
  };
  return reason < std::size(kTexts) ? kTexts[reason] : std::string_view{};
}

std::string_view profile_refusal_text(std::uint32_t reason) {
  static constexpr std::string_view kTexts[] = {
      "Open Brusk Net in the game once first.",
      "No player has that friend code.",
      "That has not been earned yet.",
      "That text is not allowed: no links or personal details.",
      "Too many picked.",
      "The profile could not be reached. Try again soon.",
  };
  return reason < std::size(kTexts) ? kTexts[reason] : std::string_view{};
}

std::string_view party_refusal_text(std::uint32_t reason) {
  static constexpr std::string_view kTexts[] = {
      "That invite is unknown or has run out. Ask for a new one.",
      "That party is full (5 people).",
      "Only the host can do that.",
      "Only the host controls what plays.",
      "You are not in that party.",
      "Leave your party first.",
      "That cannot be played here.",
      "Your last suggestion is still waiting for the host.",
      "Brusk Net could not do that now. Try again.",
  };
  return reason < std::size(kTexts) ? kTexts[reason] : std::string_view{};
}

}  // namespace brusk::protocol
