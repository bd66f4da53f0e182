/*
 * Shared drawing and input helpers for the Trading Post page, built on Dear ImGui through the look
 * and shell layers. Icons and art are loaded once per code or name into caches the caller owns,
 * either from embedded assets or through read_game_icon, and a load that finds nothing is cached
 * as an empty texture too. table_column_spans lays out columns for table_header, table_frame and
 * callers' rows alike, so cells line up, and scroll_rows and table_row draw the rows through a
 * list clipper. Buttons, chips, rows and header cells record themselves in the context by label,
 * and popup draws a framed window with its own Close square.
 */
#include "app/trading_post/ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "app/trading_post/game_icon.h"
#include "app/trading_post/selling/selling.h"
#include "assets/embedded.h"
#include "brusk-basics/civil.h"
#include "layout/lookup.h"
#include "look/textures.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post {

namespace {

// Icon codes whose pictures ship in the embedded assets; trading_icon_texture reads every other
// code through read_game_icon.
constexpr std::array<std::string_view, 41> kCarried = {
    "A0403", "A0404", "A0098", "A0395", "A0400", "A0241", "A0246", "A0165", "A0160", "A0132", "A0143",
    "A0262", "A0237", "A0359", "A0360", "A0361", "A0363", "A0276", "A0278", "A0110", "F02",   "U009",
    "U013",  "U018",  "U020",  "U030",  "U033",  "U034",  "U035",  "U036",  "U043",  "U046",  "U049",
    "U050",  "U068",  "U070",  "U071",  "U072",  "U073",  "U074",  "U076",
};

const Color32 kWhite = Color32::rgb(255, 255, 255);

// Hashes `a` on the current ImGui id stack, then uses that hash to seed `b`, so the same label
// paired with a different `b` (such as "chip" or "head") gives a distinct id.
ImGuiID id_of(std::string_view a, std::string_view b = {}) {
  ImGuiID id = ImGui::GetID(a.data(), a.data() + a.size());
  if (!b.empty()) id = ImHashStr(b.data(), b.size(), id);
  return id;
}

}  // namespace

Color32 rarity_colour32(std::uint8_t rarity) {
  const Rgb c = rarity_colour(rarity);
  return Color32::rgb(c.r, c.g, c.b);
}

// Layout numbers are looked up in the launcher-trading-post sheet, with `fallback` passed to that
// lookup.
float tp_var(std::string_view key, float fallback) { return layout::sheet_var("launcher-trading-post", key, fallback); }

// ---------------------------------------------------------------- pictures

bool is_carried_icon(std::string_view code) {
  return std::find(kCarried.begin(), kCarried.end(), code) != kCarried.end();
}

look::Texture trading_icon_texture(IconCache& cache, look::UiContext& ctx, std::string_view code) {
  // The cache is keyed by code and keeps empty textures as well, so a code with no picture is
  // searched for only once.
  if (auto it = cache.find(code); it != cache.end()) return it->second;
  const std::string name = "tp-icon-" + std::string(code);
  look::Texture texture;
  if (is_carried_icon(code)) {
    if (auto bytes = assets::find("trading-post/icons/" + std::string(code) + ".tga"))
      texture = look::texture_from_tga(ctx, name, *bytes);
  } else if (auto bytes = read_game_icon(code)) {
    texture = look::texture_from_tga(ctx, name, *bytes);
  }
  cache.emplace(std::string(code), texture);
  return texture;
}

look::Texture tp_art_texture(look::UiContext& ctx, ArtCache& art, std::string_view name) {
  // Same caching rule as for icons: a missing PNG is remembered as an empty texture.
  if (auto it = art.find(name); it != art.end()) return it->second;
  look::Texture texture;
  if (auto bytes = assets::find("trading-post/" + std::string(name) + ".png"))
    texture = look::texture_from_png(ctx, name, *bytes);
  art.emplace(std::string(name), texture);
  return texture;
}

// ---------------------------------------------------------------- tables

