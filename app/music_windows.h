#pragma once
// The music player's faces inside the main window: the top bar's music
// button, the player card, the music library and the Listen Together
// window. The three windows are framed areas drawn over the pages (the
// kit's textures live in the main window's context), moved by dragging
// their frames, and placed as the player's own native windows would be
// with the page area standing in for the monitor.
#include <optional>
#include <string_view>

#include "brusk-music/player.h"
#include "look/emoji.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {

// The nine music icons, made once, and the emoji pictures they fall back to.
struct MusicArt {
  bool loaded = false;
  look::Texture play, music, volume, mute, close, pause, next, previous, favourite;
  look::EmojiPictures emoji;
};
void load_music_icons(look::UiContext& ctx, MusicArt& art);

// The bar of every music view: gold-to-bronze fill and a knob. A new value
// in 0..1 while it is clicked or dragged. `label` names it in the records.
std::optional<float> music_bar(look::Area& ui, const look::LookKit& kit, float width, float value, bool enabled,
                               std::string_view hover, std::string_view label);

// The music views' buttons (ornate, 16-point icon, 12-point label, 26 high);
// an icon-only button is recorded under `name`.
look::Response music_kit_button(look::Area& ui, const look::LookKit& kit, std::string_view label,
                                std::string_view name, const look::Texture& icon, bool selected,
                                std::string_view tooltip);

void draw_music_button(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art);
// Shows the open music windows for this frame; `page` is the room below
// the top bar.
void draw_music_windows(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art,
                        look::Rect page);

// The rows of the three windows.
void player_card(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art, bool& close,
                 float& needed_height);
void music_library(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art);
void listen_together_section(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player);
void listen_together_window(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& player, MusicArt& art);

// Texts shared by the views.
std::string position_hover_text(const music::MusicPlayer& player);
double current_length(const music::MusicPlayer& player);

}  // namespace brusk::app
