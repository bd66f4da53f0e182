#pragma once
// Start shortcuts: "Kalum Brusk Thandrels.lnk" on the desktop and in the Start
// menu. The Shell Link bytes are built by a pure writer; on Linux the files
// written are freedesktop entries of the same name and place.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::app {

inline constexpr std::string_view kShortcutName = "Kalum Brusk Thandrels.lnk";
inline constexpr std::string_view kShortcutDescription = "Play Kalum Brusk Thandrels";
inline constexpr std::string_view kDesktopMarkerName = "desktop-shortcut.txt";

// The Shell Link (MS-SHLLINK) file for the target, in one fixed minimal form.
std::vector<std::uint8_t> build_shell_link(std::string_view target_path, std::string_view working_folder);
// Appends a 16-bit count of UTF-16 code units and the units themselves.
void append_counted_text(std::vector<std::uint8_t>& buffer, std::string_view text);

// The freedesktop entry that starts `program` in `working_folder`.
std::string build_desktop_entry(const std::filesystem::path& program, const std::filesystem::path& working_folder);

// What the Settings pop-up's button says, in this platform's words: a Linux
// desktop calls the place where programs are started from its applications
// menu (the entries live in $XDG_DATA_HOME/applications).
inline constexpr std::string_view kPutShortcutsLabel = "Put shortcuts on the desktop and in the applications menu";

// Desktop folder, then the applications menu's folder (under BRUSK_USER_ROOT's
// "Shortcuts" folder when that is set; those are made).
std::vector<std::filesystem::path> shortcut_folders();

// The number of shortcuts written, or "could not write a shortcut ({})" /
// "no desktop or applications menu folder was found".
std::expected<int, std::string> write_start_shortcuts(const std::filesystem::path& program);

// The change-over's shortcuts: a desktop shortcut the player removed after
// the first change-over is not put back; the marker is written once.
void write_changeover_shortcuts(const std::filesystem::path& launcher_copy, const std::filesystem::path& game_folder);

}  // namespace brusk::app
