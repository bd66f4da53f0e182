#pragma once
// The Steam client on this PC as Add to Steam and the start-up repoint see
// it: its folder (~/.steam/steam, the link the client keeps, else
// ~/.local/share/Steam), whether it is installed ("steam.sh" in the folder)
// and running (a process whose program file is named "steam"), its
// accounts, the launcher entry's texts, and the replacement of an account's
// shortcut list with a backup that is never deleted.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/steam_shortcuts.h"

namespace brusk::app {

inline constexpr std::string_view kSteamChangedDuringSetup = "Steam shortcuts changed during setup. Please try again.";

// A path as text: UTF-8, anything that is not becoming U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The Steam folder under the home folder, its link followed; nothing when
// neither folder exists.
std::optional<std::filesystem::path> steam_install_folder();
// Something named "steam.sh" is in the folder.
bool steam_is_installed(const std::filesystem::path& steam_folder);
bool steam_is_running();

// Account folders in "userdata": real folders (not links) named by ASCII
// digits other than "0", sorted as texts with `account_name_less`.
std::vector<std::filesystem::path> steam_accounts(const std::filesystem::path& userdata);
bool account_name_less(std::string_view a, std::string_view b);
// "config/shortcuts.vdf" of an account folder.
std::filesystem::path shortcut_list_of(const std::filesystem::path& account);

// Program, its folder, and "KalumBruskThandrels.ico" in the icon folder.
SteamEntryTarget steam_entry_paths(const std::filesystem::path& program, const std::filesystem::path& icon_folder);
// "launcher.ps1" in the folder, as text; just "launcher.ps1" for none.
std::string launcher_script_text(const std::filesystem::path& folder);

// Lower-case hexadecimal process id, then lower-case hexadecimal
// nanoseconds since 1970 (0 before), no separator.
std::string steam_file_stamp();

// Puts `new_bytes` in place of the list, whose contents were `old_bytes`
// when read (empty when it was missing): written to
// "<list>.kbt-<stamp>.tmp" first, then moved onto a list that is still
// missing without replacing anything, or swapped for a list that still
// holds exactly the old bytes with the old file kept as
// "<list>.kbt-backup-<stamp>". A list changed in between is left alone with
// "Steam shortcuts changed during setup. Please try again."; other failures
// give the system's error text. The temporary file never stays.
std::expected<void, std::string> replace_shortcuts_file(const std::filesystem::path& config_folder,
                                                        const std::filesystem::path& list_file,
                                                        std::string_view old_bytes, std::string_view new_bytes);

// Reads a whole list file (up to one byte past the reader's limit, so a
// larger file is still refused as too large). Missing files give ENOENT.
std::expected<std::string, int> read_shortcut_list(const std::filesystem::path& list_file);

}  // namespace brusk::app
