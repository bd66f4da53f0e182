/*
 * Draws the Friends panel of the Home page and keeps the rules behind it. friends_panel polls the
 * social link, then lays out from the top the status line, title, divider, search field and any
 * error or status text. From the bottom up it lays out "Open Brusk Net", the add-a-friend button
 * with its optional code entry, and the player's own code, and the friend list scrolls in the
 * space left between. The list is built from friend_sections. Every row or box action is sent over
 * the link as a FriendAction, and favourites also change the local model at once.
 */
#include "app/social/friends_panel.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/chat_boxes.h"
#include "app/social/chat_lines.h"
#include "app/social/chat_text_rules.h"
#include "app/social/poll.h"
#include "app/social/status_line.h"
#include "assets/embedded.h"
#include "brusk-chat-ui/emoji.h"
#include "brusk-net-client/presence.h"
#include "brusk-protocol/text.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

using look::Color32;
using look::FontId;
using look::Rect;
using protocol::FriendEntry;
namespace palette = look::palette;

namespace {

constexpr Color32 kHeadingBronze = Color32::rgb(166, 130, 61);
constexpr Color32 kGrey = Color32::rgb(77, 73, 67);
// Sits between a heading's word and its count, for example "FAVORITES", kDash, then 3.
constexpr std::string_view kDash = " \xE2\x80\x94 ";

// Each layout number of the panel is looked up by key in the "launcher-brusk-net" sheet, with the
// value the code relies on passed as the fallback.
float net_var(std::string_view key, float fallback) { return layout::sheet_var("launcher-brusk-net", key, fallback); }

// Group 0 is gold, 1 green and anything else grey. friend_sections titles groups 0, 1 and 2 as IN
// A BRUSK, ONLINE and OFFLINE.
Color32 dot_colour(std::uint8_t group) {
  return group == 0 ? palette::kGold : group == 1 ? palette::kGreen : kGrey;
}
// Names in group 2 (offline) are muted, and the others are parchment.
Color32 name_colour(std::uint8_t group) { return group == 2 ? palette::kMuted : palette::kParchment; }

void send_friend_action(SocialState& s, protocol::FriendActionCode action, std::string code) {
  send_to_link(s, protocol::FriendAction{static_cast<std::uint8_t>(action), std::move(code)});
}

// Ten points, 36 degrees apart, alternate between the outer radius and 0.45 of it, starting at
// -π/2 so the first point is the top tip. With an outer radius of 7, the inner points lie at 3.15.
std::vector<ImVec2> star_points(ImVec2 c, float outer) {
  std::vector<ImVec2> pts;
  const float inner = outer * 0.45f;
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 == 0 ? outer : inner;
    const float a = -std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

// An empty star is its ten-point outline. A filled one cannot be one convex polygon, so it is
// drawn as triangles.
void paint_star(look::Painter& p, ImVec2 c, float outer, bool filled, Color32 colour) {
  const auto pts = star_points(c, outer);
  if (!filled) {
    p.closed_line(pts, 1.2f, colour);
    return;
  }
  // A concave star: a fan of triangles from the centre.
  for (std::size_t i = 0; i < pts.size(); ++i) p.convex_polygon({c, pts[i], pts[(i + 1) % pts.size()]}, colour);
}

look::Texture friends_picture(FriendsPanelState& panel, look::UiContext& ctx) {
  // The state is set to Failed before trying, so a missing asset or failed decode is tried only
  // once, not every frame. Only a texture that loads moves it to Loaded, and otherwise an empty
  // texture is returned.
  if (panel.picture == FriendsPanelState::Picture::NotTried) {
    panel.picture = FriendsPanelState::Picture::Failed;
    if (auto bytes = assets::find("social/brusk-net-friends.tga")) {
      panel.friends_picture = look::texture_from_tga(ctx, "brusk-net-friends", *bytes);
      if (panel.friends_picture) panel.picture = FriendsPanelState::Picture::Loaded;
    }
  }
  return panel.picture == FriendsPanelState::Picture::Loaded ? panel.friends_picture : look::Texture{};
}

// The toolkit's standard control height.
float control_height() { return ImGui::GetFrameHeight(); }

void friends_heading(look::Area& ui, const std::string& text) {
  const auto r = shell::label(ui, text, FontId::proportional(12), kHeadingBronze);
  ui.ctx().record_widget({r.id, look::WidgetRole::Label, text, r.rect, true, false, r.hovered, false, 0});
}

// Every entry closes the popup after it acts. Remove only sends the request, leaving the local
// lists as they are.
void friend_menu(look::Area& ui, const look::LookKit& kit, SocialState& s, const FriendEntry& f, bool favourite) {
  if (look::text_button(ui, kit, "Chat##menu").clicked) {
    open_chat_tab(s, f.code);
    ImGui::CloseCurrentPopup();
  }
  if (look::text_button(ui, kit, favourite ? "Unfavorite##menu" : "Favorite##menu").clicked) {
    toggle_favourite(s, f.code, !favourite);
    ImGui::CloseCurrentPopup();
  }
  if (look::text_button(ui, kit, "Remove friend##menu").clicked) {
    send_friend_action(s, protocol::FriendActionCode::Remove, f.code);
    ImGui::CloseCurrentPopup();
  }
}

// The first two letters or digits of a name (in any script), upper-cased.
std::string letter_initials(std::string_view name) {
  // Walks the name's UTF-8 code points with ICU, keeping the original bytes of the first two
  // alphabetic or digit ones, and upper-cases the result. For example, "jo-ann" gives "JO" and
  // "-7x" gives "7X".
  std::string out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto n = static_cast<int32_t>(name.size());
  int32_t i = 0;
  int taken = 0;
  while (i < n && taken < 2) {
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    // U8_NEXT makes c negative for an ill-formed sequence but still advances i, so broken bytes
    // are passed over without stalling the loop.
    if (c >= 0 && (u_isalpha(c) || u_isdigit(c))) {
      out.append(name.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at)));
      ++taken;
    }
  }
  return protocol::unicode_upper(out);
}

