#pragma once
// The music catalog (music.json): the game's zones and songs. One strict
// reader for the game's copy, the launcher's copy and the built-in text.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-basics/strict_json.h"

namespace brusk::music {

struct Zone {
  std::string key;
  std::string name;
  bool operator==(const Zone&) const = default;
};

struct Track {
  std::string id;
  std::optional<std::string> zone;
  std::string title;
  double seconds = 0;
  std::string file;  // game-relative, usually with backslashes
  std::string pace;  // "chill", "gaming", "go" or anything else
  std::vector<std::string> moods;
  bool operator==(const Track&) const = default;
};

struct MusicCatalog {
  std::vector<Zone> zones;
  std::vector<Track> tracks;
};

// The whole document or the reader's error; no partial catalog.
std::expected<MusicCatalog, basics::JsonError> parse_music_catalog(std::string_view bytes);

// The catalog text carried in the program.
std::string_view builtin_catalog_text();

// A deep copy (tracks are plain values; kept for the names callers use).
inline Track clone_music_track(const Track& t) { return t; }

// The length a song's bar and seek use: a length that is not finite or not
// above 0 counts as 0.
double usable_length(double seconds);

}  // namespace brusk::music
