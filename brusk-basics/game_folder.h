#pragma once
// Whether a folder holds the installed game, and finding one.
#include <filesystem>
#include <optional>

namespace brusk::basics {

// True when "bin/KalumBruskThandrels.exe" or "bin/pellock.exe", and
// "bin/brusk-server.exe", and "version.txt" or "package-manifest.json" are
// files (links followed). Nothing is opened.
bool is_game_folder(const std::filesystem::path& folder);

// The folder itself when it is a game folder, else the first game folder among
// its subfolders "KalumBruskThandrels", "KalumBruskThandrelsClient",
// "Kalum Brusk Thandrels" and "Game". Never deeper.
std::optional<std::filesystem::path> find_game_folder_under(const std::filesystem::path& folder);

// The folder when it is a game folder, else the fallback when that is one.
std::optional<std::filesystem::path> game_folder_or(const std::filesystem::path& folder,
                                                    const std::optional<std::filesystem::path>& fallback);

}  // namespace brusk::basics