// The initials in the picture's square: letters at 12 points; a name's
// emoji as pictures, made smaller where two would not fit.
void paint_initials(look::Painter& p, look::EmojiPictures& emoji, Rect square, std::string_view name, Color32 colour) {
  // A name with any letter or digit shows text initials. Only a name with none reaches the emoji
  // path below, the same order friend_initials uses.
  const std::string initials = friend_initials(name);
  if (initials.empty()) return;
  if (!letter_initials(name).empty()) {
    look::paint_text_centered(p, square.center().x, square.center().y, initials, FontId::proportional(12), colour);
    return;
  }
  // One point is left free on each side of the picture's square.
  const float room = square.width() - 2;
  float size = 12;
  // The emoji are measured first at 12 points with no width limit, to learn their full width.
  EmojiLabel label = emoji_label_within(p.ctx(), initials, size, colour, std::numeric_limits<float>::infinity());
  // When they don't fit, the size is scaled so that the per-emoji width size+4 fits the room, with
  // a floor of 4. For room 22 and two emoji 32 wide at 12 points, 22×16/32 − 4 = 7, and the label
  // is then laid out again within the room.
  if (label.size().x > room) {
    // Each emoji is its text size plus 4 square.
    size = std::max(room * (size + 4) / label.size().x - 4, 4.0f);
    label = emoji_label_within(p.ctx(), initials, size, colour, room);
  }
  label.paint(p, emoji, {square.center().x - label.size().x / 2, square.center().y - label.size().y / 2});
}

void paint_friend_row(AppState& app, look::Area& ui, const look::LookKit& kit, const FriendEntry& f, std::uint8_t group,
                      Rect plate, Rect star_box, const look::Response& row, const look::Response& star_r, bool favourite,
                      float hover);

