#pragma once
// Version texts: the short lines such as 0.9.1 or 12.34 kept in plain files
// of the game folder (release.txt) and shown to the player.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A version of at most three numbered parts, as kept in launcher-version.txt.
struct Version {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;

  auto operator<=>(const Version&) const = default;
};

// Trims white space at both ends, drops any leading "v" or "V" characters and
// reads one to three "."-separated parts of one to nine ASCII digits; missing
// minor and patch parts are 0. Anything else gives nothing.
std::optional<Version> parse_version(std::string_view text);

}  // namespace brusk::version
