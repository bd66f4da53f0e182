#pragma once
// The whole-window sign-in screen: the living scene with its shades, the
// logo, the card (title plaque, framed panel with the form, steel rule and
// server line, close button) and the top row.
#include <cstdint>
#include <optional>

#include "gatehouse/scene.h"
#include "gatehouse/screen_host.h"
#include "gatehouse/screen_layout.h"
#include "gatehouse/top_row.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::gatehouse {

// Kept across frames for the life of the window.
struct SignInScreenState {
  explicit SignInScreenState(std::uint64_t seed = scene_seed_from_system_time()) : scene(seed) {}
  SignInScene scene;
  SlideState slide;
  float normal_height = 0;  // the form's wanted height at 100 %, normal card
  float tall_height = 0;    // and for the tall card
  // Set only by a preview run.
  std::optional<float> slide_override;
  std::optional<float> knock_override;
  // Pictures the shell holds; each is optional.
  look::Texture plaque;         // "shell-title-plaque", 2172 x 724
  look::Texture logo;           // the square game logo
  look::Texture frame_picture;  // 335 x 324 frame drawn over the panel
  TopRowArt top_row;
};

// Draws the screen into the window's content rectangle `raw`.
void draw_sign_in_screen(look::Area& area, const look::LookKit& kit, SignInScreenHost& host, SignInScreenState& state,
                         look::Rect raw);

}  // namespace brusk::gatehouse