// The row reserves its plate, then senses the whole plate and the star box inside it. `hover` is
// the row's animated hover amount, which paint_friend_row uses to grow and gild the name.
void friend_row(AppState& app, look::Area& ui, const look::LookKit& kit, const FriendEntry& f, std::uint8_t group) {
  SocialState& s = app.social;
  look::UiContext& ctx = ui.ctx();
  const auto& model = s.net.model;
  const float row_h = net_var("row-h", 36), in_x = net_var("row-in-x", 5), star = net_var("star", 14);
  const float star_x = net_var("star-x", 10);

  // The friend's code scopes the "plate", "star" and "friend-menu" IDs, so every row has its own
  // widgets and its own popup.
  ImGui::PushID(f.code.c_str());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ui.available_width(), 1.0f);
  const Rect plate = Rect::from_min_size(at, {width, row_h});
  // The Dummy moves the cursor past the row even when the row isn't painted, so the list keeps its
  // full length for scrolling.
  ImGui::Dummy(plate.size());
  const look::Response row = shell::sense_rect(ui, plate, ImGui::GetID("plate"), look::Sense::Click, true);
  const bool favourite = model.favourites.contains(f.code);
  // The star box is centred in_x + star_x from the plate's right edge and is 6 points larger than
  // the star, so the click target is bigger than the drawing.
  const Rect star_box = Rect::from_center_size({plate.max.x - in_x - star_x, plate.center().y}, {star + 6, star + 6});
  const look::Response star_r = shell::sense_rect(ui, star_box, ImGui::GetID("star"), look::Sense::Click);
  const float hover = ctx.animate_bool(row.id, row.hovered || row.has_focus, 0.18f);

  ctx.record_widget({row.id, look::WidgetRole::Button, f.name, plate, true, false, row.hovered, row.clicked, 0});
  ctx.record_widget({star_r.id, look::WidgetRole::Button, fmt::format("Favorite {}", f.name), star_box, true, favourite,
                     star_r.hovered, star_r.clicked, 0});
  // A row the list has scrolled out of sight is only counted: nothing of
  // it can be seen, hovered or clicked.
  if (ui.is_rect_visible(plate)) paint_friend_row(app, ui, kit, f, group, plate, star_box, row, star_r, favourite, hover);
  // The star lies inside the plate. When both report a click, only the star acts: it toggles the
  // favourite and opens no chat.
  if (star_r.clicked) {
    toggle_favourite(s, f.code, !favourite);
  } else if (row.clicked) {
    open_chat_tab(s, f.code);
  }
  // A right-button release over the row opens its menu, which BeginPopup then draws each frame
  // until it closes.
  if (row.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ImGui::OpenPopup("friend-menu");
  if (ImGui::BeginPopup("friend-menu")) {
    look::Area menu(ctx);
    friend_menu(menu, kit, s, f, favourite);
    ImGui::EndPopup();
  }
  ImGui::PopID();
}

void paint_friend_row(AppState& app, look::Area& ui, const look::LookKit& kit, const FriendEntry& f, std::uint8_t group,
                      Rect plate, Rect star_box, const look::Response& row, const look::Response& star_r, bool favourite,
                      float hover) {
  look::UiContext& ctx = ui.ctx();
  const auto& model = app.social.net.model;
  const float in_x = net_var("row-in-x", 5), star = net_var("star", 14);
  const float fav_band = net_var("fav-band", 44), dot_x = net_var("dot-x", 8);
  const float dot_r = net_var("dot-r", 4), pic_x = net_var("pic-x", 30), pic = net_var("pic", 24);
  // Hovering the star lights the whole plate too.
  const bool lit = row.hovered || row.has_focus || star_r.hovered;
  const std::string word = presence_word(model, f);

  look::Painter p = ui.painter();
  look::paint_button_plate(kit, p, plate, false, lit, row.pressed);
  if (favourite) {
    // With the wrought-metal kit, the caps take fav_band times the smallest of three ratios. For a
    // 249×36 plate and fav_band 44, min(0.268, 1, 0.143) gives about 6.3. Other kits use 4.
    const float size = kit.wrought_metal
                           ? fav_band * std::min({11.0f / 41.0f, plate.width() / 249.0f, plate.height() / 252.0f})
                           : 4.0f;
    look::paint_gold_caps(kit.gold_caps.get(), p, plate, size);
  }
  if (favourite) paint_star(p, star_box.center(), star / 2, true, palette::kGold);
  else paint_star(p, star_box.center(), star / 2, false, star_r.hovered ? palette::kParchment : kGrey);

  const float left = plate.min.x + in_x, cy = plate.center().y;
  p.circle_filled({left + dot_x, cy}, dot_r, dot_colour(group));
  const Rect pic_rect = Rect::from_center_size({left + pic_x, cy}, {pic, pic});
  look::Texture picture;
  if (auto icon = friend_icon(model, f)) {
    // The friend's icon is looked up among the textures the app already holds. When no entry
    // matches, the row draws an outline with initials instead.
    for (const auto& [i, t] : app.account_icons)
      if (i == *icon) picture = t;
  }
  if (picture) {
    // Offline friends' pictures are dimmed by a grey tint, and others are drawn untinted.
    p.image(picture, pic_rect, {{0, 0}, {1, 1}}, group == 2 ? Color32::rgb(150, 150, 150) : Color32::rgb(255, 255, 255));
  } else {
    p.rect_stroke(pic_rect, 2, 1, kGrey);
    paint_initials(p, app.emoji, pic_rect, f.name, name_colour(group));
  }
  const auto unread = model.unread.find(f.code);
  const bool counted = unread != model.unread.end() && unread->second > 0;
  // An unread count takes the place of the presence word, so 3 unread shows "3 new" in gold.
  const std::string right_text = counted ? fmt::format("{} new", unread->second) : word;
  // The name ends before the count or the word, which end at the star.
  float name_end = star_box.min.x - 4;
  // The right-hand text ends 4 points before the star, and the name must stop a further 6 points
  // before that text.
  if (!right_text.empty()) {
    auto g = look::layout_text(ctx, right_text, FontId::proportional(12), counted ? palette::kGold : palette::kMuted);
    name_end -= g->size.x + 6;
    p.galley({star_box.min.x - 4 - g->size.x, cy - g->size.y / 2}, *g);
  }
  // The name grows from 14 to 14.35 points at full hover and turns gold while hover is above zero.
  // It fits between left+48 and name_end, and its width never goes below zero.
  const EmojiLabel name = emoji_label_within(ctx, f.name, 14 * (1 + 0.025f * hover),
                                             hover > 0 ? palette::kGold : name_colour(group),
                                             std::max(name_end - (left + 48), 0.0f));
  name.paint(p, app.emoji, {left + 48, cy - name.size().y / 2});

  shell::hover_text(star_r, favourite ? "Favorite: click to take them off your favorites."
                                      : "Click to make them a favorite: favorites show first.");
  // The row's tooltip yields to the star's. A friend with no presence word is described as
  // "offline".
  if (!star_r.hovered && row.hovered)
    shell::hover_text(ctx, row, fmt::format("{}: {}. Click to chat, right-click for more.", hover_name(f.name),
                                       word.empty() ? std::string("offline") : protocol::unicode_lower(word)));
}

