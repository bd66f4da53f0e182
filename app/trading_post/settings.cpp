/*
 * Reads and writes one trading account's page settings, shopping lists and recent searches as a
 * "key=value" text file whose first line is a version line. read_settings checks the key and reads
 * the capped file. It then either parses the file over the caller's values or, when the file is
 * absent or not UTF-8, keeps them, and in both cases it stores the text it would write now with a
 * snapshot of what that text was made of. A file whose first line is not the version line is only
 * marked foreign and gets neither text nor snapshot. save_settings later writes the stored text
 * whole, and snapshot_matches lets a caller find changes without rebuilding the text.
 */
#include "app/trading_post/settings.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "app/trading_post/text.h"
#include "brusk-basics/files.h"
#include "brusk-basics/text.h"
#include "brusk-basics/user_folder.h"
#include "layout/trading_post_tab.h"

namespace brusk::app::trading_post {

namespace fs = std::filesystem;

namespace {

// The reader counts only exactly "1" as true, so anything else in the file reads back as false.
void put_flag(std::string& out, std::string_view key, bool on) {
  out += key;
  out += on ? "=1\n" : "=0\n";
}

void put_number(std::string& out, std::string_view key, std::uint64_t n) {
  out += key;
  out += '=';
  out += std::to_string(n);
  out += '\n';
}

// One value never spans two lines.
void put_text(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += '=';
  // A carriage return or line feed becomes a space, so "a\nb" is written as "a b" and cannot be
  // read back as a second key line.
  for (char c : value) out += c == '\r' || c == '\n' ? ' ' : c;
  out += '\n';
}

// Gives the bool field a key sets, so the reader sets any flag through one pointer; an unknown key
// gives null and falls through to the numeric keys.
bool* flag_named(TradingPostSettings& s, std::string_view key) {
  if (key == "undercut_pct") return &s.undercut_pct;
  if (key == "remember_hours") return &s.remember_hours;
  if (key == "select_next") return &s.select_next;
  if (key == "confirm_low") return &s.confirm_low;
  if (key == "show_start") return &s.show_start;
  if (key == "list_search_on_open") return &s.list_search_on_open;
  if (key == "scan_gear") return &s.scan_gear;
  return nullptr;
}

}  // namespace

// Any value but kSelling, kCancelling or kLedger, out-of-range ones included, is written as
// "Shopping".
std::string_view tab_word(std::uint8_t tab) {
  switch (tab) {
    case kSelling:
      return "Selling";
    case kCancelling:
      return "Cancelling";
    case kLedger:
      return "Ledger";
    default:
      return "Shopping";
  }
}

// The counter starts at 1, so 0, the ShoppingList default id, is never handed out, and the atomic
// add keeps ids distinct across threads.
std::uint64_t new_list_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

SettingsSnapshot take_snapshot(const TradingPostSettings& settings, const std::vector<ShoppingList>& lists,
                               const std::vector<SearchFilter>& recents) {
  // Only each list's name and searches are kept, so opening a list or a new id does not count as a
  // change to save.
  SettingsSnapshot s{settings, {}, recents};
  s.lists.reserve(lists.size());
  for (const auto& l : lists) s.lists.emplace_back(l.name, l.searches);
  return s;
}

bool snapshot_matches(const SettingsSnapshot& snapshot, const TradingPostSettings& settings,
                      const std::vector<ShoppingList>& lists, const std::vector<SearchFilter>& recents) {
  // Compares field by field against the live lists instead of building a snapshot, so nothing is
  // copied; lists must match in the same order.
  if (!(snapshot.settings == settings) || snapshot.lists.size() != lists.size() || snapshot.recents != recents)
    return false;
  for (std::size_t i = 0; i < lists.size(); ++i)
    if (snapshot.lists[i].first != lists[i].name || snapshot.lists[i].second != lists[i].searches) return false;
  return true;
}

bool usable_settings_key(std::string_view key) {
  // With only these characters and no leading dot, a key holds no path separator and cannot be "."
  // or "..", so it names one file inside the folder.
  if (key.empty() || key.size() > 128 || key.front() == '.') return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

fs::path settings_folder() { return basics::launcher_folder() / "trading-post"; }

fs::path settings_path(std::string_view key, const fs::path& folder) {
  return folder / (std::string(key) + ".txt");
}

std::string write_settings_text(const TradingPostSettings& s, const std::vector<ShoppingList>& lists,
                                const std::vector<SearchFilter>& recents) {
  // The reader refuses any text whose first line, trimmed, is not exactly this one.
  std::string out = "version=1\n";
  put_flag(out, "undercut_pct", s.undercut_pct);
  put_number(out, "undercut", s.undercut);
  put_number(out, "hours", s.hours);
  put_flag(out, "remember_hours", s.remember_hours);
  put_flag(out, "select_next", s.select_next);
  put_flag(out, "confirm_low", s.confirm_low);
  put_flag(out, "show_start", s.show_start);
  put_flag(out, "list_search_on_open", s.list_search_on_open);
  put_flag(out, "scan_gear", s.scan_gear);
  put_number(out, "ahead", s.ahead);
  put_text(out, "first_tab", tab_word(s.first_tab));
  // Each "list" line is followed by its own "term" lines; the reader gives every term to the
  // latest list line, so order alone carries the grouping.
  for (const auto& list : lists) {
    put_text(out, "list", list.name);
    for (const auto& search : list.searches) put_text(out, "term", search_to_text(search));
  }
  for (const auto& search : recents) put_text(out, "recent", search_to_text(search));
  return out;
}

std::optional<SettingsRead> parse_settings_text(std::string_view text, const TradingPostSettings& settings) {
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A carriage return is dropped only before a line feed, turning CRLF into LF; a lone one stays
    // inside its line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    joined += text[i];
  }
  std::vector<std::string_view> lines;
  std::string_view rest = joined;
  // A final line feed ends the loop without an empty line: "a\nb\n" gives "a" and "b".
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (lines.empty() || trim(lines[0]) != "version=1") return std::nullopt;

  // Starts from the caller's settings, so a missing or rejected key leaves that field as it was;
  // lists and recents start empty.
  SettingsRead read{settings, {}, {}};
  TradingPostSettings& s = read.settings;
  std::vector<std::pair<std::string_view, std::string_view>> kept;  // list, term and recent lines
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view raw = line.substr(eq + 1);
    // These keep their untrimmed value and are handled only after the loop, in file order.
    if (key == "list" || key == "term" || key == "recent") {
      kept.emplace_back(key, raw);
      continue;
    }
    const std::string_view value = trim(raw);
    if (bool* flag = flag_named(s, key)) {
      *flag = value == "1";
      continue;
    }
    if (key == "first_tab") {
      if (auto tab = layout::parse_trading_post_tab(value)) s.first_tab = *tab;
      continue;
    }
    // A value read_unsigned refuses is skipped, and a numeric line with an unknown key changes
    // nothing.
    const auto n = read_unsigned(value, 0xFFFFFFFFu);
    if (!n) continue;
    if (key == "hours") {
      // Any other hour count, such as 36, keeps the previous value.
      if (*n == 12 || *n == 24 || *n == 48) s.hours = static_cast<std::uint8_t>(*n);
    } else if (key == "ahead") {
      // Clamped rather than refused: 0 reads as 1, 15 as 9.
      s.ahead = static_cast<std::uint8_t>(std::clamp<std::uint64_t>(*n, 1, 9));
    } else if (key == "undercut") {
      s.undercut = static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, kMostUndercutGold));
    }
  }
  // A percent holds at 99 whichever line came first: more would price
  // every new listing at 1 Gold.
  if (s.undercut_pct) s.undercut = std::min(s.undercut, kMostUndercutPercent);
  for (const auto& [key, value] : kept) {
    if (key == "list") {
      // The list name is trimmed and cut to 40 characters; the first list read is the open one.
      ShoppingList list{first_characters(trim(value), kListNameLength), {}, read.lists.empty(), new_list_id()};
      read.lists.push_back(std::move(list));
    } else if (key == "term") {
      // A term before any list line is dropped.
      if (!read.lists.empty()) read.lists.back().searches.push_back(parse_search_text(value));
    } else {
      read.recents.push_back(parse_search_text(value));
    }
  }
  // Past 20, the recents that come later in the file are dropped.
  if (read.recents.size() > kMostRecents) read.recents.resize(kMostRecents);
  return read;
}