std::vector<Rect> table_column_spans(std::span<const TableColumn> columns, Rect row) {
  const float pad = tp_var("cell-pad", 6);
  float fixed = 0, shares = 0;
  // A width above 1 is a fixed number of pixels; a width of 1 or less is a share of what the fixed
  // columns leave. Example: a row 500 wide with columns 100, 0.5 and 0.5 gives fixed 100, shares 1
  // and rest 400, so the columns start at offsets 0, 100 and 300 before padding.
  for (const auto& c : columns) (c.width > 1 ? fixed : shares) += c.width;
  // The floor on shares avoids dividing by zero when every column is fixed; a row narrower than
  // the fixed total gives the shared columns zero width.
  const float rest = std::max(row.width() - fixed, 0.0f) / std::max(shares, 0.0001f);
  std::vector<Rect> spans;
  spans.reserve(columns.size());
  float x = row.min.x;
  for (const auto& c : columns) {
    const float left = x + pad;
    x += c.width > 1 ? c.width : c.width * rest;
    // Each span is its column less `pad` on both sides, so text keeps clear of the column edges.
    spans.push_back({{left, row.min.y}, {x - pad, row.max.y}});
  }
  return spans;
}

// ---------------------------------------------------------------- painters

void paint_cell_text(look::Painter& painter, Rect rect, std::string_view text, look::FontId font, Color32 colour,
                     std::uint32_t align) {
  if (text.empty() || !painter.is_visible(rect)) return;
  auto g = look::layout_text(painter.ctx(), text, font, colour);
  float x = rect.min.x;
  // align 1 centres and 2 right-aligns; 0 and any other value leave the text at the left edge.
  if (align == 1) x = rect.center().x - g->size.x / 2;
  else if (align == 2) x = rect.max.x - g->size.x;
  // Text wider than the cell is clipped to the cell instead of spilling into the next column.
  look::Painter clipped = painter.with_clip_rect(rect);
  clipped.galley({x, rect.center().y - g->size.y / 2}, *g);
}

void gold_amount(look::Painter& painter, IconCache& cache, Rect rect, std::uint64_t amount, std::uint32_t align,
                 Color32 colour) {
  if (!painter.is_visible(rect)) return;
  auto g = look::layout_text(painter.ctx(), basics::group_thousands(amount), body_font(), colour);
  // The width counts the number, a 3 px gap and the 14 px icon, so the alignment places the whole
  // group.
  const float w = g->size.x + 3 + 14;
  float x = rect.min.x;
  if (align == 1) x = rect.center().x - w / 2;
  else if (align == 2) x = rect.max.x - w;
  look::Painter clipped = painter.with_clip_rect(rect);
  const float cy = rect.center().y;
  clipped.galley({x, cy - g->size.y / 2}, *g);
  // The U068 icon follows the number; when it has no picture, only the number shows.
  if (auto coin = trading_icon_texture(cache, painter.ctx(), "U068"))
    clipped.image(coin, Rect::from_min_size({x + g->size.x + 3, cy - 7}, {14, 14}), {{0, 0}, {1, 1}}, kWhite);
}

void paint_item_icon(look::Painter& painter, IconCache& cache, Rect square, const ItemCatalog& catalog,
                     const TradeItem& item) {
  painter.rect_filled(square, 2, Color32::rgb(0x13, 0x0f, 0x09));
  // The dark square is filled first, so an item with no icon code or no picture still shows an
  // empty slot.
  if (auto code = catalog.item_icon_of(item))
    if (auto texture = trading_icon_texture(cache, painter.ctx(), *code))
      painter.image(texture, square.shrink(1.5f), {{0, 0}, {1, 1}}, kWhite);
  // The border takes the item's rarity colour when it has one, otherwise parchment.
  const Color32 frame = item.rarity ? rarity_colour32(*item.rarity) : colours::kParchment;
  painter.rect_stroke(square.shrink(0.5f), 2, 1, frame);
}

void item_name_cell(look::Painter& painter, IconCache& cache, const ItemCatalog& catalog, const TradeItem& item,
                    Rect rect) {
  if (!painter.is_visible(rect)) return;
  // The icon side is the row height less 4, at most 22 and never negative.
  const float side = std::max(std::min(rect.height() - 4, 22.0f), 0.0f);
  const Rect square = Rect::from_min_size({rect.min.x, rect.center().y - side / 2}, {side, side});
  look::Painter clipped = painter.with_clip_rect(rect);
  paint_item_icon(clipped, cache, square, catalog, item);
  std::string name = catalog.item_name_of(item);
  // Only stacks of more than one get the count appended to the name.
  if (item.stack_count && *item.stack_count > 1) name += " \xc3\x97" + std::to_string(*item.stack_count);
  const Color32 colour = item.rarity ? rarity_colour32(*item.rarity) : colours::kParchment;
  paint_cell_text(painter, {{square.max.x + 6, rect.min.y}, rect.max}, name, body_font(), colour, 0);
}

