// The opened class's abilities: the Abilities box and the Starting attack
// box with their rows and tooltips, the ability preview with its clip and
// controls, and the 3D view button with its Day/Night toggle.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <span>

#include <fmt/format.h>

#include "look/fonts.h"
#include "look/textures.h"
#include "look/widgets.h"
#include "shell/class_parts.h"
#include "shell/ui_util.h"

namespace brusk::shell {

namespace cw = class_window;
using look::Color32;

namespace {


// The two laid-out text blocks of one ability row and the row's total height, measured once so the
// same numbers can size the allocation and place the painting.
struct RowText {
  look::GalleyPtr name, description;
  float height = 0;
};

// The icon side is at least 20 and the text column gets the width left beside it less 19, never
// under 40. The height is name plus description plus 12, but at least side plus 16. For example, a
// 20 px icon with an 18 px name and an empty description gives max(30, 36) = 36.
RowText ability_row_text(look::UiContext& ctx, const cw::ClassAbility& a, float width, Color32 name_colour,
                         float row_icon) {
  const float side = std::max(row_icon, 20.0f);
  const float text_w = std::max(width - side - 19, 40.0f);
  RowText t;
  t.name = layout_text_rows(ctx, text_w, a.name, look::FontId::proportional(16), name_colour, 1);
  t.description = layout_text_rows(ctx, text_w, a.description, look::FontId::proportional(14), kClassParchment, 0);
  t.height = std::max(t.name->size.y + t.description->size.y + 12, side + 16);
  return t;
}

// Measures the row, allocates a clickable rect of that height, records it with the context as a
// button and paints the icon, its border and the two texts.
look::Response ability_row(look::Area& ui, const cw::ClassAbility& a, const look::Texture& icon, bool chosen,
                           bool lit_on_hover, Color32 chosen_colour, std::optional<Color32> glow, float row_icon,
                           std::size_t index) {
  look::UiContext& ctx = ui.ctx();
  const Color32 name_colour = chosen ? chosen_colour : kClassGold;
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const RowText text = ability_row_text(ctx, a, width, name_colour, row_icon);
  // The id is built from the ability index. Each index lands in at most one of the two boxes, so
  // rows in different boxes never share an id.
  const ImGuiID id = ImGui::GetID(fmt::format("meet-classes-ability-{}", index).c_str());
  look::Response r = ui.allocate({width, text.height}, look::Sense::Click, id);
  ctx.record_widget({id, look::WidgetRole::Button, a.name, r.rect, ui.enabled(), chosen, r.hovered, r.clicked, 0});
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // A row out of view still takes its space and still reports hover and click; it only skips
  // painting.
  if (!r.visible) return r;
  look::Painter p = ui.painter();
  const float side = std::max(row_icon, 20.0f);
  const Rect row = r.rect;
  const Rect icon_rect = Rect::from_min_size({row.min.x + 8, row.min.y + (text.height - side) / 2}, {side, side});
  if (icon) p.image(icon, icon_rect, {{0, 0}, {1, 1}}, kClassWhite);
  // A row is strong when chosen, or when hovered and the caller allows lighting on hover.
  const bool strong = chosen || (r.hovered && lit_on_hover);
  // Without a glow colour there is one bronze border, gold when strong. With one, three widening
  // rings fade outward, their alpha scaled by 1.6 when strong and capped at 1: 0.96, 0.576 and
  // 0.288.
  if (!glow) {
    p.rect_stroke(icon_rect, 2, 1, strong ? kClassGold : kClassBronze);
  } else {
    const float width_line = strong ? 2 : 1.5f, strength = strong ? 1.6f : 1.0f;
    for (const auto& [amount, alpha, radius] : {std::tuple{2.0f, 0.60f, 4.0f}, std::tuple{4.0f, 0.36f, 6.0f},
                                               std::tuple{6.5f, 0.18f, 9.0f}})
      p.rect_stroke(icon_rect.expand(amount, amount), radius, 2.5f, scaled_colour(*glow, std::min(alpha * strength, 1.0f)));
    p.rect_stroke(icon_rect, 2, width_line, *glow);
  }
  const float x = icon_rect.max.x + 9;
  float y = row.min.y + 4;
  // With an empty description (under 1 px tall), the name is centred vertically in the row instead
  // of sitting 4 px from the top.
  if (text.description->size.y < 1) y = (row.min.y + row.max.y) / 2 - text.name->size.y / 2;
  p.galley({x, y}, *text.name);
  p.galley({x, y + text.name->size.y + 4}, *text.description);
  return r;
}

// The click and the hover gathered from both boxes in one frame; the latest row reported wins.
struct RowsOut {
  std::optional<std::size_t> clicked;
  std::optional<std::pair<Rect, std::size_t>> hovered;
};

// Overwrites rather than keeps the first, so the last noted row's click or hover is the one kept.
void note(RowsOut& out, const look::Response& r, std::size_t index) {
  if (r.clicked) out.clicked = index;
  if (r.hovered) out.hovered = std::pair{r.rect, index};
}

// What the two boxes' rows are drawn from.
struct AbilityRowsInputs {
  // These members are references: the inputs must not outlive the arrays they were made from.
  const std::array<cw::ClassAbility, 5>& abilities;
  const std::array<look::Texture, 5>& icons;
  // The chosen ability's index, compared with each row's index to pick the chosen name colour and
  // the strong border.
  std::size_t chosen = 0;
  Color32 colour;
  // The wanted icon side, raised to 20 wherever it is measured or drawn.
  float row_icon = 0;
};

// The Starting attack box's one row: never lit on hover, no glow.
void starting_attack_row(look::Area& ui, const AbilityRowsInputs& in, std::optional<std::size_t> starting,
                         RowsOut& out) {
  // With no ability in slot 0 the box body stays empty.
  if (!starting) return;
  note(out,
       ability_row(ui, in.abilities[*starting], in.icons[*starting], *starting == in.chosen, false, in.colour,
                   std::nullopt, in.row_icon, *starting),
       *starting);
}

// The Abilities box's rows, in the kit's order; a later row's click or
// hover replaces an earlier one's.
void kit_ability_rows(look::Area& ui, const AbilityRowsInputs& in, std::span<const std::size_t> kit, RowsOut& out) {
  // Each kit row lights on hover and glows in the class colour.
  for (const std::size_t i : kit)
    note(out, ability_row(ui, in.abilities[i], in.icons[i], i == in.chosen, true, in.colour, in.colour, in.row_icon, i),
         i);
}

// "3D view", drawn greyed and not answering when it cannot open.
look::Response view_3d_button(look::Area& ui, const look::LookKit& kit, bool enabled) {
  // Narrows the enabled state for this one button, then puts back what was there, so an area
  // already disabled stays disabled.
  const bool was = ui.enabled();
  ui.set_enabled(was && enabled);
  const look::Response r =
      look::kit_button(ui, kit, "3D view", nullptr, 16, look::FontId::proportional(12), 22, 6, 7, false, false, true);
  ui.set_enabled(was);
  return r;
}

// A vertical scroll area over a box's body.
template <class F>
void box_body(look::Area& ui, Rect body, std::string_view id, F&& draw) {
  // An empty body rect makes no child region at all.
  if (is_empty(body)) return;
  ChildRegion child(id, body, true);
  if (!child.visible()) return;
  // The 4 px vertical spacing is the same gap the row heights are summed with when the boxes are
  // measured.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 4});
  look::Area inside(ui.ctx());
  draw(inside);
  ImGui::Dummy({0, 0});
  ImGui::PopStyleVar();
}

// A title row under 1 px tall draws nothing, not even the rule.
void box_title(const look::LookKit& kit, look::Painter& p, Rect title, Rect rule, std::string_view text) {
  if (title.height() < 1) return;
  auto g = look::layout_text(p.ctx(), text, look::FontId::proportional(22), kClassGold);
  const ImVec2 c = title.center();
  // A near-opaque black copy 1 px down and to the right serves as the shadow under the centred
  // gold title.
  p.galley({c.x - g->size.x / 2 + 1, c.y - g->size.y / 2 + 1}, *g, Color32::premultiplied(0, 0, 0, 230));
  p.galley({c.x - g->size.x / 2, c.y - g->size.y / 2}, *g);
  look::steel_divider(kit, p, rule);
}

// Builds each (class, ability) clip once from the static ability data and hands out the same
// shared object afterwards. The function-local mutex guards the map, and entries are never
// removed.
std::shared_ptr<const look::CustomClip> ability_clip(std::size_t cls, std::size_t index) {
  static std::mutex lock;
  static std::map<std::pair<std::size_t, std::size_t>, std::shared_ptr<const look::CustomClip>> clips;
  std::lock_guard guard(lock);
  auto& clip = clips[{cls, index}];
  if (!clip) {
    const cw::ClassAbility& a = cw::class_abilities()[cls][index];
    auto made = std::make_shared<look::CustomClip>();
    // The still image is copied only when the ability has one.
    if (!a.still.empty()) made->still = std::vector<std::uint8_t>(a.still.begin(), a.still.end());
    made->name = a.clip_name;
    made->clip.assign(a.clip.begin(), a.clip.end());
    clip = std::move(made);
  }
  return clip;
}

// An index of 5 or more, an empty clip or a placeholder clip counts as no clip.
bool clip_is_real(std::size_t cls, std::size_t shown) {
  if (shown >= 5) return false;
  const auto& clip = cw::class_abilities()[cls][shown].clip;
  return !clip.empty() && !cw::is_placeholder_clip(clip);
}

// Places one control at `x`, its middle on `centre_y`; returns its response.
template <class F>
look::Response place(float x, float centre_y, float height, F&& draw) {
  ImGui::SetCursorScreenPos({x, centre_y - height / 2});
  return draw();
}

// Lays out, from right to left, the 3D view button and the Day/Night toggle. The button is enabled
// only when view_reason gives no reason, and a click on it stores a view request on the page.
void view_controls(ClassFrame& f, Rect row) {
  ClassesPage& page = f.page;
  look::Area& ui = f.ui;
  const std::size_t shown = shown_ability(page);
  const auto reason = view_reason(page, f.cls);
  const float centre_y = row.center().y;
  RightToLeftRow controls(ui.ctx(), "meet-classes-view-controls", row.max.x, centre_y, 6);
  controls.item("view", [&] {
    const look::Response r = view_3d_button(ui, f.kit, !reason);
    // When blocked, the tooltip explains why. Otherwise it shows the last view message, or the
    // default help when there is none.
    if (reason) {
      hover_text(ui.ctx(), r, *reason);
    } else {
      hover_text(ui.ctx(), r, page.view_message ? *page.view_message
                                      : std::string("Open this ability in the game's engine, in its own window: Front, "
                                                    "Side or Top-down sets the camera, the wheel zooms, a double click "
                                                    "recenters."));
      // The request carries the class id, "dark" or "day" from the toggle, and the shown ability's
      // id; any old message is cleared first.
      if (r.clicked && shown < 5) {
        page.view_message.reset();
        page.view_request = CastPreviewRequest{std::string(cw::class_ids[f.cls]), page.view_night ? "dark" : "day",
                                               cw::class_abilities()[f.cls][shown].id};
      }
    }
  });
  controls.item("light", [&] {
    const char* name = page.view_night ? "Night" : "Day";
    // The box is taken from the cursor before allocating, so it lies where the allocated rect
    // will.
    const Rect box = Rect::from_min_size(ImGui::GetCursorScreenPos(), {22, 22});
    const ImGuiID id = ImGui::GetID("meet-classes-day-night");
    look::Response r = ui.allocate({22, 22}, look::Sense::Click, id);
    ui.ctx().record_widget({id, look::WidgetRole::Button, name, r.rect, ui.enabled(), page.view_night, r.hovered,
                            r.clicked, 0});
    if (!r.visible) return;
    look::Painter p = ui.painter();
    const bool enabled = ui.enabled();
    const bool lit = enabled && (r.hovered || r.has_focus);
    look::paint_button_plate(f.kit, p, box, false, lit, enabled && r.pressed);
    const Color32 icon = !enabled ? Color32::from_straight(125, 113, 90, 179)
                         : lit    ? Color32::rgb(255, 237, 176)
                                  : kClassGold;
    const ImVec2 c = box.center();
    // rr is 2.34 px. Day shows a disc of radius rr with eight rays, one every 45°, from 1.45 rr to
    // 2 rr. Night shows a 1.5 rr disc covered by a dark disc shifted up and right, leaving a
    // crescent.
    const float rr = 0.26f * 9;
    if (page.view_night) {
      p.circle_filled(c, 1.5f * rr, icon);
      p.circle_filled({c.x + 0.8f * rr, c.y - 0.45f * rr}, 1.3f * rr, Color32::rgb(18, 17, 16));
    } else {
      p.circle_filled(c, rr, icon);
      for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 3.14159265f / 4;
        p.line_segment({c.x + std::cos(a) * 1.45f * rr, c.y + std::sin(a) * 1.45f * rr},
                       {c.x + std::cos(a) * 2 * rr, c.y + std::sin(a) * 2 * rr}, 1.5f, icon);
      }
    }
    hover_text(ui.ctx(), r, page.view_night ? "Night: the 3D view opens in the dark (click for day)."
                                  : "Day: the 3D view opens in daylight (click for night).");
    // The flip comes after painting, so the new icon shows on the next frame.
    if (r.clicked) page.view_night = !page.view_night;
  });
}

// Below this the screen is too low to give the clip a place of its own
// above the strip.
constexpr float kLeastPictureHeight = 24;

// Draws Play/Pause, the position slider, the speed slider and a readout, left to right. Each
// control starts 6 px after the previous one, and all of it stays short of right_end.
void clip_controls(ClassFrame& f, Rect row, float right_end) {
  ClassesPage& page = f.page;
  look::Area& ui = f.ui;
  look::UiContext& ctx = ui.ctx();
  const float cy = row.center().y;
  float x = row.min.x;
  const look::Response play = place(x, cy, 22, [&] {
    return look::kit_button(ui, f.kit, page.clip_paused ? "Play" : "Pause", nullptr, 16,
                            look::FontId::proportional(12), 22, 6, 7, false, false, true);
  });
  hover_text(play, "Start or stop the clip.");
  if (play.clicked) page.clip_paused = !page.clip_paused;
  x = play.rect.max.x + 6;

  std::optional<look::LivingPanel>& panel = page.ability_clip;
  const bool known = panel && panel->duration.has_value();
  const double duration = known ? *panel->duration : 0.0;
  // While the user drags, the slider keeps the dragged value instead of the panel's, so playback
  // does not pull the knob away.
  double value = page.dragged_position.value_or(shown_position(panel));
  page.position_slider = float(value);
  // The position slider takes what the speed slider and the label leave,
  // the label measured at its widest (the position as long as the clip): a
  // narrow preview narrows the speed slider too, down to 36, and the label
  // is never pushed out of sight.
  const std::string widest = fmt::format("{:.2f}x  {:.1f} / {:.1f} s", 2.0, duration, duration);
  const float label_w = look::layout_text(ctx, widest, look::FontId::proportional(12), {})->size.x;
  // Two 6 px gaps and the label come off first. Speed gets left - 46 clamped to 36–70, and
  // position gets the rest less 6, at least 40. With 200 left that is 70 and 124; with 100 it is
  // 54 and 40.
  const float left_for_sliders = right_end - x - 6 - 6 - label_w;
  const float speed_w = std::clamp(left_for_sliders - 46, 36.0f, 70.0f);
  const float width = std::max(left_for_sliders - 6 - speed_w, 40.0f);
  const look::Response position = place(x, cy, 18, [&] {
    ImGui::PushID("meet-classes-position");
    // The 0.01 floor keeps the range non-empty while the duration is unknown; the slider is then
    // disabled through `known`.
    auto r = look::slim_slider(ui, page.position_slider, 0, std::max(float(duration), 0.01f), 0, width, known);
    ImGui::PopID();
    return r;
  });
  ctx.record_widget({position.id, look::WidgetRole::Slider, "Clip position", position.rect, known, false,
                     position.hovered, position.clicked, page.position_slider});
  hover_text(position, "Where in the clip: drag to move through it.");
  if (position.changed) {
    value = page.position_slider;
    page.dragged_position = value;
    if (panel) {
      // The seek is also written straight into position, so the readout shows the new place at
      // once; both are kept at 0 or above.
      panel->seek_request = std::max(value, 0.0);
      panel->position = std::max(value, 0.0);
    }
  }
  // The dragged value lives only while the slider is pressed, dragged or focused, and after that
  // the knob follows playback again.
  if (!position.pressed && !position.dragged && !position.has_focus) page.dragged_position.reset();
  x = position.rect.max.x + 6;

  // Speed reads 1.0 until the user first moves it. The slider runs from 0.25 to 2 in 0.05 steps,
  // and preview later clamps the rate to 0.1–4.
  page.speed_slider = page.clip_speed.value_or(1.0f);
  const look::Response speed = place(x, cy, 18, [&] {
    ImGui::PushID("meet-classes-speed");
    auto r = look::slim_slider(ui, page.speed_slider, 0.25f, 2.0f, 0.05f, speed_w, true);
    ImGui::PopID();
    return r;
  });
  ctx.record_widget({speed.id, look::WidgetRole::Slider, "Clip speed", speed.rect, true, false, speed.hovered,
                     speed.clicked, page.speed_slider});
  hover_text(speed, fmt::format("How fast the clip plays: {:.2f}x.", page.speed_slider));
  if (speed.changed) page.clip_speed = page.speed_slider;
  x = speed.rect.max.x + 6;

  look::Painter p = ui.painter();
  paint_aligned_text(p, {x, cy}, Align::Start, Align::Centre,
                     fmt::format("{:.2f}x  {:.1f} / {:.1f} s", page.clip_speed.value_or(1.0f), value, duration),
                     look::FontId::proportional(12), Color32::rgb(179, 161, 128));
}

// Paints the black screen, then the shown ability's clip or, failing that, its framed icon, then
// the metal frame and glow, and last the control strip.
void preview(ClassFrame& f, Rect frame, const std::array<look::Texture, 5>& icons) {
  ClassesPage& page = f.page;
  look::Painter& p = f.painter;
  Rect screen = compact_inner(f.kit, frame);
  p.rect_filled(screen, 0, Color32::rgb(0, 0, 0));
  // The clip shows above the control strip: laid under it, a wide clip on a
  // low screen lost its lower part to the strip.
  const Rect picture = screen.height() >= 30 + kLeastPictureHeight ? Rect{screen.min, {screen.max.x, screen.max.y - 30}}
                                                                    : screen;
  const std::size_t shown = shown_ability(page);
  // The placeholder is decided once per shown ability, not every frame.
  if (page.clip_ability != shown) {
    page.clip_ability = shown;
    page.ability_clip.reset();
    if (clip_is_real(f.cls, shown)) page.ability_clip.emplace(ability_clip(f.cls, shown));
  }
  if (page.ability_clip) {
    look::LivingPanel& panel = *page.ability_clip;
    panel.paused = page.clip_paused;
    panel.rate = std::clamp(page.clip_speed.value_or(1.0f), 0.1f, 4.0f);
    // The panel is stepped each frame and paints only when it yields a texture, cropped by
    // cover_uv to fill the picture.
    if (const look::Texture tex = look::living_panel_step(panel, f.ui, picture))
      p.image(tex, picture, cover_uv(picture, float(tex->width), float(tex->height)), kClassWhite);
  } else if (shown < 5 && icons[shown]) {
    // With no clip the icon fills 60% of the picture's shorter side, centred and outlined in the
    // class colour.
    const float side = 0.6f * std::min(picture.width(), picture.height());
    const Rect square = Rect::from_center_size(picture.center(), {side, side});
    p.image(icons[shown], square, {{0, 0}, {1, 1}}, kClassWhite);
    p.rect_stroke(square, 3, 2, f.colour);
  }
  if (f.kit.wrought_metal) p.mesh(look::nine_slice_mesh(f.kit.wrought_metal, frame, look::frame_slices(1), kClassWhite));
  box_hover_glow(page, f.ui, f.kit.wrought_metal, p, 1, frame, f.colour);

  // The control strip along the screen's bottom.
  const Rect strip{{screen.min.x, screen.max.y - 30}, screen.max};
  // A screen under 30 px tall gets no strip and no controls.
  if (is_empty(strip) || screen.height() < 30) return;
  p.with_clip_rect(screen).rect_filled(strip, 0, Color32::premultiplied(0, 0, 0, 165));
  const Rect row{{screen.min.x + 6, strip.min.y + 3}, {screen.max.x - 6, strip.min.y + 27}};
  {
    ImGui::PushClipRect(screen.min, screen.max, true);
    // The view controls take the strip's rightmost 98 px. The clip controls end 104 px from the
    // row's end, leaving a 6 px gap, and each group is clipped to its own part.
    view_controls(f, Rect{{row.max.x - 98, row.min.y}, row.max});
    ImGui::PopClipRect();
    if (clip_is_real(f.cls, shown)) {
      // The clip's controls keep to the strip's left part, whatever room
      // they would like.
      const Rect left{screen.min, {std::max(row.max.x - 104, screen.min.x), screen.max.y}};
      ImGui::PushClipRect(left.min, left.max, true);
      clip_controls(f, row, row.max.x - 104);
      ImGui::PopClipRect();
    }
  }
}

}  // namespace

