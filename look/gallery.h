#pragma once
// The kit gallery: one screen that draws every painter and widget of the
// kit, for the preview screens, the window test and the frame benchmark.
#include <string>

#include "look/kit.h"
#include "look/ui.h"
#include "look/video.h"

namespace brusk::look {

struct GalleryState {
  explicit GalleryState(LookKit k) : kit(std::move(k)), welcome(LivingClip::WelcomeLivingPanel) {}
  LookKit kit;
  LivingPanel welcome;
  std::string name = "Thandrel";
  float volume = 0.6f;
  int clicks = 0;
  bool selected = true;
};

// The gallery's size in points.
inline constexpr float kGalleryWidth = 1040;
inline constexpr float kGalleryHeight = 720;

void draw_kit_gallery(UiContext& ctx, GalleryState& state);

}  // namespace brusk::look