void paint_fold_mark(look::Painter& painter, ImVec2 c, bool open, Color32 colour) {
  // Open points the triangle down and closed points it right, both spanning 8 px around `c`.
  if (open) painter.convex_polygon({{c.x - 4, c.y - 4}, {c.x + 4, c.y - 4}, {c.x, c.y + 4}}, colour);
  else painter.convex_polygon({{c.x - 4, c.y - 4}, {c.x + 4, c.y}, {c.x - 4, c.y + 4}}, colour);
}

void tp_dark_panel(look::Area& ui, const look::LookKit& kit, Rect rect) {
  look::Painter p = ui.painter();
  for (const auto& s : look::dark_panel_shape(kit, rect, colours::kPanelTint)) p.add(s);
}

// ---------------------------------------------------------------- widgets

void hover(const look::Response& r, std::string_view text) { shell::hover_text(r, text); }

void record(look::Area& ui, const look::Response& r, look::WidgetRole role, std::string_view label, bool selected) {
  // This record is what tests find by label through previous_widgets: it carries the rect, the
  // enabled, selected, hovered and clicked state, and 0 in its last field.
  ui.ctx().record_widget({r.id, role, std::string(label), r.rect, ui.enabled(), selected, r.hovered, r.clicked, 0});
}

look::Response tp_icon_label_button(look::Area& ui, const look::LookKit& kit, IconCache& cache, std::string_view label,
                                    std::string_view code, std::string_view hover_text) {
  const look::Texture icon = trading_icon_texture(cache, ui.ctx(), code);
  auto r = look::kit_button(ui, kit, label, icon, 16, look::FontId::proportional(12), 26, 8, 7, false, false, true);
  hover(r, hover_text);
  return r;
}

look::Response tp_text_button(look::Area& ui, const look::LookKit& kit, std::string_view label, bool selected,
                              std::string_view hover_text) {
  auto r = look::kit_button(ui, kit, label, nullptr, 16, look::FontId::proportional(13), 32, 12, 7, selected, false,
                            true);
  hover(r, hover_text);
  return r;
}

look::Response tp_icon_square(look::Area& ui, const look::LookKit& kit, IconCache& cache, std::string_view code,
                              float side, std::string_view hover_text, std::string_view label) {
  // Without a label the hover text names the square, and the id mixes that name with the icon
  // code, so two squares with the same name but different icons still get different ids.
  const std::string_view name = label.empty() ? hover_text : label;
  const look::Response r = ui.allocate({side, side}, look::Sense::Click, id_of(name, code));
  // Everything from "##" on is an id suffix and is left out of the recorded label, as in
  // "Close##id".
  record(ui, r, look::WidgetRole::Button, name.substr(0, name.find("##")));
  hover(r, hover_text);
  if (!r.visible) return r;
  look::Painter p = ui.painter();
  // The lit look needs both hover and an enabled area; a disabled square also draws its icon in
  // grey.
  const bool lit = r.hovered && ui.enabled();
  const Color32 top = lit ? Color32::rgb(0x2b, 0x28, 0x25) : Color32::rgb(0x1c, 0x1b, 0x1a);
  const Color32 bottom = lit ? Color32::rgb(0x1b, 0x19, 0x16) : Color32::rgb(0x12, 0x11, 0x10);
  for (const auto& s : look::gradient_frame_shape(kit, r.rect, top, bottom, lit ? look::kBrightGold : look::kDimGold, 5.6f))
    p.add(s);
  if (auto icon = trading_icon_texture(cache, ui.ctx(), code))
    p.image(icon, r.rect.shrink(side / 5), {{0, 0}, {1, 1}}, ui.enabled() ? kWhite : Color32::rgb(0x6e, 0x6e, 0x6e));
  return r;
}

