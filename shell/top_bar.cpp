/*
 * Draws the launcher's top strip once per frame and handles its clicks. It keeps the current page
 * and the open or closed state of each drop-down in ShellState. Sizes come from the
 * "launcher-top-bar" sheet through bar_var, each with a built-in default. The right-hand group is
 * laid out first with a RightToLeftRow, because its left edge bounds the room fit_tabs shares
 * among the tabs; the theme button then takes the span between the last tab and that group.
 * Drop-down flags are acted on only after each ForegroundArea's scope ends, and the ornate frame
 * is painted again last over everything.
 */
#include "shell/top_bar.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "brusk-news/theme_files.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/chrome.h"
#include "shell/geometry.h"
#include "shell/state.h"
#include "shell/ui_util.h"

namespace brusk::shell {

using look::Color32;
using look::FontId;
namespace palette = look::palette;

namespace {


// Every tunable size in this file is read here from the "launcher-top-bar" sheet; the number
// written at each call site is handed to layout::sheet_var as its fallback.
float bar_var(std::string_view key, float fallback) { return layout::sheet_var("launcher-top-bar", key, fallback); }

// True only on a left click this frame that lands outside both the panel and its opener. The
// opener is excluded because the click that opens a panel is still seen here in the same frame and
// would otherwise close it at once. With no opener, any click outside the panel counts.
bool clicked_outside(const Rect& panel, const std::optional<Rect>& opener) {
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return false;
  const ImVec2 m = ImGui::GetIO().MousePos;
  if (panel.contains(m)) return false;
  return !(opener && opener->contains(m));
}

void paint_drop_panel(const look::LookKit& kit, look::UiContext& ctx, const Rect& r) {
  // An empty rectangle paints nothing; the painter is given r grown by 2 in each direction,
  // leaving room for the rim at the panel's edge.
  if (is_empty(r)) return;
  look::Painter p(ctx, ImGui::GetWindowDrawList(), r.expand(2, 2));
  for (const auto& s : look::inset_panel_shape(kit, r, kPanelFill, kPanelFrame, 8)) p.add(s);
}

// Draws a palette picture for the theme button when no palette texture is loaded. It is a 32-point
// ellipse whose radius r is half the box's shorter side, with its height squashed to 0.82 r, plus
// five dots at fixed fractions of r so the picture scales with its box. For a 20 by 16 box, r = 8
// and the ellipse is 16 wide and about 13.1 tall.
void paint_palette(look::Painter& p, Rect inner, bool lit) {
  const float r = std::min(inner.width(), inner.height()) / 2;
  const ImVec2 c = inner.center();
  // An ellipse as a polygon.
  std::vector<ImVec2> pts;
  for (int i = 0; i < 32; ++i) {
    // Each step is 1/32 of a full turn of 6.2831853 radians.
    const float a = float(i) / 32 * 6.2831853f;
    pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * 0.82f * r});
  }
  p.convex_polygon(pts, lit ? palette::kParchment : palette::kGold);
  p.circle_filled({c.x + 0.34f * r, c.y + 0.30f * r}, 0.17f * r, palette::kNearBlack);
  p.circle_filled({c.x - 0.45f * r, c.y - 0.22f * r}, 0.15f * r, Color32::rgb(196, 64, 58));
  p.circle_filled({c.x - 0.08f * r, c.y - 0.47f * r}, 0.15f * r, Color32::rgb(72, 128, 210));
  p.circle_filled({c.x + 0.36f * r, c.y - 0.30f * r}, 0.15f * r, Color32::rgb(90, 170, 96));
  p.circle_filled({c.x - 0.40f * r, c.y + 0.25f * r}, 0.15f * r, Color32::rgb(150, 92, 200));
}

}  // namespace

// Maps the known TopBarNotice kinds to names; any other value gets the generic "Notice".
std::string_view notice_kind_name(std::uint8_t kind) {
  switch (kind) {
    case TopBarNotice::FriendRequest: return "Friend request";
    case TopBarNotice::Invite: return "Invite";
    case TopBarNotice::Update: return "Update";
    default: return "Notice";
  }
}