// Registers the class window files, then asks for a layout of the room and shape with the given
// kit and starter heights.
cw::LaidOutPtr ClassRequests::lay_out(float kit_want, float starter_want) const {
  cw::register_class_window_files();
  cw::ClassWindowRequest r;
  r.room = {room.min.x, room.min.y, room.width(), room.height()};
  r.shape = shape;
  r.kit_want = kit_want;
  r.starter_want = starter_want;
  return cw::class_window_layout(r);
}

// A valid hovered ability takes precedence over the chosen one, so hovering a row previews it.
std::size_t shown_ability(const ClassesPage& page) {
  if (page.hovered_ability && *page.hovered_ability < 5) return *page.hovered_ability;
  return page.chosen_ability;
}

// True only for an id that is both in the game list and in the offered list; the number test then
// accepts exactly those five entries. An unknown id gives false.
bool class_ready_for_view(std::string_view class_id) {
  // The game's class list, shared with the account icons; the 3D view knows
  // the five classes the launcher offers.
  struct GameClass {
    int number;
    std::string_view id;
  };
  static constexpr GameClass kGameClasses[] = {{1, "warrior"}, {2, "paladin"}, {3, "hunter"}, {4, "rogue"}, {5, "priest"},
                                               {7, "shaman"},  {8, "mage"},    {9, "warlock"}, {11, "druid"}};
  static constexpr std::string_view kOffered[] = {"warrior", "hunter", "rogue", "priest", "mage"};
  for (const auto& c : kGameClasses)
    if (c.id == class_id && std::find(std::begin(kOffered), std::end(kOffered), c.id) != std::end(kOffered))
      return c.number == 1 || c.number == 3 || c.number == 4 || c.number == 5 || c.number == 8;
  return false;
}

