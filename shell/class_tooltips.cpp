// The opened class's shared pieces: text laid out in rows or in coloured
// runs, the boxes' hover glow, and the ability and talent tooltips with
// their header, chips and lines.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "look/fonts.h"
#include "look/textures.h"
#include "shell/class_parts.h"
#include "shell/ui_util.h"

namespace brusk::shell {

namespace cw = class_window;
using look::Color32;

namespace {


// Where the layout puts the next element: a rectangle of the given size at
// the cursor, taken from the top-down placement.
Rect take(ImVec2 size) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Dummy moves the ImGui cursor down by the size, so the next element lands below. The returned
  // rectangle is where the caller then paints by hand.
  ImGui::Dummy(size);
  return Rect::from_min_size(at, size);
}

// Looks the icon up by name among the loaded tip icons. A name that is not found, or a null
// texture, draws nothing and leaves a blank square.
void draw_tip_icon(const TipIcons& tips, look::Painter& painter, std::string_view name, Rect rect, Color32 tint) {
  const auto it = tips.find(name);
  if (it == tips.end() || !it->second) return;
  painter.image(it->second, rect, {{0, 0}, {1, 1}}, tint);
}

// Icon name and colour for one kind of stat chip. The colour tints the icon, the chip's border and
// its text.
struct StatLook {
  std::string_view icon;
  Color32 colour;
};
StatLook stat_look(cw::StatKind kind) {
  switch (kind) {
    case cw::StatKind::ManaCost: return {"FantasyScreens_Inventory_Potions_01", Color32::rgb(90, 150, 240)};
    case cw::StatKind::RageCost: return {"DarkFantasyMenus_Hand_01", Color32::rgb(230, 80, 60)};
    case cw::StatKind::EnergyCost: return {"ModernMenus_Lightning_01", Color32::rgb(240, 215, 80)};
    case cw::StatKind::CastTime: return {"DarkFantasyMenus_Spell_01", Color32::rgb(180, 140, 240)};
    case cw::StatKind::Range: return {"DarkFantasyMenus_Eye_01", Color32::rgb(120, 200, 110)};
    case cw::StatKind::Area: return {"DarkFantasyMenus_Sigil_04", Color32::rgb(120, 200, 110)};
    case cw::StatKind::Cooldown: return {"ModernMenus_Timer_01", Color32::rgb(110, 200, 210)};
    case cw::StatKind::Ranks: return {"ModernMenus_Star_02", Color32::rgb(240, 150, 70)};
    case cw::StatKind::Tier: return {"ModernMenus_Medal_01", Color32::rgb(220, 130, 170)};
  }
  // Values outside the listed kinds get an empty icon name and the parchment colour.
  return {"", kClassParchment};
}

std::string_view effect_icon(cw::EffectKind kind) {
  switch (kind) {
    case cw::EffectKind::Damage: return "DarkFantasyMenus_Sword_01";
    case cw::EffectKind::Healing: return "ModernMenus_Health_01";
    case cw::EffectKind::Protection: return "FantasyScreens_Inventory_Shields_01";
    case cw::EffectKind::Control: return "DarkFantasyMenus_Menu_Lock_Closed_01";
    // Slow and Movement share one icon.
    case cw::EffectKind::Slow:
    case cw::EffectKind::Movement: return "FantasyScreens_Inventory_Boots_01";
    case cw::EffectKind::Resource: return "DarkFantasyMenus_Currency_Gem_01";
    case cw::EffectKind::Mechanic: return "DarkFantasyMenus_Spell_02";
    case cw::EffectKind::Note: return "ModernMenus_Info_01";
    case cw::EffectKind::BossRule: return "ModernMenus_Death_01";
  }
  return "";
}

// One coloured piece of the header's subtitle row. Pieces are laid side by side with no gap, so
// any spacing must be part of the text itself.
struct Tag {
  std::string text;
  Color32 colour;
};

// Reserves a 38-pixel row across the available width. It draws the icon in a black square with a
// bronze stroke, the name to its right, and the tags in a row under the name, starting at the
// name's laid-out height.
void tooltip_header(look::Area& ui, const look::Texture& icon, std::string_view name, const std::vector<Tag>& tags) {
  look::UiContext& ctx = ui.ctx();
  const Rect row = take({ImGui::GetContentRegionAvail().x, 38});
  look::Painter p = ui.painter();
  const Rect square = Rect::from_min_size(row.min, {38, 38});
  p.rect_filled(square, 2, Color32::rgb(0, 0, 0));
  if (icon) p.image(icon, square, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  p.rect_stroke(square, 2, 1, kClassBronze);
  auto g = look::layout_text(ctx, name, look::FontId::museum(22), kClassGold);
  // A dark copy is drawn one pixel right and down first, so the gold name drawn next sits on top
  // of it as a drop shadow.
  p.galley({square.max.x + 11, row.min.y + 1}, *g, Color32::premultiplied(0, 0, 0, 230));
  p.galley({square.max.x + 10, row.min.y}, *g);
  float x = square.max.x + 10;
  for (const auto& tag : tags) {
    auto t = look::layout_text(ctx, tag.text, look::FontId::alegreya(14), tag.colour);
    p.galley({x, row.min.y + g->size.y + 1}, *t);
    x += t->size.x;
  }
}

// Chips are painted at absolute positions from the cursor, left to right, and wrap when the next
// chip would pass the right edge. A chip is its text width plus 31 (6 left pad, 14 icon, 4 gap, 7
// right pad) and its text height (at least 14) plus 6; a 40x18 text gives a 71x24 chip.
void stat_chips(look::Area& ui, const TipIcons& tips, const std::vector<cw::StatLine>& stats) {
  look::UiContext& ctx = ui.ctx();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = start.x + ImGui::GetContentRegionAvail().x;
  look::Painter p = ui.painter();
  float x = start.x, y = start.y, line_h = 0;
  for (const auto& stat : stats) {
    const StatLook look_of = stat_look(stat.kind);
    auto g = look::layout_text(ctx, stat.text, look::FontId::alegreya(14), look_of.colour);
    const ImVec2 size{g->size.x + 31, std::max(g->size.y, 14.0f) + 6};
    // The x > start.x test keeps at least one chip on each row. A chip wider than the space stays
    // where it is instead of wrapping onto an empty row.
    if (x > start.x && x + size.x > right) {
      x = start.x;
      y += line_h + 5;
      line_h = 0;
    }
    const Rect chip = Rect::from_min_size({x, y}, size);
    p.rect_filled(chip, 3, kClassInk);
    p.rect_stroke(chip.shrink(0.5f), 3, 1, look_of.colour);
    const Rect icon = Rect::from_min_size({chip.min.x + 6, chip.center().y - 7}, {14, 14});
    draw_tip_icon(tips, p, look_of.icon, icon, look_of.colour);
    p.galley({icon.max.x + 4, chip.center().y - g->size.y / 2}, *g);
    x += size.x + 5;
    line_h = std::max(line_h, size.y);
  }
  // Painting did not move the cursor; this one reservation covers every row of chips. With no
  // stats nothing is reserved, so no gap is left. The width is kept at least 1.
  if (!stats.empty()) take({std::max(right - start.x, 1.0f), y + line_h - start.y});
}

// An 18-pixel band across the available width, holding the kit's steel divider.
void divider(look::Area& ui, const look::LookKit& kit) {
  const Rect r = take({ImGui::GetContentRegionAvail().x, 18});
  look::Painter p = ui.painter();
  look::steel_divider(kit, p, r);
}

void paint_rich(look::Area& ui, const RichText& text, ImVec2 at) {
  look::Painter p = ui.painter();
  text.paint(p, at);
}

}  // namespace

// ---------------------------------------------------------------- text

look::GalleyPtr layout_text_rows(look::UiContext& ctx, float width, std::string_view text, look::FontId font,
                                 Color32 colour, std::size_t rows) {
  // Wraps the text to the width (at least 1) and keeps at most `rows` lines, where 0 means no
  // limit. If lines were cut, or the last line is still too wide, the last line is trimmed until
  // it fits with the trailing mark added. The lines are then joined with newlines into one galley.
  // Example: rows 2 with four wrapped lines keeps two, and the second ends with the mark.
  std::vector<std::string> lines = wrap_text(ctx, text, font, std::max(width, 1.0f));
  bool cut = false;
  if (rows > 0 && lines.size() > rows) {
    lines.resize(rows);
    cut = true;
  }
  auto width_of = [&](std::string_view s) { return look::layout_text(ctx, s, font, colour)->size.x; };
  // The rows > 0 test means that with no limit, an over-wide last line is left as it is.
  if (!lines.empty() && (cut || width_of(lines.back()) > width) && rows > 0) {
    std::string& last = lines.back();
    // Drop whole characters until the line and its mark fit.
    while (!last.empty() && width_of(last + "\xE2\x80\xA6") > width) {
      while (!last.empty() && (static_cast<unsigned char>(last.back()) & 0xC0) == 0x80) last.pop_back();
      if (!last.empty()) last.pop_back();
    }
    while (!last.empty() && last.back() == ' ') last.pop_back();
    last += "\xE2\x80\xA6";
  }
  std::string joined;
  for (const auto& l : lines) {
    if (!joined.empty()) joined += '\n';
    joined += l;
  }
  return look::layout_text(ctx, joined, font, colour);
}

// Each piece keeps its offset from the text's top-left, so the same laid-out text can be painted
// anywhere.
void RichText::paint(look::Painter& painter, ImVec2 top_left) const {
  for (const auto& piece : pieces) painter.galley({top_left.x + piece.at.x, top_left.y + piece.at.y}, *piece.galley);
}

// Lays the runs out word by word as separately positioned galleys. Every line uses one height,
// measured from "Ag" in the font. The size is the widest line's right edge by the line count times
// that height, or zero height when there are no pieces.
RichText runs_text_job(look::UiContext& ctx, const std::vector<cw::TextRun>& runs, float width, bool dimmed) {
  RichText out;
  const look::FontId font = look::FontId::alegreya(15);
  const float line_h = look::layout_text(ctx, "Ag", font, kClassParchment)->size.y;
  float x = 0, y = 0;
  for (const auto& run : runs) {
    // Highlighted runs are gold and plain runs parchment. Dimmed runs use a translucent gold or
    // grey instead.
    const Color32 colour = run.highlighted ? (dimmed ? Color32::premultiplied(179, 146, 62, 179) : kClassGold)
                                           : (dimmed ? kClassGrey : kClassParchment);
    // Words with the spaces after them; a word that does not fit starts a
    // new line, its leading spaces dropped.
    std::string_view rest = run.text;
    while (!rest.empty()) {
      std::size_t end = rest.find(' ');
      end = end == std::string_view::npos ? rest.size() : end;
      while (end < rest.size() && rest[end] == ' ') ++end;
      // Example: rest "deal  5 damage" gives the token "deal  " and the word "deal". Keeping the
      // spaces in the token carries the gap between words into the piece widths.
      std::string_view token = rest.substr(0, end);
      rest.remove_prefix(end);
      std::string_view word = token;
      while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
      const float word_w = word.empty() ? 0 : look::layout_text(ctx, word, font, colour)->size.x;
      // Only the word, not its trailing spaces, must fit, so a line may end with spaces past the
      // width. A word wider than the whole width stays unbroken on a line of its own.
      if (x > 0 && x + word_w > width && !word.empty()) {
        x = 0;
        y += line_h;
      }
      if (x == 0) {
        while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
        // A token of nothing but spaces at a line start adds nothing and is skipped.
        if (token.empty()) continue;
      }
      auto g = look::layout_text(ctx, token, font, colour);
      out.pieces.push_back({{x, y}, g});
      x += g->size.x;
      out.size.x = std::max(out.size.x, x);
    }
  }
  // y is the top of the last line, so one more line height gives the total.
  out.size.y = out.pieces.empty() ? 0 : y + line_h;
  return out;
}

// ---------------------------------------------------------------- box chrome

Color32 scaled_colour(Color32 c, float f) {
  // Each channel, alpha included, is multiplied by f, rounded and clamped to 0..255. With f = 1.2,
  // 200 becomes 240 and 220 becomes 255.
  auto ch = [&](std::uint8_t v) { return std::uint8_t(std::clamp(float(v) * f + 0.5f, 0.0f, 255.0f)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

Rect compact_inner(const look::LookKit& kit, Rect r) {
  // Without the wrought-metal look, the inner area is the box shrunk by 6 on each side.
  if (!kit.wrought_metal) return r.shrink(6);
  // s is the smaller of width/66.80488 and height/67.60976, capped at 1, then scaled by 0.2682927
  // below. It sets the insets: 26 on the sides, 41 at the top, 35 at the bottom. A 200x200 box
  // gives s ≈ 0.268 and insets of about 7, 11 and 9.4.
  float s = std::min({r.width() / 66.80488f, r.height() / 67.60976f, 1.0f});
  // A NaN size can leave s NaN. The width alone is used then, or 1 if the width is NaN too.
  if (std::isnan(s)) s = std::min(std::isnan(r.width()) ? 1.0f : r.width() / 66.80488f, 1.0f);
  s = std::max(s * 0.2682927f, 0.0f);
  Rect out{{r.min.x + 26 * s, r.min.y + 41 * s}, {r.max.x - 26 * s, r.max.y - 35 * s}};
  // A box too small for its insets gives an empty rectangle rather than an inverted one.
  out.max.x = std::max(out.max.x, out.min.x);
  out.max.y = std::max(out.max.y, out.min.y);
  return out;
}

// Hover is tested only on the part of the rectangle inside the clip, and only while this window or
// a child is hovered. The fade lives in page.box_glow under the box index, so each box keeps its
// own fade across frames.
void box_hover_glow(ClassesPage& page, look::Area& ui, const look::Texture& frame, look::Painter& painter,
                    std::size_t box, Rect rect, Color32 colour) {
  const Rect seen = rect.intersect(painter.clip_rect());
  const bool hovered = !is_empty(seen) && ImGui::IsMouseHoveringRect(seen.min, seen.max, false) &&
                       ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  float& fade = page.box_glow[box];
  const float old = fade;
  // The step is the frame time divided by 0.15 s. At 60 fps that is about 0.111 per frame, so a
  // full fade in or out takes nine frames.
  const float step = std::max(ui.ctx().dt(), 0.0f) / 0.15f;
  fade = hovered ? std::min(old + step, 1.0f) : std::max(old - step, 0.0f);
  if (fade > 0.001f && frame) {
    // At full fade each colour channel is scaled by 0.6, and the frame texture is added as light
    // over what lies beneath.
    const float k = std::min(0.6f * fade, 1.0f);
    auto ch = [&](std::uint8_t c) { return std::uint8_t(std::clamp(float(c) * k, 0.0f, 255.0f)); };
    painter.mesh(look::nine_slice_mesh(frame, rect, look::frame_slices(1), Color32::additive(ch(colour.r), ch(colour.g), ch(colour.b))));
  }
  // A repaint is asked for only while the fade is changing or still rising under the pointer. A
  // settled glow asks for no more frames.
  if (fade != old || (hovered && fade < 1)) ui.ctx().request_repaint();
}

look::Response sensed_rect(look::Area& ui, Rect rect, std::string_view id, std::string_view label, look::Sense sense,
                           bool selected) {
  // Sensing uses only the part of the rectangle inside the clip. An empty part becomes a zero-size
  // rectangle at its corner.
  const Rect r = rect.intersect(ui.painter().clip_rect());
  // The id is hashed from its bytes and length, so it needs no terminating zero.
  const ImGuiID gid = ImGui::GetID(id.data(), id.data() + id.size());
  look::Response res = sense_rect(ui, is_empty(r) ? Rect{r.min, r.min} : r, gid, sense);
  // A disabled area still reports hover, but never a click.
  if (!ui.enabled()) res.clicked = false;
  if (res.hovered && sense != look::Sense::Hover) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // Every call records the widget, with its label, visible rectangle and state, as a button.
  ui.ctx().record_widget({gid, look::WidgetRole::Button, std::string(label), r, ui.enabled(), selected, res.hovered,
                          res.clicked, 0});
  return res;
}

// ---------------------------------------------------------------- tooltips

void framed_tooltip(look::Area& ui, const look::LookKit& kit, Rect anchor, std::string_view id,
                    const std::function<void(look::Area&)>& contents) {
  // Contents run before the frame's size is known, so drawing is split into two channels. The
  // contents go on channel 1 and the frame is painted afterwards on channel 0. Merging the
  // channels puts the frame underneath the contents.
  constexpr float kWidth = 340, kMargin = 15;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID height_key = ImGui::GetID(id.data(), id.data() + id.size());
  // The height stored under the id on the previous frame keeps the tooltip's bottom on screen.
  // Before any height is stored, 200 is assumed.
  const float last_height = store->GetFloat(height_key, 200);
  // Beside the anchor, on the side with room, kept on the screen.
  float x = anchor.max.x + 16;
  // Example: an anchor ending at x 1800 on a 1920-wide screen gives x 1816. Since 1816 + 344 >
  // 1920, the tooltip moves to the anchor's left, 356 before its left edge.
  if (x + kWidth + 4 > display.x) x = anchor.min.x - kWidth - 16;
  x = std::max(x, 4.0f);
  // The lower bound of 16 keeps the clamp's range valid when the tooltip is taller than the
  // screen; the tooltip then sits 16 from the top.
  const float y = std::clamp(anchor.min.y, 16.0f, std::max(display.y - last_height - 20, 16.0f));
  ImGui::SetNextWindowPos({x, y});
  ImGui::SetNextWindowSizeConstraints({kWidth, 0}, {kWidth, FLT_MAX});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kMargin, kMargin});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6, 6});
  // A transparent background leaves only the ornate frame painted behind the contents.
  ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(0, 0, 0, 0));
  ImGui::BeginTooltip();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  ImGui::PushItemWidth(kWidth - 2 * kMargin);
  // A zero-height dummy of the full inner width holds the tooltip at full width even when the
  // contents are narrow.
  ImGui::Dummy({kWidth - 2 * kMargin, 0});
  look::Area inside(ui.ctx());
  contents(inside);
  ImGui::PopItemWidth();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const Rect content{{w->Pos.x + kMargin, w->Pos.y + kMargin},
                     {w->Pos.x + w->Size.x - kMargin, w->Pos.y + w->Size.y - kMargin}};
  list->ChannelsSetCurrent(0);
  if (content.is_positive()) {
    // The frame reaches 15 out on each side, 16 above and 19 below the content, past the 15-pixel
    // padding.
    const Rect framed{{content.min.x - 15, content.min.y - 16}, {content.max.x + 15, content.max.y + 19}};
    ImGui::PushClipRect(framed.min, framed.max, false);
    look::Painter p(ui.ctx(), list, framed);
    look::paint_ornate_frame(kit, p, framed, 1);
    ImGui::PopClipRect();
  }
  list->ChannelsMerge();
  // Stored for next frame's vertical clamp.
  store->SetFloat(height_key, w->Size.y);
  ImGui::EndTooltip();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

