/*
 * Finds item links in a chat line and checks their two forms: the plain form, which is an id
 * alone, and the detailed form, which adds a grade and five numbers. A malformed link or a sixth
 * link fails the whole read. `check_room_line` trims the line and counts its code points, refusing
 * "|" and control characters. It then runs the link reader on the trimmed text and refuses any
 * detailed link, so a room line holds only plain links.
 */
#include "brusk-chat-guard/item_link.h"

#include <unicode/utf8.h>

#include "brusk-basics/text.h"

namespace brusk::chat_guard {

namespace {

// Checked before each link is added, so finding a sixth link fails the whole read.
constexpr std::size_t kMostLinks = 5;

// 1 to `digits` decimal digits, no leading zero unless `zero_alone` allows
// a lone "0".
std::optional<std::uint32_t> parse_number(std::string_view text, std::size_t digits, bool zero_alone) {
  // The digit cap also bounds the value: 9 digits reach at most 999999999, which fits in 32 bits,
  // and 4 digits reach 9999, which fits the 16-bit numbers.
  if (text.empty() || text.size() > digits) return std::nullopt;
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value == 0 && !zero_alone) return std::nullopt;
  return value;
}

// Empty pieces are kept: "a--b" gives "a", "", "b", and an empty text gives one empty piece. A
// trailing separator therefore leaves a trailing empty piece.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

}  // namespace

std::optional<std::uint8_t> parse_link_digit(std::string_view text) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
  return static_cast<std::uint8_t>(text[0] - '0');
}

// Example: "1-2-3-4-5-" splits into six pieces, the last empty, so a trailing dash counts as a
// sixth piece.
bool has_piece_after_fifth(std::string_view numbers) { return split(numbers, '-').size() > 5; }

std::optional<std::vector<ItemLink>> read_item_links(std::string_view line) {
  // Only the search for "{bruskitem" uses the lowered copy, whose bytes sit at the same positions.
  // The contents are read from the original line, so "{BRUSKITEM:1}" is found but then fails the
  // lower-case starts_with test, and the whole read fails.
  std::string lowered(line);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::vector<ItemLink> links;
  std::size_t from = 0;
  while (true) {
    const std::size_t s = lowered.find("{bruskitem", from);
    if (s == std::string::npos) break;
    const std::size_t close = line.find('}', s);
    if (close == std::string_view::npos) return std::nullopt;
    // The text between the braces, which must be "bruskitem:" followed by at least one more part.
    const std::string_view inside = line.substr(s + 1, close - s - 1);
    if (inside.size() < 9 || !inside.starts_with("bruskitem") || inside == "bruskitem" || inside.size() < 10 ||
        inside[9] != ':')
      return std::nullopt;
    const std::vector<std::string_view> parts = split(inside.substr(10), ':');
    ItemLink link;
    link.start = s;
    link.end = close + 1;
    if (parts.size() == 1) {
      auto id = parse_number(parts[0], 9, false);
      if (!id) return std::nullopt;
      link.item = *id;
    } else if (parts.size() == 3) {
      auto id = parse_number(parts[0], 9, false);
      auto grade = parse_link_digit(parts[1]);
      if (!id || !grade || *grade > 4 || has_piece_after_fifth(parts[2])) return std::nullopt;
      const std::vector<std::string_view> numbers = split(parts[2], '-');
      if (numbers.size() != 5) return std::nullopt;
      for (std::size_t i = 0; i < 5; ++i) {
        auto n = parse_number(numbers[i], 4, true);
        if (!n) return std::nullopt;
        link.numbers[i] = static_cast<std::uint16_t>(*n);
      }
      link.item = *id;
      link.grade = *grade;
      link.detailed = true;
    } else {
      return std::nullopt;
    }
    if (links.size() == kMostLinks) return std::nullopt;
    links.push_back(link);
    // The search resumes after this link's closing brace, so links written back to back are each
    // found.
    from = close + 1;
  }
  return links;
}

std::string room_line_rule_text() {
  return "A line is 1-" + std::to_string(kRoomLineLimit) + " characters, without '|'.";
}

std::optional<std::string> check_room_line(std::string_view text) {
  // Trimming comes first, so the length count and the link positions both refer to the trimmed
  // text that is returned.
  const std::string_view t = basics::trim_unicode_space(text);
  const auto* s = reinterpret_cast<const std::uint8_t*>(t.data());
  const auto n = static_cast<int32_t>(t.size());
  int32_t i = 0;
  std::size_t count = 0;
  while (i < n) {
    UChar32 c;
    // U8_NEXT moves `i` past one code point, so `count` counts characters, not bytes: 240 "é" take
    // 480 bytes and count as 240.
    U8_NEXT(s, i, n, c);
    ++count;
    // Refuses the C0 controls (tab, newline), DEL, and the C1 range, which includes U+0085.
    if (c == '|' || (c >= 0 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F)) return std::nullopt;
  }
  // A line that was all white space trims to nothing and is refused here with a count of 0.
  if (count < 1 || count > kRoomLineLimit) return std::nullopt;
  auto links = read_item_links(t);
  if (!links) return std::nullopt;
  // A well-formed detailed link still makes the line unfit for a room.
  for (const auto& link : *links)
    if (link.detailed) return std::nullopt;
  return std::string(t);
}

}  // namespace brusk::chat_guard
