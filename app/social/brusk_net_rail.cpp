// The rail of places, the bell and the notices pop-up it opens.
#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/brusk_net_parts.h"
#include "app/social/chat_lines.h"
#include "brusk-net-client/talk_queries.h"
#include "brusk-net-ui/guild_panel.h"
#include "brusk-protocol/text.h"
#include "look/emoji.h"
#include "look/frames.h"
#include "shell/ui_util.h"

namespace brusk::app::social::net_window {

// Draws the rail's plates with a wheel-scrolled offset, a divider after the second plate, and
// pictures, unread dots and mention pips. Clicking a plate queues opening its place and closes the
// notices and the card.
void draw_rail(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
               const net_ui::NetNumbers& n, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  paint(p, look::dark_panel_shape(app.look, to_rect(r.rail), kBronze));
  const auto entries = net_ui::rail_entries(social.net.talk, whisper_total(social.net.model), social.net.model.own_name);
  const Rect list = to_rect(r.rail_list);
  // Wheel input counts only over the list, at 30 per notch, and wheel-up lowers the offset; the
  // offset is clamped right after.
  if (list.contains(ImGui::GetIO().MousePos)) w.rail_offset -= ImGui::GetIO().MouseWheel * 30;
  w.rail_offset = net_ui::clamp_rail_offset(w.rail_offset, entries.size(), r.rail_list, n);
  const auto plates = net_ui::plate_rects(entries.size(), r.rail_list, n, w.rail_offset);
  look::Painter clipped = p.with_clip_rect(list);
  if (entries.size() > 2) {
    // The divider is centred in the gap between the second and third plates and spans the middle
    // 60% of the list width.
    const float y = (plates[1].bottom() + plates[2].y) / 2;
    look::steel_divider(app.look, clipped,
                        Rect{{list.min.x + list.width() * 0.2f, y - 4}, {list.max.x - list.width() * 0.2f, y + 4}});
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const Rect plate = to_rect(plates[i]);
    // Plates entirely outside the list are skipped; partly visible ones sense only their visible
    // part.
    if (!list.intersects(plate)) continue;
    // Three picture kinds have fixed names. Others use the hover text up to its first newline, or
    // all of it when there is none.
    const std::string label = e.picture == net_ui::RailEntry::Picture::Home         ? "Brusk Net Home"
                              : e.picture == net_ui::RailEntry::Picture::Revavorore ? "Revavorore"
                              : e.picture == net_ui::RailEntry::Picture::Plus       ? "Join or create"
                                                                                    : e.hover.substr(0, e.hover.find('\n'));
    // The kind and id make each plate's widget key stable as the list scrolls.
    const auto res = sensed(ui, plate.intersect(list), fmt::format("rail-{}-{}", e.place.kind, e.place.id), label);
    paint(clipped, look::inset_panel_shape(app.look, plate, kPlateFill, res.hovered || e.selected ? kGoldFrame : kBronze, 7));
    const Rect pic = plate.shrink(5);
    switch (e.picture) {
      case net_ui::RailEntry::Picture::Home:
        if (const auto* t = account_picture(app, social.last_icon_sent.value_or("")); t && *t) {
          clipped.image(*t, pic, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        } else {
          anchored_name(clipped, app.emoji, plate.center(), 0.5f, 0.5f, e.initials, 14, kGold, pic.width());
        }
        break;
      case net_ui::RailEntry::Picture::Revavorore:
        if (const auto t = w.revavorore.get(ui.ctx()))
          clipped.image(t, pic, Rect{{0.36f, 0.08f}, {0.64f, 0.58f}}, Color32::rgb(255, 255, 255));
        break;
      case net_ui::RailEntry::Picture::Crest:
        // Without a crest texture, the fallback colour fills a circle for allegiance entries and a
        // rounded square otherwise, with the initials over it.
        if (const auto t = w.crests.get(ui.ctx(), e.crest)) {
          clipped.image(t, pic, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        } else {
          const Color32 fill = net_ui::colour_of(e.fallback);
          if (e.allegiance) {
            clipped.circle_filled(pic.center(), pic.width() / 2, fill);
          } else {
            clipped.rect_filled(pic, 3, fill);
          }
          anchored_name(clipped, app.emoji, plate.center(), 0.5f, 0.5f, e.initials, 15, kParchment, pic.width());
        }
        if (e.main) anchored(clipped, {plate.min.x + 6, plate.min.y + 6}, 0.5f, 0.5f, "\xE2\x98\x85", FontId::proportional(12), kGold);
        break;
      case net_ui::RailEntry::Picture::Plus: {
        const ImVec2 c = plate.center();
        // Two 12.8-long strokes through the centre make the plus.
        clipped.line_segment({c.x - 6.4f, c.y}, {c.x + 6.4f, c.y}, 2, kGold);
        clipped.line_segment({c.x, c.y - 6.4f}, {c.x, c.y + 6.4f}, 2, kGold);
        break;
      }
    }
    // The dot sits left of the plate, so it uses the unclipped painter; the selected place shows
    // none.
    if (e.unread > 0 && !e.selected)
      p.circle_filled({plate.min.x - 3 - n.dot / 2, plate.center().y}, n.dot / 2, Color32::rgb(237, 224, 194));
    if (e.mentions > 0) {
      // The pip's box starts 0.75 pip left of the right edge and 0.25 pip above the top, and c is
      // its centre: pip 16 with right 60 and top 100 gives (56, 104).
      const ImVec2 c{plate.max.x - 0.75f * n.pip + n.pip / 2, plate.min.y - 0.25f * n.pip + n.pip / 2};
      p.circle_filled(c, n.pip / 2, Color32::rgb(219, 51, 41));
      anchored(p, c, 0.5f, 0.5f, net_ui::pip_text(e.mentions), FontId::proportional(10), Color32::rgb(255, 255, 255));
    }
    shell::hover_text(res, e.hover);
    if (res.clicked) {
      push_requests(actions, net_client::open_place_by_id(social.net, e.place.id, e.place.kind));
      social.net.talk.notices_open = false;
      w.card.reset();
    }
  }
}

// Draws the bell with its count badge; a click toggles whether the notices are open.
void draw_bell(AppState& app, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r, const net_ui::NetNumbers& n,
               std::size_t notices) {
  auto& talk = app.social.net.talk;
  const Rect bell = to_rect(r.bell);
  const auto res = sensed(ui, bell, "net-bell", "Notices");
  paint(p, look::inset_panel_shape(app.look, bell, kPlateFill, res.hovered || talk.notices_open ? kGoldFrame : kBronze, 7));
  anchored(p, bell.center(), 0.5f, 0.5f, "\xF0\x9F\x94\x94", FontId::proportional(16), kGold);
  if (notices > 0) {
    const ImVec2 c{bell.max.x - 0.75f * n.pip + n.pip / 2, bell.min.y - 0.25f * n.pip + n.pip / 2};
    p.circle_filled(c, n.pip / 2, Color32::rgb(219, 51, 41));
    // The count is printed in full, whereas mention pips go through pip_text.
    anchored(p, c, 0.5f, 0.5f, fmt::format("{}", notices), FontId::proportional(10), Color32::rgb(255, 255, 255));
  }
  shell::hover_text(res, "Notices: friend requests, invites and reminders.");
  if (res.clicked) talk.notices_open = !talk.notices_open;
}

// Draws the notices popup beside the bell, with Accept and Decline for friend requests, chat
// invites and group invitations. Each answer queues the matching request; clicking a mention
// notice opens its group.
void draw_notices(AppState& app, look::UiContext& ctx, const net_ui::WindowRects& r,
                  const std::vector<net_client::Notice>& notices, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  constexpr float kWidth = 280, kPad = 12, kButtonsH = 30;
  // A long label wraps inside the pop-up and its buttons go under it, so the
  // pop-up grows with its rows (one row's height when there are none).
  std::vector<EmojiLabel> labels;
  // Each row adds its label height plus 8, and non-mention rows add 30 for buttons. Two friend
  // requests with 20-high labels give 24 + 2 × (28 + 30) = 140; the floor is 74.
  float h = 2 * kPad;
  for (const auto& notice : notices) {
    labels.push_back(emoji_label(ctx, net_client::notice_text(notice), 14, kParchment, kWidth - 2 * kPad));
    h += labels.back().size().y + 8;
    if (!std::holds_alternative<net_client::MentionNotice>(notice)) h += kButtonsH;
  }
  h = std::max(h, 34.0f + 40);
  // The popup sits 8 right of the bell with its bottom level with the bell's bottom, so it grows
  // upward.
  const Rect box = Rect::from_min_size({r.bell.right() + 8, r.bell.bottom() - h}, {kWidth, h});
  const NetPopup popup("brusk-net-notices", box, kPad);
  look::Area ui(ctx);
  look::Painter p = ui.painter();
  paint(p, look::inset_panel_shape(app.look, box, kPopFill, kPopFrame, 8));
  if (notices.empty()) shell::label(ui, "Nothing new.", FontId::proportional(12), kMuted);
  const bool connected = social.net.talk.connected;
  for (std::size_t i = 0; i < notices.size(); ++i) {
    const auto& notice = notices[i];
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // labels[i] belongs to notices[i], since both were built in the same order.
    const auto label = ui.allocate(labels[i].size(), look::Sense::Click, ImGui::GetID("label"));
    look::Painter label_painter = ui.painter();
    labels[i].paint(label_painter, app.emoji, at);
    const bool reminder = std::holds_alternative<net_client::MentionNotice>(notice);
    if (!reminder) {
      // Answers wait for the link: a guild invitation leaves the list at once.
      const bool was = ui.enabled();
      ui.set_enabled(was && connected);
      const auto accept = look::text_button(ui, app.look, "Accept");
      shell::also_named(ctx, accept, look::WidgetRole::Button, fmt::format("Accept notice {}", i + 1));
      ImGui::SameLine();
      const auto decline = look::text_button(ui, app.look, "Decline");
      shell::also_named(ctx, decline, look::WidgetRole::Button, fmt::format("Decline notice {}", i + 1));
      ui.set_enabled(was);
      if (accept.clicked || decline.clicked) {
        const bool yes = accept.clicked;
        if (const auto* f = std::get_if<net_client::FriendRequestNotice>(&notice)) {
          social.net.model.error_code = net_client::kNoSocialError;
          actions.push_back(protocol::SendRequest{protocol::FriendAction{
              static_cast<std::uint8_t>(yes ? 1 : 2), protocol::normalize_friend_code(f->code)}});
        } else if (const auto* c = std::get_if<net_client::ChatInviteNotice>(&notice)) {
          actions.push_back(protocol::SendRequest{
              protocol::channel_request(protocol::AnswerChannelInvite{c->channel, yes})});
        } else if (const auto* g = std::get_if<net_client::GroupInvitedNotice>(&notice)) {
          actions.push_back(protocol::SendRequest{
              net_client::answer_group_invite(social.net.talk, g->group_id, yes ? 1 : 0)});
        }
      }
    } else if (label.clicked) {
      const auto& m = std::get<net_client::MentionNotice>(notice);
      push_requests(actions, net_client::open_place_by_id(social.net, m.group.id, static_cast<std::uint8_t>(m.group.kind)));
    }
    ImGui::PopID();
  }
}

}  // namespace brusk::app::social::net_window
