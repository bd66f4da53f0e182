/*
 * Draws the message row's Emoji button and the picker it opens, and works out which emoji the
 * picker lists. Each frame emoji_picker draws the search field and the category tabs, which write
 * the query and the chosen tab into the picker state. It then asks emoji_picker_results for the
 * matching entries and lays them out in a scrolling grid of 28-point cells. A click hands back the
 * emoji's code in PickerResult.picked, and a right-click toggles it in the favourites kept in the
 * chat prefs, reported through favourites_changed. The caller acts on both.
 */
#include "app/social/chat_lines.h"
#include "app/social/emoji_picker.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include <fmt/format.h>

#include "look/fonts.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

using look::FontId;
using look::Rect;
namespace palette = look::palette;

std::vector<const chat_ui::EmojiEntry*> emoji_picker_results(const EmojiPickerState& state,
                                                             const std::vector<std::string>& favourites) {
  // A state with no category counts as the "All" tab, the same rule the tabs use to mark their
  // selected one.
  const std::string_view category = state.category ? std::string_view(*state.category) : std::string_view("All");
  if (category == "Favorites") {
    std::vector<const chat_ui::EmojiEntry*> list;
    const auto& table = chat_ui::emoji_table();
    // Favourite codes the table no longer knows are skipped. The rest are searched in the order
    // they were favourited, with no category filter, by handing the list itself to the search.
    for (const auto& code : favourites)
      if (auto i = chat_ui::emoji_index_by_code(code)) list.push_back(&table.entries[*i]);
    return chat_ui::search_emoji(state.query, std::nullopt, &list);
  }
  return chat_ui::search_emoji(state.query, category);
}

bool toggle_emoji_favourite(std::vector<std::string>& favourites, std::string_view code) {
  // An unknown code is neither added nor removed, so the caller sees no change.
  if (!chat_ui::emoji_index_by_code(code)) return false;
  auto it = std::find(favourites.begin(), favourites.end(), code);
  if (it != favourites.end()) {
    favourites.erase(it);
    return true;
  }
  // At kMostEmojiFavourites an addition is refused, while the removal above works at any size.
  if (favourites.size() >= kMostEmojiFavourites) return false;
  favourites.emplace_back(code);
  return true;
}

EmojiButton emoji_button(look::Area& ui, const look::LookKit& kit, look::EmojiPictures& emoji, bool open) {
  EmojiButton out;
  out.response = look::kit_button(ui, kit, "Emoji", emoji_icon(emoji, ui.ctx(), "1f600"), 16,
                                  FontId::proportional(12), 26, 8, 7, open, false, true);
  shell::hover_text(out.response, "Find an emoji to insert in your draft.");
  out.clicked = out.response.clicked;
  return out;
}

namespace {

void emoji_category_tabs(look::Area& ui, const look::LookKit& kit, EmojiPickerState& state,
                         look::EmojiPictures& emoji, float right) {
  look::UiContext& ctx = ui.ctx();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2, 2});
  const std::string_view current = state.category ? std::string_view(*state.category) : std::string_view("All");
  bool first = true;
  for (const auto& tab : kEmojiTabs) {
    // Each tab is an icon button 39 points wide (16 icon, 8 padding on each side, 7 more),
    // matching the arguments passed to kit_button below.
    const float w = 16 + 2 * 8 + 7;
    // A tab joins the line while it still ends at or before `right` after a 2-point gap, or else
    // it wraps. At 330 points, eight tabs take 8×39 + 7×2 = 326 and a ninth would reach 367, so
    // the thirteen tabs take two rows.
    if (!first && ImGui::GetItemRectMax().x + 2 + w <= right) ImGui::SameLine(0, 2);
    first = false;
    const auto r = look::kit_button(ui, kit, fmt::format("##emoji-tab-{}", tab.label),
                                    emoji_icon(emoji, ctx, tab.icon), 16, FontId::proportional(12), 26, 8, 7,
                                    current == tab.label, false, true);
    ctx.record_widget({r.id, look::WidgetRole::Button, std::string(tab.label), r.rect, true, current == tab.label,
                       r.hovered, r.clicked, 0});
    shell::hover_text(r, tab.label);
    // The tabs are drawn before emoji_picker asks for results, so a click changes the grid in the
    // same frame.
    if (r.clicked) state.category = std::string(tab.label);
  }
  ImGui::PopStyleVar();
}

