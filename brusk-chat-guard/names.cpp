/*
 * Reduces text to lower-case ASCII letters and a few digits so look-alike spellings match, and
 * checks names and chat words against two rule lists read from embedded text. A name check first
 * blanks the allowed words out of the normalised name. It then looks for stems, as letter runs, in
 * each stretch that is left. Finally it compares whole-word rules against the full name and
 * against each word split at separators. Swear words are matched by equality or by a prefix with a
 * least length, and are masked character by character. Each list is read once, on first use, into
 * a function-local static.
 */
#include "brusk-chat-guard/names.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <mutex>

#include "assets/embedded.h"
#include "brusk-basics/text.h"

namespace brusk::chat_guard {

namespace {

// Decodes one UTF-8 code point at `pos` and moves `pos` past it; a malformed sequence gives
// U+FFFD, so callers still advance.
char32_t next_char(std::string_view text, std::size_t& pos) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  int32_t i = static_cast<int32_t>(pos);
  UChar32 c;
  U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
  pos = static_cast<std::size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// Also strips "\r", so lists with Windows line ends read the same as "\n" lists.
std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The pieces of a rule line split at white space.
std::vector<std::string_view> pieces_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <class F>
void for_each_rule_line(std::string_view text, F&& f) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    line = trim_ascii(line);
    if (line.empty() || line.front() == '#') continue;
    f(pieces_of(line));
  }
}

// Whether `stem` matches `runs` somewhere: same letters, and no rule run
// longer than the name's.
bool stem_matches(const LetterRuns& runs, const LetterRuns& stem) {
  if (stem.empty() || stem.size() > runs.size()) return false;
  // The stem may start at any run of the name, but its runs must line up with consecutive runs.
  // Example: "grrrellllk" has runs g1 r3 e1 l4 k1, each at least the stem "grelk"'s count of 1, so
  // it matches; "botle" has t1 against "bottle"'s t2, so it does not.
  for (std::size_t i = 0; i + stem.size() <= runs.size(); ++i) {
    bool all = true;
    for (std::size_t k = 0; k < stem.size() && all; ++k)
      all = stem[k].letter == runs[i + k].letter && stem[k].count <= runs[i + k].count;
    if (all) return true;
  }
  return false;
}

// A whole word, alone or with one further run of "s" or "z".
bool word_matches(const LetterRuns& runs, const LetterRuns& word) {
  // Anchored at the first run: a name that has letters before the word, such as "bizorp", never
  // matches. That is why the words of a name are also checked one by one.
  if (word.empty() || runs.size() < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (word[k].letter != runs[k].letter || runs[k].count < word[k].count) return false;
  if (runs.size() == word.size()) return true;
  // Example: "zorpsss" has runs z o r p s3, one more than "zorp", and the extra run is "s", so it
  // matches; "zorpsz" has two extra runs and passes.
  return runs.size() == word.size() + 1 && (runs.back().letter == U's' || runs.back().letter == U'z');
}

bool is_name_separator(char32_t c) {
  return basics::is_white_space(c) || c == U',' || c == U'-' || c == U'.' || c == U'_';
}

bool is_masked_char(char32_t c) {
  // These are the look-alike symbols that `normalise` reads as letters, so a masked swear word
  // stars them together with its letters.
  if (c == U'!' || c == U'$' || c == U'@' || c == U'|') return true;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
         u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char raw : text) {
    char c = raw;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    switch (c) {
      case '!': case '1': case '|': c = 'i'; break;
      case '$': case '5': c = 's'; break;
      case '0': c = 'o'; break;
      case '3': c = 'e'; break;
      case '4': case '@': c = 'a'; break;
      case '7': c = 't'; break;
      default: break;
    }
    // Bytes of characters outside ASCII are all 0x80 or more and dropped here.
    if ((c >= 'a' && c <= 'z') || c == '2' || c == '6' || c == '8' || c == '9') out += c;
  }
  return out;
}

LetterRuns letter_runs(std::string_view text) {
  LetterRuns runs;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_char(text, pos);
    if (!runs.empty() && runs.back().letter == c) ++runs.back().count;
    else runs.push_back({c, 1});
  }
  return runs;
}

BlockedNames read_blocked_names(std::string_view list) {
  BlockedNames out;
  for_each_rule_line(list, [&](const std::vector<std::string_view>& p) {
    if (p.size() < 2) return;
    const std::string letters = normalise(p[1]);
    if (letters.empty()) return;
    if (p[0] == "allow") out.allows.push_back(letters);
    else if (p[0] == "stem") out.stems.push_back(letter_runs(letters));
    else if (p[0] == "word") out.words.push_back(letter_runs(letters));
  });
  return out;
}

