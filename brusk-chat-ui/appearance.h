#pragma once
// The chat's colour codes: six lower-case hexadecimal digits without "#",
// or empty for the default colour.
#include <string>
#include <string_view>

namespace brusk::chat_ui {

struct ChatColour {
  float r = 1, g = 1, b = 1;  // 0 to 1
  bool operator==(const ChatColour&) const = default;
};

// The code lower-cased when it is exactly six hexadecimal digits, else empty.
std::string normalise_chat_colour(std::string_view text);
// White for anything that does not normalise.
ChatColour parse_chat_colour(std::string_view text);

}  // namespace brusk::chat_ui
