#pragma once
// Version texts and the one-line excerpts every package and update message
// quotes paths and values through.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-basics/text.h"

namespace brusk::format {

// This launcher's own version.
inline constexpr std::string_view launcher_version_text = "0.2.0";

using basics::Version;
using basics::parse_version;

// True when this launcher is the same as or newer than the version in the
// text; false when the text is not a version.
bool launcher_at_least(std::string_view text);

// Checks one download reference of the update notice: an https address (or
// plain http to 127.0.0.1) of at most 2000 bytes without spaces or control
// characters, and a 64-digit lower-case SHA-256 text.
std::expected<void, std::string> check_feed_address(std::string_view address, std::string_view sha256);

// True for a character below U+0020 or from U+007F to U+009F.
bool has_control_char(std::string_view text);

// Printable ASCII kept, every other character written as \u{hex}; cut after
// `limit` characters with "..." appended.
std::string text_excerpt(std::string_view text, std::size_t limit);

// Exactly 64 characters "0"-"9" and "a"-"f".
bool is_sha256_text(std::string_view text);

}  // namespace brusk::format
