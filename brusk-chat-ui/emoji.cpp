/*
 * Reads the embedded emoji table and answers lookups over it in both directions: from a code to
 * its position or its characters, and from characters back to a code. The table is parsed once
 * into a function-local static, and text_index is built lazily from it by converting every listed
 * code to UTF-8 and keying a second map by those bytes. Search lower-cases the query once and
 * compares it against names and shortcodes with an ASCII-only case fold.
 */
#include "brusk-chat-ui/emoji.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "assets/embedded.h"
#include "brusk-basics/text.h"

namespace brusk::chat_ui {

namespace {

using basics::append_utf8;

// The characters of a code, none when a part is not a scalar value.
std::optional<std::string> text_of_code(std::string_view code) {
  // Each dash-separated part is read as up to six hex digits; for "1f44d-1f3fd" the parts give
  // 0x1F44D and 0x1F3FD, each appended as UTF-8. An empty part, as after a trailing dash, fails
  // the whole code.
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = code.find('-', start);
    const std::string_view part = code.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    if (part.empty() || part.size() > 6) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : part) {
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(d);
    }
    // Values above the Unicode range and surrogate halves are not scalar values and cannot be
    // encoded.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    append_utf8(out, value);
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  return out;
}

// Decodes only the first code point, choosing the form from the lead byte's bit pattern; text too
// short for its lead byte gives 0. Its result fills the starts set.
char32_t first_char(std::string_view text) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  if (text.empty()) return 0;
  if (b(0) < 0x80) return b(0);
  if ((b(0) & 0xE0) == 0xC0 && text.size() >= 2) return char32_t(b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if ((b(0) & 0xF0) == 0xE0 && text.size() >= 3)
    return char32_t(b(0) & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  if (text.size() >= 4)
    return char32_t(b(0) & 0x07) << 18 | char32_t(b(1) & 0x3F) << 12 | char32_t(b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  return 0;
}

// texts is a deque so pushing a new string never moves earlier ones, which keeps the string_view
// keys of code_of valid; starts holds each text's first code point and longest its greatest byte
// length.
struct TextIndex {
  std::deque<std::string> texts;  // owns the keys
  std::unordered_map<std::string_view, std::string_view> code_of;
  std::unordered_set<char32_t> starts;
  std::size_t longest = 0;
};

const TextIndex& text_index() {
  static const TextIndex index = [] {
    TextIndex t;
    // Codes in the table that are not scalar values give no text and are left out of the index.
    for (const auto& e : emoji_table().entries) {
      auto text = emoji_text_for_code(e.code);
      if (!text) continue;
      auto it = t.code_of.find(*text);
      if (it != t.code_of.end()) {
        it->second = e.code;  // a later entry wins; the key keeps its first copy
        continue;
      }
      t.texts.push_back(std::move(*text));
      const std::string& key = t.texts.back();
      t.code_of.emplace(key, e.code);
      t.starts.insert(first_char(key));
      t.longest = std::max(t.longest, key.size());
    }
    return t;
  }();
  return index;
}

bool ascii_contains(std::string_view hay, std::string_view needle_lowered) {
  if (needle_lowered.empty()) return true;
  if (needle_lowered.size() > hay.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // Slides the needle over every start position, comparing the lower-cased haystack byte by byte
  // with the already lower-cased needle.
  for (std::size_t i = 0; i + needle_lowered.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < needle_lowered.size() && lower(hay[i + k]) == needle_lowered[k]) ++k;
    if (k == needle_lowered.size()) return true;
  }
  return false;
}

bool entry_matches(const EmojiEntry& e, std::string_view q) {
  if (q.empty()) return true;
  if (ascii_contains(e.name, q) || ascii_contains(e.shortcode, q)) return true;
  // Across the joining space: "name shortcode".
  if (q.find(' ') == std::string_view::npos) return false;
  // A query with a space is the only kind that can span the joint, so the joined string is built
  // only then; "face grinning" is found in "grinning face grinning".
  std::string joined;
  joined.reserve(e.name.size() + 1 + e.shortcode.size());
  joined.append(e.name).append(" ").append(e.shortcode);
  return ascii_contains(joined, q);
}

}  // namespace

EmojiTable read_emoji_table(std::string_view text) {
  EmojiTable table;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // Only the first four fields are kept; anything after a fourth tab is dropped, so
    // "1\t2\t3\t4\t5" gives fields 1 to 4.
    std::string_view fields[4];
    std::size_t n = 0, start = 0;
    while (n < 4) {
      const std::size_t tab = line.find('\t', start);
      fields[n++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (n < 4) continue;
    table.entries.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  // Positions are indexed after all entries are pushed; a repeated code maps to its last position.
  for (std::size_t i = 0; i < table.entries.size(); ++i) table.by_code[table.entries[i].code] = i;
  return table;
}

const EmojiTable& emoji_table() {
  // A missing asset yields an empty table rather than a failure.
  static const EmojiTable table = read_emoji_table(assets::find_text("chat/emoji-table.txt").value_or(""));
  return table;
}

std::optional<std::size_t> emoji_index_by_code(std::string_view code) {
  const auto& t = emoji_table();
  auto it = t.by_code.find(code);
  if (it == t.by_code.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> emoji_text_for_code(std::string_view code) {
  // Gates on the table, so only listed codes are converted even though text_of_code could encode
  // others.
  if (!emoji_index_by_code(code)) return std::nullopt;
  return text_of_code(code);
}

std::optional<std::string_view> emoji_code_for_text(std::string_view text) {
  const auto& index = text_index();
  auto it = index.code_of.find(text);
  if (it == index.code_of.end()) return std::nullopt;
  return it->second;
}

std::size_t longest_emoji_text() { return text_index().longest; }

bool may_start_emoji(char32_t c) { return text_index().starts.contains(c); }

std::vector<const EmojiEntry*> search_emoji(std::string_view query, std::optional<std::string_view> category,
                                            const std::vector<const EmojiEntry*>* list) {
  // The query is lower-cased once here so entry_matches can compare against a pre-folded needle.
  std::string q(query);
  for (char& c : q)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::vector<const EmojiEntry*> out;
  // A given list bypasses the category entirely; null pointers in it are skipped.
  if (list) {
    for (const EmojiEntry* e : *list)
      if (e && entry_matches(*e, q)) out.push_back(e);
    return out;
  }
  // A missing category or "All" keeps every entry; any other name must match exactly, so an
  // unknown one gives no results.
  const bool every = !category || *category == "All";
  for (const auto& e : emoji_table().entries)
    if ((every || e.category == *category) && entry_matches(e, q)) out.push_back(&e);
  return out;
}

}  // namespace brusk::chat_ui
