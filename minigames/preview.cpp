// The developer look preview: a still Circle game with one sample circle and
// the rows of controls that set its score, combo, rarity and judgements.
// Nothing here is saved or ranked.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "minigames/tab.h"

namespace brusk::minigames {

using look::Color32;
using look::Rect;

namespace {

float var(std::string_view key, float fallback) { return layout::sheet_var("launcher-mini-games", key, fallback); }
// Rounds to the nearest whole pixel; std::round sends halves away from zero, so 2.5 gives 3.
float rnd(double v) { return float(std::round(v)); }

// Lays the text out in the 14-point proportional font and reserves a hover-only slot 26 pixels
// high and as wide as the text. The text is painted centred vertically in that slot. The id is
// built from the text, so two labels with the same text share an id.
void row_label(look::Area& ui, std::string_view text) {
  auto g = look::layout_text(ui.ctx(), text, look::FontId::proportional(14), Color32::rgb(237, 224, 194));
  look::Response r = ui.allocate({g->size.x, 26}, look::Sense::Hover, ui.make_id(fmt::format("preview-label-{}", text)));
  if (r.visible) ui.painter().galley({r.rect.min.x, r.rect.center().y - g->size.y / 2}, *g);
}

// Keeps the next item on the same row, 12 pixels after the last one; each control row is built as
// one line of items joined this way.
void gap() { ImGui::SameLine(0, 12); }

// The text is copied into a std::string to end it with a null, and passed through "%s" so a
// percent sign in it shows as written.
void tip(const look::Response& r, std::string_view text) {
  if (r.hovered) ImGui::SetTooltip("%s", std::string(text).c_str());
}

// Edits copies of the score and combo and writes them back only when a drag changed them. The drag
// is bounded by lo and hi, and the max with 0 keeps the stored values non-negative. Raising the
// combo also raises best_combo, but lowering it does not: dragging from 40 down to 12 leaves
// best_combo at 40.
void score_row(look::Area& ui, LookPreview& pv) {
  row_label(ui, "Score");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(110);
  std::int64_t score = pv.circle.score;
  const std::int64_t lo = 0, hi = 9999999, combo_hi = 150;
  if (ImGui::DragScalar("##preview-score", ImGuiDataType_S64, &score, 50, &lo, &hi)) pv.circle.score = std::max<std::int64_t>(0, score);
  gap();
  row_label(ui, "Combo");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(70);
  std::int64_t combo = pv.circle.combo;
  if (ImGui::DragScalar("##preview-combo", ImGuiDataType_S64, &combo, 0.5f, &lo, &combo_hi)) {
    pv.circle.combo = std::max<std::int64_t>(0, combo);
    pv.circle.best_combo = std::max(pv.circle.best_combo, pv.circle.combo);
  }
  gap();
  // The flag is read by draw_look_preview, which places the single sample target only while it is
  // set.
  ImGui::Checkbox("Show a circle", &pv.sample_circle);
}

// Each button sets the combo straight to the first combo of its tier, so Blue sets 10, and
// best_combo only rises. Tiers above None restart the combo effects so the plaque shows its
// opening burst; None leaves the effects as they are.
void rarity_row(look::Area& ui, const look::LookKit& kit, LookPreview& pv) {
  row_label(ui, "Rarity");
  struct Tier {
    std::string_view name;
    std::int64_t combo;
  };
  static constexpr Tier kTiers[] = {{"None", 0}, {"Green", 5}, {"Blue", 10}, {"Purple", 15}, {"Legendary", 30}, {"Mythic", 100}};
  for (const Tier& t : kTiers) {
    ImGui::SameLine(0, 8);
    const look::Response r = look::text_button(ui, kit, t.name);
    tip(r, t.combo == 0 ? std::string("Combo 0: the plain plaque.") : fmt::format("Combo {}: the start of {}.", t.combo, t.name));
    if (!r.clicked) continue;
    pv.circle.combo = t.combo;
    pv.circle.best_combo = std::max(pv.circle.best_combo, t.combo);
    if (t.combo > 0) reset_combo_effects(pv.circle);
  }
  gap();
  const look::Response replay = look::text_button(ui, kit, "Replay effect");
  tip(replay, "Start the combo plaque's effect again from its burst and let it grow.");
  if (replay.clicked) reset_combo_effects(pv.circle);
}

// Each button scores one hit at field point (0.5, 0.42) with a fixed grade and timing. "Too early"
// and "Miss" both use Grade::Miss and differ only in timing, -1 against 0. idle_time is zeroed
// before each hit.
void judgement_row(look::Area& ui, const look::LookKit& kit, LookPreview& pv) {
  row_label(ui, "Judgement");
  struct Button {
    std::string_view name;
    Grade grade;
    std::int32_t timing;
  };
  static constexpr Button kButtons[] = {{"Perfect", Grade::Perfect, 1}, {"Good", Grade::Good, -1},
                                        {"Too early", Grade::Miss, -1}, {"Miss", Grade::Miss, 0}};
  for (const Button& b : kButtons) {
    ImGui::SameLine(0, 8);
    const look::Response r = look::text_button(ui, kit, b.name);
    tip(r, "Show it as a tap makes it (a miss also resets the combo and flashes the circle).");
    if (r.clicked) {
      pv.circle.idle_time = 0;
      score_circle_hit(pv.circle, 0.5, 0.42, b.grade, b.timing);
    }
  }
}

}  // namespace

// The Circle game is built from a constant seed and shows a sample score of 12345 with no combo.
LookPreview new_look_preview() {
  LookPreview pv;
  pv.circle = new_circle_game(0x5EED0C);
  pv.circle.score = 12345;
  pv.circle.combo = 0;
  return pv;
}

// Creates the preview on first use and keeps it on the tab, so values set with the controls last
// across frames. The controls are drawn first at the foot of the play box. The game area above
// them is then laid out, rescaled and painted.
void draw_look_preview(MiniGamesTab& tab, look::Area& ui, const look::LookKit& art, const Box& play, float header_top) {
  look::UiContext& ctx = ui.ctx();
  if (!tab.preview) tab.preview = std::make_unique<LookPreview>(new_look_preview());
  LookPreview& pv = *tab.preview;
  // The controls at the foot.
  const float controls = var("preview-controls", 112);
  // The group starts `controls` pixels above the bottom of the play box. The 8 by 6 item spacing
  // is popped right after the group so no other item uses it.
  ImGui::SetCursorScreenPos({play.min_x, play.max_y - controls});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 6});
  ImGui::BeginGroup();
  score_row(ui, pv);
  rarity_row(ui, art, pv);
  judgement_row(ui, art, pv);
  ImGui::EndGroup();
  ImGui::PopStyleVar();
  // The game area runs from header_top down to the controls, less a gap. For example, with
  // play.max_y at 800 and the default sizes, max_y is 800 - 112 - 8 = 680.
  const Box area{play.min_x, header_top, play.max_x, play.max_y - controls - var("preview-gap", 8)};
  // A fixed 120 steps a second, never more than a quarter second at once.
  const double now = ctx.time();
  // The first frame only records the clock, so no game time passes on it.
  if (!pv.clock_started) {
    pv.clock_started = true;
    pv.last_clock = now;
  } else {
    const double dt = now - pv.last_clock;
    pv.last_clock = now;
    // A delta of zero or less adds nothing. Whatever is left below one step carries over to the
    // next frame. The 1e-10 slack lets an accumulator a rounding error short of kStep still take
    // its step.
    if (dt > 0) {
      pv.circle.step_accumulator += std::min(dt, kLongestFrame);
      while (pv.circle.step_accumulator + 1e-10 >= kStep) {
        effects_step(pv.circle);
        pv.circle.step_accumulator -= kStep;
      }
    }
  }
  // The pictures load once and stay on the preview.
  if (!pv.pictures) pv.pictures = load_game_pictures(ctx, pv.palette);
  auto laid = panel_layout(area.width(), area.height(), std::nullopt, false, {}, width_measure(ctx));
  // With no layout for this area size nothing is painted this frame, though the controls and the
  // clock have already run.
  if (!laid) return;
  PanelLayout l = move_panel_layout(std::move(*laid), area.min_x, area.min_y);
  // f grows with the width: 900 pixels or less gives 1, and 1800 or more gives 2.
  const float W = area.width(), H = area.height(), f = std::clamp(W / 900, 1.0f, 2.0f);
  const float t = std::min(l.field.min_y, l.combo_plaque.min_y);
  // The field moves up so the higher of the field and the combo plaque sits 2 pixels below the
  // area top. up is never negative, so the field never moves down.
  const float up = std::max(0.0f, t - (area.min_y + 2));
  l.field = l.field.moved(0, -up);
  // The plaques scale by 0.8 f but grow no wider than widest. For example, W = 1000 gives f = 1.11
  // and k = 0.89, while widest = max(160, min(420, 480)) = 420. A 600-wide plaque would then be
  // 533 wide, so k drops to 0.7.
  float k = 0.8f * f;
  const float widest = std::max(160.0f, std::min(0.42f * W, W - 520));
  if (l.combo_plaque.width() * k > widest) k = widest / l.combo_plaque.width();
  const float cw = l.combo_plaque.width() * k, ch = l.combo_plaque.height() * k;
  // The combo plaque's top is three quarters of its height plus 2, capped at a tenth of the area
  // height, rounded, and never less than 26. For example, ch = 80 and H = 600 give min(62, 60) =
  // 60.
  const float top = area.min_y + std::max(26.0f, rnd(std::min(0.75 * ch + 2, 0.1 * H)));
  l.combo_plaque = {area.centre_x() - cw / 2, top, area.centre_x() + cw / 2, top + ch};
  const float sw = l.score_plaque.width() * k, sh = l.score_plaque.height() * k;
  // The score plaque is centred 4 pixels under the combo plaque, scaled by the same k as its font
  // size below.
  l.score_plaque = {area.centre_x() - sw / 2, l.combo_plaque.max_y + 4, area.centre_x() + sw / 2, l.combo_plaque.max_y + 4 + sh};
  l.combo_size *= k;
  l.score_size *= k;
  // The field starts at least 8 pixels below the score plaque.
  l.field.min_y = std::max(l.field.min_y, l.score_plaque.max_y + 8);
  if (l.header) {
    // The choice strip is rebuilt for this area, and the field's bottom is kept 16 pixels above
    // the strip's row.
    l.header = choice_strip(area, f, label_measure(ctx));
    l.field.max_y = std::min(l.field.max_y, l.header->row.min_y - 16);
  }
  CircleGame& c = pv.circle;
  // While the game runs, its field size follows this frame's field, at least 1 on each side. The
  // targets are replaced every frame by the one sample, if it is on. The sample sits halfway
  // through the lifetime for the difficulty, with any difficulty above 3 read as 3.
  if (!c.stopped) {
    c.field_w = std::max(1.0, double(l.field.width()));
    c.field_h = std::max(1.0, double(l.field.height()));
    c.radius = circle_radius(c.field_w, c.field_h, c.difficulty);
    c.targets.clear();
    if (pv.sample_circle) {
      CircleTarget sample;
      sample.x = 0.5;
      sample.y = 0.6;
      sample.number = 1;
      sample.age = kLifetime[std::min<std::uint64_t>(c.difficulty, 3)] / 2;
      c.targets.push_back(sample);
    }
  }
  look::Painter p = ui.painter();
  if (l.header) {
    for (const Box& g : l.header->further) look::paint_ornate_frame(pv.pictures->kit, p, to_rect(g), 0);
    for (const HeaderItem& item : l.header->items) {
      const Rect r = to_rect(item.rect);
      if (item.kind == HeaderItem::Kind::Button) look::paint_button_plate(pv.pictures->kit, p, r, item.difficulty == 0, false, false);
      // Titles use the accent colour and the title size, and the other items use parchment and the
      // label size. The font is never below 8.
      paint_text_at(p, r.center().x, r.center().y, Anchor::Centre, item.label,
                    look::FontId::proportional(std::max(item.kind == HeaderItem::Kind::Title ? l.header->title_size : l.header->label_size, 8.0f)),
                    item.kind == HeaderItem::Kind::Title ? pv.palette[kAccent] : look::palette::kParchment);
    }
  }
  const GamePageLayout page = page_layout_of(l);
  paint_game_overlay(p, *pv.pictures, page, play.min_x, play.max_x, c, true, std::nullopt, std::nullopt);
  // A repaint is requested every frame so the stepped effects keep moving without input.
  ctx.request_repaint();
}

}  // namespace brusk::minigames
