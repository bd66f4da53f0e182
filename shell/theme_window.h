#pragma once
// The Theme window's body and its two colour wheel editors. Each draws and
// handles its input for one frame; the body never changes the current theme
// itself but fills the pending theme, which the shell applies afterwards.
#include <optional>
#include <string_view>

#include "look/kit.h"
#include "look/ui.h"
#include "shell/theme_store.h"

namespace brusk::shell {

// One editor, 300 x 252 points at the cursor: wheel, swatch pair, code
// field, reset, brightness and palette. True when the colour changed this
// frame. The id name ("backdrop" or "dust") keeps the two editors' widgets
// apart.
bool color_wheel(look::Area& ui, ColorPicker& picker, const look::LookKit& kit, std::string_view id_name);

// The backdrop row, 28 points, the dust row; a changed row writes its colour
// into the pending theme (a copy of the theme in force when none is pending).
void theme_color_rows(look::Area& ui, ColorPicker& backdrop, ColorPicker& dust, const look::LookKit& kit,
                      std::optional<BackdropTheme>& pending, const BackdropTheme& in_force);

// The whole body, top to bottom.
void theme_window(look::Area& ui, ThemeWindowState& window, std::optional<BackdropTheme>& pending, ThemeStore& store,
                  const look::LookKit& kit, const BackdropTheme& launcher_own);

// Wheel geometry. A point dx right of and dy above the centre picks the hue
// (its angle as a fraction of a turn, red to the right) and the strength
// (its distance over the radius, at most 1).
struct WheelPick {
  float hue = 0;
  float saturation = 0;
};
WheelPick wheel_pick(float dx, float dy);
// The wheel's disc: 865 vertices (a centre and 12 rings of 72) and 1,656
// triangles, darkened by the brightness `value`.
look::Mesh colour_wheel_mesh(ImVec2 centre, float value);

}  // namespace brusk::shell
