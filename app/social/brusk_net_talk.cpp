// The talk column: the open page's header, its body (a conversation or a
// page of its own) and the composer under it.
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/brusk_net_parts.h"
#include "app/social/chat_lines.h"
#include "app/social/outbox_rows.h"
#include "app/social/room_lines.h"
#include "brusk-net-client/talk_queries.h"
#include "brusk-protocol/text.h"
#include "brusk-net-ui/guild_panel.h"
#include "look/emoji.h"
#include "look/frames.h"
#include "shell/ui_util.h"

namespace brusk::app::social::net_window {

namespace {

// The room or channel the open page talks in, if it is one.
std::optional<net_client::TalkKey> open_talk_key(const net_client::TalkState& talk) {
  // A Chat page gives its own channel, and a Room page maps room 0 to the world channel and any
  // other room to the LFG channel. A GroupChannel page gives a key only while the rail holds a
  // group, built from the rail's id and kind. Every other page, Whispers included, has no key.
  const PlaceKey& page = talk.open_place;
  if (page.tag == PlaceKey::Chat) return net_client::TalkKey::chat_room(page.channel);
  if (page.tag == PlaceKey::Room)
    return net_client::TalkKey::chat_room(page.room == 0 ? protocol::ChannelKey::world() : protocol::ChannelKey::lfg());
  if (page.tag == PlaceKey::GroupChannel && talk.rail.is_group())
    return net_client::TalkKey::group_channel(page.channel_id, talk.rail.id,
                                              static_cast<protocol::GroupKind>(talk.rail.kind));
  return std::nullopt;
}

// Returns a copy of the open page's lines. A Whispers page with a friend code reads the
// conversation stored under that code, and every other page reads the line store that
// open_talk_key finds. A missing key, conversation or store gives an empty list.
std::vector<ChatLine> page_lines(const SocialState& social) {
  const auto& talk = social.net.talk;
  const PlaceKey& page = talk.open_place;
  if (page.tag == PlaceKey::Whispers && !page.text.empty()) {
    const auto it = social.net.model.conversations.find(page.text);
    return it == social.net.model.conversations.end() ? std::vector<ChatLine>{} : it->second;
  }
  const auto key = open_talk_key(talk);
  if (!key) return {};
  const auto* store = net_client::lookup_place_row(talk.lines, *key);
  return store ? store->lines : std::vector<ChatLine>{};
}

// On a room's page, where its rows too large to read were left out.
std::vector<LeftOutRows> page_left_out(const SocialState& social) {
  const auto& talk = social.net.talk;
  // Only room pages keep left-out rows. The view is looked up as kWorldRoom or kLfgRoom by the
  // same room-0 rule that open_talk_key uses.
  if (talk.open_place.tag != PlaceKey::Room) return {};
  const auto view = social.room_views.find(talk.open_place.room == 0 ? kWorldRoom : kLfgRoom);
  if (view == social.room_views.end() || view->second.left_out.empty()) return {};
  const auto key = open_talk_key(talk);
  const auto* store = key ? net_client::lookup_place_row(talk.lines, *key) : nullptr;
  // Without a line store, left_out_rows gets an empty id list alongside the view's left-out rows.
  return left_out_rows(store ? store->line_ids : std::vector<std::uint64_t>{}, view->second.left_out);
}

}  // namespace

// Draws the talk column in this order: the panel frame, the header with its topic tooltip and
// members toggle, the body the header's page picks, and last the composer. Work for the service is
// appended to actions, while the members toggle and the composer text change w directly.
void side_panel(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
                const net_ui::NetNumbers& n, const net_ui::ComposerState& composer, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  auto& talk = social.net.talk;
  paint(p, look::dark_panel_shape(app.look, to_rect(r.talk), kBronze));
  const net_ui::PageHeader header = net_ui::page_header(talk, people_of(social));
  const Rect head = to_rect(r.talk_head);
  // Up to the members toggle at the head's right end.
  anchored_name(p, app.emoji, {head.min.x + 10, head.center().y}, 0, 0.5f, header.title, n.name_size + 2, kGold,
                head.width() - 10 - 40);
  if (!header.topic.empty()) {
    // The topic tooltip covers the left 70% of the header inside 10 px margins, so it stays clear
    // of the toggle: a 300 px header gives (300 - 20) * 0.7 = 196 px.
    const auto tip = sensed(ui, Rect::from_min_size({head.min.x + 10, head.min.y}, {(head.width() - 20) * 0.7f, head.height()}),
                            "net-topic", header.title, look::Sense::Hover);
    shell::hover_text(tip, header.topic);
  }
  // The 24 px toggle is centred 22 px in from the head's right edge, inside the 40 px the title
  // leaves free.
  const Rect toggle = Rect::from_center_size({head.max.x - 22, head.center().y}, {24, 24});
  const auto tr = sensed(ui, toggle, "net-members-toggle", "Members");
  look::Painter in_toggle = p.with_clip_rect(toggle);
  anchored(in_toggle, toggle.center(), 0.5f, 0.5f, "\xF0\x9F\x91\xA5", FontId::proportional(15), w.members ? kGold : kMuted);
  shell::hover_text(tr, "Show or hide the member list");
  // A click flips w.members, which the window keeps from frame to frame.
  if (tr.clicked) w.members = !w.members;

  const Rect lines = to_rect(r.lines);
  // The body is inset from the lines rect by 10 px on each side and 4 px at top and bottom.
  const Rect body{{lines.min.x + 10, lines.min.y + 4}, {lines.max.x - 10, lines.max.y - 4}};
  {
    // The region's flag is false only for the talk page and the two profile pages, which are given
    // the body's height or rect to lay themselves out.
    shell::ChildRegion region("##net-body", body, header.page != net_ui::SpecialPage::Talk &&
                                                      header.page != net_ui::SpecialPage::MyProfile &&
                                                      header.page != net_ui::SpecialPage::PlayerProfile);
    if (region.visible()) {
      switch (header.page) {
        case net_ui::SpecialPage::Talk: {
          if (talk.open_place.tag == PlaceKey::GroupChannel && talk.rail.is_group()) {
            const auto* place = net_ui::find_place(talk, talk.rail.id, static_cast<protocol::GroupKind>(talk.rail.kind));
            if (place)
              for (const auto& c : place->channels)
                if (c.id == talk.open_place.channel_id && c.channel_kind == 6) {
                  shell::wrapped_label(ui,
                                       "Gold and items only. Trading for real money, or selling Gold, is an instant "
                                       "permanent ban.",
                                       FontId::proportional(12), kGold);
                  ImGui::Separator();
                }
          }
          const auto list = page_lines(social);
          const auto left_out = page_left_out(social);
          // The feed is handed a pointer to together_link_clicked, so it can write that flag in
          // social state.
          FeedLook feed{social.prefs, app.emoji, app.look, &social.together_link_clicked};
          // A line the service has not confirmed shows under the lines.
          std::function<void(look::Area&)> waiting;
          // Whispers, group channels and chat channels each have their own outbox rows, and a Room
          // page leaves waiting empty.
          if (talk.open_place.tag == PlaceKey::Whispers && !talk.open_place.text.empty())
            waiting = whisper_outbox_rows(social, feed, talk.open_place.text);
          else if (talk.open_place.tag == PlaceKey::GroupChannel && talk.rail.is_group())
            waiting = group_outbox_rows(social, feed, talk.rail.id, talk.open_place.channel_id);
          else if (talk.open_place.tag == PlaceKey::Chat)
            waiting = channel_outbox_rows(social, feed, talk.open_place.channel);
          // The placeholder shows only when there are no lines, no waiting rows and no left-out
          // rows; any one of them brings up the feed instead.
          if (list.empty() && !waiting && left_out.empty()) {
            shell::label(ui, "Nothing said here yet.", FontId::proportional(12), kMuted);
          } else {
            // The feed's id comes from the page title, so a page titled World gets brusk-net-World
            // and pages with different titles stay apart.
            chat_feed_area(ui, list, fmt::format("brusk-net-{}", header.title), body.height(), feed, waiting, left_out);
          }
          break;
        }
        case net_ui::SpecialPage::Friends: friends_page(app, w, ui, actions); break;
        case net_ui::SpecialPage::Whispers: whispers_page(app, ui, actions); break;
        case net_ui::SpecialPage::News: news_page(w, ui); break;
        case net_ui::SpecialPage::NotOpen: shell::wrapped_label(ui, header.not_open, FontId::proportional(12), kMuted); break;
        case net_ui::SpecialPage::Mail: {
          shell::wrapped_label(ui, "Your mail waits at the Postmaster in the game.", FontId::proportional(14), kParchment);
          const bool was = ui.enabled();
          // The button is drawn disabled, and the earlier enabled state is put back so the widgets
          // after it are not affected.
          ui.set_enabled(false);
          const auto b = look::text_button(ui, app.look, "Open the Post Box");
          ui.set_enabled(was);
          shell::hover_text(b, "Not yet open in the launcher: use it in the game.");
          break;
        }
        case net_ui::SpecialPage::MyProfile:
        case net_ui::SpecialPage::PlayerProfile: {
          ProfileSources src;
          // own stays null until a profile record has arrived.
          src.own = talk.profile_page_record ? &*talk.profile_page_record : nullptr;
          // The lookup captures talk by reference and returns a pointer into profile_cache, so the
          // pointer holds only while the map is unchanged.
          src.cached = [&talk](std::string_view code) -> const protocol::ProfileCard* {
            const auto it = talk.profile_cache.find(std::string(code));
            return it == talk.profile_cache.end() ? nullptr : &it->second;
          };
          src.error = talk.profile_error;
          src.connected = talk.connected;
          src.editor_open = talk.profile_extra.has_value();
          std::optional<std::string> target;
          // Only another player's page gets a target, its friend code normalized; MyProfile leaves
          // target empty.
          if (header.page == net_ui::SpecialPage::PlayerProfile)
            target = protocol::normalize_friend_code(header.profile_key);
          auto profile_actions = profile_page(ui, body, app.look, app.account_icons, src, target, w.profile);
          carry_out_profile_actions(social, std::move(profile_actions), actions);
          break;
        }
        default: {
          // The group error the service left, which it clears, and so does
          // opening any page.
          if (const std::uint8_t code = social.net.pages.refusal_code; code < 20)
            shell::wrapped_label(ui, protocol::talk_refusal_text(code), FontId::proportional(12), kRed);
          // Seconds since the epoch, clamped to zero if the clock reads earlier. The same value
          // also gives the local offset.
          const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(
              std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count(), 0));
          net_ui::GuildPanelInputs in{app.look, talk, social.net.pages, social.net.model.own_code, now, net_ui::local_offset(now)};
          // The callback captures the context and emoji by reference, so it must not be kept past
          // this frame.
          in.name_label = [&ctx = ui.ctx(), &emoji = app.emoji](std::string_view name, float size, float width) {
            return name_drawn_label(ctx, emoji, name, size, width);
          };
          // The result of guild_page_of is dereferenced without a check, so each page that reaches
          // this case must have a guild page.
          net_ui::guild_panel(ui, *net_ui::guild_page_of(header.page), in, w.drafts, actions);
          break;
        }
      }
    }
  }

