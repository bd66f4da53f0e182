#pragma once
// Compiling the redaction patterns for RE2 and replacing their matches.
//
// The patterns are written for an engine whose \s, \S, \d, \w and \b are
// Unicode-aware and which spells an ASCII word boundary (?-u:\b). RE2's
// classes are ASCII, so compile_pattern spells the Unicode ones out, and a
// Unicode \b at the start or end of a pattern becomes a check around each
// match.
#include <re2/re2.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-basics/text.h"
#include "brusk-redact/privacy.h"

namespace brusk::redact {

[[noreturn]] void fatal(const char* message);

// The rule for the pattern (replacement left empty), or nothing when the
// engine refuses it.
std::optional<PrivacyRule> compile_pattern(const std::string& pattern);

struct MatchGroups {
  std::string_view whole;
  std::size_t start = 0;
  std::size_t end = 0;
  std::array<std::string_view, 4> groups{};  // 0 is the whole match; unset groups are empty

  std::string_view group(int n) const { return groups[static_cast<std::size_t>(n)]; }
};

// Finds every match from left to right without overlap. `rewrite` appends the
// match's replacement to `out` and returns true, or returns false to pass the
// place by (the search then goes on one character later). Gives nothing when
// no match was taken, so unchanged texts are not rebuilt.
template <typename Rewrite>
std::optional<std::string> replace_matches(const re2::RE2& re, std::string_view text, Rewrite&& rewrite,
                                           bool boundary_before = false, bool boundary_after = false) {
  const re2::StringPiece whole(text.data(), text.size());
  std::array<re2::StringPiece, 4> sub;
  const int n = std::min(4, 1 + re.NumberOfCapturingGroups());
  std::string out;
  bool taken = false;
  std::size_t copied = 0;
  std::size_t from = 0;
  // The whole text stays the engine's context, so ^ and \b see what lies
  // before `from`.
  while (from <= text.size() && re.Match(whole, from, text.size(), re2::RE2::UNANCHORED, sub.data(), n)) {
    MatchGroups m;
    m.start = static_cast<std::size_t>(sub[0].data() - text.data());
    m.end = m.start + sub[0].size();
    m.whole = text.substr(m.start, m.end - m.start);
    for (int i = 0; i < n; ++i) {
      if (sub[i].data() != nullptr) m.groups[i] = std::string_view(sub[i].data(), sub[i].size());
    }
    const auto word_before = [&](std::size_t pos) {
      return pos > 0 && basics::is_word_char(basics::char_before(text, pos));
    };
    const auto word_at = [&](std::size_t pos) {
      return pos < text.size() && basics::is_word_char(basics::next_scalar(text, pos));
    };
    const bool boundaries_hold = (!boundary_before || word_before(m.start) != word_at(m.start)) &&
                                 (!boundary_after || word_before(m.end) != word_at(m.end));
    std::string piece;
    if (m.end == m.start || !boundaries_hold || !rewrite(m, piece)) {
      if (m.start >= text.size()) break;
      from = m.start;
      basics::next_scalar(text, from);
      continue;
    }
    out.append(text.substr(copied, m.start - copied));
    out += piece;
    copied = m.end;
    from = m.end;
    taken = true;
  }
  if (!taken) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

template <typename Rewrite>
std::optional<std::string> replace_matches(const PrivacyRule& rule, std::string_view text, Rewrite&& rewrite) {
  return replace_matches(*rule.pattern, text, std::forward<Rewrite>(rewrite), rule.unicode_boundary_before,
                         rule.unicode_boundary_after);
}

}  // namespace brusk::redact
