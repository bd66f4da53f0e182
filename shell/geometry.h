#pragma once
// The shell's geometry and animation as pure functions of their inputs: the
// launcher frame's rectangles, the bottom bar's reach curves, the card hover
// levels, tab fitting, the theme window's size and place, the title plaque,
// the window chrome's grips, spark path and resize steps. Drawing code calls
// these and paints what they give.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "look/ui.h"
#include "shell/host.h"

namespace brusk::shell {

using look::Rect;

// A rectangle with min greater than max is empty: never hit-tested or drawn.
inline bool is_empty(const Rect& r) { return !(r.min.x < r.max.x && r.min.y < r.max.y); }

// ---------------------------------------------------------------- launcher frame

struct FrameInputs {
  float s_hero = 0, s_tile = 0, s_chat = 0, s_column = 0;
  float column_foot = 0;
  float main_out = 0, tile_out = 0, chat_out = 0;
  bool column_open = true;
  bool hover_values_present = false;
};

struct FrameLayout {
  Rect main, column, hero, tile, chat;
  std::array<float, 4> emphasis{};
  Rect top_bar, divider, bottom, bar, bottom_inside;
};

// The launcher-frame screen solved in the frame rectangle, or the direct
// computation with the sheet's numbers built in when it cannot be solved.
FrameLayout frame_layout(Rect frame, const FrameInputs& inputs);
// The direct computation alone.
FrameLayout frame_layout_direct(Rect frame, const FrameInputs& inputs);

// Room kept under the column for a PLAY corner of the given height (0 when
// there is no corner yet); may be negative.
float column_foot(float corner_height, float corner_clear, float gap, float bottom_h, float bottom_pad);

// How far the page, the Trading Post card and the chat reach down into the
// bottom strip, and how open the bar is, `t` seconds-share into a change of
// 1.65 s (t moves toward 1 while Play is not offered).
struct BarReach {
  float main_out = 0, tile_out = 0, chat_out = 0, openness = 0;
};
BarReach bar_reach(float t, bool play_offered);
float smoothstep01(float x);

// The page's free spot for the docked chat boxes: the lower row right of the
// first of `cards` cards.
Rect chat_free_spot(Rect main, float gap, float cards, float share);

// The Developer Play panel's width; defined even when `least` > `most`.
float dev_panel_width(float main_width, float share, float least, float most);

// ---------------------------------------------------------------- card hover

// Moves each level toward 1 for the target and 0 for the others by at most
// min(dt, 0.05) / 0.18, kept in 0..1.
void step_hover_levels(std::array<float, 4>& levels, std::optional<int> target, float dt);
// w^2 (3 - 2w).
float eased_level(float w);

// ---------------------------------------------------------------- top bar

enum class TabMode : std::uint8_t { Full, Compact, Folded, Partial, None };
struct TabFit {
  TabMode mode = TabMode::None;
  int visible = 0;                 // tabs shown, from the first
  std::array<float, 7> widths{};   // chosen width of each shown tab
  std::array<bool, 7> labelled{};  // shown with its title
  bool more_button = false;
};
// `full` and `folded` are each tab's widths; `current` the current Page.
TabFit fit_tabs(std::span<const float, 7> full, std::span<const float, 7> folded, int current, float available,
                float gap, float swatch_room, float more_width);

// First letters of the words (split at Unicode white space), upper-cased; a
// single letter gives the name's first two characters instead.
std::string account_initials(std::string_view name);
// "9+" above nine.
std::string badge_count_text(std::size_t count);

// ---------------------------------------------------------------- theme window

inline constexpr float kThemeFoldedHeight = 57.565845f;
inline constexpr float kThemeChromeHeight = 61.565845f;
inline constexpr float kThemeMaxWidth = 663.76587f;

struct ThemeWindowBox {
  float max_body = 0;
  float body = 0;
  float width = 0, height = 0;
  ImVec2 top_left{0, 0};
};
// `stored` is the position relative to the screen's top-left when set.
ThemeWindowBox theme_window_box(Rect screen, std::optional<float> remembered_body, bool folded,
                                std::optional<ImVec2> stored, std::optional<Rect> anchor, float drop_gap);
// x into [sx0, max(sx1 - w, sx0)], y likewise.
ImVec2 clamp_window_top_left(Rect screen, ImVec2 top_left, float width, float height);

// ---------------------------------------------------------------- title plaque and heading plaque

struct TitlePlaque {
  Rect plate;
  float pad = 0, gap = 0, yc = 0;
};
TitlePlaque title_plaque(Rect window, float w1, float w2, float plate_right, float plate_y, float plate_h);

// The heading plaque's size for a text of tw x th in a region `available`
// wide, with the picture's aspect (width over height).
ImVec2 heading_plaque_size(float available, float tw, float th, float aspect);

// ---------------------------------------------------------------- window chrome

inline constexpr float kFrameScale = 0.2682927f;

struct Grip {
  Rect area;
  ResizeDirection direction;
  ImGuiMouseCursor cursor;
};
std::array<Grip, 8> resize_grips(Rect window);

// The wrought-metal frame's drawing scale for a rectangle.
float frame_scale(float width, float height);
// The sparks' path rectangle and corner cut (plain mode without the frame).
struct SparkPath {
  Rect rect;
  float cut = 0;
};
SparkPath spark_path(Rect window, bool frame_mode);
float advance_spark_phase(float phase, float dt);
// The closed path's points (first repeated at the end) and the point at a
// distance along it.
std::vector<ImVec2> closed_octagon(Rect rect, float cut, float inset);
ImVec2 point_along(std::span<const ImVec2> closed, float t);
float path_length(std::span<const ImVec2> closed);

// A window rectangle in screen coordinates.
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ScreenRect&) const = default;
};
// The window after the pointer moved by (dx, dy) since a resize began; the
// opposite edges stay put and the size never goes under the least size.
ScreenRect resized_window(ScreenRect start, int dx, int dy, ResizeDirection direction, int min_w, int min_h);

// ---------------------------------------------------------------- posts and slides

// The body's lines: split at "\n", a "\r" before it dropped, no empty line
// after a final line end, "- " shown as a bullet.
std::vector<std::string> post_body_lines(std::string_view body);


// The Welcome portrait clip's weights at t seconds into its run: its fade in
// and out over the portrait, and the warm light at the smile.
struct PortraitWeights {
  float fade = 0, light = 0;
};
PortraitWeights portrait_weights(double t, std::optional<double> length);

}  // namespace brusk::shell