  // The composer is skipped when the page has none or its rect has no width.
  if (!composer.present || r.composer.width <= 0) return;
  const Rect area = to_rect(r.composer);
  const Rect inner{{area.min.x + 10, area.min.y + 6}, {area.max.x - 10, area.max.y - 6}};
  // Widgets after this start at the composer's inset corner, not where the body left the cursor.
  ImGui::SetCursorScreenPos(inner.min);
  // A page that may not be written to shows its hint as plain text in place of an entry box.
  if (!composer.may_write) {
    shell::label(ui, composer.hint, FontId::proportional(12), kMuted);
    return;
  }
  // The talk state's draft, taken out, edited and put back: a room's or
  // channel's sent line stays in it, and so in the box, until it comes back.
  std::string* draft = net_client::composer_text(talk);
  // A page with no draft in the talk state gets no entry box.
  if (!draft) return;
  w.composer_edit = *draft;
  // on_its_way lets the entry ask whether composer_line_waiting reports those words as waiting.
  const auto line = chat_entry(
      ui, app.look, w.composer_edit, composer.hint, inner.width(), std::nullopt,
      {.emoji = &app.emoji,
       .on_its_way = [&social](std::string_view words) { return composer_line_waiting(social, words); }});
  *draft = w.composer_edit;
  if (!line) return;
  // send_composer_line turns the finished line into actions, and an empty result means it was not
  // sent.
  auto sent = send_composer_line(social, *line);
  // A line that is not sent goes back into the draft.
  if (sent.empty()) *net_client::composer_text(talk) = *line;
  // The sent actions are moved onto the end of the caller's list.
  for (auto& a : sent) actions.push_back(std::move(a));
}

}  // namespace brusk::app::social::net_window
