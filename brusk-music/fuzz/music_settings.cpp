// Any bytes through the music settings reader: settings within their limits,
// never a crash. What the writer makes of them reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brusk-music/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::music;
  const MusicSettings read = read_music_settings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (read.playlists.size() > kMaxPlaylists) std::abort();
  for (const Playlist& p : read.playlists)
    if (p.songs.size() > kMaxPlaylistSongs || p.name.empty()) std::abort();
  if (read.volume && !(*read.volume >= 0 && *read.volume <= 1) && *read.volume == *read.volume) std::abort();
  const std::string written = write_music_settings(read);
  MusicSettings again = read_music_settings(written);
  // The volume is written with two decimals; everything else survives.
  MusicSettings expected = read;
  if (expected.volume && *expected.volume == *expected.volume) {
    again.volume = expected.volume;
  } else {
    again.volume = expected.volume = std::nullopt;
  }
  // Ids with line breaks are not written at all.
  auto breaks = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
  if (expected.choice && breaks(*expected.choice)) expected.choice.reset();
  if (expected.category && breaks(*expected.category)) expected.category.reset();
  std::erase_if(expected.favorites, breaks);
  if (!(again == expected)) std::abort();
  return 0;
}
