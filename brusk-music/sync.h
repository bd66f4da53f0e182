#pragma once
// The launcher's own copy of the game's songs: the Music folder in the
// launcher folder, filled by the "launcher-music-sync" thread from the
// installed game, with the game's catalog beside them as music.json.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "brusk-music/catalog.h"

namespace brusk::music {

inline constexpr std::size_t kSongCap = 67'108'864;
inline constexpr std::size_t kCatalogCap = 524'288;

// The file name after the path's last "\" or "/"; none when it is empty,
// holds ":" or does not end in ".mp3" (any letter case).
std::optional<std::string> song_file_name(std::string_view file);

// What one run is handed: owned copies only.
struct SyncJob {
  std::filesystem::path game_folder;
  std::string catalog_bytes;
  std::vector<Zone> zones;
  std::vector<Track> tracks;
  std::filesystem::path music_folder;  // the launcher's Music folder
};

// One whole run: copy missing or changed songs, write music.json, and clean
// up when every song is in place. Runs never overlap: a later run waits.
void music_sync_run(const SyncJob& job);

// Starts the run on a thread named "launcher-music-sync"; false when the
// thread could not start. The thread runs on its own after this returns.
bool start_music_sync_thread(SyncJob job);

}  // namespace brusk::music