void friend_request_row(look::Area& ui, const look::LookKit& kit, look::EmojiPictures& emoji, SocialState& s,
                        const protocol::TextPair& request) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float h = control_height();
  const float width = std::max(ui.available_width(), 1.0f);
  // The name ends before the buttons at the row's right end.
  const float buttons = look::text_button_width(ui.ctx(), "Accept") + look::text_button_width(ui.ctx(), "x") + 2 * 4;
  // The name's width leaves room for both buttons plus two 4-point gaps, the same gap the button
  // row uses.
  const EmojiLabel name =
      emoji_label_within(ui.ctx(), request.second, 14, palette::kParchment, std::max(width - buttons, 0.0f));
  look::Painter painter = ui.painter();
  name.paint(painter, emoji, {at.x, at.y + (h - name.size().y) / 2});
  ImGui::Dummy({width, h});
  // The button row moves the cursor, so the position below the row is kept here and restored at
  // the end for the next row.
  const ImVec2 below = ImGui::GetCursorScreenPos();
  shell::RightToLeftRow row(ui.ctx(), "request-" + request.first, at.x + width, at.y + h / 2, 4);
  row.item("decline", [&] {
    const auto r = look::text_button(ui, kit, "x##decline-" + request.first);
    shell::hover_text(r, "Turn the request down.");
    // The requester's code is normalized before it is sent, as a typed code is in
    // submit_friend_code.
    if (r.clicked) send_friend_action(s, protocol::FriendActionCode::Decline, protocol::normalize_friend_code(request.first));
  });
  row.item("accept", [&] {
    const auto r = look::text_button(ui, kit, "Accept##accept-" + request.first);
    shell::hover_text(r, "Become friends.");
    if (r.clicked) send_friend_action(s, protocol::FriendActionCode::Accept, protocol::normalize_friend_code(request.first));
  });
  ImGui::SetCursorScreenPos(below);
}

void friends_list(AppState& app, look::Area& ui, const look::LookKit& kit) {
  SocialState& s = app.social;
  const auto& model = s.net.model;
  // Pending requests come first, under their own heading with their count.
  const bool any_request = model.friend_list && !model.friend_list->requests.empty();
  if (any_request) {
    friends_heading(ui, fmt::format("REQUESTS{}{}", kDash, model.friend_list->requests.size()));
    for (const auto& r : model.friend_list->requests) friend_request_row(ui, kit, app.emoji, s, r);
  }
  const auto sections = friend_sections(model, app.friends_panel.friend_search);
  // "No friends yet." shows only once a friend list has arrived, no section is left (which
  // includes a search that matched nobody) and no request is pending.
  if (model.friend_list && sections.empty() && !any_request) {
    const auto r = shell::label(ui, "No friends yet.", FontId::proportional(12), palette::kMuted);
    ui.ctx().record_widget({r.id, look::WidgetRole::Label, "No friends yet.", r.rect, true, false, r.hovered, false, 0});
    shell::hover_text(r, "Add one with + and their friend code.");
  }
  // Every section is drawn in friend_sections' order: favourites first, then the three presence
  // groups.
  for (const auto& section : sections) {
    friends_heading(ui, section.heading);
    // A copy of each entry: a row may change the record it was drawn from.
    for (const auto& [group, entry] : section.friends) friend_row(app, ui, kit, FriendEntry(*entry), group);
  }
}

