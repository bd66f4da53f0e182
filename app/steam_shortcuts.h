#pragma once
// Steam's binary shortcut list ("shortcuts.vdf"): the reader that finds each
// entry's byte range, index and the three texts the launcher looks at, and
// the one edit the launcher makes, which copies the old bytes around the
// entry it inserts or replaces. Everything Steam or other programs wrote
// that the launcher does not touch stays byte for byte. Bytes in, bytes or
// an error text out; nothing here touches a file.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::app {

// The largest list the reader accepts.
inline constexpr std::size_t kShortcutListLimit = 16777216;

// One entry of the list, in file order.
struct ShortcutEntry {
  std::int32_t index = 0;
  std::size_t start = 0;  // offset of the entry's type byte
  std::size_t end = 0;    // offset just after the entry's closing 0x08
  // Text fields "AppName", "Exe" and "LaunchOptions" (names without regard
  // to ASCII case, the last one counting), as written; empty when missing.
  // Comparisons read them as UTF-8, bad sequences as U+FFFD.
  std::string app_name;
  std::string exe;
  std::string launch_options;
};

struct ParsedShortcuts {
  std::vector<ShortcutEntry> entries;
  // Offset of the 0x08 that closes the list: where a new entry goes.
  std::size_t end_offset = 0;
};

// What the launcher's entry starts.
struct SteamEntryTarget {
  std::string program;       // the launcher program's full path
  std::string start_folder;  // its folder
  std::string icon;          // the icon file's full path
};

// The entries of a list; an empty input is an empty list. Errors: "Steam
// shortcut file too large", "Invalid Steam shortcut header", "Invalid
// shortcut index", "Unrecognized Steam shortcut format; file left
// unchanged", "Shortcut nesting too deep", "Unexpected Steam shortcut
// trailing data".
std::expected<ParsedShortcuts, std::string> parse_steam_shortcuts(std::string_view bytes);

// An entry of the game that still starts the old script: app name exactly
// "KBT" and launch options that hold the script text in double quotes (both
// in full Unicode lower case).
bool is_old_launch_entry(const ShortcutEntry& entry, std::string_view script_text);

void put_vdf_int(std::string& buffer, std::string_view name, std::uint32_t value);
void put_vdf_text(std::string& buffer, std::string_view name, std::string_view value);
// The launcher's entry under the given index.
void put_steam_entry(std::string& buffer, std::int32_t index, const SteamEntryTarget& target);

// The entry's app id: CRC-32 of the quoted program and "KBT", bit 31 set.
std::uint32_t steam_app_id(std::string_view quoted_program);

// The list with the launcher's entry: the input unchanged when the entry is
// there already; the first old entry replaced in place when there is one;
// otherwise a new entry after the last. Errors: the reader's and "Too many
// Steam shortcuts".
std::expected<std::string, std::string> add_or_repoint_steam_entry(std::string_view bytes,
                                                                   const SteamEntryTarget& target,
                                                                   std::string_view script_text);

}  // namespace brusk::app
