#pragma once
// Player-name rules and swear masking. Names are refused when they hold a
// slur or hate term of the blocked-names list; ordinary swearing is only
// masked in chat lines, and only on request.
//
// Both lists are embedded text. Their readers are public so tests can hand
// in lists of their own.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brusk::chat_guard {

// Lower-case ASCII letters and the digits 2, 6, 8 and 9: A-Z lowered, the
// look-alikes ! 1 | -> i, $ 5 -> s, 0 -> o, 3 -> e, 4 @ -> a, 7 -> t, and
// every other character (separators, punctuation, anything outside ASCII)
// dropped.
std::string normalise(std::string_view text);

struct LetterRun {
  char32_t letter = 0;
  std::uint64_t count = 1;
  bool operator==(const LetterRun&) const = default;
};
using LetterRuns = std::vector<LetterRun>;
// "aab" is (a, 2), (b, 1).
LetterRuns letter_runs(std::string_view text);

struct BlockedNames {
  std::vector<LetterRuns> stems;   // blocked anywhere
  std::vector<LetterRuns> words;   // blocked as a whole word, plus one "s" or "z"
  std::vector<std::string> allows; // innocent words blanked out before stems are looked for
};
// Reads a list: "stem", "word" or "allow", white space, letters; "#" lines
// and blank lines are skipped, so are unknown keywords and empty letters.
BlockedNames read_blocked_names(std::string_view list);
// The embedded list, read once per process.
const BlockedNames& blocked_names();

// True when the name may be used.
bool check_player_name(std::string_view name, const BlockedNames& list);
bool check_player_name(std::string_view name);

struct SwearTable {
  std::vector<std::string> words;                             // normalised
  std::vector<std::pair<std::string, std::size_t>> prefixes;  // prefix, least length
};
// Reads a table: "word" and letters, or "prefix", letters and the least
// length; "#" lines and blank lines are skipped.
SwearTable read_swear_table(std::string_view table);
const SwearTable& swear_table();

bool is_swear_word(std::string_view word, const SwearTable& table);
// Appends the word to `out`, its letters, digits and ! $ @ | starred when it
// is a swear word, and empties the word.
void hide_swear_word(std::string& word, std::string& out, const SwearTable& table);
void hide_swear_word(std::string& word, std::string& out);

}  // namespace brusk::chat_guard