const BlockedNames& blocked_names() {
  // A missing asset gives an empty text and so empty lists, and with empty lists every name
  // passes.
  static const BlockedNames list = read_blocked_names(assets::find_text("chat/blocked-names.txt").value_or(""));
  return list;
}

bool check_player_name(std::string_view name, const BlockedNames& list) {
  const std::string n = normalise(name);
  // A name with nothing left after normalising, such as "...--" or letters outside ASCII, is
  // allowed.
  if (n.empty()) return true;

  std::string m = n;
  for (const auto& allow : list.allows) {
    std::string blanked;
    std::size_t pos = 0;
    while (true) {
      const std::size_t at = m.find(allow, pos);
      if (at == std::string::npos) break;
      blanked.append(m, pos, at - pos);
      // `normalise` never produces "_", so the mark cannot join letters. Each allowed word becomes
      // a boundary that splits the name, and stems are not matched across it.
      blanked += '_';
      pos = at + allow.size();
    }
    blanked.append(m, pos, std::string::npos);
    m = std::move(blanked);
  }
  std::size_t start = 0;
  // Example: "ungrelkedgrelk" blanks to "_grelk". The empty stretch before the mark is skipped,
  // and "grelk" is then checked alone and refused. The `<=` bound lets the last stretch after a
  // mark be read.
  while (start <= m.size()) {
    std::size_t end = m.find('_', start);
    if (end == std::string::npos) end = m.size();
    if (end > start) {
      const LetterRuns runs = letter_runs(std::string_view(m).substr(start, end - start));
      for (const auto& stem : list.stems)
        if (stem_matches(runs, stem)) return false;
    }
    start = end + 1;
  }

  // The full normalised name catches a word that is the whole name. The pieces catch a word after
  // a separator, as in "Ana zorp", where "zorp" is a candidate. A joined name such as "anazorp"
  // fails the anchored match, so it passes.
  std::vector<std::string> candidates{n};
  std::size_t pos = 0, word_start = 0;
  auto take = [&](std::size_t from, std::size_t to) {
    if (to <= from) return;
    std::string w = normalise(name.substr(from, to - from));
    if (!w.empty()) candidates.push_back(std::move(w));
  };
  while (pos < name.size()) {
    const std::size_t at = pos;
    // Splits the raw name, so separators that `normalise` would drop still divide words; `pos`
    // advances by whole code points.
    if (is_name_separator(next_char(name, pos))) {
      take(word_start, at);
      word_start = pos;
    }
  }
  take(word_start, name.size());
  for (const auto& candidate : candidates) {
    const LetterRuns runs = letter_runs(candidate);
    for (const auto& word : list.words)
      if (word_matches(runs, word)) return false;
  }
  return true;
}

bool check_player_name(std::string_view name) { return check_player_name(name, blocked_names()); }

SwearTable read_swear_table(std::string_view table) {
  SwearTable out;
  for_each_rule_line(table, [&](const std::vector<std::string_view>& p) {
    if (p.size() < 2) return;
    std::string letters = normalise(p[1]);
    if (letters.empty()) return;
    if (p[0] == "word") {
      out.words.push_back(std::move(letters));
    } else if (p[0] == "prefix" && p.size() >= 3) {
      std::size_t least = 0;
      // The least length must be the whole third piece: "5" is read, but "5x" or a missing number
      // skips the rule.
      auto [end, ec] = std::from_chars(p[2].data(), p[2].data() + p[2].size(), least);
      if (ec == std::errc() && end == p[2].data() + p[2].size()) out.prefixes.emplace_back(std::move(letters), least);
    }
  });
  return out;
}

const SwearTable& swear_table() {
  static const SwearTable table = read_swear_table(assets::find_text("chat/swear-words.txt").value_or(""));
  return table;
}

bool is_swear_word(std::string_view word, const SwearTable& table) {
  const std::string w = normalise(word);
  if (w.empty()) return false;
  for (const auto& t : table.words)
    if (w == t) return true;
  for (const auto& [prefix, least] : table.prefixes)
    if (w.size() >= least && w.starts_with(prefix)) return true;
  return false;
}

void hide_swear_word(std::string& word, std::string& out, const SwearTable& table) {
  if (!is_swear_word(word, table)) {
    out += word;
  } else {
    std::size_t pos = 0;
    // Each code point is starred or copied whole, so "d.r.a.t" becomes "*.*.*.*" and characters
    // spanning several bytes give one star.
    while (pos < word.size()) {
      const std::size_t at = pos;
      const char32_t c = next_char(word, pos);
      if (is_masked_char(c)) out += '*';
      else out.append(word, at, pos - at);
    }
  }
  // The word is emptied in both branches, so the caller can reuse it as a buffer for the next
  // word.
  word.clear();
}

void hide_swear_word(std::string& word, std::string& out) { hide_swear_word(word, out, swear_table()); }

}  // namespace brusk::chat_guard