void emoji_grid(look::Area& ui, const std::vector<const chat_ui::EmojiEntry*>& results, look::EmojiPictures& emoji,
                std::vector<std::string>& favourites, PickerResult& out) {
  look::UiContext& ctx = ui.ctx();
  // The right edge is measured once, before any cell moves the cursor, and every cell wraps
  // against it.
  const float right = ImGui::GetCursorScreenPos().x + ui.available_width();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2, 2});
  // However many emoji the search matched, only the first kMostEmojiCells get a cell.
  const std::size_t count = std::min(results.size(), kMostEmojiCells);
  for (std::size_t i = 0; i < count; ++i) {
    const chat_ui::EmojiEntry& e = *results[i];
    if (i > 0 && ImGui::GetItemRectMax().x + 2 + 28 <= right) ImGui::SameLine(0, 2);
    // The cell's ID comes from the emoji's code rather than its position, so hover and click stay
    // with the emoji when the results shift.
    const ImGuiID id = ImGui::GetID(e.code.data(), e.code.data() + e.code.size());
    const look::Response r = ui.allocate({28, 28}, look::Sense::Click, id);
    if (!r.visible) continue;  // outside the scroll area: its place only
    look::Painter painter = ui.painter();
    if (r.hovered) painter.rect_filled(r.rect, 2, look::Color32::rgb(36, 26, 14));
    // A cell whose picture the game lacks stays empty.
    if (auto picture = look::emoji_picture(emoji, ctx, e.code))
      painter.image(picture, r.rect.shrink(3), {{0, 0}, {1, 1}}, look::Color32::rgb(255, 255, 255));
    const std::string hover = fmt::format(":{}: {}", e.shortcode, e.name);
    ctx.record_widget({id, look::WidgetRole::Button, hover, r.rect, true, false, r.hovered, r.clicked, 0});
    shell::hover_text(r, hover);
    if (r.clicked) out.picked = std::string(e.code);
    // Only a right-button release over the hovered cell toggles it, and favourites_changed is set
    // only when the list really changed.
    if (r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right) && toggle_emoji_favourite(favourites, e.code))
      out.favourites_changed = true;
  }
  ImGui::PopStyleVar();
}

}  // namespace

PickerResult emoji_picker(look::Area& ui, const look::LookKit& kit, EmojiPickerState& state,
                          look::EmojiPictures& emoji, ChatPrefs& prefs) {
  PickerResult out;
  constexpr float kWidth = 330;
  const float left = ImGui::GetCursorScreenPos().x;
  (void)look::framed_text_edit(kit, ui, state.query, "Search emoji", kWidth);
  emoji_category_tabs(ui, kit, state, emoji, left + kWidth);
  const auto results = emoji_picker_results(state, prefs.emoji_favorites);
  if (results.empty()) {
    const bool favourites = state.category && *state.category == "Favorites";
    const auto r = shell::label(ui, favourites ? "No favorites yet." : "Nothing found.", FontId::proportional(12),
                                palette::kMuted);
    shell::hover_text(r, "Right-click an emoji to add it to Favorites.");
  }
  // Rows are reckoned at 11 cells each: 25 results give ceil(25/11) = 3 rows, or 90 points. Height
  // stays between 30 and 220, so seven rows (210) fit and from eight on the grid scrolls.
  const float rows = std::ceil(static_cast<float>(std::min(results.size(), kMostEmojiCells)) / 11.0f);
  const float height = std::min(220.0f, std::max(rows * 30.0f, 30.0f));
  {
    // The grid gets a child region of fixed width and the height above, with a fresh Area so its
    // widths are measured inside the region.
    shell::ChildRegion scroll("emoji-picker-grid", Rect::from_min_size(ImGui::GetCursorScreenPos(), {kWidth, height}), true);
    look::Area inside(ui.ctx());
    emoji_grid(inside, results, emoji, prefs.emoji_favorites, out);
  }
  return out;
}

}  // namespace brusk::app::social
