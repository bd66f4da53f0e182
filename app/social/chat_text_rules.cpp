/*
 * Holds the chat's text rules that draw nothing: clocks, fading, swear-word masking, party links,
 * emoji splitting, clipboard text and length checks. masked_message and split_emoji both walk the
 * text through scalars_of, which decodes UTF-8 once and keeps each scalar's byte offset, so they
 * copy slices of the original bytes. clock_text and chat_view_text take the offset that
 * current_local_offset derives from the local and UTC breakdowns of one instant.
 */
#include "app/social/chat_text_rules.h"

#include <unicode/utf8.h>

#include <algorithm>

#include <fmt/format.h>

#include "brusk-basics/text.h"
#include "brusk-chat-guard/names.h"
#include "brusk-chat-ui/emoji.h"

namespace brusk::app::social {

namespace {

struct Scalar {
  char32_t c;
  std::size_t at;  // byte offset
};

// A malformed sequence makes U8_NEXT give a negative value, stored as U+FFFD, while `at` still
// points at the original bytes, so callers copy those bytes unchanged.
std::vector<Scalar> scalars_of(std::string_view text) {
  std::vector<Scalar> out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    out.push_back({c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<std::size_t>(at)});
  }
  return out;
}

// Only lower-case letters count, since find_party_link lower-cases its copy first.
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::int64_t local_offset_from(const std::tm& local, const std::tm& utc) {
  std::int64_t offset = (static_cast<std::int64_t>(local.tm_hour) * 60 + local.tm_min -
                         (static_cast<std::int64_t>(utc.tm_hour) * 60 + utc.tm_min)) *
                        60;
  // A month boundary flips the day comparison: local 23:00 on the 31st against UTC 01:00 on the
  // 1st gives (1380 - 60) * 60 = 79200, then -86400, so -7200.
  if (local.tm_mday > utc.tm_mday) {
    offset += (local.tm_mday >= 28 && utc.tm_mday == 1) ? -86400 : 86400;
  } else if (local.tm_mday < utc.tm_mday) {
    offset += (local.tm_mday == 1 && utc.tm_mday >= 28) ? 86400 : -86400;
  }
  return offset;
}

std::int64_t current_local_offset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{}, utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  return local_offset_from(local, utc);
}

std::string clock_text(std::uint64_t time, std::int64_t offset) {
  // Only seconds of the day matter; the next line folds negatives back, so UTC 01:00 (3600) at
  // offset -7200 gives -3600, then 82800, shown as "11:00pm". Hour 0 shows as 12am.
  const std::int64_t t = static_cast<std::int64_t>(time % 86400) + offset % 86400;
  const std::int64_t sod = ((t % 86400) + 86400) % 86400;
  const std::int64_t hour = sod / 3600;
  const std::int64_t shown = hour % 12 == 0 ? 12 : hour % 12;
  const std::int64_t minute = sod / 60 - hour * 60;
  return fmt::format("{}:{:02}{}", shown, minute, sod < 43200 ? "am" : "pm");
}

bool line_shown(const ChatLine& line, std::uint64_t now, bool fade, std::uint32_t fade_seconds, bool show_all) {
  // A zero `now` means no clock is known, so nothing fades; a line exactly fade_seconds old still
  // shows.
  if (show_all || !fade || now == 0) return true;
  const std::uint64_t age = line.line_value > now ? 0 : now - line.line_value;
  return age <= fade_seconds;
}

std::string masked_message(std::string_view text) {
  std::string out, word;
  const auto sc = scalars_of(text);
  for (std::size_t i = 0; i < sc.size(); ++i) {
    const std::size_t to = i + 1 < sc.size() ? sc[i + 1].at : text.size();
    const std::string_view ch = text.substr(sc[i].at, to - sc[i].at);
    if (basics::is_white_space(sc[i].c)) {
      // Each run of non-white-space goes to hide_swear_word along with `out`; white space is
      // copied byte for byte.
      if (!word.empty()) chat_guard::hide_swear_word(word, out);
      out += ch;
    } else {
      word += ch;
    }
  }
  if (!word.empty()) chat_guard::hide_swear_word(word, out);
  return out;
}

