#pragma once
// Version texts: the short lines such as 0.9.1 or 12.34 kept in plain files
// of the game folder (release.txt) and shown to the player.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-basics/text.h"

namespace brusk::version {

// The first line of a version text: cut before the first CR or LF, trimmed of
// Unicode white space, a leading UTF-8 byte-order mark dropped and trimmed
// again, then one leading lower-case "v" dropped (nothing trimmed after it).
// A part of the given text.
std::string_view version_line(std::string_view text);

// Two to four groups of ASCII digits joined by ".", no group empty. Leading
// zeros and long groups are fine. Does not trim: pass a version line.
bool is_dotted_version(std::string_view text);
// The same test under the name the drawing code uses.
inline bool parse_dotted_version(std::string_view text) { return is_dotted_version(text); }

// The release label of a release text: a version line of digits N becomes
// "N/100.NN" (123 -> 1.23, 7 -> 0.07); a dotted version stays as it is;
// anything else, or digits beyond 64 bits, gives nothing.
std::optional<std::string> parse_release_number(std::string_view text);

// Version records and their reader are shared with start-up.
using basics::Version;
using basics::parse_version;

}  // namespace brusk::version