bool add_friend_button(look::Area& ui, const look::LookKit& kit, bool open, float panel_w, ImVec2 at) {
  const float add_h = net_var("add-h", 34);
  const float least = net_var("add-least", 140), most = net_var("add-most", 230);
  // The width is 0.78 of the panel, held within 140..230, then never wider than the panel. A 250
  // panel gives 195, and a 120 panel gives 140 cut to 120.
  const float w = std::min(std::clamp(net_var("add-share", 0.78f) * panel_w, least, most), panel_w);
  const float plus = net_var("plus", 14), plus_gap = net_var("plus-gap", 8);
  const Rect r = Rect::from_min_size({at.x + (panel_w - w) / 2, at.y}, {w, add_h});
  const look::Response b = shell::sense_rect(ui, r, ImGui::GetID("add-a-friend"), look::Sense::Click);
  ui.ctx().record_widget({b.id, look::WidgetRole::Button, "Add a friend", r, true, open, b.hovered, b.clicked, 0});
  // While the code entry is open, the button stays lit as if hovered.
  const bool active = b.hovered || b.has_focus || open;
  Color32 top = Color32::rgb(28, 27, 26), bottom = Color32::rgb(18, 17, 16);
  look::FloatRgba frame{0.65f, 0.51f, 0.24f, 1};
  if (active) {
    top = Color32::rgb(43, 40, 37), bottom = Color32::rgb(27, 25, 22);
    frame = {1, 0.82f, 0.35f, 1};
  }
  // Pressing swaps the gradient's ends, so the button looks sunk.
  if (b.pressed) top = Color32::rgb(18, 17, 16), bottom = Color32::rgb(28, 27, 26);
  look::Painter p = ui.painter();
  for (const auto& s : look::gradient_frame_shape(kit, r, top, bottom, frame, 7)) p.add(s);
  auto g = look::layout_text(ui.ctx(), "Add a friend", FontId::proportional(15), palette::kGold);
  // The plus sign and the text are centred as one group. The plus is two 2-point strokes reaching
  // 0.4 of its size on each side of its centre.
  const float group_w = plus + plus_gap + g->size.x;
  const float x0 = r.center().x - group_w / 2, cy = r.center().y;
  const ImVec2 pc{x0 + plus / 2, cy};
  const float arm = 0.4f * plus;
  p.line_segment({pc.x - arm, pc.y}, {pc.x + arm, pc.y}, 2, palette::kGold);
  p.line_segment({pc.x, pc.y - arm}, {pc.x, pc.y + arm}, 2, palette::kGold);
  p.galley({x0 + plus + plus_gap, cy - g->size.y / 2}, *g);
  shell::hover_text(b, "Add a friend by their friend code.");
  return b.clicked;
}

void add_friend_box(look::Area& ui, const look::LookKit& kit, SocialState& s, FriendsPanelState& panel, float panel_w,
                    ImVec2 at) {
  ImGui::SetCursorScreenPos(at);
  const auto edit = look::framed_text_edit(kit, ui, panel.friend_code_entry, "Friend code", std::max(panel_w - 64, 40.0f));
  // Enter counts only on the frame the field loses focus with Enter pressed, so clicking elsewhere
  // doesn't submit.
  const bool enter = edit.response.lost_focus && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
  ImGui::SameLine(0, 6);
  const auto ask = look::text_button(ui, kit, "Ask");
  shell::hover_text(ask, "Send a friend request.");
  // Ask and Enter both go through submit_friend_code, which sends nothing for a code that
  // normalizes to empty.
  if (ask.clicked || enter) submit_friend_code(s, panel);
}

