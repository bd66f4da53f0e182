/*
 * Reads version texts: version_line cuts and trims the first line, is_dotted_version checks its
 * shape, and parse_release_number turns it into a release label.
 */
#include "brusk-version/version_text.h"

#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "brusk-basics/text.h"

namespace brusk::version {

namespace {

// True for empty text, so callers that need digits check emptiness themselves.
bool all_ascii_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string_view version_line(std::string_view text) {
  // With no CR or LF, find_first_of gives npos and substr keeps the whole text.
  std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  line = basics::trim_unicode_space(line);
  if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  line = basics::trim_unicode_space(line);
  if (line.starts_with('v')) line.remove_prefix(1);
  return line;
}

bool is_dotted_version(std::string_view text) {
  std::size_t parts = 0;
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || !all_ascii_digits(part)) return false;
    if (++parts > 4) return false;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  // A single group such as "12" has one part and is refused.
  return parts >= 2;
}

std::optional<std::string> parse_release_number(std::string_view text) {
  const std::string_view line = version_line(text);
  if (!line.empty() && all_ascii_digits(line)) {
    std::uint64_t n = 0;
    // An all-digit line past 64 bits fails here, so "18446744073709551616" gives nothing. n = 1205
    // formats as "12.05".
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), n);
    if (ec != std::errc() || end != line.data() + line.size()) return std::nullopt;
    return fmt::format("{}.{:02}", n / 100, n % 100);
  }
  // The label returned is the trimmed line, so "v2.5\n" gives "2.5".
  if (is_dotted_version(line)) return std::string(line);
  return std::nullopt;
}


}  // namespace brusk::version
