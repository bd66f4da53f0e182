// The open place's column of rooms and pages, and the own plate under it.
#include <algorithm>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/brusk_net_parts.h"
#include "app/social/chat_lines.h"
#include "brusk-net-client/talk_queries.h"
#include "look/emoji.h"
#include "look/frames.h"
#include "shell/ui_util.h"

namespace brusk::app::social::net_window {

// Gathers the whisper codes, group chats and the World and LFG listing into ColumnInputs, lets
// column_rows turn them into headings and rows, and draws each row as a clickable button inside a
// child region.
void draw_column(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
                 const net_ui::NetNumbers& n, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  auto& talk = social.net.talk;
  paint(p, look::dark_panel_shape(app.look, to_rect(r.column), kBronze));
  const Rect head = to_rect(r.column_head);
  look::gold_title_with_rails(app.look, p, Rect{{head.min.x + 8, head.min.y}, {head.max.x - 8, head.max.y}},
                              net_ui::column_title(talk), n.name_size + 3);
  net_ui::ColumnInputs in;
  for (const auto& [code, lines] : social.net.model.conversations) in.whisper_codes.push_back(code);
  for (const auto& c : talk.channels) in.group_chats.push_back({c.key, c.name, c.invited});
  // If more than one channel has the World or LFG kind, the last one decides that flag.
  for (const auto& room : talk.channels) {
    // A room the list marks as not listed has no row.
    if (room.key.kind == protocol::ChannelKey::Kind::World) in.world_listed = room.show_button;
    if (room.key.kind == protocol::ChannelKey::Kind::Lfg) in.lfg_listed = room.show_button;
  }
  // The unread callback reads social by reference at the time it is called.
  in.page_unread = [&social](const PlaceKey& key) {
    return net_client::unread_count(social.net.talk, social.net.model, key);
  };
  const auto rows = net_ui::column_rows(talk, in, people_of(social));
  const Rect list = to_rect(r.column_list);
  shell::ChildRegion region("##net-column", Rect{{list.min.x + 6, list.min.y + 2}, {list.max.x - 6, list.max.y - 2}}, true);
  // The early return comes before PushStyleVar, so no style var is left pushed.
  if (!region.visible()) return;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    // Rows are told apart by their index, so each row's "row" id is unique within the region.
    ImGui::PushID(static_cast<int>(i));
    if (row.heading) {
      shell::add_space(4);
      shell::label(ui, row.label, FontId::proportional(n.heading_size), kMuted);
      // A heading pops its id before moving on to the next row.
      ImGui::PopID();
      continue;
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The row is at least 1 px wide even when no width is left.
    const Rect rr = Rect::from_min_size(at, {std::max(ui.available_width(), 1.0f), n.row_h});
    const auto res = ui.allocate(rr.size(), look::Sense::Click, ImGui::GetID("row"));
    // Each row is recorded as a Button widget with its label, its open state and this frame's
    // hover and click.
    ui.ctx().record_widget({res.id, look::WidgetRole::Button, row.label, res.rect, true, row.open, res.hovered,
                            res.clicked, 0});
    look::Painter rp = ui.painter();
    // An open row gets the lighter fill, a hovered row the darker one, and any other row none.
    if (row.open) {
      rp.rect_filled(res.rect, 3, Color32::rgb(36, 26, 14));
    } else if (res.hovered) {
      rp.rect_filled(res.rect, 3, Color32::rgb(26, 19, 10));
    }
    float text_x = res.rect.min.x + 16;
    if (!row.icon.empty()) {
      // The icon square is 10 px shorter than the row. With row_h 30, a 20 px square sits 6 px in
      // and the text starts at min.x + 32 instead of min.x + 16.
      const float side = n.row_h - 10;
      const Rect sq = Rect::from_min_size({res.rect.min.x + 6, res.rect.center().y - side / 2}, {side, side});
      // The game's picture, else the icon's own characters.
      if (const auto picture = look::emoji_picture(app.emoji, ui.ctx(), net_ui::emoji_picture_name(row.icon)))
        rp.image(picture, sq, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
      else
        anchored(rp, sq.center(), 0.5f, 0.5f, row.icon, FontId::proportional(n.text_size), kMuted);
      text_x = res.rect.min.x + n.row_h + 2;
    }
    const bool bright = row.open || row.unread > 0;
    // The unread count shows only on rows that are not open. Its width plus a 6 px gap comes off
    // the name's room, which is max.x - 6 - unread_w - text_x.
    const std::string unread = row.unread > 0 && !row.open ? fmt::format("{}", row.unread) : std::string();
    const float unread_w =
        unread.empty() ? 0 : look::layout_text(ui.ctx(), unread, FontId::proportional(n.small_size), kGold)->size.x + 6;
    anchored_name(rp, app.emoji, {text_x, res.rect.center().y}, 0, 0.5f, row.label, n.text_size,
                  bright ? kGold : kParchment, res.rect.max.x - 6 - unread_w - text_x);
    if (!unread.empty())
      anchored(rp, {res.rect.max.x - 6, res.rect.center().y}, 1, 0.5f, unread, FontId::proportional(n.small_size), kGold);
    shell::hover_text(res, row.hover);
    // A click sends the requests that open the row's target and closes the player card.
    if (res.clicked) {
      push_requests(actions, net_client::open_place(social.net, row.target));
      w.card.reset();
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

void draw_own_plate(AppState& app, look::Painter& p, const net_ui::WindowRects& r, const net_ui::NetNumbers& n) {
  const auto& social = app.social;
  const Rect plate = to_rect(r.me).shrink(4);
  paint(p, look::inset_panel_shape(app.look, plate, kPopFill, kPopFrame, 7));
  const Rect portrait = Rect::from_min_size({plate.min.x + 10, plate.center().y - n.portrait / 2}, {n.portrait, n.portrait});
  // With no icon sent, the lookup uses an empty name; the picture is drawn only when a texture
  // comes back and tests true.
  if (const auto* t = account_picture(app, social.last_icon_sent.value_or("")); t && *t)
    p.image(*t, portrait, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  const float tx = portrait.max.x + 8;
  const float room = plate.max.x - 10 - tx;
  anchored_name(p, app.emoji, {tx, plate.center().y - 8}, 0, 0.5f, social.net.model.own_name, n.name_size, kGold, room);
  // When connected the line shows the friend code; otherwise it shows the talk state's reason, or
  // the link's reason when that is empty.
  const std::string line = social.net.talk.connected
                               ? fmt::format("{}: {}", "Friend code", social.net.model.own_code)
                               : (social.net.talk.reason.empty() ? social.link_reason : social.net.talk.reason);
  anchored(p, {tx, plate.center().y + 8}, 0, 0.5f, line, FontId::proportional(n.small_size), kMuted, room);
}

}  // namespace brusk::app::social::net_window
