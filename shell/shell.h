#pragma once
// The shell's entry: `whole_window` draws the whole borderless window for one
// frame (sign-in screen, or backdrop, pages, theme window, frame and title
// plaque), and the parts it is made of.
#include <optional>

#include "look/frames.h"
#include "look/ui.h"
#include "shell/geometry.h"
#include "shell/host.h"
#include "shell/state.h"

namespace brusk::shell {

// One frame of the whole window into the area, which covers the window.
void whole_window(ShellHost& host, ShellState& state, look::Area& ui);

// The launcher's interface inside the page rectangle.
void shell_pages(ShellState& state, look::Area& ui, Rect page_rect, ShellHost& host);

// The release plate on the window border's bottom right.
void title_plaque_paint(look::Area& ui, Rect window, ShellHost& host);

// Pages.
void draw_patch_notes_page(ShellState& state, look::Area& ui, Rect rect);
void draw_how_to_play_frame(ShellState& state, look::Area& ui, Rect rect);
void draw_meet_zarnet_page(ShellState& state, look::Area& ui, Rect rect);
// Draws the heading at the cursor (on the plaque picture when given).
void page_heading_plaque(look::Area& ui, std::string_view heading, const look::Texture& plaque);

// Home.
bool home_page(ShellState& state, look::Area& ui, Rect card, const news::NewsItem& item, bool big, float focus_x,
               float focus_y);
// The post view; false when the open id matches no item (the post closed).
bool post_view(ShellState& state, look::Area& ui, Rect rect);
std::optional<look::Texture> news_picture(ShellState& state, look::UiContext& ctx,
                                          const std::optional<std::string>& name);
look::Texture builtin_picture(ShellState& state, look::UiContext& ctx, std::string_view name);

// Card hover: the eased levels for drawing, and the glow painter.
std::array<float, 4> update_card_hover(ShellState& state, look::Area& ui, const FrameLayout& resting, bool home);
void paint_card_glow(ShellState& state, look::Area& ui, const FrameLayout& layout, look::OrnateStyle tile_style,
                     bool home);

// The Brusk Net column (or its rail) and the bottom strip.
void draw_brusk_net_column(ShellState& state, look::Area& ui, Rect column, ShellHost& host);
void draw_bottom_strip(ShellState& state, look::Area& ui, Rect page_rect, Rect bar, Rect bottom, Rect bottom_inside,
                       float openness, ShellHost& host);

// The theme window's frame (its body comes with the theme work).
void theme_window_frame(look::Area& ui, ShellState& state);

// The sign-in screen's frame over the window.
void sign_in_screen_frame(look::Area& ui, ShellState& state, ShellHost& host, Rect window, Rect inner);

// Developer portrait.
look::Texture developer_portrait(ShellState& state, look::UiContext& ctx);

}  // namespace brusk::shell
