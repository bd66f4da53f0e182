#pragma once
// The music player: one record the app keeps for the life of the main
// window, with the catalog, the saved settings, the sound output, the
// windows' state and a Listen Together party. Everything here runs on the
// main thread; only the sink's controls cross to the device's thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "brusk-music/audio.h"
#include "brusk-music/catalog.h"
#include "brusk-music/categories.h"
#include "brusk-music/settings.h"
#include "brusk-music/sync.h"
#include "brusk-music/together.h"

namespace brusk::music {

using SteadyClock = std::chrono::steady_clock;

// The three songs carried in the program.
inline constexpr std::string_view kBuiltinSongs[] = {"main_menu_v3.mp3", "hollowmere_green_v3.mp3", "ashfield_v3.mp3"};
bool is_builtin_song(std::string_view file);
// The embedded bytes of a built-in song by file name (any ASCII case).
std::optional<std::string> builtin_song_bytes(std::string_view name);

enum class EditorMode : std::uint8_t { Closed, New, Rename };
struct PlaylistEditor {
  EditorMode mode = EditorMode::Closed;
  std::size_t index = 0;  // Rename
  std::string name;
};

struct SoloSong {
  std::optional<std::size_t> track;
  double position_s = 0;
  bool was_playing = false;
};
struct LastPlayed {
  std::string id;
  std::uint64_t changed_at = 0;
  bool operator==(const LastPlayed&) const = default;
};
using Point = std::pair<float, float>;

struct MusicPlayer {
  MusicPlayer() = default;
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;
  MusicPlayer(MusicPlayer&&) = delete;
  ~MusicPlayer();  // silences the music

  // Catalog and song choice.
  std::vector<Zone> zones;
  std::vector<Track> tracks;
  std::optional<std::size_t> current_track;
  bool shuffle = true;
  std::vector<std::size_t> shuffle_history;
  bool builtin_catalog = false;

  // Saved settings.
  std::vector<Playlist> playlists;
  std::optional<std::string> choice;
  std::optional<std::string> category;
  std::optional<float> volume;
  std::set<std::string> favorites;
  bool minimized = false;
  std::optional<bool> music;
  std::filesystem::path settings_path;

  // Playback.
  bool start_music = false;
  std::shared_ptr<AudioHub> hub;
  std::shared_ptr<AudioDevice> output;
  bool playing = false;
  bool paused = false;
  bool muted = false;
  std::optional<std::string> notice;
  std::optional<std::filesystem::path> game_folder;
  std::filesystem::path music_folder;  // the launcher's Music folder

  // Windows.
  bool player_open = true;
  bool player_focus = false;
  float player_width = 482, player_height = 150;
  std::optional<Point> player_last_pos, player_placed_pos;  // on the screen, pixels
  bool blur_applied = false;  // the open player window's see-through step is done
  bool library_open = false;
  bool window_focus = false;
  PlaylistEditor playlist_editor;
  std::optional<std::size_t> library_row;
  bool delete_armed = false;
  std::optional<std::pair<std::string, Point>> library_message;
  // Where the library and party cards stand when they are drawn inside the
  // main window (a platform without further windows).
  std::optional<Point> party_pos, library_pos;

  // Listen Together.
  std::optional<TogetherParty> party;
  std::vector<TogetherRequest> outbox;
  std::string invite_box;
  std::optional<SoloSong> solo;
  std::optional<LastPlayed> last_played;
  std::optional<std::string> asked_next_for;
  std::optional<TogetherOpening> opening;
  std::optional<std::string> together_notice;
  SteadyClock::time_point local_anchor{}, last_report{}, last_resync{};
  bool host_started = false;
  bool connected = false;
  bool focus_party_window = false;
  bool section_open = false;

  // The clock the party reads (tests give their own).
  std::function<SteadyClock::time_point()> now = [] { return SteadyClock::now(); };

  MusicSettings settings() const;
  CategorySettings category_settings() const { return {playlists, choice, favorites}; }
  // The effective volume: 0 muted, else the volume, else 0.6.
  float effective_volume() const;
  float shown_volume() const { return volume.value_or(0.6f); }
  bool music_on() const { return music.value_or(false); }
};

struct StartOptions {
  std::optional<std::filesystem::path> game_folder;
  std::filesystem::path launcher_folder;
  bool capture_run = false;
  std::shared_ptr<AudioHub> hub;
  // Starts the copying run (tests hold it back or run it inline).
  std::function<bool(SyncJob)> start_sync;
};
std::unique_ptr<MusicPlayer> start_music_player(StartOptions options);

void save_music_settings(const MusicPlayer& player);

std::optional<std::shared_ptr<const std::string>> read_song_bytes(const MusicPlayer& player, std::string_view file);
std::shared_ptr<AudioDevice> ensure_music_output(MusicPlayer& player);
void play_song(MusicPlayer& player, std::size_t track);
void step_song(MusicPlayer& player, int direction);
void set_music_volume(MusicPlayer& player, float volume);
void set_music_muted(MusicPlayer& player, bool muted);
void seek_song(MusicPlayer& player, double seconds);
double song_position(const MusicPlayer& player);
// The category in force: the saved one when it still exists.
std::optional<std::string> current_category(const MusicPlayer& player);
// Plays the current song, or the category's start song (Play and Music on).
void start_current_or_category(MusicPlayer& player);
// The Play or Pause button outside a party: pauses or resumes a song that
// plays; otherwise switches music on (saved) and starts a song.
void play_or_pause(MusicPlayer& player);
// Switches music off: stops the sink, clears playing and paused.
void stop_music(MusicPlayer& player);
// Once a frame without a party; asks for the next frame within the time
// given, when any.
std::optional<std::chrono::milliseconds> music_tick(MusicPlayer& player);

// Listen Together.
std::uint64_t shared_position_ms(const MusicPlayer& player);
bool can_control(const MusicPlayer& player);
void apply_together_event(MusicPlayer& player, TogetherEvent event);
void play_together_song(MusicPlayer& player, bool resync);
void together_next_song(MusicPlayer& player);
void together_previous_song(MusicPlayer& player);
void together_toggle_pause(MusicPlayer& player);
void together_seek(MusicPlayer& player, double seconds);
void leave_together(MusicPlayer& player);
std::optional<std::chrono::milliseconds> together_tick(MusicPlayer& player);
// The frame's Listen Together step: copies the link's connected flag (a
// lost link ends a party here at once), applies the news of server message
// kind 16 in arrival order, opens an invite followed from a chat line, and
// hands every queued request to `send` as a client message (dropped when
// there is no sender).
void listen_together_step(MusicPlayer& player, bool connected, std::vector<protocol::TogetherNews> news,
                          std::optional<std::string> followed_invite,
                          const std::function<void(protocol::ClientMessage)>& send);
// The catalog title of a song id, empty when the catalog lacks it.
std::string catalog_title(const MusicPlayer& player, std::string_view id);

// "m:ss" of whole seconds rounded half up; negative as 0.
std::string clock_text(double seconds);

}  // namespace brusk::music
