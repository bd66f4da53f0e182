#pragma once
// The Mini-games page: the chosen kalum's picture behind everything, the top
// row's game switches, the Runner's hero (the player's last hero from the
// game's cache, or a runner of our own), the games' update, the panel, and
// the kalum picker; for developers the look preview in their place.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "look/kit.h"
#include "look/ui.h"
#include "minigames/panel.h"
#include "minigames/pictures.h"
#include "minigames/player_data.h"
#include "minigames/strip.h"

namespace brusk::minigames {

// The developer look preview's own sample game.
struct LookPreview {
  CircleGame circle;
  bool clock_started = false;
  double last_clock = 0;
  std::shared_ptr<GamePictures> pictures;
  GamesPalette palette = record_palette();
  bool sample_circle = true;
};
LookPreview new_look_preview();

struct MiniGamesTab {
  MiniGamesTab() = default;
  MiniGamesTab(const MiniGamesTab&) = delete;
  MiniGamesTab& operator=(const MiniGamesTab&) = delete;
  // The record goes with its end step: its result is saved and reported.
  ~MiniGamesTab();

  // Where things are: the launcher folder (the background file) and what a
  // fresh record is built with. Set by the owner.
  std::optional<std::filesystem::path> launcher_folder;
  RecordSources sources;

  bool hero_looked = false;
  double hero_look_time = 0;
  bool fill_in_chosen = false;
  // Where the run's fill-in was looked for from: the same runner comes back
  // after its picture was handed back.
  std::size_t fill_in_start = 0;
  bool fill_in_released = false;
  std::shared_ptr<const SpriteStrip> fill_in;
  std::unique_ptr<MiniGames> games;
  std::optional<std::filesystem::path> games_folder;
  bool games_built = false;
  std::unique_ptr<LookPreview> preview;
  KalumPictures kalums;
  std::uint64_t last_frame = 0;
  std::shared_ptr<const SpriteStrip> hero_strip;
  std::optional<std::string_view> background;
  std::optional<Box> panel_report;
  bool look_preview_on = false;
  bool picker_open = false;
  // The Brusk Net column's toggle on this page: the friends list instead of
  // the leaderboard.
  bool column_friends = false;
  // The input clock's time of the player's last press in the play area or
  // game key: the games run at the display's rate for a while after it.
  std::optional<double> last_play_input;
  // The last failure of the settings folder's copy, once logged.
  std::optional<std::string> copy_failure;
};

// What the frame hands the tab besides its drawing area.
struct TabFrame {
  std::span<const PanelEvent> events;
  std::optional<std::filesystem::path> game_folder;
  bool paused = false;
  std::optional<Box> chat_boxes;
  bool look_preview_allowed = false;
};

void mini_games_tab(MiniGamesTab& tab, look::Area& ui, const look::LookKit& art, const TabFrame& frame);

// How long after the player's last press the games keep the display's
// rate: longer than the Runner's longest wait for an obstacle (5.7 s, on
// the easiest level), so a player who jumps each one keeps it.
inline constexpr double kPlayingSeconds = 6.0;

// Whether the games are being played at `now` (input clock seconds): a
// game key, or a pointer press inside `play`, in this frame's events or
// within the last kPlayingSeconds. Notes this frame's in the tab.
bool games_played(MiniGamesTab& tab, std::span<const PanelEvent> events, const Box& play, double now);

// Hands back the backdrops, the games' pictures and the Runner's hero strip
// while the page is not shown; they are decoded again on its next frame (the
// same fill-in runner, the game's hero looked for at once). The games keep
// their state.
void release_pictures(MiniGamesTab& tab);

// The record for the folder, built anew when there is none or the folder
// changed (the old one is retired first; the game choice carries over).
MiniGames& read_game_player_data(MiniGamesTab& tab, const std::optional<std::filesystem::path>& game_folder);

// ---------------------------------------------------------------- the hero strip

// Looks for the game's hero strip when due: at first, then every 60 s while
// one is shown and every 5 s while none is.
void refresh_hero_strip(MiniGamesTab& tab, look::UiContext& ctx, const std::optional<std::filesystem::path>& game_folder,
                        double now);
// The hero strip, else the fill-in (chosen once a run), else none.
std::shared_ptr<const SpriteStrip> strip_in_use(MiniGamesTab& tab, look::UiContext& ctx);
// The fill-in from the program's runners, starting at `start` (0 to 8), or
// the still warrior when none builds.
std::shared_ptr<const SpriteStrip> choose_fill_in(look::UiContext& ctx, std::size_t start);
inline constexpr std::array<std::string_view, 9> kFillInRunners{
    "warrior", "hunter", "rogue", "priest", "mage", "raider-70101", "raider-70201", "raider-70301", "raider-70401"};

// ---------------------------------------------------------------- page geometry

// The Runner's line and hero for a play area and strip.
struct RunnerPlacement {
  Box line;
  Box hero;
  float visible_height = 0;
};
struct RunnerSheetNumbers {
  float hero = 0.16f, least = 48, most = 160, line = 0.24f, inset = 16, thick = 2, at = 0.25f;
};
RunnerPlacement place_runner(const Box& play, float kalum_row_top, const SpriteStrip& strip, const RunnerSheetNumbers& n);

// A clamp that stays defined when the lower bound lies above the upper one
// (the upper bound then wins).
float ordered_clamp(float v, float lo, float hi);

// The kalum row: its scale and rectangle.
struct KalumRow {
  float scale = 1;
  Box row;
  float top_reserve = 0;
};
KalumRow kalum_row(const Box& play, std::optional<Box> panel_report);

// The picker, drawn last each frame.
void draw_kalum_picker(MiniGamesTab& tab, look::Area& ui, const look::LookKit& art, const KalumRow& row);

// The developer look preview in place of the panel and the picker.
void draw_look_preview(MiniGamesTab& tab, look::Area& ui, const look::LookKit& art, const Box& play, float header_top);

}  // namespace brusk::minigames
