/*
 * Draws the text blocks for one frame with Dear ImGui. The patch-note lines and a post's body
 * follow the same pattern. Each pushes the line gap as vertical item spacing, wraps every label to
 * the area's width (at least 1 point) and gives each line an ImGui ID from its index. Both header
 * calls build the same row and differ only in whether "Back" empties the open post at once or
 * leaves a flag for the caller. Headings and leads add an extra gap rounded to 1/32 point.
 */
#include "shell/text_blocks.h"

#include <imgui.h>

#include <cmath>

#include "look/fonts.h"
#include "look/widgets.h"
#include "shell/geometry.h"
#include "shell/ui_util.h"

namespace brusk::shell {

using look::FontId;
namespace palette = look::palette;

namespace {

// Room between the last item and the next, beside the item spacing.
void space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

// The header row's items, centred on the toolkit's interactive height.
void post_header_row(look::Area& ui, const look::LookKit& kit, const news::NewsItem& post, bool& back) {
  // The row is one frame height tall and uses the style's horizontal item spacing, so the button,
  // badge and date sit on one centre line.
  CentredRow row(ui.ctx(), "shell-post-header", ImGui::GetStyle().ItemSpacing.x, ImGui::GetFrameHeight());
  row.item([&] {
    if (look::text_button(ui, kit, "Back").clicked) back = true;
  });
  // Tag and date are optional: an empty string drops its item instead of leaving an empty slot in
  // the row.
  if (!post.tag.empty()) row.item([&] { look::gold_badge(ui, post.tag, FontId::proportional(12)); });
  if (!post.date.empty()) row.item([&] { label(ui, post.date, FontId::proportional(14), palette::kParchment); });
}

}  // namespace

// Rounds to the nearest multiple of 1/32. For 10.3: 10.3 × 32 = 329.6, which rounds to 330, and
// 330 / 32 gives 10.3125.
float gap_in_32nds(float points) { return std::round(points * 32) / 32; }

void draw_patch_note_lines(look::Area& ui, std::span<const news::PatchNoteLine> lines, float line_gap,
                           float heading_gap) {
  // Only the vertical spacing changes. It is popped after the loop, which keeps the style stack
  // balanced for later widgets.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, line_gap});
  // Clamped to 1 so that a collapsed or zero-width area still gives the wrap a positive width.
  const float width = std::max(ui.available_width(), 1.0f);
  int n = 0;
  for (const auto& line : lines) {
    // The ID comes from the index, not the text, so two identical lines still get distinct IDs.
    ImGui::PushID(n++);
    // Only heading level 1 gets the gold 16-point style and the gap above it; any other value
    // draws as a plain 14-point line.
    if (line.heading == 1) {
      space(gap_in_32nds(heading_gap));
      wrapped_label(ui, line.text, FontId::proportional(16), palette::kGold, width);
    } else {
      wrapped_label(ui, line.text, FontId::proportional(14), palette::kParchment, width);
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

void draw_post_header(look::Area& ui, const look::LookKit& kit, std::optional<std::string>& open_post,
                      const news::NewsItem& post) {
  bool back = false;
  post_header_row(ui, kit, post, back);
  // The reset happens after the row is drawn, once the click is known; the emptied optional means
  // no post is open.
  if (back) open_post.reset();
}

// This only ever sets `back` to true and never clears it, so the caller must pass it in as false
// each frame.
void draw_post_header_deferred(look::Area& ui, const look::LookKit& kit, bool& back, const news::NewsItem& post) {
  post_header_row(ui, kit, post, back);
}

void draw_post_body(look::Area& ui, float line_gap, const news::NewsItem& post, float heading_gap) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, line_gap});
  const float width = std::max(ui.available_width(), 1.0f);
  // A post with no lead text starts straight with its body and adds no heading gap.
  if (!post.text.empty()) {
    wrapped_label(ui, post.text, FontId::proportional(16), palette::kGold, width);
    space(gap_in_32nds(heading_gap));
  }
  int n = 0;
  for (const auto& line : post_body_lines(post.body)) {
    ImGui::PushID(n++);
    // An empty line keeps a blank line's height.
    if (line.empty()) ImGui::Dummy({1, look::layout_text(ui.ctx(), " ", FontId::proportional(14), {})->size.y});
    else wrapped_label(ui, line, FontId::proportional(14), palette::kParchment, width);
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

}  // namespace brusk::shell