look::Response tp_chip_toggle(look::Area& ui, const look::LookKit& kit, bool& flag, std::string_view label,
                              std::string_view hover_text) {
  const std::string_view shown = label.substr(0, label.find("##"));
  auto g = look::layout_text(ui.ctx(), shown, body_font(), colours::kParchment);
  // The chip is the text width plus 26 px for the 18 px box and the 8 px gap, and 22 px tall.
  look::Response r = ui.allocate({g->size.x + 26, 22}, look::Sense::Click, id_of(label, "chip"));
  // The flag flips before the record is made, so the recorded selected state is the new one.
  if (r.clicked && ui.enabled()) flag = !flag;
  record(ui, r, look::WidgetRole::Button, shown, flag);
  hover(r, hover_text);
  if (!r.visible) return r;
  look::Painter p = ui.painter();
  const float cy = r.rect.center().y;
  const Rect box = Rect::from_min_size({r.rect.min.x, cy - 9}, {18, 18});
  for (const auto& s : look::dark_panel_shape(kit, box, r.hovered && ui.enabled() ? look::kBrightGold : look::kDimGold))
    p.add(s);
  if (flag) {
    const float l = box.min.x;
    // Two strokes draw the tick inside the box while the flag is set.
    p.line_segment({l + 4, cy}, {l + 8, cy + 4.5f}, 2.2f, colours::kGold);
    p.line_segment({l + 8, cy + 4.5f}, {l + 14.5f, cy - 5}, 2.2f, colours::kGold);
  }
  p.galley({box.max.x + 8, cy - g->size.y / 2}, *g, ui.enabled() ? colours::kParchment : colours::kMuted);
  return r;
}

void keep_typed_digits(std::string& text) {
  // Only ASCII digits survive and at most 7 are kept, so the field never holds more than
  // 9,999,999.
  std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
  if (text.size() > 7) text.resize(7);
}

namespace {

// The field's edit buffer follows a text changed after the player typed;
// with `cursor_to_end` the cursor stands after the new text.
void sync_edit_state(ImGuiID id, const std::string& text, bool cursor_to_end = false) {
  ImGuiInputTextState* s = ImGui::GetInputTextState(id);
  if (!s) return;
  const int n = static_cast<int>(text.size());
  s->TextW.resize(n + 1);
  // Each byte becomes one wide character, which only matches the text while the text is ASCII.
  for (int i = 0; i < n; ++i) s->TextW[i] = static_cast<ImWchar>(static_cast<unsigned char>(text[std::size_t(i)]));
  s->TextW[n] = 0;
  s->TextA.resize(n + 1);
  std::copy(text.begin(), text.end(), s->TextA.Data);
  s->TextA[n] = 0;
  // Both lengths are set and TextAIsValid is raised, so ImGui works from the new text instead of
  // its own copy.
  s->CurLenW = s->CurLenA = n;
  s->TextAIsValid = true;
  if (cursor_to_end) {
    s->Stb.cursor = n;
    s->ClearSelection();
  }
  // Clamping keeps the cursor and selection inside the new, possibly shorter, text.
  s->CursorClamp();
}

}  // namespace

std::optional<std::uint32_t> tp_number_field(look::Area& ui, const look::LookKit& kit, std::string& text,
                                             std::string_view hint, float width, std::string_view hover_text,
                                             std::string_view label) {
  auto out = look::framed_text_edit(kit, ui, text, hint, width);
  if (!label.empty()) ui.ctx().relabel_last_widget(std::string(label));
  if (out.changed) {
    const std::string typed = text;
    // Non-digits are stripped after each edit, and the edit buffer is rewritten only when
    // stripping changed something, so ordinary typing keeps ImGui's own cursor.
    keep_typed_digits(text);
    if (text != typed) sync_edit_state(out.response.id, text);
  }
  hover(out.response, hover_text);
  // The returned number is read from the cleaned text through field_number.
  return field_number(text);
}

std::string& kept_text(std::string_view key) {
  // One text is kept per ImGui context and key id for the life of the program; entries are never
  // removed.
  static std::map<std::pair<ImGuiContext*, ImGuiID>, std::string> texts;
  return texts[{ImGui::GetCurrentContext(), ImGui::GetID(key.data(), key.data() + key.size())}];
}

