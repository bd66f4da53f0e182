/*
 * Pure rules for which catalog tracks a category holds, the order they play in, and the playlist
 * name and size limits. A category key is absent (All songs), one of "go", "chill", "gaming" or
 * "favorites", or "playlist:" followed by a playlist's exact name. The song-list, start and next
 * functions test for a playlist key first and otherwise filter by pace or favourites. Results are
 * indices into the caller's track vector, so they hold only while that vector is unchanged. The
 * playlist editors change the vector they are handed and report refusals as PlaylistError.
 */
#include "brusk-music/categories.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace brusk::music {

// The limits quoted in these messages are written out by hand and must match kMaxPlaylists and
// kMaxPlaylistSongs.
std::string_view playlist_error_text(PlaylistError e) {
  switch (e) {
    case PlaylistError::EmptyName: return "Give the playlist a name.";
    case PlaylistError::NameTaken: return "You already have a playlist with that name.";
    case PlaylistError::TooManyPlaylists: return "You have the most playlists you can keep (50).";
    case PlaylistError::PlaylistFull: return "That playlist is full (200 songs).";
    case PlaylistError::AlreadyThere: return "That song is already in the playlist.";
    case PlaylistError::Gone: return "That playlist is gone.";
  }
  return "";
}

// Example: "playlist:Road Trip" gives the position of the first playlist named exactly "Road
// Trip"; this lookup is case-sensitive, unlike the clash check used when names are made.
std::optional<std::size_t> playlist_of_key(const std::optional<std::string>& key, const std::vector<Playlist>& playlists) {
  if (!key || !key->starts_with(kPlaylistPrefix)) return std::nullopt;
  const std::string_view name = std::string_view(*key).substr(kPlaylistPrefix.size());
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < playlists.size(); ++i)
    if (playlists[i].name == name) return i;
  return std::nullopt;
}

bool category_exists(std::string_view key, const std::vector<Playlist>& playlists) {
  if (key == "go" || key == "chill" || key == "gaming" || key == "favorites") return true;
  // Any other key counts only while a playlist of that name exists, so deleting or renaming a
  // playlist makes a saved key go dead.
  return playlist_of_key(std::string(key), playlists).has_value();
}

std::optional<std::string> live_category(const std::optional<std::string>& key, const std::vector<Playlist>& playlists) {
  if (key && category_exists(*key, playlists)) return key;
  return std::nullopt;
}

// Playlist keys are not understood here, because they would be compared with the pace; callers
// send them through category_song_list first.
bool track_in_category(const Track& track, const std::optional<std::string>& key, const std::set<std::string>& favorites) {
  if (!key) return true;
  if (*key == "favorites") return favorites.contains(track.id);
  // Mood keys must equal the pace exactly, so a track with any other pace shows only under All
  // songs, favourites or a playlist.
  return track.pace == *key;
}

std::vector<std::size_t> category_tracks(const std::vector<Track>& tracks, const std::optional<std::string>& key,
                                         const std::set<std::string>& favorites) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < tracks.size(); ++i)
    if (track_in_category(tracks[i], key, favorites)) out.push_back(i);
  return out;
}

std::optional<std::size_t> track_by_id(const std::vector<Track>& tracks, std::string_view id) {
  for (std::size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].id == id) return i;
  return std::nullopt;
}

std::vector<std::size_t> category_song_list(const std::vector<Track>& tracks, const std::optional<std::string>& key,
                                            const CategorySettings& settings) {
  if (auto p = playlist_of_key(key, settings.playlists)) {
    std::vector<std::size_t> out;
    for (const std::string& id : settings.playlists[*p].songs)
      if (auto t = track_by_id(tracks, id)) out.push_back(*t);
    return out;
  }
  return category_tracks(tracks, key, settings.favorites);
}

std::optional<std::size_t> category_start_song(const std::vector<Track>& tracks, const std::optional<std::string>& key,
                                               const CategorySettings& settings) {
  if (tracks.empty()) return std::nullopt;
  // The saved song as a catalog index, when its id is still in the catalog.
  const std::optional<std::size_t> remembered =
      settings.choice ? track_by_id(tracks, *settings.choice) : std::nullopt;
  if (playlist_of_key(key, settings.playlists)) {
    const auto list = category_song_list(tracks, key, settings);
    if (remembered && std::find(list.begin(), list.end(), *remembered) != list.end()) return remembered;
    if (!list.empty()) return list.front();
    // An empty playlist, or one whose songs are all missing, starts as All songs would.
    return category_start_song(tracks, std::nullopt, settings);
  }
  // Outside playlists the saved song wins even when it is not in the chosen mood or favourites.
  if (remembered) return remembered;
  const auto list = category_tracks(tracks, key, settings.favorites);
  // With no saved song the category prefers this fixed id, then its first track.
  for (std::size_t i : list)
    if (tracks[i].id == "hollowmere_green_v3") return i;
  if (!list.empty()) return list.front();
  // A category with no tracks still starts on track 0; only an empty catalog gives none.
  return 0;
}

