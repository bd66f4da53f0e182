#pragma once
// What the fake game's folder gives the launcher beside its programs: the
// add-on content under "addons/BruskMenu" (emoji pictures, How to Play
// pictures and catalog, the music catalog with its songs, the developer
// profile and portrait) and the leaderboard address in
// "content/leaderboard.txt". The release in the demo world's feed carries
// it, and `scripts/run` lays the same files into its demo game folder, so
// installing the game keeps every page as rich as before. All of it is our
// own: files of this source tree, and emoji pictures drawn here.
#include <expected>
#include <filesystem>
#include <map>
#include <string>

namespace brusk::demo_world {

struct ContentOptions {
  std::filesystem::path source;     // the source tree the files come from
  std::string leaderboard_url;      // "" for no content/leaderboard.txt
};

// The source tree this program was built from.
std::filesystem::path built_source_folder();

// Every content file by game-relative path ("/" between parts).
std::expected<std::map<std::string, std::string>, std::string> game_content(const ContentOptions& options);

// Writes the files under `folder` (folders made as needed, each file
// replaced whole; those under "bin/" runnable).
std::expected<void, std::string> write_files(const std::filesystem::path& folder,
                                             const std::map<std::string, std::string>& files);

}  // namespace brusk::demo_world