void friend_code_box(look::Area& ui, const look::LookKit& kit, FriendsPanelState& panel, const std::string& code,
                     float panel_w, ImVec2 at) {
  look::UiContext& ctx = ui.ctx();
  const float code_h = net_var("code-h", 38), in_x = net_var("code-in-x", 10), code_up = net_var("code-up", 5);
  const float copy_w = net_var("copy-w", 58), copy_h = net_var("copy-h", 22), copied_secs = net_var("copied-secs", 1.6f);
  const Rect box = Rect::from_min_size(at, {panel_w, code_h});
  look::Painter p = ui.painter();
  look::paint_ornate_frame(kit, p, box, 1);
  const look::Response whole = shell::sense_rect(ui, box, ImGui::GetID("friend-code-box"), look::Sense::Hover, true);
  auto your = look::layout_text(ctx, "Your code", FontId::proportional(12), palette::kMuted);
  p.galley({box.min.x + in_x, box.center().y - your->size.y / 2}, *your);
  // "Copied" shows for copied_secs after the click, measured on the context's clock.
  const bool copied = panel.code_copied_at && ctx.time() - *panel.code_copied_at < copied_secs;
  const std::string label = copied ? "Copied" : "Copy";
  auto lg = look::layout_text(ctx, label, FontId::proportional(12), palette::kGold);
  // The copy button is at least copy_w wide, or the label's width plus 14 if that is wider.
  const float cw = std::max(copy_w, lg->size.x + 14);
  const Rect copy{{box.max.x - in_x - cw, box.center().y - copy_h / 2}, {box.max.x - in_x, box.center().y + copy_h / 2}};
  const look::Response c = shell::sense_rect(ui, copy, ImGui::GetID("copy-friend-code"), look::Sense::Click);
  ctx.record_widget({c.id, look::WidgetRole::Button, "Copy your friend code", copy, true, false, c.hovered, c.clicked, 0});
  const bool active = c.hovered || c.has_focus;
  Color32 top = active ? Color32::rgb(43, 40, 37) : Color32::rgb(28, 27, 26);
  Color32 bottom = active ? Color32::rgb(27, 25, 22) : Color32::rgb(18, 17, 16);
  if (c.pressed) top = Color32::rgb(18, 17, 16), bottom = Color32::rgb(28, 27, 26);
  const look::FloatRgba frame = active || copied ? look::FloatRgba{1, 0.82f, 0.35f, 1} : look::FloatRgba{0.65f, 0.51f, 0.24f, 1};
  for (const auto& s : look::gradient_frame_shape(kit, copy, top, bottom, frame, 7)) p.add(s);
  p.galley({copy.center().x - lg->size.x / 2, copy.center().y - lg->size.y / 2}, *lg);
  // While "Copied" shows, a repaint is asked for every 200 ms, so the label turns back to "Copy"
  // without any input.
  if (copied) ctx.request_repaint_after(std::chrono::milliseconds(200));
  auto cg = look::layout_text(ctx, code, FontId::proportional(14 + code_up), palette::kGold);
  // The code is centred in the gap between the end of "Your code" and the copy button, not across
  // the whole box.
  const float room_l = box.min.x + in_x + your->size.x, room_r = copy.min.x;
  p.galley({(room_l + room_r) / 2 - cg->size.x / 2, box.center().y - cg->size.y / 2}, *cg);
  ctx.record_widget({whole.id, look::WidgetRole::Label, code, box, true, false, whole.hovered, false, 0});
  if (c.clicked) {
    ImGui::SetClipboardText(code.c_str());
    panel.code_copied_at = ctx.time();
  }
  shell::hover_text(c, "Copy your friend code to send it to a friend.");
  // The box's own tooltip gives way to the copy button's.
  if (!c.hovered) shell::hover_text(whole, "Your friend code: friends add you with it.");
}

}  // namespace

// ---------------------------------------------------------------- rules

bool submit_friend_code(SocialState& s, FriendsPanelState& panel) {
  // A code that normalizes to empty sends nothing and leaves the entry as typed. Otherwise the old
  // error is cleared before Add is sent, and the entry is emptied and the box closed.
  const std::string code = protocol::normalize_friend_code(panel.friend_code_entry);
  if (code.empty()) return false;
  s.net.model.error_code = net_client::kNoSocialError;
  send_friend_action(s, protocol::FriendActionCode::Add, code);
  panel.friend_code_entry.clear();
  panel.add_box_open = false;
  return true;
}

void toggle_favourite(SocialState& s, const std::string& code, bool favourite) {
  // The local set changes at once, so the star and the FAVORITES section follow on the next draw
  // without waiting for the link.
  if (favourite) s.net.model.favourites.insert(code);
  else s.net.model.favourites.erase(code);
  send_friend_action(s, favourite ? protocol::FriendActionCode::Favourite : protocol::FriendActionCode::Unfavourite, code);
}