std::optional<LinkSpan> find_party_link(std::string_view text) {
  // Only ASCII letters change, so offsets in the copy match the original and the span slices
  // `text` directly.
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string_view prefix : {std::string_view("listen-together:"), std::string_view("watch-together:")}) {
    const std::size_t at = lowered.find(prefix);
    if (at == std::string::npos) continue;
    std::size_t digits = 0, i = at + prefix.size();
    while (i < lowered.size() && is_hex(lowered[i])) ++i, ++digits;
    // Digits are counted up to the first non-hex character, so 31 or 33 fail. Only each prefix's
    // first occurrence is checked, and a failed listen-together one still lets watch-together be
    // tried.
    if (digits == 32) return LinkSpan{at, i};
  }
  return std::nullopt;
}

std::vector<TextPiece> split_emoji(std::string_view text) {
  std::vector<TextPiece> out;
  const auto sc = scalars_of(text);
  const std::size_t longest = chat_ui::longest_emoji_text();
  // Consecutive plain scalars join the last plain piece, so text between emoji comes back as one
  // run.
  auto plain = [&](std::string_view bytes) {
    if (out.empty() || out.back().emoji) out.push_back({false, {}});
    out.back().text += bytes;
  };
  std::size_t i = 0;
  while (i < sc.size()) {
    bool found = false;
    if (chat_ui::may_start_emoji(sc[i].c)) {
      // Longest candidate first, so a multi-scalar sequence beats its first scalar alone;
      // candidates longer in bytes than the table's longest text skip the lookup.
      for (std::size_t n = std::min<std::size_t>(8, sc.size() - i); n >= 1; --n) {
        const std::size_t end = i + n < sc.size() ? sc[i + n].at : text.size();
        if (end - sc[i].at > longest) continue;
        if (auto code = chat_ui::emoji_code_for_text(text.substr(sc[i].at, end - sc[i].at))) {
          out.push_back({true, std::string(*code)});
          i += n;
          // The table leaves the emoji presentation selector out of most
          // codes; it belongs to the picture, not to the text after it.
          if (i < sc.size() && sc[i].c == U'\uFE0F') ++i;
          found = true;
          break;
        }
      }
    }
    if (found) continue;
    const std::size_t end = i + 1 < sc.size() ? sc[i + 1].at : text.size();
    plain(text.substr(sc[i].at, end - sc[i].at));
    ++i;
  }
  return out;
}

std::string chat_view_text(const std::vector<ChatLine>& lines, bool times, std::int64_t offset) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ChatLine& l = lines[i];
    if (i > 0) out += '\n';
    const std::string_view sender = l.mine ? std::string_view("You") : std::string_view(l.sender_display);
    if (times && l.line_value != 0) fmt::format_to(std::back_inserter(out), "[{}] ", clock_text(l.line_value, offset));
    fmt::format_to(std::back_inserter(out), "{}: {}", sender, l.text);
  }
  return out;
}

std::string left_out_text(std::uint32_t count) {
  return count == 1 ? std::string("A line too long to show was left out.")
                    : fmt::format("{} lines too long to show were left out.", count);
}

std::size_t characters_over(std::string_view line, std::size_t most_characters) {
  std::size_t characters = 0, past_bytes = 0;
  for (std::size_t at = 0; at < line.size();) {
    basics::next_scalar(line, at);
    ++characters;
    // `at` is now the end of the scalar just read, so any scalar with a byte past 512 counts: 520
    // ASCII bytes give 8.
    if (at > kMessageLimit) ++past_bytes;
  }
  const std::size_t past_count = most_characters > 0 && characters > most_characters ? characters - most_characters : 0;
  // The larger excess wins: 250 characters against a limit of 240 give 10, even within 512 bytes.
  return std::max(past_bytes, past_count);
}

}  // namespace brusk::app::social
