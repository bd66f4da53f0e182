// The ornate card the music windows are drawn on, and the two cards other
// than the player's: the library and the Listen Together window.
#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "app/music_parts.h"
#include "look/frames.h"
#include "shell/ui_util.h"

namespace brusk::app {

using look::Color32;
using look::Rect;

Rect card_content(Rect w) {
  // `s` is 14/41 of the frame's scale, capped at 1 and smaller for windows under about 85 by 86.
  // For a large window s ≈ 0.341, giving insets of about 10.9 px at the sides, 17.2 px at the top
  // and 14.4 px at the bottom.
  const float s = (14.0f / 41.0f) * std::min({1.0f, w.width() / 85.02439f, w.height() / 86.04878f});
  return {{w.min.x + 26 * 0.55f * s + 6, w.min.y + 41 * 0.8f * s + 6},
          {w.max.x - 26 * 0.55f * s - 6, w.max.y - 35 * 0.7f * s - 6}};
}

void paint_card_border(const look::LookKit& kit, look::UiContext& ctx, Rect w) {
  // Without the wrought-metal texture no border is drawn at all.
  if (!kit.wrought_metal) return;
  look::Painter over(ctx, ImGui::GetWindowDrawList(), w.expand(2, 2));
  over.mesh(look::nine_slice_mesh(kit.wrought_metal, w, look::frame_slices(0), Color32::rgb(255, 255, 255)));
}

void music_card(look::Area& ui, const look::LookKit& kit, music::MusicPlayer& p, MusicArt& art, Rect W,
                const MusicCard& card) {
  look::UiContext& ctx = ui.ctx();
  {
    look::Painter painter(ctx, ImGui::GetWindowDrawList(), W.expand(2, 2));
    look::paint_ornate_frame(kit, painter, W, 0);
  }
  const Rect C = card_content(W);
  {
    shell::ChildRegion scroll(fmt::format("{}-body", card.id), C, true);
    look::Area body(ctx);
    card.content(body, kit, p, art);
  }
  // The border is painted after the scrolling body, so it lies over content that scrolls up to the
  // frame's edge.
  paint_card_border(kit, ctx, W);
}

}  // namespace brusk::app
