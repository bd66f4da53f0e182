#pragma once
// The chat's emoji table, carried inside the program: every emoji the chat
// offers, in offering order, with its name, category, shortcode and the code
// that names its picture ("1f600", code points in lower-case hexadecimal
// joined by "-"). Built once per process on first use; any thread may ask.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brusk::chat_ui {

struct EmojiEntry {
  std::string_view code;
  std::string_view name;
  std::string_view category;
  std::string_view shortcode;
  bool operator==(const EmojiEntry&) const = default;
};

struct EmojiTable {
  std::vector<EmojiEntry> entries;                            // table order
  std::unordered_map<std::string_view, std::size_t> by_code;  // code -> position
};

// Reads a table text: one line per emoji, four tab-separated fields. Empty
// and "#" lines, and lines of fewer than four fields, are skipped; a line's
// trailing carriage returns are dropped. The entries view into `text`.
EmojiTable read_emoji_table(std::string_view text);

// The embedded table.
const EmojiTable& emoji_table();

// Exact, case-sensitive.
std::optional<std::size_t> emoji_index_by_code(std::string_view code);
// The emoji's own characters; none for a code the table lacks or one that is
// not made of Unicode scalar values.
std::optional<std::string> emoji_text_for_code(std::string_view code);
// The code of an emoji given by its characters.
std::optional<std::string_view> emoji_code_for_text(std::string_view text);
// The longest emoji text in bytes, so a caller knows how far to look ahead.
std::size_t longest_emoji_text();
// Whether some emoji's characters begin with this code point; lets a line
// scan skip plain letters without hash lookups.
bool may_start_emoji(char32_t c);

// The entries whose "name shortcode" holds the query (ASCII case ignored):
// from `list` in its order when given (the category is then ignored), else
// from the whole table restricted to the category ("All" and none keep every
// entry).
std::vector<const EmojiEntry*> search_emoji(std::string_view query, std::optional<std::string_view> category,
                                            const std::vector<const EmojiEntry*>* list = nullptr);

}  // namespace brusk::chat_ui