std::optional<std::optional<std::uint32_t>> stored_number_field(look::Area& ui, const look::LookKit& kit,
                                                                 std::string_view key, const std::string& shown,
                                                                 std::string_view hint, float width,
                                                                 std::string_view hover_text,
                                                                 std::string_view label) {
  std::string& text = kept_text(key);
  // The id framed_text_edit gives the field.
  ImGui::PushID(&text);
  const ImGuiID id = ImGui::GetID("##edit");
  ImGui::PopID();
  // The stored value is the only state: the text is made from it every
  // frame, also while the player types, so a cleared or clamped entry shows
  // the value it left behind on the next frame.
  text = shown;
  if (ImGui::GetActiveID() == id) {
    const ImGuiInputTextState* s = ImGui::GetInputTextState(id);
    // ImGui holds its own buffer while the field is active; when that buffer differs from the
    // stored value, it is replaced and the cursor goes to the end.
    if (s && std::string_view(s->TextA.Data, std::size_t(s->CurLenA)) != text) sync_edit_state(id, text, true);
  }
  const std::string before = text;
  auto typed = tp_number_field(ui, kit, text, hint, width, hover_text, label);
  // The outer optional is empty when the text did not change this frame; otherwise it carries the
  // field's number, which is itself empty when field_number reads none from the text.
  if (text == before) return std::nullopt;
  return typed;
}

look::Response tp_hint_text(look::Area& ui, std::string_view text) {
  return shell::label(ui, text, body_font(), colours::kMuted);
}

look::Response hinted_button(look::Area& ui, const look::LookKit& kit, std::string_view label, bool enabled,
                             std::string_view hover_text) {
  look::Area inner = ui;
  // A copy of the area is disabled, so the caller's area keeps its own enabled state.
  inner.set_enabled(ui.enabled() && enabled);
  auto r = look::text_button(inner, kit, label);
  hover(r, hover_text);
  return r;
}

// ---------------------------------------------------------------- layout

Row::Row(look::UiContext& ctx, std::string_view id, float left, float centre_y, float spacing)
    : ctx_(&ctx), id_(id_of(id)), x_(left), centre_y_(centre_y), spacing_(spacing), last_right_(left) {}

void Row::item(std::string_view id, const std::function<void()>& draw) {
  ImGuiStorage* store = ImGui::GetStateStorage();
  // Each item's height from the last frame is stored under its id hashed with the row's id, so the
  // item can be centred on `centre_y` before it is drawn.
  const ImGuiID key = ImHashStr(id.data(), id.size(), id_);
  const float h = store->GetFloat(key, 0);
  // Spacing goes before every item except the first.
  if (any_) x_ += spacing_;
  ImGui::SetCursorScreenPos({x_, centre_y_ - h / 2});
  ImGui::BeginGroup();
  draw();
  ImGui::EndGroup();
  const ImVec2 size = ImGui::GetItemRectSize();
  store->SetFloat(key, size.y);
  // A changed height means this frame placed the item with a stale height; the repaint draws the
  // row again with the new one.
  if (std::abs(size.y - h) > 0.01f) ctx_->request_repaint();  // settles next frame
  height_ = std::max(height_, size.y);
  x_ += size.x;
  last_right_ = x_;
  any_ = true;
}

std::optional<std::size_t> table_header(look::Area& ui, look::Painter& painter, Rect band,
                                        std::span<const TableColumn> columns, std::string_view id,
                                        std::optional<std::size_t> lit_column) {
  std::optional<std::size_t> clicked;
  const auto spans = table_column_spans(columns, band);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Rect cell{{spans[i].min.x, band.min.y}, {spans[i].max.x, band.max.y}};
    // The cell id hashes the column index onto the id made from the table id and "head".
    const ImGuiID cell_id = ImHashData(&i, sizeof i, id_of(id, "head"));
    const look::Response r = shell::sense_rect(ui, cell, cell_id, look::Sense::Click);
    const std::string label = std::string(columns[i].header) + " column";
    // Columns without a header still sense clicks but are not recorded.
    if (!columns[i].header.empty()) record(ui, r, look::WidgetRole::Button, label, lit_column == i);
    hover(r, columns[i].hover);
    if (r.clicked) clicked = i;
    const bool lit = r.hovered || lit_column == i;
    // Header text turns gold when its cell is hovered or is the lit column.
    paint_cell_text(painter, spans[i], columns[i].header, title_font(12.5f), lit ? colours::kGold : colours::kBronze,
                    columns[i].align);
  }
  return clicked;
}

