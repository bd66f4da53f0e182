#pragma once
// The start-up repoint: after the launcher moved out of a game folder, the
// game's Steam entries that still start that folder's old "launcher.ps1"
// are pointed at the launcher program, account by account, as soon as
// Steam is not running. The marker "steam-repoint-pending.txt" in the
// launcher folder names the game folder and stays until a run gets through
// every account. Reports only through the activity log.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::app {

inline constexpr std::string_view kSteamRepointMarker = "steam-repoint-pending.txt";

// What one run did: nothing (no marker), a count of rewritten lists (the
// marker is then gone), or the text that stopped it (the marker stays).
struct RepointOutcome {
  bool ran = false;
  int count = 0;
  std::optional<std::string> stopped;
};

RepointOutcome repoint_steam_shortcuts(const std::filesystem::path& launcher_program);

// The same, writing its one activity-log line.
void repoint_steam_shortcuts_at_start(const std::filesystem::path& launcher_program);

}  // namespace brusk::app