std::optional<std::string> view_reason(const ClassesPage& page, std::size_t cls) {
  // A blocking message from the page comes before the readiness checks.
  if (page.view_blocked) return page.view_blocked;
  if (cls >= 5 || !class_ready_for_view(cw::class_ids[cls]) || shown_ability(page) >= 5)
    return std::string("The 3D view is not ready for this class yet.");
  return std::nullopt;
}

// With no panel the position is 0.
double shown_position(const std::optional<look::LivingPanel>& panel) { return panel ? panel->position : 0.0; }

// Loads icons, splits abilities between the two boxes, measures the rows, asks for two layouts,
// paints the kit box, the preview and the starter box, then settles hover and click into the page.
void draw_ability_boxes(ClassFrame& f) {
  ClassesPage& page = f.page;
  look::UiContext& ctx = f.ui.ctx();
  const auto& abilities = cw::class_abilities()[f.cls];
  std::array<look::Texture, 5> icons;
  for (std::size_t i = 0; i < 5; ++i) {
    auto it = page.ability_icons.find({f.cls, i});
    // The first visit for a (class, ability) pair stores its texture, empty when the ability has
    // no icon, so the lookup is not repeated on later frames.
    if (it == page.ability_icons.end()) {
      look::Texture t;
      if (!abilities[i].icon.empty()) t = look::texture_from_tga(ctx, fmt::format("meet-classes-icon-{}-{}", f.cls, i), abilities[i].icon);
      it = page.ability_icons.emplace(std::pair{f.cls, i}, std::move(t)).first;
    }
    icons[i] = it->second;
  }
  std::optional<std::size_t> starting;
  std::vector<std::size_t> kit_rows;
  for (std::size_t i = 0; i < 5; ++i) {
    // Only the first slot-0 ability becomes the starting attack; any later slot-0 ability appears
    // in neither box.
    if (abilities[i].slot == 0 && !starting) starting = i;
    else if (abilities[i].slot != 0) kit_rows.push_back(i);
  }
  // Measure the rows, then lay the boxes out around them.
  const cw::ClassWindowNumbers& n = f.n;
  // With no starting attack, the starter box is sized for a row_icon + 10 high body.
  const float starter_h =
      starting ? ability_row_text(ctx, abilities[*starting], f.right.width() - 2 * n.box_side, kClassGold, n.row_icon).height
               : n.row_icon + 10;
  // Rows are summed with 4 px gaps between them; an empty kit starts at -4.
  float kit_h = kit_rows.empty() ? -4 : 0;
  for (std::size_t k = 0; k < kit_rows.size(); ++k)
    kit_h += ability_row_text(ctx, abilities[kit_rows[k]], f.middle.width() - 2 * n.box_side, kClassGold, n.row_icon).height +
             (k > 0 ? 4 : 0);
  // Kit and preview come from the layout that knows the kit height; starter, tabs and talents come
  // from the one that knows the starter height.
  const auto second = f.requests.lay_out(kit_h + n.box_top + n.box_bottom, 0);
  const auto third = f.requests.lay_out(0, starter_h);
  const Rect kit_box = to_rect(cw::element_rect(*second, "kit"));
  const auto kit_parts = cw::titled_box_rects(*second, "kit");
  const Rect preview_frame = to_rect(cw::element_rect(*second, "preview"));
  const Rect starter_box = to_rect(cw::element_rect(*third, "starter"));
  const auto starter_parts = cw::titled_box_rects(*third, "starter");
  f.tabs = to_rect(cw::element_rect(*third, "tabs"));
  f.talents = to_rect(cw::element_rect(*third, "talents"));

  RowsOut out;
  look::paint_ornate_frame(f.kit, f.painter, kit_box, 1);
  box_hover_glow(page, f.ui, f.kit.wrought_metal, f.painter, 0, kit_box, f.colour);
  box_title(f.kit, f.painter, to_rect(kit_parts.title), to_rect(kit_parts.rule), "Abilities");
  const AbilityRowsInputs rows{abilities, icons, page.chosen_ability, f.colour, n.row_icon};
  box_body(f.ui, to_rect(kit_parts.body), fmt::format("meet-classes-abilities-{}", f.cls),
           [&](look::Area& inside) { kit_ability_rows(inside, rows, kit_rows, out); });

  preview(f, preview_frame, icons);

  look::paint_ornate_frame(f.kit, f.painter, starter_box, 1);
  box_hover_glow(page, f.ui, f.kit.wrought_metal, f.painter, 2, starter_box, f.colour);
  box_title(f.kit, f.painter, to_rect(starter_parts.title), to_rect(starter_parts.rule), "Starting attack");
  box_body(f.ui, to_rect(starter_parts.body), fmt::format("meet-classes-starter-{}", f.cls),
           [&](look::Area& inside) { starting_attack_row(inside, rows, starting, out); });

  // The hover is stored after the preview has drawn, so the preview switches to the hovered
  // ability on the next frame.
  if (out.hovered) {
    page.hovered_ability = out.hovered->second;
    const auto tips = load_tip_icons(page, ctx);
    framed_tooltip(f.ui, f.kit, out.hovered->first, "meet-classes-ability-tip", [&](look::Area& inside) {
      ability_tooltip(inside, f.kit, *tips, abilities, out.hovered->second, icons);
    });
  } else {
    page.hovered_ability.reset();
  }
  // Only a click on a different ability resets the clip; clicking the chosen one leaves playback
  // alone.
  if (out.clicked && *out.clicked != page.chosen_ability) {
    page.chosen_ability = *out.clicked;
    page.clip_ability.reset();
    page.ability_clip.reset();
  }
}

}  // namespace brusk::shell
