/*
 * Parses and writes the music player's line-based settings text, and moves it to and from disk.
 * read_music_settings splits the text into lines and takes the text before the first space as the
 * key and the rest as the value. Later lines overwrite earlier single values, while playlist and
 * song lines depend on their order, since each song joins the most recently listed playlist.
 * write_music_settings gives the fields in a fixed order that reading accepts again, and load and
 * save wrap the two around the capped file read and the atomic save.
 */
#include "brusk-music/settings.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"

namespace brusk::music {

namespace {

bool valid_utf8(std::string_view s) {
  std::int32_t i = 0;
  const auto len = static_cast<std::int32_t>(s.size());
  while (i < len) {
    UChar32 c = 0;
    // U8_NEXT advances i past one sequence and sets c negative when the bytes are not well-formed
    // UTF-8.
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, len, c);
    if (c < 0) return false;
  }
  return true;
}

bool has_white_space(std::string_view s) {
  std::int32_t i = 0;
  const auto len = static_cast<std::int32_t>(s.size());
  while (i < len) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, len, c);
    // u_isUWhiteSpace tests the Unicode White_Space property, so non-ASCII spaces also count.
    if (c >= 0 && u_isUWhiteSpace(c)) return true;
  }
  return false;
}

// A decimal floating-point number: sign, digits, fraction, exponent, or the
// words for infinity and not-a-number; the whole value must read.
std::optional<float> read_volume(std::string_view v) {
  // An empty value gives no volume, which also clears any volume read from an earlier line.
  if (v.empty()) return std::nullopt;
  std::string_view body = v;
  if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return out;
  };
  const std::string word = lower(body);
  // The sign is stripped before this test, so "+inf" gives 1 and "-INF" gives 0; NaN is returned
  // unclamped.
  if (word == "inf" || word == "infinity" || word == "nan") {
    const bool negative = v.front() == '-';
    if (word == "nan") return std::nanf("");
    return negative ? 0.0f : 1.0f;
  }
  // Digits with an optional fraction and exponent; nothing else.
  std::size_t i = 0;
  bool digits = false;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, digits = true;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, digits = true;
  }
  // "." alone or "e5" is refused, because at least one mantissa digit must appear before or after
  // the point.
  if (!digits) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
    bool exp_digits = false;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') ++j, exp_digits = true;
    if (!exp_digits) return std::nullopt;
    i = j;
  }
  if (i != body.size()) return std::nullopt;
  // The grammar was already checked, so strtod reads the whole original text, sign included;
  // "-0.5" clamps to 0 and "2e1" to 1.
  const double d = std::strtod(std::string(v).c_str(), nullptr);
  return static_cast<float>(std::clamp(d, 0.0, 1.0));
}

}  // namespace

MusicSettings read_music_settings(std::string_view text) {
  MusicSettings s;
  // One ill-formed byte anywhere drops the whole text, not just its line.
  if (!valid_utf8(text)) return s;
  bool songs_accepted = false;
  std::size_t at = 0;
  // Using <= lets a final line without a newline, or an empty text, still pass once through the
  // loop.
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Only lines ended by a newline lose a trailing carriage return.
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    // Text ending in a newline leaves an empty remainder, which ends the loop.
    if (last && line.empty()) break;
    if (line.empty()) continue;
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    // A line with no space has the whole line as its key and an empty value.
    const std::string_view value = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    if (key == "choice") {
      if (!value.empty()) s.choice = std::string(value);
    } else if (key == "category") {
      if (!value.empty()) s.category = std::string(value);
    } else if (key == "favorite") {
      if (!value.empty()) s.favorites.insert(std::string(value));
    } else if (key == "playlist") {
      // A refused playlist line, such as a duplicate or empty name, turns songs_accepted off, so
      // the song lines after it are skipped until the next accepted playlist.
      songs_accepted = create_playlist(s.playlists, value).has_value();
    } else if (key == "song") {
      // Songs are skipped when they contain any Unicode white space, or when no playlist has been
      // created yet.
      if (!songs_accepted || value.empty() || has_white_space(value) || s.playlists.empty()) continue;
      (void)add_song_to_playlist(s.playlists, s.playlists.size() - 1, value);
    } else if (key == "music") {
      // Any value but "1", including an empty one, stores false rather than leaving music unset.
      s.music = value == "1";
    } else if (key == "minimized") {
      s.minimized = value == "1";
    } else if (key == "volume") {
      s.volume = read_volume(value);
    }
    if (last) break;
  }
  return s;
}

std::string write_music_settings(const MusicSettings& s) {
  // A value containing a carriage return or newline is dropped along with its key, since writing
  // it would split the line.
  auto safe = [](std::string_view v) { return v.find_first_of("\r\n") == std::string_view::npos; };
  std::string out;
  auto line = [&](std::string_view key, std::string_view value) {
    if (!safe(value)) return;
    out.append(key).append(" ").append(value).append("\n");
  };
  if (s.choice) line("choice", *s.choice);
  if (s.category) line("category", *s.category);
  // minimized is always written, while music and volume appear only once they are set.
  line("minimized", s.minimized ? "1" : "0");
  for (const std::string& f : s.favorites) line("favorite", f);
  if (s.music) line("music", *s.music ? "1" : "0");
  // Two decimals: a volume of 0.6 is written as "0.60", which read_volume accepts again.
  if (s.volume) line("volume", fmt::format("{:.2f}", *s.volume));
  for (const Playlist& p : s.playlists) {
    // A playlist name never holds a line break (names are normalised).
    line("playlist", p.name);
    for (const std::string& song : p.songs) line("song", song);
  }
  return out;
}

MusicSettings load_music_settings(const std::filesystem::path& path) {
  // Reading is capped at 16 MiB; when the read gives no bytes, the defaults are returned.
  auto bytes = basics::read_file_capped(path, 16 * 1024 * 1024, false);
  if (!bytes) return {};
  return read_music_settings(*bytes);
}

void save_music_settings(const std::filesystem::path& path, const MusicSettings& settings) {
  std::error_code ec;
  // An error here is ignored; a missing folder then shows up as a failed save.
  std::filesystem::create_directories(path.parent_path(), ec);
  auto saved = basics::save_file_atomic(path, write_music_settings(settings));
  if (!saved) basics::log_activity("Could not save the music settings: " + saved.error());
}

}  // namespace brusk::music