void table_frame(look::Area& ui, const look::LookKit& kit, Rect area, std::span<const TableColumn> columns,
                 std::string_view id, Rect& rows) {
  tp_dark_panel(ui, kit, area);
  const Rect table = area.shrink(tp_var("table-pad", 5));
  const Rect band{table.min, {table.max.x, table.min.y + tp_var("table-head", 24)}};
  look::Painter p = ui.painter();
  // The header's click result is dropped here; a caller that needs clicks calls table_header
  // itself.
  table_header(ui, p, band, columns, id);
  p.line_segment({table.min.x, band.max.y}, {table.max.x, band.max.y}, 1, colours::kRule);
  // Rows start one pixel below the rule under the header.
  rows = {{table.min.x, band.max.y + 1}, table.max};
}

void scroll_rows(look::Area& ui, std::string_view id, Rect rect, std::size_t count, float pitch,
                 const std::function<void(look::Area&, std::size_t, std::size_t)>& draw) {
  // The negated comparisons also stop on NaN sizes.
  if (!(rect.width() > 0) || !(rect.height() > 0)) return;
  shell::ChildRegion region(id, rect, true);
  if (!region.visible()) return;
  look::Area inner = ui;
  // Zero item spacing keeps the rows exactly `pitch` apart, as the clipper's row height assumes.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(count), pitch);
  // draw receives a half-open range [start, end) of row indices, and may be called over several
  // steps.
  while (clipper.Step())
    draw(inner, static_cast<std::size_t>(clipper.DisplayStart), static_cast<std::size_t>(clipper.DisplayEnd));
  clipper.End();
  ImGui::PopStyleVar();
}

void empty_state(look::Area& ui, ArtCache& art, Rect rows, std::string_view text) {
  look::Painter p = ui.painter();
  Rect box{{rows.min.x + 8, rows.min.y + 8}, {rows.max.x - 8, rows.max.y - 34}};
  // The picture box is at most 200 px tall and is centred in the space above the 34 px left for
  // the text.
  if (box.height() > 200) box = Rect::from_center_size(box.center(), {box.width(), 200});
  Rect line = rows;
  if (box.width() >= 64 && box.height() >= 64)
    if (auto picture = tp_art_texture(ui.ctx(), art, "tp-empty-state")) {
      // The picture is scaled to fit the box and keeps its aspect ratio; for example, a 128 by 64
      // picture in a 300 by 200 box scales by min(2.34, 3.13) = 2.34.
      const float s = std::max(std::min(box.width() / float(picture->width), box.height() / float(picture->height)), 0.0f);
      const Rect at = Rect::from_center_size(box.center(), {picture->width * s, picture->height * s});
      // The premultiplied 140 tint draws the picture dimmed, at about 55% opacity.
      p.image(picture, at, {{0, 0}, {1, 1}}, Color32::premultiplied(140, 140, 140, 140));
      // The text goes in a band up to 28 px tall just below the picture; without a picture it is
      // centred in the whole rows area.
      line = {{rows.min.x, at.max.y}, {rows.max.x, std::min(at.max.y + 28, rows.max.y)}};
    }
  paint_cell_text(p, line, text, body_font(), colours::kMuted, 1);
}

void at_place(ImVec2 pos, const std::function<void()>& draw) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Saving and restoring the cursor and line sizes means drawing at `pos` neither grows the
  // window's content extent nor moves where the next item goes.
  const ImVec2 cursor = w->DC.CursorPos, max_pos = w->DC.CursorMaxPos;
  const ImVec2 line = w->DC.CurrLineSize;
  const float prev_line = w->DC.PrevLineSize.y;
  w->DC.CursorPos = pos;
  draw();
  w->DC.CursorPos = cursor;
  w->DC.CursorMaxPos = max_pos;
  w->DC.CurrLineSize = line;
  w->DC.PrevLineSize.y = prev_line;
}