std::string presence_word(const net_client::SocialModel& model, const FriendEntry& f) {
  // "city" maps to "Devavazer", and "run" to "Wave n", or "In a brusk" while the wave is 0. Any
  // other activity maps to "Homestead".
  auto in_game = [&](std::string_view activity) -> std::string {
    if (activity == "city") return "Devavazer";
    if (activity == "run") return f.wave != 0 ? fmt::format("Wave {}", f.wave) : std::string("In a brusk");
    return "Homestead";
  };
  auto it = model.presence.find(f.code);
  // A presence entry outranks the friend entry's own fields: 1 gives Launcher, 2 in-game, 3 Away,
  // and anything else an empty word (offline). Without one, online on a "run" is in-game, other
  // online is Launcher, and offline is empty.
  if (it != model.presence.end()) {
    switch (it->second) {
      case 1: return "Launcher";
      case 2: return in_game(f.activity);
      case 3: return "Away";
      default: return {};
    }
  }
  if (f.online && f.activity == "run") return in_game("run");
  if (f.online) return "Launcher";
  return {};
}

std::string friend_initials(std::string_view name) {
  std::string out = letter_initials(name);
  if (!out.empty()) return out;
  // A name without letters or digits shows its first emoji instead.
  int taken = 0;
  // Only emoji pieces whose code maps to emoji text are kept, two at most, in name order.
  for (const auto& piece : split_emoji(name)) {
    if (!piece.emoji) continue;
    if (const auto text = chat_ui::emoji_text_for_code(piece.text)) {
      out += *text;
      if (++taken == 2) break;
    }
  }
  return out;
}

std::optional<pass::AccountIcon> friend_icon(const net_client::SocialModel& model, const FriendEntry& f) {
  auto look = model.looks.find(f.code);
  if (look == model.looks.end()) return std::nullopt;
  const std::uint8_t cls = look->second.class_id;
  // The class picture replaces the account icon only for these class ids, and only while the
  // friend is in a game. That means presence 2 or, with no presence entry, online on a "run".
  // Otherwise the stored icon string is parsed, which can give no icon.
  const bool pictured = cls == 1 || cls == 3 || cls == 4 || cls == 5 || cls == 8;
  auto state = model.presence.find(f.code);
  const bool in_game = state != model.presence.end() ? state->second == 2 : (f.online && f.activity == "run");
  if (pictured && in_game) return pass::AccountIcon{pass::AccountIcon::Kind::Class, cls, {}};
  return pass::parse_account_icon(look->second.icon);
}

std::vector<FriendSection> friend_sections(const net_client::SocialModel& model, std::string_view search) {
  // Favourites are taken out first, in search order, and appear in no other section. The rest are
  // split by group 0..2, and empty sections are left out. A heading is its word, kDash and its
  // count, as in "ONLINE", kDash, 4.
  const auto matches = net_client::search_friends(model, search);
  std::vector<FriendSection> out;
  FriendSection favourites;
  for (const auto& m : matches)
    if (model.favourites.contains(m.second->code)) favourites.friends.push_back(m);
  if (!favourites.friends.empty()) {
    favourites.heading = fmt::format("FAVORITES{}{}", kDash, favourites.friends.size());
    out.push_back(std::move(favourites));
  }
  static constexpr std::string_view kGroups[] = {"IN A BRUSK", "ONLINE", "OFFLINE"};
  for (std::uint8_t g = 0; g < 3; ++g) {
    FriendSection section;
    for (const auto& m : matches)
      if (m.first == g && !model.favourites.contains(m.second->code)) section.friends.push_back(m);
    if (section.friends.empty()) continue;
    section.heading = fmt::format("{}{}{}", kGroups[g], kDash, section.friends.size());
    out.push_back(std::move(section));
  }
  return out;
}

// ---------------------------------------------------------------- the panel