look::Color32 school_colour(std::string_view school) {
  // Unicode white space off both ends, ASCII letters lower-cased.
  auto is_space = [](std::string_view s, std::size_t at, bool back) -> std::size_t {
    static const std::string_view spaces[] = {" ", "\t", "\n", "\v", "\f", "\r", "\xC2\x85", "\xC2\xA0",
                                              "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                                              "\xE2\x81\x9F", "\xE3\x80\x80"};
    for (const auto sp : spaces)
      if (back ? s.substr(0, at).ends_with(sp) : s.substr(at).starts_with(sp)) return sp.size();
    for (unsigned c = 0x80; c <= 0x8A; ++c) {  // U+2000 to U+200A
      const std::string sp{char(0xE2), char(0x80), char(c)};
      if (back ? s.substr(0, at).ends_with(sp) : s.substr(at).starts_with(sp)) return sp.size();
    }
    return 0;
  };
  while (!school.empty()) {
    const std::size_t n = is_space(school, 0, false);
    if (!n) break;
    school.remove_prefix(n);
  }
  while (!school.empty()) {
    const std::size_t n = is_space(school, school.size(), true);
    if (!n) break;
    school.remove_suffix(n);
  }
  std::string lower(school);
  // Only A to Z are changed, so non-ASCII letters must match as written.
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (lower == "nature") return Color32::rgb(120, 210, 90);
  if (lower == "shadow") return Color32::rgb(170, 110, 230);
  if (lower == "arcane") return Color32::rgb(210, 140, 255);
  if (lower == "frost") return Color32::rgb(120, 190, 255);
  if (lower == "holy") return Color32::rgb(255, 230, 140);
  if (lower == "fire") return Color32::rgb(255, 120, 50);
  // Six school names have their own colour. Anything else, including an empty string after
  // trimming, gets this default.
  return Color32::rgb(200, 190, 170);
}

std::string ability_subtitle(const cw::ClassAbility& ability) {
  // Slot 0 reads as the starting attack, and any other slot as "Kit ability" with its number.
  return ability.slot != 0 ? fmt::format("Kit ability {}", ability.slot) : std::string("Starting attack");
}

// Spreads the rank columns over the width less 8 pixels, capped at 78 each, with a rank below 1
// counted as 1. Example: width 310 with 5 ranks gives min(302/5, 78) = 60.4.
float rank_spacing(float width, int max_rank) { return std::min((width - 8) / float(std::max(max_rank, 1)), 78.0f); }

void ability_tooltip(look::Area& ui, const look::LookKit& kit, const TipIcons& tips,
                     const std::array<cw::ClassAbility, 5>& abilities, std::size_t hovered,
                     const std::array<look::Texture, 5>& icons) {
  // `hovered` indexes both five-element arrays, so it must be below 5.
  const cw::ClassAbility& a = abilities[hovered];
  look::UiContext& ctx = ui.ctx();
  const std::string subtitle = ability_subtitle(a);
  // An ability with a school gets the full form: tags, stat chips, a divider, and one icon-led
  // line per effect. Without a school, only the subtitle, a divider and the plain description are
  // shown.
  if (a.school) {
    std::string school = *a.school;
    // Only the displayed name is capitalised. The colour lookup below gets the raw school and
    // lower-cases it itself.
    if (!school.empty() && school[0] >= 'a' && school[0] <= 'z') school[0] = char(school[0] - 'a' + 'A');
    tooltip_header(ui, icons[hovered], a.name, {{school, kClassParchment}, {"  \xC2\xB7  " + subtitle, kClassMuted}});
    stat_chips(ui, tips, a.stats);
    divider(ui, kit);
    const Color32 school_tint = school_colour(*a.school);
    for (const auto& line : a.effects) {
      const float avail = ImGui::GetContentRegionAvail().x;
      // The text is laid out 24 pixels narrower than the row, leaving room for the 16-pixel icon
      // and an 8-pixel gap.
      const RichText text = runs_text_job(ctx, line.runs, avail - 24, line.dimmed);
      // The row is at least 16 high, so the icon fits even beside empty text.
      const Rect row = take({avail, std::max(text.size.y, 16.0f)});
      look::Painter p = ui.painter();
      // Damage lines take the school's colour, notes and boss rules grey, and every other kind
      // parchment.
      const Color32 tint = line.kind == cw::EffectKind::Damage ? school_tint
                           : (line.kind == cw::EffectKind::Note || line.kind == cw::EffectKind::BossRule) ? kClassGrey
                                                                                                          : kClassParchment;
      draw_tip_icon(tips, p, effect_icon(line.kind), Rect::from_min_size({row.min.x, row.min.y + 1}, {16, 16}), tint);
      text.paint(p, {row.min.x + 24, row.min.y});
    }
  } else {
    tooltip_header(ui, icons[hovered], a.name, {{subtitle, kClassMuted}});
    divider(ui, kit);
    const RichText text = runs_text_job(ctx, {{a.description, false}}, ImGui::GetContentRegionAvail().x, false);
    const Rect r = take(text.size);
    paint_rich(ui, text, r.min);
  }
}

void talent_tooltip(look::Area& ui, const look::LookKit& kit, const TipIcons& tips, std::string_view tree,
                    const cw::Talent& talent, const look::Texture& icon) {
  look::UiContext& ctx = ui.ctx();
  // A max rank below 1 is treated as 1.
  const int R = std::max<int>(talent.max_rank, 1);
  tooltip_header(ui, icon, talent.name, {{std::string(tree) + " talent", kClassParchment}});
  stat_chips(ui, tips, talent.stats);
  divider(ui, kit);
  const float avail = ImGui::GetContentRegionAvail().x;
  const float S = rank_spacing(avail, R);
  const bool ranked = std::any_of(talent.paragraphs.begin(), talent.paragraphs.end(),
                                  [](const cw::TalentParagraph& p) { return !p.rank_values.empty(); });
  // The numbered diamonds are shown only when some paragraph has per-rank values. Each value below
  // is placed at the same 8 + index x S offset as its diamond, so the two line up in columns.
  if (ranked) {
    const Rect row = take({avail, 14});
    look::Painter p = ui.painter();
    const float y = row.center().y;
    for (int i = 0; i < R; ++i) {
      const float x = row.min.x + 8 + float(i) * S;
      // Diamond 11 wide and 11 high, its left point at x on the row's centre line; the rank number
      // starts 4 pixels past its right point.
      const std::vector<ImVec2> diamond = {{x + 5.5f, y - 5.5f}, {x + 11, y}, {x + 5.5f, y + 5.5f}, {x, y}};
      p.convex_polygon(diamond, kClassInk);
      p.closed_line(diamond, 1.2f, Color32::rgb(240, 150, 70));
      paint_aligned_text(p, {x + 15, y}, Align::Start, Align::Centre, std::to_string(i + 1), look::FontId::alegreya(12),
                         kClassMuted);
    }
  }
  for (const auto& paragraph : talent.paragraphs) {
    const RichText text = runs_text_job(ctx, paragraph.runs, avail, false);
    const Rect r = take(text.size);
    paint_rich(ui, text, r.min);
    if (!paragraph.rank_values.empty()) {
      const Rect row = take({avail, 20});
      look::Painter p = ui.painter();
      for (std::size_t j = 0; j < paragraph.rank_values.size(); ++j)
        paint_aligned_text(p, {row.min.x + 8 + float(j) * S, row.center().y}, Align::Start, Align::Centre,
                           paragraph.rank_values[j], look::FontId::alegreya(15), kClassGold);
    }
  }
}

// Icons are loaded once and cached on the page, and later calls return the same set. A name whose
// PNG yields no texture is left out, so draw_tip_icon draws nothing for it.
std::shared_ptr<const TipIcons> load_tip_icons(ClassesPage& page, look::UiContext& ctx) {
  if (!page.tip_icons) {
    auto icons = std::make_shared<TipIcons>();
    for (const auto name : cw::kTipIconNames)
      if (auto t = look::texture_from_png(ctx, "meet-classes-tip-" + std::string(name), cw::tip_icon_png(name)))
        icons->emplace(std::string(name), std::move(t));
    page.tip_icons = std::move(icons);
  }
  return page.tip_icons;
}

}  // namespace brusk::shell
