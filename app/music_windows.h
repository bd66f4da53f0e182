#pragma once
// The music player's faces: the top bar's music button, and the player,
// the music library and the Listen Together window, each a native window
// of its own beside the main window (see look::UiWindow::open_child), drawn
// inside the main window's frame. Where the platform gives no further
// window (a picture run keeps to its one), the three are framed cards drawn
// over the pages instead, clear of the top bar and the pages' headings.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_window.h"
#include "brusk-music/player.h"
#include "look/emoji.h"
#include "look/kit.h"
#include "look/picture.h"
#include "look/ui.h"
#include "look/window.h"

namespace brusk::shell {
class SdlWindowControl;
}

namespace brusk::app {

// The nine music icons, made once, and the emoji pictures they fall back to.
struct MusicArt {
  bool loaded = false;
  look::Texture play, music, volume, mute, close, pause, next, previous, favourite;
  look::EmojiPictures emoji;
};
void load_music_icons(look::UiContext& ctx, MusicArt& art);
// `icon`, or where it did not load, the emoji picture `code`.
look::Texture or_emoji(MusicArt& art, look::UiContext& ctx, const look::Texture& icon, std::string_view code);

// The bar of every music view: gold-to-bronze fill and a knob. A new value
// in 0..1 while it is clicked or dragged. `label` names it in the records.
std::optional<float> music_bar(look::Area& ui, const look::LookKit& kit, float width, float value, bool enabled,
                               std::string_view hover, std::string_view label);

// The music views' buttons (ornate, 16-point icon, 12-point label, 26 high);
// an icon-only button is recorded under `name`.
look::Response music_kit_button(look::Area& ui, const look::LookKit& kit, std::string_view label,
                                std::string_view name, const look::Texture& icon, bool selected,
                                std::string_view tooltip);

inline constexpr std::string_view kPlayerWindowTitle = "Kalum Brusk Thandrels: music";
inline constexpr std::string_view kLibraryWindowTitle = "Kalum Brusk Thandrels: music library";
inline constexpr std::string_view kPartyWindowTitle = "Kalum Brusk Thandrels: Listen Together";
// Inner sizes in points: wanted, and the least a resize may leave.
inline constexpr float kLibraryWidth = 502, kLibraryHeight = 600, kLibraryLeastWidth = 360, kLibraryLeastHeight = 300;
inline constexpr float kPartyWidth = 512, kPartyHeight = 640, kPartyLeastWidth = 380, kPartyLeastHeight = 360;
// The player card's room from the pages' edges when drawn inside the main window.
inline constexpr float kInWindowMargin = 8;

// The open music windows and what belongs to them outside the player.
struct MusicWindows {
  std::unique_ptr<look::UiWindow> player, library, party;
  std::unique_ptr<shell::SdlWindowControl> player_mover;  // drags the borderless player
  float player_height_shown = 0;                          // the player window's height, points
  // The pop-up the main window showed in its last frame (Settings, Report
  // a bug), in its points: the player window does not open over it.
  std::optional<look::Rect> popup_over;
  std::optional<look::RgbaPicture> player_icon;           // the window icon, decoded once
  // The platform gave no further window: the music is drawn inside the
  // main window for the rest of the run. Why, when it refused.
  bool one_window = false;
  std::string refusal;
  // Where the player card was dragged to inside the main window, if it was.
  std::optional<music::Point> player_card_at;
  // The windows were described in this frame; the app closes those that
  // were not (the sign-in screen draws no pages).
  bool described = false;
  // The windows drawn in this frame (the others had nothing new to show).
  std::vector<const look::UiWindow*> drawn_now;
  MusicWindows();
  ~MusicWindows();
  MusicWindows(MusicWindows&&) noexcept;
  MusicWindows& operator=(MusicWindows&&) noexcept;
};

void draw_music_button(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art);
// Shows the open music windows for this frame and runs their contents;
// `page` is the room below the top bar, where the cards go when they are
// drawn inside the main window (`in_front` of the pages, or behind a
// pop-up that covers them).
// `quiet` is a part of the page that holds no control (Home's Welcome
// picture), where the player window may stand when the screen leaves no
// room around the main window; `to_come` are places where the page shows
// controls, drawn yet or not (points in the main window), which it keeps
// clear of there too.
void draw_music_windows(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art,
                        look::Rect page, MusicWindows& windows, AppWindow* window, bool in_front,
                        std::optional<look::Rect> quiet = std::nullopt, const std::vector<look::Rect>& to_come = {});
void close_music_windows(MusicWindows& windows);
// The pop-up the main window drew this frame, if any: a player window
// opened while it shows does not open over it.
void note_popup(MusicWindows& windows, std::optional<look::Rect> popup);
// Each control the music windows drew in this frame.
void for_each_music_window_widget(const MusicWindows& windows,
                                  const std::function<void(const look::WidgetRecord&)>& take);

// What the main window holds, on the screen (pixels), for a player window
// that finds no room around it: the bottom edge of its top bar, a part of
// its page that holds no control (Home's Welcome picture), and its controls
// (buttons, text boxes, sliders).
struct UnderThePlayer {
  std::optional<float> top_bar_bottom;
  std::optional<look::Rect> quiet;
  std::vector<look::Rect> controls;
};

// Where the player window opens, on the screen (pixels): where it last
// stood; else centred above the main window, `gap` clear of it, kept inside
// the monitor cell that holds the main window's centre. Where that cell has
// no room above, beside the main window level with its top, else centred
// below it. With no room around the main window it goes over it, below its
// top bar and over none of its controls: at the cell's foot on the main
// window's left (where pop-ups' headings are not); else in the top right
// corner of the quiet part (a laptop's screen, where the foot holds the
// chat's controls); else the first place, row by row from the top, that
// leaves every control uncovered; only where there is none, at the foot all
// the same. Never above `gap` below the top bar, never above the cell's
// top. With no main window, centred at the top of the monitor.
music::Point place_player_window(const std::optional<music::Point>& last, const std::optional<look::Rect>& main_on_screen,
                                 const std::optional<ImVec2>& monitor, ImVec2 size, float gap,
                                 const UnderThePlayer& under = {});
// The player card inside the main window: at the foot of the pages on the
// left, or where it was dragged to, kept inside the pages.
look::Rect in_window_player_rect(look::Rect page, ImVec2 size, const std::optional<music::Point>& dragged_to);

// The rows of the three windows.
void player_card(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art, bool& close,
                 float& needed_height);
void music_library(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art);
void listen_together_section(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player);
void listen_together_window(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art);

// The song a view shows: in a Listen Together party the party's (its title,
// shared position and playing state, the length of the catalog's song of
// that id), else the player's own. `may_move`: the position bar can be used
// (a length known, and the song playing or the party's control held).
struct ShownSong {
  std::string title;  // empty: no song
  double position = 0, length = 0;
  bool playing = false;
  bool in_party = false;
  bool may_move = false;
};
ShownSong shown_song(const music::MusicPlayer& player);

// Texts shared by the views.
std::string position_hover_text(const music::MusicPlayer& player);
// The current song's length in seconds (the party's in a party), 0 unknown.
double current_length(const music::MusicPlayer& player);
double party_song_length(const music::MusicPlayer& player);

}  // namespace brusk::app
