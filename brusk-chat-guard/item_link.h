#pragma once
// Item links in room lines ("{bruskitem:12345}") and the rules a line for a
// chat room must keep before it is sent.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::chat_guard {

struct ItemLink {
  std::size_t start = 0;  // byte positions in the line; `end` is just past "}"
  std::size_t end = 0;
  std::uint32_t item = 0;
  bool detailed = false;
  std::array<std::uint16_t, 5> numbers{};
  std::uint8_t grade = 0;
  bool operator==(const ItemLink&) const = default;
};

// The value of a text that is exactly one decimal digit.
std::optional<std::uint8_t> parse_link_digit(std::string_view text);
// Whether a "-" split of the detailed form's numbers leaves a piece after
// the fifth.
bool has_piece_after_fifth(std::string_view numbers);

// Every item link of the line, in order; none when one is malformed (a
// "{bruskitem" in any letter case without a closing "}", a bad id, grade or
// number, two or four parts) or when there are more than five.
std::optional<std::vector<ItemLink>> read_item_links(std::string_view line);

inline constexpr std::size_t kRoomLineLimit = 240;
// "A line is 1-240 characters, without '|'."
std::string room_line_rule_text();

// The line trimmed, when a chat room may take it: 1 to 240 characters, no
// "|" or control character, and only plain item links, at most five. None
// otherwise (the player is told `room_line_rule_text`).
std::optional<std::string> check_room_line(std::string_view text);

}  // namespace brusk::chat_guard
