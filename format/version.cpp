/*
 * Checks and shapes text taken from update notices and messages: it compares versions, finds
 * control characters, vets download addresses and hashes, and builds escaped one-line excerpts.
 * The character-wise checks walk code points with next_code_point, so ill-formed bytes count as
 * U+FFFD. A refused address is quoted through text_excerpt, so the error text holds only printable
 * ASCII.
 */
#include "format/version.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "brusk-basics/text.h"
#include "format/utf8.h"

namespace brusk::format {


bool launcher_at_least(std::string_view text) {
  const auto own = parse_version(launcher_version_text);
  const auto other = parse_version(text);
  // False when either text fails to parse, so an unparsable own version refuses every comparison.
  return own && other && *own >= *other;
}

namespace {

// C0 controls, DEL and the C1 range; U+FFFD from ill-formed bytes is not among them, so
// has_control_char passes bad UTF-8.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool has_control_char(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (is_control(next_code_point(text, at))) return true;
  }
  return false;
}

bool is_sha256_text(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::expected<void, std::string> check_feed_address(std::string_view address, std::string_view sha256) {
  const bool prefix_ok = address.starts_with("https://") || address.starts_with("http://127.0.0.1:") ||
                         address.starts_with("http://127.0.0.1/");
  bool chars_ok = true;
  std::size_t at = 0;
  while (at < address.size()) {
    const char32_t c = next_code_point(address, at);
    // Unlike is_control, this also refuses the space U+0020.
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) chars_ok = false;
  }
  // The 2000 limit counts bytes, not characters.
  if (!prefix_ok || address.size() > 2000 || !chars_ok) {
    return std::unexpected(
        fmt::format("the update file names an address that is not allowed ({})", text_excerpt(address, 80)));
  }
  // The hash is checked only after the address passes, so only one of the two messages is ever
  // returned.
  if (!is_sha256_text(sha256)) return std::unexpected(std::string("the update file has a malformed hash"));
  return {};
}

std::string text_excerpt(std::string_view text, std::size_t limit) {
  std::string escaped;
  escaped.reserve(std::min<std::size_t>(text.size(), limit + 16));
  std::size_t at = 0;
  // Escaping only needs to run a little past the limit to know it was cut.
  while (at < text.size() && escaped.size() <= limit) {
    const char32_t c = next_code_point(text, at);
    if (c >= 0x20 && c <= 0x7E) {
      escaped += static_cast<char>(c);
    } else {
      escaped += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    }
  }
  // The limit counts output characters, so an escape can be cut part-way before "..." is added.
  if (escaped.size() > limit) {
    escaped.resize(limit);
    escaped += "...";
  }
  return escaped;
}

}  // namespace brusk::format