std::optional<SettingsFile> read_settings(std::string_view key, const fs::path& folder, TradingPostSettings& settings,
                                          std::vector<ShoppingList>& lists, std::vector<SearchFilter>& recents) {
  // An unusable key returns none and leaves all three arguments untouched.
  if (!usable_settings_key(key)) return std::nullopt;
  SettingsFile file;
  file.path = settings_path(key, folder);
  auto bytes = basics::read_file_capped(file.path, kSettingsFileCap);
  if (!bytes || !basics::is_valid_utf8(*bytes)) {
    // Unread: the file is written whole with the first change.
    file.saved_text = write_settings_text(settings, lists, recents);
    file.snapshot = take_snapshot(settings, lists, recents);
    return file;
  }
  auto read = parse_settings_text(*bytes, settings);
  if (!read) {
    // The caller's values stay as passed, and saved_text and snapshot stay empty.
    file.foreign = true;
    return file;
  }
  // The text is rebuilt from the parsed values rather than copied from the file, so corrected or
  // unknown lines count as unchanged until a real change.
  settings = read->settings;
  lists = std::move(read->lists);
  recents = std::move(read->recents);
  file.saved_text = write_settings_text(settings, lists, recents);
  file.snapshot = take_snapshot(settings, lists, recents);
  return file;
}

bool save_settings(const SettingsFile& file) {
  std::error_code ec;
  // The error code only keeps a failure from throwing; the write that follows decides the result.
  fs::create_directories(file.path.parent_path(), ec);
  fs::path temporary = file.path;
  temporary += ".new";  // "<key>.txt.new"
  return basics::write_file_atomically(file.path, temporary, file.saved_text).has_value();
}

}  // namespace brusk::app::trading_post