TableRow table_row(look::Area& ui, std::string_view id, std::size_t index, float height, bool picked,
                   std::string_view label, bool overlap) {
  TableRow row;
  const ImGuiID row_id = ImHashData(&index, sizeof index, id_of(id, "row"));
  const ImVec2 size{std::max(ui.available_width(), 1.0f), height};
  if (overlap) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    row.response = shell::sense_rect(ui, Rect::from_min_size(pos, size), row_id, look::Sense::Click, true);
    // In overlap mode the rect is only sensed, so when the area is disabled its clicks and presses
    // are cleared here.
    if (!ui.enabled()) row.response.clicked = row.response.pressed = false;
    // The Dummy takes up the row's space in the layout under the sensed rect.
    ImGui::Dummy(size);
  } else {
    row.response = ui.allocate(size, look::Sense::Click, row_id);
  }
  const look::Response& r = row.response;
  // Double clicks and right clicks count only while the row is hovered in an enabled area.
  row.double_clicked = r.hovered && ui.enabled() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  row.secondary_clicked = r.hovered && ui.enabled() && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
  record(ui, r, look::WidgetRole::Button, label, picked);
  if (!r.visible) return row;
  look::Painter p = ui.painter();
  if (picked) {
    p.rect_filled(r.rect, 0, colours::kPicked);
    p.rect_stroke(r.rect.shrink(0.5f), 0, 1, colours::kBronze);
  } else if (r.hovered) {
    p.rect_filled(r.rect, 0, colours::kHoverRow);
  } else if (index % 2 == 1) {
    p.rect_filled(r.rect, 0, colours::kStripe);
  }
  return row;
}

// The false argument ignores key repeat, so holding the key fires once.
bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }
bool enter_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

PopupFrame popup(look::Area& ui, const look::LookKit& kit, IconCache& cache, std::string_view id, Rect place,
                 std::string_view title, const std::function<void(look::Area&, Rect body)>& contents) {
  PopupFrame frame;
  const std::string name = "tp-popup/" + std::string(id);
  // Position and size are set every frame, so the pop-up always fills `place`.
  ImGui::SetNextWindowPos(place.min);
  ImGui::SetNextWindowSize(place.size());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  const bool shown = ImGui::Begin(name.c_str(), nullptr,
                                  ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                                      ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::PopStyleVar(2);
  if (shown) {
    // The pop-up is raised every frame, so it draws above the page even though it takes no focus
    // when it appears.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    look::Area area = ui;
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    frame.rect = Rect{w->Pos, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
    const Rect R = frame.rect;
    look::Painter p = area.painter();
    // The frame is painted before the contents; its border is painted again after them so the edge
    // stays on top.
    look::paint_ornate_frame(kit, p, R, 0);
    const float title_h = tp_var("popup-title", 26), close = tp_var("popup-close", 24), gap = tp_var("popup-gap", 6);
    paint_cell_text(p, {{R.min.x + 18, R.min.y + 18}, {R.max.x - 18, R.min.y + 18 + title_h}}, title, title_font(18),
                    colours::kGold, 1);
    // The Close square sits 18 px in from the right edge, inside the title band.
    ImGui::SetCursorScreenPos({R.max.x - 18 - close, R.min.y + 19});
    frame.close_clicked = tp_icon_square(area, kit, cache, "U030", close, "Close", "Close##" + std::string(id)).clicked;
    // The window has a Close of its own: this one is named by its pop-up.
    area.ctx().relabel_last_widget("Close " + std::string(title));
    // The body sits 18 px inside the frame, below the title band and the gap.
    frame.body = {{R.min.x + 18, R.min.y + 18 + title_h + gap}, {R.max.x - 18, R.max.y - 18}};
    if (frame.body.width() > 0 && frame.body.height() > 0) {
      shell::ChildRegion body(name + "/body", frame.body);
      look::Area inner = area;
      contents(inner, frame.body);
    }
    // The frame's inner edge stays above the contents.
    look::Painter top = area.painter();
    look::paint_frame_border(kit, top, R, 0);
    // Escape is reported only while the pop-up is shown; what it does is left to the caller.
    frame.escape = escape_pressed();
  }
  // End is called whether or not Begin returned true, as ImGui requires.
  ImGui::End();
  return frame;
}

}  // namespace brusk::app::trading_post
