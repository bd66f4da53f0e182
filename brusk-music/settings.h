#pragma once
// launcher-music.txt: the player's saved settings, one "key value" line
// each. Reading never fails (bad lines are skipped one by one); writing
// gives the whole text in a fixed order.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-music/categories.h"

namespace brusk::music {

inline constexpr std::string_view kSettingsFileName = "launcher-music.txt";

struct MusicSettings {
  std::vector<Playlist> playlists;
  std::optional<std::string> choice;
  std::optional<std::string> category;
  std::optional<float> volume;
  std::set<std::string> favorites;
  bool minimized = false;
  std::optional<bool> music;  // none until the player switches it
  bool operator==(const MusicSettings&) const = default;
};

MusicSettings read_music_settings(std::string_view text);
// Values holding a line break are left out, so no id can add lines.
std::string write_music_settings(const MusicSettings& settings);

// The file in the launcher folder; a missing, unreadable or non-UTF-8 file
// gives the defaults.
MusicSettings load_music_settings(const std::filesystem::path& path);
// Writes through the atomic save; a failure is one activity log line.
void save_music_settings(const std::filesystem::path& path, const MusicSettings& settings);

}  // namespace brusk::music