// For example, 3 gives "Notices (3)" and 0 gives plain "Notices".
std::string notices_entry_label(std::size_t count) {
  return count > 0 ? "Notices (" + std::to_string(count) + ")" : "Notices";
}

// Body of the account drop-down. Each entry calls its ShellHost action, or, for the notices entry,
// sets open_notices; every entry also sets close_menu. top_bar acts on both flags after the
// drop-down's area has ended. The zero-height Dummy sets the menu's minimum width, since the
// enclosing area sizes itself to its content.
void account_menu(look::Area& ui, ShellHost& host, std::size_t count, const look::LookKit& kit, bool& close_menu,
                  bool& open_notices) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6, bar_var("menu-spacing", 6)});
  ImGui::Dummy({bar_var("menu-w", 150), 0});
  // The "##menu-notices" suffix keeps one id for the entry whatever count its visible text shows.
  if (look::text_button(ui, kit, notices_entry_label(count) + "##menu-notices").clicked) {
    open_notices = true;
    close_menu = true;
  }
  if (look::text_button(ui, kit, "Choose icon").clicked) {
    host.open_icon_chooser();
    close_menu = true;
  }
  if (look::text_button(ui, kit, "Settings").clicked) {
    host.toggle_settings();
    close_menu = true;
  }
  if (look::text_button(ui, kit, "Report a bug").clicked) {
    host.open_bug_report();
    close_menu = true;
  }
  if (look::text_button(ui, kit, "Sign out").clicked) {
    host.sign_out();
    close_menu = true;
  }
  // Pops the item spacing pushed at the top; the two must stay paired.
  ImGui::PopStyleVar();
}

// Body of the notices drop-down: a title, then either "Nothing new." or each notice wrapped at the
// panel width with its kind as hover text. The Dummy makes the panel notices-w wide (260 by
// default), the same width each notice is wrapped at.
void notices_panel(look::Area& ui, const std::vector<TopBarNotice>& notices) {
  const float width = bar_var("notices-w", 260);
  ImGui::Dummy({width, 0});
  label(ui, "Notices", FontId::proportional(20), palette::kGold);
  if (notices.empty()) {
    label(ui, "Nothing new.", FontId::proportional(12), palette::kMuted);
    return;
  }
  for (std::size_t i = 0; i < notices.size(); ++i) {
    // wrapped_label derives its id from the text, so PushID(i) keeps two notices with the same
    // text apart.
    ImGui::PushID(int(i));
    const auto r = wrapped_label(ui, notices[i].text, FontId::proportional(14), palette::kParchment, width);
    hover_text(r, notice_kind_name(notices[i].kind));
    ImGui::PopID();
  }
}

// Lists only the pages not shown as tabs, from index visible up to the last. For example, visible
// 4 lists pages 4, 5 and 6, and a negative count lists all. The current page is highlighted, and a
// click stores its page in chosen for top_bar to apply.
void more_pages_list(look::Area& ui, int visible, const std::array<look::Texture, kPageCount>& pictures,
                     Page current, const look::LookKit& kit, std::optional<Page>& chosen) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6, 6});
  for (int i = std::max(visible, 0); i < kPageCount; ++i) {
    const auto r = look::kit_button(ui, kit, kTabTitles[std::size_t(i)], pictures[std::size_t(i)], 16,
                                    FontId::proportional(12), 26, 8, 7, int(current) == i, false, true);
    if (r.clicked) chosen = Page(i);
  }
  ImGui::PopStyleVar();
}

