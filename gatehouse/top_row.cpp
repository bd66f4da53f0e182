/*
 * Draws the sign-in screen's top row from right to left inside a band measured from sheet
 * variables: the host's caption buttons, a steel divider, then either one image badge per
 * community link or a single Links button with a popup menu, and finally the Alpha badge when room
 * is left. `plan_top_row` chooses between badges and the button from the width left after the
 * divider. `badge_texture` fills the caller-owned `TopRowArt` cache on first use, so each badge
 * PNG is decoded at most once.
 */
#include "gatehouse/top_row.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "assets/embedded.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/widgets.h"

namespace brusk::gatehouse {

using look::Area;
using look::FontId;
using look::Rect;

namespace {

constexpr std::string_view kScreen = "launcher-gatehouse";

// Returns the cached texture for a link id, or looks up and decodes the embedded PNG on first
// request. The result is cached even when it is empty, so a missing or undecodable picture is not
// searched for again every frame.
look::Texture badge_texture(look::UiContext& ctx, TopRowArt& art, std::string_view id) {
  if (auto it = art.badges.find(id); it != art.badges.end()) return it->second;
  look::Texture t;
  const std::string file = "gatehouse/social-badge-" + std::string(id) + ".png";
  if (auto png = assets::find(file)) t = look::texture_from_png(ctx, "social-badge-" + std::string(id), *png);
  art.badges.emplace(std::string(id), t);
  return t;
}

// Shows the link's title and a browser note, only while the response is hovered.
void link_tooltip(const look::Response& r, std::string_view title) {
  if (!r.hovered) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(title.data(), title.data() + title.size());
  ImGui::TextUnformatted("Opens in your browser.");
  ImGui::EndTooltip();
}

}  // namespace

// Badges are used when every shown badge, with its 6-point gap, plus the Alpha room fits in
// `available`. For example, 3 links, band height 28 and key 30 give side 28; 3 × 34 + 60 = 162
// fits in 200, so badges are chosen.
TopRowPlan plan_top_row(std::size_t shown_links, float band_height, float available, float alpha_room,
                        float social_badge_key) {
  TopRowPlan plan;
  plan.badge_side = std::min(band_height, social_badge_key);
  plan.badges = float(shown_links) * (plan.badge_side + 6) + alpha_room <= available;
  return plan;
}

void draw_top_row(Area& area, float top, float right, float left, const look::LookKit& kit, SignInScreenHost& host,
                  TopRowArt& art, std::span<const CommunityLink> links) {
  look::UiContext& ctx = area.ctx();
  const float row_top = layout::sheet_var(kScreen, "row-top", 6);
  const float row_foot = layout::sheet_var(kScreen, "row-foot", 34);
  const float row_right = layout::sheet_var(kScreen, "row-right", 8);
  const Rect band{{left, top + row_top}, {right - row_right, top + row_foot}};
  if (band.max.x <= band.min.x) return;
  const float h = band.height();
  const float cy = band.center().y;
  // `x` is the right edge of the space still free; each element is placed to its left and then
  // subtracts its width.
  float x = band.max.x;

  // 1. The window's buttons.
  x -= host.caption_buttons(area, Rect{{band.min.x, band.min.y}, {x, band.max.y}});
  // 2. Divider between 4-point gaps.
  x -= 4;
  look::Painter painter = area.painter();
  // The 10-wide divider is centred 5 points left of `x`, so it fills the span from `x - 10` to
  // `x`.
  look::vertical_steel_divider(kit, painter, Rect::from_center_size({x - 5, cy}, {10, 26}));
  x -= 10 + 4;
  // 3-4. Links, 6 points apart.
  const FontId museum12 = FontId::museum(12);
  // Room kept for the Alpha badge: the text width plus 12 for the badge's padding and 8 more.
  const float alpha_room = look::layout_text(ctx, "ALPHA", museum12, look::palette::kGold)->size.x + 12 + 8;
  const std::size_t shown = shown_link_count(links);
  const TopRowPlan plan = plan_top_row(shown, h, x - band.min.x, alpha_room,
                                       layout::sheet_var(kScreen, "social-badge", 30));
  if (shown == 0) {
    // No page to link to: neither badges nor a Links button.
  } else if (plan.badges) {
    const float side = plan.badge_side;
    // Walking the links backwards while moving left keeps them in list order from left to right on
    // screen. Links without an address are skipped and take no space.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
      if (!it->address) continue;
      const Rect r = Rect::from_min_size({x - side, cy - side / 2}, {side, side});
      ImGui::SetCursorScreenPos(r.min);
      // The widget id includes the link id, so each badge stays distinct from the others across
      // frames.
      look::Response resp = area.allocate(r.size(), look::Sense::Click, area.make_id(std::string("badge:") + std::string(it->id)));
      ctx.record_widget({resp.id, look::WidgetRole::Button, std::string(it->title), resp.rect, true, false,
                         resp.hovered, resp.clicked, 0});
      const look::Texture tex = badge_texture(ctx, art, it->id);
      if (tex)
        painter.image(tex, r, Rect{{0, 0}, {1, 1}},
                      resp.hovered ? look::Color32::rgb(255, 255, 255) : look::Color32::rgb(224, 224, 224));
      if (resp.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      link_tooltip(resp, it->title);
      if (resp.clicked) open_https_link(*it->address);
      x -= side + 6;
    }
  } else {
    // Width of the Links button: the text plus 8 points on each side and 7 more. It is 26 high, so
    // `cy - 13` centres it on the band.
    const float w = look::layout_text(ctx, "Links", museum12, look::palette::kGold)->size.x + 2 * 8 + 7;
    ImGui::SetCursorScreenPos({x - w, cy - 13});
    look::Response r = look::kit_button(area, kit, "Links##gatehouse-links", nullptr, 16, museum12, 26, 8, 7, false,
                                        false, false);
    if (r.hovered) {
      ImGui::BeginTooltip();
      ImGui::TextUnformatted("Our social networks: Discord, YouTube, itch.io, our website, X and more");
      ImGui::EndTooltip();
    }
    if (r.clicked) ImGui::OpenPopup("gatehouse-links-menu");
    // Anchors the menu at the button's bottom-left corner. Only links with an address are listed.
    ImGui::SetNextWindowPos({r.rect.min.x, r.rect.max.y});
    if (ImGui::BeginPopup("gatehouse-links-menu")) {
      for (const auto& l : links) {
        if (!l.address) continue;
        const std::string label(l.title);
        if (look::text_button(area, kit, label + "##links-menu").clicked) {
          open_https_link(*l.address);
          ImGui::CloseCurrentPopup();
        }
        if (ImGui::IsItemHovered()) {
          ImGui::BeginTooltip();
          ImGui::TextUnformatted(label.c_str());
          ImGui::TextUnformatted("Opens in your browser.");
          ImGui::EndTooltip();
        }
      }
      ImGui::EndPopup();
    }
    // Moves left past the button and its 6-point gap, the same gap the badges leave.
    x = r.rect.min.x - 6;
  }
  // 5-6. A 2-point gap, then the Alpha badge when it fits.
  x -= 2;
  // The Alpha badge is drawn only if the room kept for it is still free. Otherwise it is dropped
  // without shrinking anything else.
  if (x - band.min.x >= alpha_room) {
    const auto galley = look::layout_text(ctx, "Alpha", museum12, look::palette::kGold);
    const float w = galley->size.x + 24;
    ImGui::SetCursorScreenPos({x - w, cy - (galley->size.y + 12) / 2});
    look::Response badge = look::gold_badge(area, "Alpha", museum12);
    if (badge.hovered) {
      const std::string version = host.screen_text();
      ImGui::BeginTooltip();
      ImGui::TextUnformatted(version.c_str());
      ImGui::EndTooltip();
    }
  }
}

}  // namespace brusk::gatehouse