void friends_panel(AppState& app, look::Area& ui, const look::LookKit& kit) {
  SocialState& s = app.social;
  FriendsPanelState& panel = app.friends_panel;
  look::UiContext& ctx = ui.ctx();
  // The link is polled before drawing, so the panel shows messages that arrived since the last
  // frame.
  poll_social(s);
  const float spacing = net_var("spacing", 4);
  // The vertical spacing applies to the whole panel and is popped at its end. The list sets it
  // again inside its own child region.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, spacing});
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = std::max(ui.available_width(), 1.0f);
  // The panel's bottom is where the foot starts stacking upward, at least 1 point below the top.
  const float bottom = top.y + std::max(ImGui::GetContentRegionAvail().y, 1.0f);

  social_status_line(s, ui, top.x + net_var("status-x", 2), top.y + net_var("status-y", 8));
  ImGui::Dummy({width, net_var("crown-room", 20)});

  // The title row: the Friends picture and "Brusk Net", centred together.
  {
    const look::Texture picture = friends_picture(panel, ctx);
    // With no picture, the crown and the gap are 0, so the title alone is centred.
    const float crown = picture ? net_var("crown", 30) : 0, gap = picture ? net_var("crown-gap", 6) : 0;
    auto title = look::layout_text(ctx, "Brusk Net", FontId::proportional(14 + net_var("title-up", 3)), palette::kGold);
    const float h = std::max(crown, title->size.y);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float group_w = crown + gap + title->size.x;
    const float x0 = at.x + (width - group_w) / 2;
    look::Painter p = ui.painter();
    if (picture) {
      const Rect pr = Rect::from_min_size({x0, at.y + (h - crown) / 2}, {crown, crown});
      p.image(picture, pr, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
      const look::Response r = shell::sense_rect(ui, pr, ImGui::GetID("friends-picture"), look::Sense::Hover);
      shell::hover_text(r, "Friends");
    }
    p.galley({x0 + crown + gap, at.y + (h - title->size.y) / 2}, *title);
    ImGui::Dummy({width, h});
  }
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    look::steel_divider(kit, ui, Rect::from_min_size(at, {width, 18}));
    ImGui::Dummy({width, 18});
  }
  (void)look::framed_text_edit(kit, ui, panel.friend_search, "Search friends", width);
  if (s.net.model.error_code != net_client::kNoSocialError) {
    const std::string_view text = net_client::social_error_text(s.net.model.error_code);
    const auto r = shell::wrapped_label(ui, text, FontId::proportional(12), palette::kAlarmRed, width);
    ctx.record_widget({r.id, look::WidgetRole::Label, std::string(text), r.rect, true, false, r.hovered, false, 0});
  }
  if (s.net.model.status_text) shell::wrapped_label(ui, *s.net.model.status_text, FontId::proportional(12), palette::kMuted, width);
  ImGui::Dummy({width, net_var("list-gap", 4)});
  // The list starts wherever the top part ended, which moves as error or status text appears.
  const float list_top = ImGui::GetCursorScreenPos().y;

  // The foot, from the bottom up.
  float y = bottom;
  // The "Open Brusk Net" button takes the bottom 26 points, centred by its text width plus 23.
  const float open_h = 26;
  y -= open_h;
  {
    ImGui::SetCursorScreenPos({top.x + width / 2 - (look::layout_text(ctx, "Open Brusk Net", FontId::proportional(12), {})->size.x + 23) / 2, y});
    const auto r = look::text_button(ui, kit, "Open Brusk Net");
    shell::hover_text(r, "The whole Brusk Net window: friends, whispers, Revavorore's rooms and news, your guilds and allegiances.");
    if (r.clicked) s.brusk_net_open = true;
  }
  // The add button sits above it, one spacing plus open-gap higher.
  y -= spacing + net_var("open-gap", 2) + net_var("add-h", 34);
  if (add_friend_button(ui, kit, panel.add_box_open, width, {top.x, y})) panel.add_box_open = !panel.add_box_open;
  if (panel.add_box_open) {
    // When open, the code entry goes 34 points above the add button, and the own-code box goes
    // above whatever is highest.
    y -= spacing + 34;
    add_friend_box(ui, kit, s, panel, width, {top.x, y});
  }
  // The player's own code is shown only while the link is connected and the code is known.
  if (s.link_connected && !s.net.model.own_code.empty()) {
    y -= spacing + net_var("code-h", 38);
    friend_code_box(ui, kit, panel, s.net.model.own_code, width, {top.x, y});
  }

  // The list between, never lower than its least height.
  const float list_bottom = std::max(y - net_var("add-gap", 6), list_top + net_var("list-least", 60));
  {
    // Never lower than its least height: with list_top 200 and the foot's top at 230, 224 is below
    // 260, so the list ends at 260.
    shell::ChildRegion list("friends-list", Rect{{top.x, list_top}, {top.x + width, list_bottom}}, true);
    look::Area inside(ctx);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, spacing});
    friends_list(app, inside, kit);
    ImGui::PopStyleVar();
  }
  ImGui::PopStyleVar();
}

}  // namespace brusk::app::social
