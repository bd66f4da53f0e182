/*
 * Builds the music player from the best catalog it finds, then plays songs through the songs sink
 * of an audio device. start_music_player tries the game's catalog, which also starts the copy job,
 * then the launcher's copy when one of its songs is on disk, then the built-in text cut to the
 * embedded songs; after that it loads the saved settings. play_song gets a song's bytes from the
 * game's art index, the launcher's Music folder, the game's loose files or the embedded assets,
 * decodes them and replaces what the sink holds. step_song and music_tick pick the next song with
 * the category rules, and each song change saves the settings.
 */
#include "brusk-music/player.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "brusk-music/random.h"
#include "brusk-news/content_art.h"
#include "brusk-news/game_files.h"

namespace brusk::music {

namespace fs = std::filesystem;

namespace {

// Same rule as playlist_names_clash: equal length, and equal once ASCII letters alone are
// lower-cased.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto l = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (l(a[i]) != l(b[i])) return false;
  }
  return true;
}

// A failed read and a parse error both give none.
std::optional<MusicCatalog> read_catalog_file(const fs::path& path) {
  auto bytes = news::read_file_bytes(path, kCatalogCap);
  if (!bytes) return std::nullopt;
  auto parsed = parse_music_catalog(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

// Only the file name song_file_name takes from the path is compared, in any ASCII case, with the
// three embedded names.
bool is_builtin_song(std::string_view file) {
  const auto name = song_file_name(file);
  if (!name) return false;
  return std::any_of(std::begin(kBuiltinSongs), std::end(kBuiltinSongs),
                     [&](std::string_view b) { return ascii_iequal(*name, b); });
}

std::optional<std::string> builtin_song_bytes(std::string_view name) {
  for (std::string_view b : kBuiltinSongs) {
    if (!ascii_iequal(name, b)) continue;
    // The asset is looked up by the list's spelling, so "MAIN_MENU_V3.MP3" finds
    // "music/main_menu_v3.mp3".
    if (auto bytes = assets::find(fmt::format("music/{}", b)))
      return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  return std::nullopt;
}

// The output is a shared device that can outlive the player, so its song sink is stopped here.
MusicPlayer::~MusicPlayer() {
  if (output) output->mixer().songs.stop();
}

// Holds only the persisted fields; shuffle, mute, playback and window state are not saved.
MusicSettings MusicPlayer::settings() const {
  MusicSettings s;
  s.playlists = playlists;
  s.choice = choice;
  s.category = category;
  s.volume = volume;
  s.favorites = favorites;
  s.minimized = minimized;
  s.music = music;
  return s;
}

float MusicPlayer::effective_volume() const {
  if (muted) return 0.0f;
  return volume.value_or(0.6f);
}

// The numbered steps run in order, and each catalog source is tried only when the earlier ones
// gave nothing; the built-in step always leaves a catalog, possibly an empty one.
std::unique_ptr<MusicPlayer> start_music_player(StartOptions o) {
  auto p = std::make_unique<MusicPlayer>();
  p->hub = o.hub ? o.hub : std::make_shared<AudioHub>();
  p->game_folder = o.game_folder;
  p->music_folder = o.launcher_folder / "Music";
  p->settings_path = o.launcher_folder / kSettingsFileName;

  std::optional<MusicCatalog> catalog;
  // 1 and 2: the game's catalog, and the copying run.
  if (o.game_folder) {
    if (auto path = news::join_content_path(*o.game_folder, "BruskMenu\\Catalogs\\music.json")) {
      if (auto bytes = news::read_file_bytes(*path, kCatalogCap)) {
        if (auto parsed = parse_music_catalog(*bytes)) {
          catalog = std::move(*parsed);
          if (!o.capture_run) {
            SyncJob job{*o.game_folder, *bytes, catalog->zones, catalog->tracks, p->music_folder};
            // The start result is ignored, so a copy job that fails to start still leaves the
            // game's catalog in use.
            if (o.start_sync) {
              (void)o.start_sync(std::move(job));
            } else {
              (void)start_music_sync_thread(std::move(job));
            }
          }
        }
      }
    }
  }
  // 3: the launcher's copy, when one of its songs is there.
  if (!catalog) {
    if (auto own = read_catalog_file(p->music_folder / "music.json")) {
      const bool any = std::any_of(own->tracks.begin(), own->tracks.end(), [&](const Track& t) {
        auto name = song_file_name(t.file);
        // The error_code form makes an unreadable path count as missing instead of throwing.
        std::error_code ec;
        return name && fs::is_regular_file(p->music_folder / *name, ec);
      });
      // A launcher catalog with none of its songs on disk is passed over for the built-in one.
      if (any) catalog = std::move(*own);
    }
  }
  // 4: the built-in catalog, its three carried songs only.
  if (!catalog) {
    // If the built-in text fails to parse, the catalog is empty but is still marked built-in.
    MusicCatalog kept;
    if (auto parsed = parse_music_catalog(builtin_catalog_text())) {
      kept.zones = std::move(parsed->zones);
      for (Track& t : parsed->tracks)
        if (is_builtin_song(t.file)) kept.tracks.push_back(std::move(t));
    }
    catalog = std::move(kept);
    p->builtin_catalog = true;
  }
  p->zones = std::move(catalog->zones);
  p->tracks = std::move(catalog->tracks);

  // 5: settings.
  MusicSettings s = load_music_settings(p->settings_path);
  p->playlists = std::move(s.playlists);
  p->choice = std::move(s.choice);
  p->category = std::move(s.category);
  p->volume = s.volume;
  p->favorites = std::move(s.favorites);
  p->minimized = s.minimized;
  p->music = s.music;

  // 6: a random "go" song first.
  std::vector<std::size_t> go;
  for (std::size_t i = 0; i < p->tracks.size(); ++i)
    if (p->tracks[i].pace == "go") go.push_back(i);
  // With no "go" track, current_track stays none and the category's start song is used later.
  if (!go.empty()) p->current_track = go[random_index(go.size())];

  // 7: music starts by itself only with the built-in catalog, outside a
  // capture run, unless the player said otherwise.
  p->start_music = p->music ? *p->music : (p->builtin_catalog && !o.capture_run);
  const auto t0 = SteadyClock::now();
  p->local_anchor = p->last_report = p->last_resync = t0;
  return p;
}

void save_music_settings(const MusicPlayer& player) { save_music_settings(player.settings_path, player.settings()); }

std::optional<std::shared_ptr<const std::string>> read_song_bytes(const MusicPlayer& player, std::string_view file) {
  const auto name = song_file_name(file);
  if (!name) return std::nullopt;
  const std::string relative = "BruskMenu\\Music\\" + *name;
  std::optional<std::string> bytes;
  // When the game has an art index, songs come only from it; the launcher's folder and loose game
  // files are tried only when there is no index.
  if (player.game_folder && news::read_art_index(*player.game_folder)) {
    bytes = news::load_content_art(*player.game_folder, relative, kSongCap);
  } else {
    bytes = news::read_file_bytes(player.music_folder / *name, kSongCap);
    if (!bytes && player.game_folder) {
      if (auto path = news::join_content_path(*player.game_folder, relative))
        bytes = news::read_file_bytes(*path, kSongCap);
    }
  }
  // Embedded songs are the last resort, whichever branch ran.
  if (!bytes) bytes = builtin_song_bytes(*name);
  if (!bytes) return std::nullopt;
  return std::make_shared<const std::string>(std::move(*bytes));
}

std::shared_ptr<AudioDevice> ensure_music_output(MusicPlayer& p) {
  if (p.output) return p.output;
  auto device = p.hub ? p.hub->device() : nullptr;
  if (!device) {
    p.notice = "No sound device found.";
    return nullptr;
  }
  // A new sink: volume 1, not paused, nothing queued.
  device->mixer().songs.stop();
  device->mixer().songs.set_volume(1.0f);
  device->mixer().songs.set_paused(false);
  p.output = device;
  return device;
}

namespace {

void stop_sink(MusicPlayer& p) {
  if (p.output) p.output->mixer().songs.stop();
}

void halt(MusicPlayer& p) {
  stop_sink(p);
  p.playing = false;
  p.paused = false;
}

}  // namespace

void stop_music(MusicPlayer& p) { halt(p); }

void play_song(MusicPlayer& p, std::size_t index) {
  if (index >= p.tracks.size()) return;
  const Track track = clone_music_track(p.tracks[index]);
  p.current_track = index;
  p.choice = track.id;
  // The choice is saved even with music off, so a later start resumes this song.
  save_music_settings(p);
  if (!p.music_on()) return;
  auto bytes = read_song_bytes(p, track.file);
  if (!bytes) {
    p.notice = track.title + " is not installed yet (the launcher copies the songs from the installed game).";
    halt(p);
    return;
  }
  const float volume = p.effective_volume();
  auto out = ensure_music_output(p);
  // With no device the notice comes from ensure_music_output, and playing and paused keep their
  // old values.
  if (!out) return;
  auto decoded = decode_song(*bytes);
  if (!decoded) {
    p.notice = track.title + " could not be read.";
    halt(p);
    return;
  }
  // Replaces what the sink held: stop, set the volume, queue the new song, then unpause.
  SongSink& sink = out->mixer().songs;
  sink.stop();
  sink.set_volume(volume);
  sink.append(std::move(*decoded));
  sink.set_paused(false);
  p.playing = true;
  p.paused = false;
  p.notice.reset();
}

std::optional<std::string> current_category(const MusicPlayer& p) { return live_category(p.category, p.playlists); }

// In a party the party's own song order applies and the local category is ignored.
void step_song(MusicPlayer& p, int direction) {
  if (p.party) {
    if (direction < 0) {
      together_previous_song(p);
    } else {
      together_next_song(p);
    }
    return;
  }
  const auto key = current_category(p);
  const CategorySettings cs = p.category_settings();
  if (!p.shuffle) {
    if (auto t = next_in_category(p.tracks, p.current_track, key, cs, direction)) play_song(p, *t);
    return;
  }
  // Shuffle forward picks a random category song other than the current one: with list {3, 7} and
  // current 3 it picks 7. A one-song category replays that song, and an empty one does nothing.
  if (direction >= 0) {
    const auto list = category_song_list(p.tracks, key, cs);
    std::vector<std::size_t> candidates;
    for (std::size_t i : list)
      if (!p.current_track || i != *p.current_track) candidates.push_back(i);
    std::size_t pick = 0;
    if (!candidates.empty()) {
      pick = candidates[random_index(candidates.size())];
    } else if (!list.empty()) {
      pick = list.front();
    } else {
      return;
    }
    if (p.current_track) {
      // History keeps the last 50 songs, dropping the oldest.
      if (p.shuffle_history.size() >= 50) p.shuffle_history.erase(p.shuffle_history.begin());
      p.shuffle_history.push_back(*p.current_track);
    }
    play_song(p, pick);
    return;
  }
  // Shuffle back replays history even when that song has since left the category; with no history
  // it steps back in category order.
  if (!p.shuffle_history.empty()) {
    const std::size_t back = p.shuffle_history.back();
    p.shuffle_history.pop_back();
    play_song(p, back);
    return;
  }
  if (auto t = next_in_category(p.tracks, p.current_track, key, cs, -1)) play_song(p, *t);
}

void set_music_volume(MusicPlayer& p, float v) {
  // NaN is stored as given and other values are clamped, 1.4 becoming 1; setting a volume also
  // unmutes.
  const float c = std::isnan(v) ? v : std::clamp(v, 0.0f, 1.0f);
  p.volume = c;
  p.muted = false;
  if (p.output) p.output->mixer().songs.set_volume(c);
}

void set_music_muted(MusicPlayer& p, bool m) {
  p.muted = m;
  if (p.output) p.output->mixer().songs.set_volume(p.effective_volume());
}

void seek_song(MusicPlayer& p, double seconds) {
  if (!p.playing || !p.output) return;
  double length = 0;
  if (p.current_track && *p.current_track < p.tracks.size()) length = usable_length(p.tracks[*p.current_track].seconds);
  // NaN seeks to 0 and the target stays within the catalog length: 500 on a 180 s song seeks to
  // 180, and with no current track only 0 is reachable.
  const double target = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, length);
  (void)p.output->mixer().songs.try_seek(std::chrono::duration<double>(target));
}

double song_position(const MusicPlayer& p) {
  if (!p.playing || !p.output) return 0;
  return p.output->mixer().songs.position().count();
}

void start_current_or_category(MusicPlayer& p) {
  if (p.current_track) {
    play_song(p, *p.current_track);
    return;
  }
  if (auto t = category_start_song(p.tracks, current_category(p), p.category_settings())) play_song(p, *t);
}

// Music on and playing toggles pause; anything else, music off included, turns music on, saves and
// starts a song.
void play_or_pause(MusicPlayer& p) {
  if (p.music_on() && p.playing) {
    p.paused = !p.paused;
    if (p.output) p.output->mixer().songs.set_paused(p.paused);
    return;
  }
  p.music = true;
  save_music_settings(p);
  start_current_or_category(p);
}

std::optional<std::chrono::milliseconds> music_tick(MusicPlayer& p) {
  // The start decided in start_music_player runs once, on the first tick.
  if (p.start_music) {
    p.start_music = false;
    p.music = true;
    save_music_settings(p);
    start_current_or_category(p);
  }
  if (p.playing && !p.paused) {
    // An empty queue while playing means the song ended. playing is cleared first, so a next song
    // that cannot start leaves the player stopped instead of stepping on every tick.
    if (p.output && p.output->mixer().songs.queue_count() == 0) {
      p.playing = false;
      step_song(p, 1);
    }
    // Asks again within 250 ms while a song plays; none when paused or stopped.
    return std::chrono::milliseconds(250);
  }
  return std::nullopt;
}

std::string clock_text(double seconds) {
  const double s = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
  // Rounds half up: 59.5 gives "1:00" and 125.4 gives "2:05"; NaN, infinite and negative values
  // show "0:00".
  const auto whole = static_cast<std::uint64_t>(std::floor(s + 0.5));
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

std::string catalog_title(const MusicPlayer& p, std::string_view id) {
  if (auto t = track_by_id(p.tracks, id)) return p.tracks[*t].title;
  return "";
}

}  // namespace brusk::music
