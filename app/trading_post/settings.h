#pragma once
// The page's per-account settings, the shopping lists and the recent
// searches, kept in one small text file per trading account in the
// launcher folder's "trading-post" folder: its record, reader and writer.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/trading_post/search_text.h"

namespace brusk::app::trading_post {

// The page's tabs, in strip order.
enum TradingPostTab : std::uint8_t { kShopping = 0, kSelling = 1, kCancelling = 2, kLedger = 3 };
std::string_view tab_word(std::uint8_t tab);  // "Shopping" ... "Ledger"

struct TradingPostSettings {
  std::uint32_t undercut = 5;   // a percent with `undercut_pct`, else Gold
  std::uint8_t hours = 24;      // 12, 24 or 48
  std::uint8_t ahead = 1;       // 1 to 9
  std::uint8_t first_tab = kShopping;
  bool undercut_pct = true;
  bool remember_hours = true;
  bool select_next = true;
  bool confirm_low = true;
  bool show_start = false;
  bool list_search_on_open = true;
  bool scan_gear = true;
  bool operator==(const TradingPostSettings&) const = default;
};

inline constexpr std::uint32_t kMostUndercutPercent = 99;
inline constexpr std::uint32_t kMostUndercutGold = 9'999'999;
inline constexpr std::size_t kListNameLength = 40;  // characters
inline constexpr std::size_t kMostRecents = 20;

// A named list of saved searches. `open` and `id` live in memory only: the
// id names the list for as long as the page state lives.
struct ShoppingList {
  std::string name;
  std::vector<SearchFilter> searches;
  bool open = false;
  std::uint64_t id = 0;
};
// A fresh list id, never given out before in this run.
std::uint64_t new_list_id();

// The largest settings file the reader takes; the writer never passes it.
inline constexpr std::size_t kSettingsFileCap = 262'144;

// What the settings text is made of, kept beside the text last saved so
// that an unchanged frame costs one comparison of records, not a new text.
struct SettingsSnapshot {
  TradingPostSettings settings;
  std::vector<std::pair<std::string, std::vector<SearchFilter>>> lists;
  std::vector<SearchFilter> recents;
  bool operator==(const SettingsSnapshot&) const = default;
};
SettingsSnapshot take_snapshot(const TradingPostSettings& settings, const std::vector<ShoppingList>& lists,
                               const std::vector<SearchFilter>& recents);
bool snapshot_matches(const SettingsSnapshot& snapshot, const TradingPostSettings& settings,
                      const std::vector<ShoppingList>& lists, const std::vector<SearchFilter>& recents);

// What the page believes the file holds.
struct SettingsFile {
  std::filesystem::path path;
  std::string saved_text;
  bool foreign = false;  // not our version line: never written
  std::optional<SettingsSnapshot> snapshot;  // what `saved_text` was made of
};

// 1 to 128 of ASCII letters, digits, "-", "." and "_", not led by ".".
bool usable_settings_key(std::string_view key);
// <folder>/<key>.txt; the folder defaults to the launcher folder's
// "trading-post".
std::filesystem::path settings_path(std::string_view key, const std::filesystem::path& folder);
std::filesystem::path settings_folder();

std::string write_settings_text(const TradingPostSettings& settings, const std::vector<ShoppingList>& lists,
                                const std::vector<SearchFilter>& recents);

struct SettingsRead {
  TradingPostSettings settings;
  std::vector<ShoppingList> lists;  // the first one open
  std::vector<SearchFilter> recents;
};
// Reads a file's text over `settings`; none when its first line is not the
// version line this build writes (or it has no line).
std::optional<SettingsRead> parse_settings_text(std::string_view text, const TradingPostSettings& settings);

// Reads the key's file into the three (see the file's rules: a missing,
// oversized or non-UTF-8 file keeps them, a foreign one is never written);
// none for a key that is not usable.
std::optional<SettingsFile> read_settings(std::string_view key, const std::filesystem::path& folder,
                                          TradingPostSettings& settings, std::vector<ShoppingList>& lists,
                                          std::vector<SearchFilter>& recents);

// Writes `saved_text` whole through "<key>.txt.new" and a rename; false when
// it could not (nothing is reported to the player).
bool save_settings(const SettingsFile& file);

}  // namespace brusk::app::trading_post
