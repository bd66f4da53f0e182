#pragma once
// What the music windows' files share among themselves: the framed card
// the library and the Listen Together window are drawn on, what tells the
// two apart, and the two ways of showing the windows (each a native window
// of its own, or cards inside the main window).
#include <string_view>

#include "app/music_windows.h"

namespace brusk::app {

// The frame of the player and library cards: the rectangle inside the
// ornate card's border, and the border painted over what the card holds.
look::Rect card_content(look::Rect w);
void paint_card_border(const look::LookKit& kit, look::UiContext& ctx, look::Rect w);

// A music window other than the player: its window title, its name in the
// toolkit, its inner sizes in points (wanted, and the least a resize may
// leave) and the rows it holds.
struct MusicCard {
  std::string_view title;
  std::string_view id;
  ImVec2 wanted, least;
  void (*content)(look::Area&, const look::LookKit&, music::MusicPlayer&, MusicArt&);
};
inline const MusicCard kLibraryCard{kLibraryWindowTitle, "music-library-window", {kLibraryWidth, kLibraryHeight},
                                    {kLibraryLeastWidth, kLibraryLeastHeight}, music_library};
inline const MusicCard kPartyCard{kPartyWindowTitle, "music-party-window", {kPartyWidth, kPartyHeight},
                                  {kPartyLeastWidth, kPartyLeastHeight}, listen_together_window};

// `card` in the ornate card over `w`: a scrolling body inside its border.
void music_card(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& p, MusicArt& art, look::Rect w,
                const MusicCard& card);

// The player, then the party or the library, as cards over `page`
// (music_in_window.cpp).
void in_window_music(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& p, MusicArt& art, look::Rect page,
                     bool in_front, MusicWindows& w);
// The player, the party and the library, each in a native window of its
// own; false when the platform gave no window (music_native_windows.cpp).
// `page` (points in the main window) begins below the top bar.
struct PageAround {
  std::optional<look::Rect> quiet;  // a part of the page that holds no control
  std::vector<look::Rect> to_come;  // places of controls, drawn yet or not
};
bool native_music(const look::LookKit& kit, music::MusicPlayer& p, MusicArt& art, MusicWindows& w, AppWindow& window,
                  look::Rect page, const PageAround& around);

}  // namespace brusk::app
