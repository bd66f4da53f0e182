#pragma once
// What the game folder says about the player for the mini-games: where the
// online leaderboard lives, the player id the game gave, the hero last
// played; the per-game settings folder that keeps the local scores; and the
// building of a fresh games record for a folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "minigames/record.h"

namespace brusk::minigames {

// Each line file of the game folder is read whole up to this size.
inline constexpr std::size_t kLineFileCap = 64 * 1024;

struct LeaderboardLink {
  std::string url;  // without a trailing "/"
  std::optional<std::string> player_id;
  std::optional<std::string> hero;
  bool allow_local = false;  // the address is plain HTTP to this PC
  bool operator==(const LeaderboardLink&) const = default;
};

// The first line of a game-folder text file; none for a missing, refused,
// empty or non-UTF-8 file.
std::optional<std::string> read_game_file_line(const std::filesystem::path& game_folder, std::string_view relative);

// A leaderboard address as the game folder gives it, made usable: "hosted",
// an "https://" address, or plain HTTP to 127.0.0.1 or localhost with a port
// (localhost becomes 127.0.0.1). None for anything else.
std::optional<std::string> accept_leaderboard_address(std::string_view text, std::string_view hosted_address);
std::optional<LeaderboardLink> read_leaderboard_link(const std::filesystem::path& game_folder,
                                                     std::string_view hosted_address);

// The game's settings folder ("brusk-settings" in the game folder) after the
// one-time copy of the old folder. A copy that fails leaves no settings
// folder and gives its message for the activity log.
struct SettingsFolder {
  std::optional<std::filesystem::path> folder;
  std::optional<std::string> copy_failure;
};
SettingsFolder game_settings_folder(const std::filesystem::path& game_folder);
// The same folder's path without the copy (where the game keeps its caches).
std::filesystem::path settings_folder_of(const std::filesystem::path& game_folder);

// Folders compared component by component: a trailing separator makes no
// difference, letter case does.
bool same_game_folder(const std::optional<std::filesystem::path>& a, const std::optional<std::filesystem::path>& b);

// What a fresh record is built with besides the game folder.
struct RecordSources {
  std::string hosted_address;  // the maker's hosted leaderboard
  std::shared_ptr<const LeaderboardTransport> transport;
};

// The games' clock rate a test asks for with BRUSK_MINIGAMES_CLOCK: a number
// from 1 to 10 (2 runs the games twice as fast); 1 when it is not set or not
// such a number. Never slower than a player's games.
double clock_rate_from_environment();

// A fresh record for the folder (or for no folder): its settings folder,
// leaderboard, seeds and clock rate. The game choice is carried over by the
// caller.
MiniGames build_mini_games(const std::optional<std::filesystem::path>& game_folder, GameChoice choice,
                           const RecordSources& sources, std::optional<std::string>* copy_failure = nullptr);

}  // namespace brusk::minigames
