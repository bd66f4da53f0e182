// The member list and the player card it opens.
#include <algorithm>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/brusk_net_parts.h"
#include "app/social/chat_lines.h"
#include "brusk-net-client/presence.h"
#include "brusk-net-client/talk_queries.h"
#include "brusk-net-ui/guild_panel.h"
#include "brusk-protocol/text.h"
#include "shell/ui_util.h"

namespace brusk::app::social::net_window {

// Fills the member list from whichever source applies, in this order. First, the members of the
// group open on the rail. Next, when the open place is a chat channel, the member codes of each
// channel with that key, turned into rows. Otherwise, the friend list. If no source matches, the
// list is empty and only the headings of an empty grouping are drawn. A click on another player's
// row toggles the player card that draw_card shows.
void draw_members(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
                  const net_ui::NetNumbers& n) {
  SocialState& social = app.social;
  const auto& talk = social.net.talk;
  const auto& model = social.net.model;
  paint(p, look::dark_panel_shape(app.look, to_rect(r.members), kBronze));
  std::vector<net_client::MemberRow> members;
  if (talk.rail.is_group()) {
    // find_place can return null, and then the group's rows stay empty.
    if (const auto* place = net_ui::find_place(talk, talk.rail.id, static_cast<protocol::GroupKind>(talk.rail.kind)))
      members = place->members;
  } else if (talk.open_place.tag == PlaceKey::Chat) {
    for (const auto& c : talk.channels)
      if (c.key == talk.open_place.channel)
        for (const auto& code : c.members) members.push_back(net_client::member_row_for_name(talk, model, code));
  } else if (model.friend_list) {
    for (const auto& f : model.friend_list->friends) members.push_back(net_client::member_row_for_name(talk, model, f.code));
  }
  // The groups are sorted and worded again only when the rows changed: a
  // guild of hundreds is the same from one frame to the next.
  if (!w.member_cache || w.member_cache->rows != members || w.member_cache->own_code != model.own_code)
    w.member_cache = BruskNetWindow::MemberCache{members, model.own_code, net_ui::member_groups(members, model.own_code)};
  // This refers into w.member_cache, which is not replaced again in this call, so the reference
  // holds for the whole loop.
  const auto& groups = w.member_cache->groups;
  // The key of the row clicked this frame; it is applied to the card only after the child region
  // has closed.
  std::optional<std::string> clicked;
  {
    // The braces end the region before the card is toggled; the region is the member rectangle
    // shrunk by 6 on each side.
    shell::ChildRegion region("##net-members", to_rect(r.members).shrink(6), true);
    if (region.visible()) {
      // Pushed only inside the visible branch and popped in the same branch, so the style stack
      // stays balanced when the region is hidden.
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
      for (const auto& g : groups) {
        shell::add_space(4);
        shell::label(ui, g.heading, FontId::proportional(n.heading_size), kMuted);
        for (const auto& row : g.rows) {
          // Rows scrolled out of sight only take their place.
          const ImVec2 size{std::max(ui.available_width(), 1.0f), n.member_h};
          // The dummy has the same size as a drawn row, so the scroll height does not change as
          // rows move in and out of sight. The skip comes before PushID, so no PopID is owed.
          if (!ImGui::IsRectVisible(size)) {
            ImGui::Dummy(size);
            continue;
          }
          // The row key scopes the "m" id, so each row gets a distinct widget id; it is popped at
          // the end of the row.
          ImGui::PushID(row.key.c_str());
          const auto res = ui.allocate({std::max(ui.available_width(), 1.0f), n.member_h}, look::Sense::Click, ImGui::GetID("m"));
          ui.ctx().record_widget({res.id, look::WidgetRole::Button, fmt::format("Member {}", row.display_name), res.rect,
                                  true, false, res.hovered, res.clicked, 0});
          look::Painter rp = ui.painter();
          if (res.hovered) rp.rect_filled(res.rect, 3, Color32::rgb(26, 19, 10));
          // The portrait square sits 4 in from the left, centred vertically: with portrait 32 and
          // row centre y 100 it spans y 84 to 116.
          const Rect sq = Rect::from_min_size({res.rect.min.x + 4, res.rect.center().y - n.portrait / 2}, {n.portrait, n.portrait});
          const bool offline = row.presence == net_client::PresenceCode::Offline;
          // The texture must both exist and test true; offline players are tinted grey instead of
          // white.
          if (const auto* t = account_picture(app, row.picture); t && *t) {
            rp.image(*t, sq, Rect{{0, 0}, {1, 1}}, offline ? Color32::rgb(140, 140, 140) : Color32::rgb(255, 255, 255));
          } else {
            // Initials from a name of emoji are pictures too.
            anchored_name(rp, app.emoji, sq.center(), 0.5f, 0.5f, net_client::name_initials(row.display_name),
                          n.small_size, kMuted, n.portrait);
          }
          // The corner radius of half the side plus one turns the frame into a ring in the class
          // colour.
          rp.rect_stroke(sq.expand(1, 1), n.portrait / 2 + 1, 2, net_ui::colour_of(row.class_colour));
          // The presence dot sits on the portrait's bottom-right corner, 3 in from each edge.
          rp.circle_filled({sq.max.x - 3, sq.max.y - 3}, 4, net_ui::colour_of(row.dot));
          // Text starts after a 4 margin, the portrait and an 8 gap, and room keeps a 4 margin on
          // the right: a row from x 0 to 200 with portrait 32 gives tx 44 and room 152.
          const float tx = res.rect.min.x + 4 + n.portrait + 8;
          const float room = res.rect.max.x - 4 - tx;
          // The name gives way to " (you)" on the player's own row.
          const Color32 name_colour = offline ? kMuted : net_ui::colour_of(row.class_colour);
          const look::GalleyPtr you =
              row.is_self ? look::layout_text(ui.ctx(), " (you)", FontId::proportional(n.name_size), name_colour) : nullptr;
          // The name may use room minus the width of " (you)", and never less than zero.
          const EmojiLabel name = emoji_label_within(ui.ctx(), row.display_name, n.name_size, name_colour,
                                                     std::max(room - (you ? you->size.x : 0.0f), 0.0f));
          const float name_y = res.rect.center().y - 7;
          name.paint(rp, app.emoji, {tx, name_y - name.size().y / 2});
          if (you) rp.galley({tx + name.size().x, name_y - you->size.y / 2}, *you);
          anchored(rp, {tx, res.rect.center().y + 8}, 0, 0.5f, row.where, FontId::proportional(n.small_size), kMuted,
                   room);
          // The player's own row never opens a card.
          if (res.clicked && !row.is_self) clicked = row.key;
          ImGui::PopID();
        }
      }
      ImGui::PopStyleVar();
    }
  }
  if (clicked) {
    // Clicking the row whose card is open closes it; clicking any other row switches the card to
    // that player.
    if (w.card == clicked) {
      w.card.reset();
    } else {
      w.card = clicked;
    }
  }
}

// Draws the card for the key in w.card as a popup to the left of the member list, with Whisper for
// friends, Profile for anyone and Add friend for non-friends. Each button queues its request and
// closes the card.
void draw_card(AppState& app, BruskNetWindow& w, look::UiContext& ctx, const net_ui::WindowRects& r,
               std::vector<SocialAction>& actions) {
  if (!w.card) return;
  SocialState& social = app.social;
  // Copied, because w.card is reset by a button while later buttons in the same frame still read
  // the key.
  const std::string key = *w.card;
  const Rect box = Rect::from_min_size({r.members.x - 170, r.members.y + 40}, {160, 150});
  // The popup window stays open until this object is destroyed when the function returns.
  const NetPopup popup("brusk-net-card", box, 10);
  look::Area ui(ctx);
  look::Painter p = ui.painter();
  paint(p, look::inset_panel_shape(app.look, box, kPopFill, kPopFrame, 8));
  // The row is rebuilt from the key each frame, not taken from the member cache.
  const auto row = net_client::member_row_for_name(social.net.talk, social.net.model, key);
  name_label(ui, app.emoji, row.name, 15, kGold, ui.available_width());
  shell::label(ui, net_client::presence_text({row.presence, row.presence_detail}), FontId::proportional(12), kMuted);
  const bool is_friend = net_client::find_friend(social.net.model, key) != nullptr;
  if (is_friend && look::text_button(ui, app.look, "Whisper").clicked) {
    // Queues the Home place and then the whispers page with this player.
    open_home_page(social, PlaceKey::whispers(key), actions);
    w.card.reset();
  }
  if (look::text_button(ui, app.look, "Profile").clicked) {
    actions.push_back(protocol::OpenProfile{key});
    w.card.reset();
  }
  if (!is_friend && look::text_button(ui, app.look, "Add friend").clicked) {
    // Clears any earlier error so it is not shown against this new request.
    social.net.model.error_code = net_client::kNoSocialError;
    // Action code 0 is the add used by the friends page, where 1 and 2 are accept and decline.
    actions.push_back(protocol::SendRequest{protocol::FriendAction{0, protocol::normalize_friend_code(key)}});
    w.card.reset();
  }
}

}  // namespace brusk::app::social::net_window
