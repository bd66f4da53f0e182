#pragma once
// A text from outside (a player's name, a title) drawn where one line
// stands: its line breaks are spaces, so it never spills over what lies
// under it.
#include <string>
#include <string_view>

namespace brusk::look {

// The text with each line break a space: a line feed, a carriage return (and
// the two together, as one), a vertical tab, a form feed, U+0085, U+2028 and
// U+2029. Every other byte is kept as it is; the result is in `storage` when
// it differs from the text.
std::string_view one_line_text(std::string_view text, std::string& storage);
std::string one_line_text(std::string_view text);

}  // namespace brusk::look
