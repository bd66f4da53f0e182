#pragma once
// The chat's small texts and rules, without drawing: a line's clock, which
// lines fade, swear words masked, the party link found in a line, a text cut
// into plain runs and emoji, the plain text of a view for the clipboard, the
// words for rows left out, and how far a line is too long to send.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/social/social_state.h"

namespace brusk::app::social {

// Local wall-clock time minus UTC, from hours and minutes, corrected by a
// day when the two dates differ.
std::int64_t local_offset_from(const std::tm& local, const std::tm& utc);
std::int64_t current_local_offset();
// "3:07pm" for a line's time (seconds since 1970) at the offset.
std::string clock_text(std::uint64_t time, std::int64_t local_offset);
// Whether a line shows: always while `show_all`, else not when older than
// `fade_seconds` (the age counts 0 for a time ahead of now).
bool line_shown(const ChatLine& line, std::uint64_t now, bool fade, std::uint32_t fade_seconds, bool show_all);
// Other players' words masked word by word, white space kept as it is.
std::string masked_message(std::string_view text);
// The first "listen-together:" (else "watch-together:") followed by exactly
// 32 hexadecimal digits, in an ASCII-lower-cased copy: its byte span.
struct LinkSpan {
  std::size_t start = 0, end = 0;
  bool operator==(const LinkSpan&) const = default;
};
std::optional<LinkSpan> find_party_link(std::string_view text);
// A text cut into plain runs and emoji (tried 8 characters long, then 7,
// down to 1, at each position).
struct TextPiece {
  bool emoji = false;
  std::string text;  // the plain run, or the emoji's code
  bool operator==(const TextPiece&) const = default;
};
std::vector<TextPiece> split_emoji(std::string_view text);
// The view's plain text: "[3:07pm] You: text" lines joined by line feeds.
std::string chat_view_text(const std::vector<ChatLine>& lines, bool times, std::int64_t local_offset);

// What a place of rows a room left out as too large to read says, and what
// hovering it says.
std::string left_out_text(std::uint32_t count);
inline constexpr std::string_view kLeftOutHover = "The room goes on without it; the activity log notes each one.";

inline constexpr std::size_t kMessageLimit = 512;
// The characters a (trimmed) line has beyond what may be sent: past its
// first 512 bytes, or past `most_characters` when that is not 0.
std::size_t characters_over(std::string_view line, std::size_t most_characters = 0);

}  // namespace brusk::app::social
