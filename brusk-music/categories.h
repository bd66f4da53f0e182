#pragma once
// Categories (moods, favourites, playlists, all songs), the order songs
// play in, and the playlist rules. Pure operations over the catalog's
// tracks and the player's saved choices; callers draw, play and save.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-music/catalog.h"

namespace brusk::music {

inline constexpr std::size_t kMaxPlaylists = 50;
inline constexpr std::size_t kMaxPlaylistSongs = 200;
inline constexpr std::string_view kPlaylistPrefix = "playlist:";

struct Playlist {
  std::string name;
  std::vector<std::string> songs;
  bool operator==(const Playlist&) const = default;
};

enum class PlaylistError : std::uint8_t {
  EmptyName = 0,
  NameTaken = 1,
  TooManyPlaylists = 2,
  PlaylistFull = 3,
  AlreadyThere = 4,
  Gone = 5,
};
std::string_view playlist_error_text(PlaylistError e);

// The playlists, remembered song and favourites together.
struct CategorySettings {
  const std::vector<Playlist>& playlists;
  const std::optional<std::string>& choice;
  const std::set<std::string>& favorites;
};

bool category_exists(std::string_view key, const std::vector<Playlist>& playlists);
// The key when it names a category, else none (All songs).
std::optional<std::string> live_category(const std::optional<std::string>& key, const std::vector<Playlist>& playlists);
// The playlist a key names, by position.
std::optional<std::size_t> playlist_of_key(const std::optional<std::string>& key, const std::vector<Playlist>& playlists);

bool track_in_category(const Track& track, const std::optional<std::string>& key, const std::set<std::string>& favorites);
std::vector<std::size_t> category_tracks(const std::vector<Track>& tracks, const std::optional<std::string>& key,
                                         const std::set<std::string>& favorites);
std::vector<std::size_t> category_song_list(const std::vector<Track>& tracks, const std::optional<std::string>& key,
                                            const CategorySettings& settings);
std::optional<std::size_t> category_start_song(const std::vector<Track>& tracks, const std::optional<std::string>& key,
                                               const CategorySettings& settings);
std::optional<std::size_t> next_in_category(const std::vector<Track>& tracks, std::optional<std::size_t> current,
                                            const std::optional<std::string>& key, const CategorySettings& settings,
                                            int step);

// The first track with the id.
std::optional<std::size_t> track_by_id(const std::vector<Track>& tracks, std::string_view id);

std::optional<std::string> normalise_playlist_name(std::string_view text);
// Same length in bytes and equal once ASCII letters are lower-cased.
bool playlist_names_clash(std::string_view a, std::string_view b);
std::expected<std::size_t, PlaylistError> create_playlist(std::vector<Playlist>& playlists, std::string_view text);
// 255 on success.
std::expected<std::uint8_t, PlaylistError> add_song_to_playlist(std::vector<Playlist>& playlists, std::size_t position,
                                                                std::string_view id);
// Renames playlist `index`; the new name, normalised.
std::expected<std::string, PlaylistError> rename_playlist(std::vector<Playlist>& playlists, std::size_t index,
                                                          std::string_view text);

}  // namespace brusk::music