void top_bar(ShellState& state, look::Area& ui, Rect bar, ShellHost& host) {
  look::UiContext& ctx = ui.ctx();
  const look::LookKit& kit = state.look_kit;
  WindowControl* window = host.window_control();
  {
    look::Painter p = ui.painter();
    look::paint_ornate_frame(kit, p, bar, 1);
  }
  window_drag_bar(ui, bar, "shell-top-bar", window);

  // Layout: only the inner rectangle and the logo's width are taken.
  Rect inner{{bar.min.x + 22, bar.min.y + 11}, {bar.max.x - 22, bar.max.y - 9}};
  float logo_side = 40;
  // If the sheet layout gives no result, the fixed insets above (22 left and right, 11 top, 9
  // bottom) and a 40-point logo stay.
  if (auto laid = layout::lay_out_sheet("launcher-top-bar", {bar.min.x, bar.min.y, bar.max.x, bar.max.y}, {})) {
    if (laid->find("inner")) {
      const auto r = layout::element_rect(*laid, "inner");
      inner = {{r.left, r.top}, {r.right, r.bottom}};
    }
    if (const auto* logo = laid->find("logo")) logo_side = logo->width;
  }
  // Every item on the bar is centred vertically on this line.
  const float cy = inner.center().y;
  const float spacing = bar_var("spacing", 6), right_spacing = bar_var("right-spacing", 10);
  const float tab_gap = bar_var("tab-gap", 2), free_edge = bar_var("free-edge", 12);

  // Left: the logo.
  float x = inner.min.x;
  // Without a logo texture the tabs start at the inner left edge. With one, x advances by the
  // logo, both spacings and the logo gap; with the defaults that is 40 + 6 + 8 + 6 = 60 points.
  if (state.logo_texture) {
    look::Painter p = ui.painter();
    p.image(state.logo_texture, Rect::from_min_size({x, cy - logo_side / 2}, {logo_side, logo_side}),
            {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
    // Item spacing on both sides of the logo gap, as in the row.
    x += logo_side + spacing + bar_var("logo-gap", 8) + spacing;
  }
  const float tabs_start = x;

  // Tab widths.
  std::array<float, 7> full{}, folded{};
  // Measures each tab twice: with its title and picture, and folded to its picture alone. A tab
  // without a picture cannot fold, so its folded width equals its full width.
  for (std::size_t i = 0; i < 7; ++i) {
    const bool pic = state.tab_icons[i] != nullptr;
    full[i] = look::museum_button_width(ctx, kTabTitles[i], pic);
    folded[i] = pic ? look::museum_button_width(ctx, "", true) : full[i];
  }
  // Width of the more-pages button, which fit_tabs must leave room for when some tabs move into
  // the list.
  const float more_width = look::museum_button_width(ctx, "\xC2\xBB", false);

  // Right-hand group, from the right end leftwards.
  RightToLeftRow row(ctx, "shell-top-right", inner.max.x, cy, right_spacing);
  row.item("caption", [&] { window_caption_buttons(ui, window); });
  const bool session = host.has_account_session();
  std::optional<Rect> account_rect;
  std::vector<TopBarNotice> notices;
  if (session) {
    const std::string name = host.account_status_text();
    const look::Texture badge = host.account_badge();
    // The lambda runs inside row.item before it returns, so the locals it captures by reference
    // are still alive when it runs.
    row.item("account", [&] {
      const float avatar = bar_var("avatar", 40), avatar_gap = bar_var("avatar-gap", 10);
      const float caret_gap = bar_var("caret-gap", 8), caret_w = bar_var("caret-w", 10);
      auto g = look::layout_text(ctx, name, FontId::proportional(20), palette::kParchment);
      // With the defaults the button is the name's width plus 12 + 40 + 10 + 8 + 10 = 80 points,
      // and it is avatar (40) tall.
      const float width = bar_var("caret-room", 12) + g->size.x + avatar + avatar_gap + caret_gap + caret_w;
      const ImGuiID id = ImGui::GetID("shell-account");
      const look::Response r = ui.allocate({width, avatar}, look::Sense::Click, id);
      ctx.record_widget({id, look::WidgetRole::Button, "Account", r.rect, true, state.account_menu_open, r.hovered,
                         r.clicked, 0});
      const bool lit = r.hovered || state.account_menu_open;
      look::Painter p = ui.painter();
      for (const auto& s : look::gradient_frame_shape(kit, r.rect, Color32::rgb(28, 27, 26), Color32::rgb(18, 17, 16),
                                                      lit ? look::kBrightGold : look::kDimGold, 7))
        p.add(s);
      const Rect square = Rect::from_min_size(r.rect.min, {avatar, avatar});
      if (badge) p.image(badge, square.shrink(3), {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
      else
        look::paint_text_centered(p, square.center().x, square.center().y, account_initials(name),
                                  FontId::proportional(14), palette::kGold);
      const float name_x = r.rect.min.x + avatar + avatar_gap;
      p.galley({name_x, r.rect.center().y - g->size.y / 2}, *g);
      // The caret is a downward triangle caret_w wide and half as tall, placed after the name.
      // With caret_w 10 it spans from ccy - 2.5 to ccy + 2.5.
      const float ccx = name_x + g->size.x + caret_gap + caret_w / 2, ccy = r.rect.center().y;
      p.convex_polygon({{ccx - caret_w / 2, ccy - caret_w / 4}, {ccx + caret_w / 2, ccy - caret_w / 4},
                        {ccx, ccy + caret_w / 4}},
                       lit ? palette::kGold : palette::kMuted);
      hover_text(r, "Account");
      // Toggling the menu also closes the notices panel, so the two do not stay open together from
      // this click.
      if (r.clicked) {
        state.account_menu_open = !state.account_menu_open;
        state.notices_open = false;
      }
      // Set only when this item actually ran. The badge and both account drop-downs below are
      // anchored to it; when it stays empty they are not drawn.
      account_rect = r.rect;
    });
  } else {
    // Signed out, there is no account button, so its menu flag is cleared here and the notices
    // flag further down.
    state.account_menu_open = false;
    row.item("create-account", [&] {
      const auto r = look::text_button(ui, kit, "Create account");
      hover_text(r, "Make a free Brusk.net account with your e-mail.");
      if (r.clicked) host.reopen_sign_in();
    });
    row.item("sign-in", [&] {
      const auto r = look::text_button(ui, kit, "Sign in");
      hover_text(r, "Sign in with your Brusk.net account. You need it to play.");
      if (r.clicked) host.show_sign_in();
    });
  }
  notices = host.top_bar_notices();
  // The row spans from the tabs' start to the bar's right end: the clock
  // gets the room still free in it.
  const float row_start = std::min(tabs_start, inner.max.x);
  row.item("clock", [&] {
    look::Area clock_ui(ctx);
    // The clock is told the width left between where its right edge goes and row_start, never
    // below 0. With row_start 300 and next_right 900 it gets 600.
    clock_ui.set_available_width(std::max(0.0f, row.next_right() - row_start));
    host.top_bar_clock(clock_ui);
  });
  row.item("music", [&] { host.music_button(ui); });
  // The right group's left edge as laid out this frame, kept no further left than where the tabs
  // begin.
  const float group_left = std::max(row.left(), row_start);

  // Badge and drop-downs of the account button.
  if (!account_rect) {
    state.notices_open = false;
  } else {
    const Rect acc = *account_rect;
    // A red count badge offset from the account button's top-left by badge-x and badge-y (36 and 5
    // by default), shown only while there are notices.
    if (!notices.empty()) {
      look::Painter p = ui.painter();
      const ImVec2 c{acc.min.x + bar_var("badge-x", 36), acc.min.y + bar_var("badge-y", 5)};
      p.circle_filled(c, bar_var("badge-r", 7), palette::kAlarmRed);
      look::paint_text_centered(p, c.x, c.y, badge_count_text(notices.size()), FontId::proportional(10),
                                palette::kParchment);
    }
    // The menu's area is anchored menu-in (170) left of the account button's right edge and
    // menu-gap (10) below it. An entry's choice closes the menu; otherwise a click outside both
    // the menu and the button does. open_notices takes effect in this same frame, since the
    // notices block follows.
    if (state.account_menu_open) {
      bool close_menu = false, open_notices = false;
      // Declared outside the scope so the panel's rectangle is still at hand for the outside-click
      // test after the area ends.
      Rect panel;
      {
        ForegroundArea area("shell-account-menu",
                            {acc.max.x - bar_var("menu-in", 170), acc.max.y + bar_var("menu-gap", 10)});
        panel = area.rect();
        paint_drop_panel(kit, ctx, panel);
        look::Area inside(ctx);
        account_menu(inside, host, notices.size(), kit, close_menu, open_notices);
      }
      if (close_menu) state.account_menu_open = false;
      else if (clicked_outside(panel, acc)) state.account_menu_open = false;
      if (open_notices) state.notices_open = true;
    }
    // The notices panel has no entry that closes it. It closes on a click outside both it and the
    // account button, or when the account button is clicked.
    if (state.notices_open) {
      Rect panel;
      {
        ForegroundArea area("shell-notices",
                            {acc.max.x - bar_var("notices-in", 280), acc.max.y + bar_var("notices-gap", 12)});
        panel = area.rect();
        paint_drop_panel(kit, ctx, panel);
        look::Area inside(ctx);
        notices_panel(inside, notices);
      }
      if (clicked_outside(panel, acc)) state.notices_open = false;
    }
  }

  // Tabs.
  const float available = std::max(0.0f, group_left - free_edge - tabs_start);
  // Three results of fit_tabs are used: how many leading tabs are drawn (visible), which of them
  // keep their titles (labelled), and whether the more-pages button follows (more_button).
  const TabFit fit = fit_tabs(full, folded, int(state.page), available, tab_gap, bar_var("swatch-room", 56),
                              more_width);
  float tx = tabs_start;
  float tabs_end = tabs_start;
  for (int i = 0; i < fit.visible; ++i) {
    const auto idx = std::size_t(i);
    // Tabs are laid out left to right from tabs_start, each tab_gap after the previous one's right
    // edge, with its top 16 points above the centre line.
    ImGui::SetCursorScreenPos({tx, cy - 16});
    const bool labelled = fit.labelled[idx];
    ImGui::PushID(i);
    // A folded tab passes "##tab" as its text, which shows nothing; PushID(i) keeps those
    // identical labels distinct.
    const auto r = look::museum_button(ui, kit, labelled ? kTabTitles[idx] : std::string_view("##tab"),
                                       state.tab_icons[idx], int(state.page) == i);
    ImGui::PopID();
    if (!labelled) {
      // A tab shown as its picture alone is still named by its title.
      ctx.relabel_last_widget(std::string(kTabTitles[idx]));
      hover_text(r, kTabTitles[idx]);
    }
    // Tab index i maps straight to Page(i), as kTabTitles is in Page order.
    if (r.clicked) state.page = Page(i);
    tx = r.rect.max.x + tab_gap;
    tabs_end = r.rect.max.x;
  }
  std::optional<Rect> more_rect;
  if (fit.more_button) {
    // Placed after the last drawn tab, or at tabs_start when no tab fits. It shows as active while
    // the current page is hidden or the list is open. A click toggles the list and closes the
    // account menu and notices.
    ImGui::SetCursorScreenPos({fit.visible > 0 ? tx : tabs_start, cy - 16});
    const bool hidden_current = int(state.page) >= fit.visible;
    const auto r = look::museum_button(ui, kit, "\xC2\xBB", nullptr, hidden_current || state.more_pages_open);
    hover_text(r, "More pages");
    if (r.clicked) {
      state.more_pages_open = !state.more_pages_open;
      state.account_menu_open = false;
      state.notices_open = false;
    }
    more_rect = r.rect;
    tabs_end = r.rect.max.x;
  } else {
    // With no more-pages button the list flag is cleared, so the list does not reappear by itself
    // once there is room for the button again.
    state.more_pages_open = false;
  }
  if (state.more_pages_open && more_rect) {
    std::optional<Page> chosen;
    Rect panel;
    {
      ForegroundArea area("shell-more-pages", {more_rect->min.x, more_rect->max.y + bar_var("drop-gap", 10)});
      panel = area.rect();
      paint_drop_panel(kit, ctx, panel);
      look::Area inside(ctx);
      more_pages_list(inside, fit.visible, state.tab_icons, state.page, kit, chosen);
    }
    // Choosing a page closes the list; otherwise a click outside both the list and its button
    // does.
    if (chosen) {
      state.page = *chosen;
      state.more_pages_open = false;
    } else if (clicked_outside(panel, more_rect)) {
      state.more_pages_open = false;
    }
  }

  // The theme button in the free span.
  const float palette_side = bar_var("palette", 32);
  // The free span runs from the tabs' end plus free_edge to the right group. If it is narrower
  // than palette-side (32 by default), the button is left out and theme_button_rect is cleared.
  const float left = tabs_end + free_edge, right = group_left;
  if (right - left < palette_side) {
    state.theme_button_rect.reset();
  } else {
    // The button sits at the bar's centre when the span allows, else it is pushed inside the span.
    // The width test above keeps the clamp's lower bound at or below its upper bound. With bar
    // centre 640, left 650 and right 700, this gives clamp(640, 666, 684) = 666.
    const float cx = std::clamp(bar.center().x, left + palette_side / 2, right - palette_side / 2);
    const Rect button = Rect::from_center_size({cx, cy}, {34, 30});
    const ImGuiID id = ImGui::GetID("shell-theme-button");
    // sense_rect places the 34 by 30 button exactly here without moving the layout cursor.
    const look::Response r = sense_rect(ui, button, id, look::Sense::Click);
    static constexpr std::string_view kThemeName = "Theme: backdrop and dust colours, profiles and share codes";
    ctx.record_widget({id, look::WidgetRole::Button, std::string(kThemeName), button, true, state.theme_window_open,
                       r.hovered, r.clicked, 0});
    const bool lit = r.hovered || r.has_focus;
    look::Painter p = ui.painter();
    // The plate's content is the palette texture, fitted as a square to the shorter side of the
    // button shrunk by 6, or the drawn palette when there is no texture.
    look::paint_button_plate(kit, p, button, state.theme_window_open, lit, r.pressed,
                             [&](look::Painter& inner_p, Rect) {
                               const Rect in = button.shrink(6);
                               if (state.palette_texture) {
                                 const float s = std::min(in.width(), in.height());
                                 inner_p.image(state.palette_texture, Rect::from_center_size(in.center(), {s, s}),
                                               {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
                               } else {
                                 paint_palette(inner_p, in, lit);
                               }
                             });
    hover_text(r, kThemeName);
    // A click toggles the theme window and closes the account menu and notices. On closing, the
    // theme's window state is reset and, if there are unsaved changes, the theme colours are
    // saved.
    if (r.clicked) {
      const bool closing = state.theme_window_open;
      state.theme_window_open = !state.theme_window_open;
      state.account_menu_open = false;
      state.notices_open = false;
      if (closing) state.theme.window.reset();
      if (closing && state.theme.unsaved) news::save_theme_colors(state.theme);
    }
    state.theme_button_rect = button;
  }

  // The frame once more over everything, so its corners stay whole.
  if (kit.wrought_metal) {
    // The overlay is a nine-slice mesh of the wrought-metal texture over the bar at kFrameScale,
    // drawn only when that texture exists.
    look::FrameSlices s = look::frame_slices(0);
    s.scale = kFrameScale;
    ui.painter().mesh(look::nine_slice_mesh(kit.wrought_metal, bar, s, Color32::rgb(255, 255, 255)));
  }
}

}  // namespace brusk::shell