std::optional<std::size_t> next_in_category(const std::vector<Track>& tracks, std::optional<std::size_t> current,
                                            const std::optional<std::string>& key, const CategorySettings& settings,
                                            int step) {
  const std::size_t n = tracks.size();
  if (n == 0) return std::nullopt;
  // Any step that is not negative, 0 included, becomes one step forward.
  step = step < 0 ? -1 : 1;
  if (playlist_of_key(key, settings.playlists)) {
    const auto list = category_song_list(tracks, key, settings);
    // A playlist with no playable songs steps through All songs instead.
    if (list.empty()) return next_in_category(tracks, current, std::nullopt, settings, step);
    if (current) {
      const auto it = std::find(list.begin(), list.end(), *current);
      if (it != list.end()) {
        const auto m = static_cast<long long>(list.size());
        const long long i = it - list.begin();
        // Wraps both ways: in a 3-song list at position 0 with step -1, ((0 - 1) % 3 + 3) % 3 is
        // 2, the last song.
        return list[static_cast<std::size_t>(((i + step) % m + m) % m)];
      }
    }
    return step > 0 ? list.front() : list.back();
  }
  std::optional<std::string> k = key;
  // A mood or favourites category with no tracks acts as All songs.
  if (category_tracks(tracks, k, settings.favorites).empty()) k.reset();
  const auto nn = static_cast<long long>(n);
  // The added nn keeps the index non-negative, since % keeps the sign of a negative operand.
  auto at = [&](long long i) { return static_cast<std::size_t>((i % nn + nn) % nn); };
  if (current && *current < n) {
    // Visits the other n - 1 tracks in the step's direction; with n = 5, current 1 and step -1 it
    // checks 0, 4, 3, 2, and keeps the current song if none matches.
    for (long long j = 1; j < nn; ++j) {
      const std::size_t c = at(static_cast<long long>(*current) + j * step);
      if (track_in_category(tracks[c], k, settings.favorites)) return c;
    }
    return *current;
  }
  // With no usable current song, the scan starts at the first track going forward or the last
  // going back, and that start track is included.
  const long long first = step > 0 ? 0 : nn - 1;
  for (long long j = 0; j < nn; ++j) {
    const std::size_t c = at(first + j * step);
    if (track_in_category(tracks[c], k, settings.favorites)) return c;
  }
  return std::nullopt;
}

// Example: "  My\tRoad  Trip " becomes "My Road Trip"; a text of only separators gives none.
std::optional<std::string> normalise_playlist_name(std::string_view text) {
  // Split at white space and control characters, join with one space.
  std::vector<std::string> pieces;
  std::string piece;
  std::int32_t i = 0;
  const auto len = static_cast<std::int32_t>(text.size());
  while (i < len) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, len, c);
    // U8_NEXT sets c negative for an ill-formed sequence; separators are Unicode white space, C0
    // controls, DEL and C1 controls.
    const bool sep = c >= 0 && (u_isUWhiteSpace(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F));
    if (sep) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
    } else if (c < 0) {
      // Each ill-formed sequence becomes one U+FFFD in UTF-8, so the name holds only well-formed
      // UTF-8 and the cut below lands on character boundaries.
      piece += "\xEF\xBF\xBD";
    } else {
      piece.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  std::string joined;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (p) joined += ' ';
    joined += pieces[p];
  }
  // At most 32 characters.
  std::int32_t pos = 0, count = 0;
  const auto jl = static_cast<std::int32_t>(joined.size());
  // Counts code points rather than bytes, so a 32-character name can take up to 128 bytes.
  while (pos < jl && count < 32) {
    U8_FWD_1(reinterpret_cast<const std::uint8_t*>(joined.data()), pos, jl);
    ++count;
  }
  // A cut at 32 can leave the joining space last, which the next loop trims.
  joined.resize(static_cast<std::size_t>(pos));
  while (!joined.empty() && joined.back() == ' ') joined.pop_back();
  if (joined.empty()) return std::nullopt;
  return joined;
}

// Non-ASCII bytes compare exactly, so names differing only in the case of an accented letter do
// not clash.
bool playlist_names_clash(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Checks run as empty name, clash, then limit, so a taken name at the limit reports NameTaken. The
// new playlist is appended, so its index is the old size.
std::expected<std::size_t, PlaylistError> create_playlist(std::vector<Playlist>& playlists, std::string_view text) {
  auto name = normalise_playlist_name(text);
  if (!name) return std::unexpected(PlaylistError::EmptyName);
  for (const Playlist& p : playlists)
    if (playlist_names_clash(p.name, *name)) return std::unexpected(PlaylistError::NameTaken);
  if (playlists.size() >= kMaxPlaylists) return std::unexpected(PlaylistError::TooManyPlaylists);
  playlists.push_back({std::move(*name), {}});
  return playlists.size() - 1;
}

std::expected<std::uint8_t, PlaylistError> add_song_to_playlist(std::vector<Playlist>& playlists, std::size_t position,
                                                                std::string_view id) {
  if (position >= playlists.size()) return std::unexpected(PlaylistError::Gone);
  auto& songs = playlists[position].songs;
  // A duplicate is reported before fullness, and the id is not checked against the catalog.
  if (std::find(songs.begin(), songs.end(), id) != songs.end()) return std::unexpected(PlaylistError::AlreadyThere);
  if (songs.size() >= kMaxPlaylistSongs) return std::unexpected(PlaylistError::PlaylistFull);
  songs.emplace_back(id);
  return std::uint8_t{255};
}

std::expected<std::string, PlaylistError> rename_playlist(std::vector<Playlist>& playlists, std::size_t index,
                                                          std::string_view text) {
  auto name = normalise_playlist_name(text);
  if (!name) return std::unexpected(PlaylistError::EmptyName);
  // The playlist being renamed is skipped, so changing only the case of its own name is allowed.
  for (std::size_t i = 0; i < playlists.size(); ++i)
    if (i != index && playlist_names_clash(playlists[i].name, *name)) return std::unexpected(PlaylistError::NameTaken);
  // The clash check runs first, so an index past the end with a clashing name reports NameTaken
  // rather than Gone.
  if (index >= playlists.size()) return std::unexpected(PlaylistError::Gone);
  playlists[index].name = *name;
  return *name;
}

}  // namespace brusk::music
