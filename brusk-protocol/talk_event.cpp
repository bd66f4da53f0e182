/*
 * Maps talk refusal codes to display sentences and reads one talk event from a WireReader.
 */
#include "brusk-protocol/talk_event.h"

namespace brusk::protocol {

std::string_view talk_refusal_text(std::uint32_t code) {
  static constexpr std::string_view kTexts[] = {
      "Guilds: Not yet open. Allegiances are open to everyone.",
      "You are in as many guilds as you can be.",
      "That guild was not found.",
      "You are not a member.",
      "Already a member.",
      "Your rank cannot do that.",
      "It is full.",
      "That name is taken.",
      "That text is not allowed.",
      "That code is not valid.",
      "You are banned from it.",
      "This guild is frozen by Brusk staff.",
      "Accept the guild's rules first.",
      "You are muted here.",
      "A limit was reached.",
      "Only guilds have that.",
      "Play once to set up your player first.",
      "Not yet.",
      "Brusk Net could not do that now.",
      "That line was blocked by the chat guard.",
  };
  // Codes past the table, such as 20, give an empty view instead of indexing out of range.
  return code < std::size(kTexts) ? kTexts[code] : std::string_view{};
}

std::expected<TalkEvent, WireError> read_talk_event(WireReader& r) {
  TalkEvent event;
  // read_value chooses the alternative from the leading tag byte and fills its fields. On failure
  // the reader's own error is returned, for example BadVariant for tag 25 or InputEnded for a cut
  // frame.
  if (!read_value(r, event)) return std::unexpected(r.error());
  return event;
}

}  // namespace brusk::protocol
