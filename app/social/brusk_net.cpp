#include "app/social/brusk_net.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/actions.h"
#include "app/social/chat_lines.h"
#include "brusk-net-client/presence.h"
#include "brusk-net-client/talk_queries.h"
#include "brusk-net-ui/guild_panel.h"
#include "brusk-net-ui/layout.h"
#include "brusk-protocol/text.h"
#include "look/emoji.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::social {
namespace {

using look::Color32;
using look::FontId;
using look::Rect;
using net_client::PlaceKey;
using net_client::RailItem;
using protocol::SocialAction;

constexpr Color32 kGold = Color32::rgb(255, 209, 89);
constexpr Color32 kParchment = Color32::rgb(237, 224, 194);
constexpr Color32 kMuted = Color32::rgb(179, 161, 128);
constexpr Color32 kRed = Color32::rgb(255, 110, 92);
constexpr look::FloatRgba kBronze{0.65f, 0.51f, 0.24f, 1};
constexpr look::FloatRgba kGoldFrame{1.0f, 0.82f, 0.35f, 1};
constexpr look::FloatRgba kPlateFill{0.075f, 0.058f, 0.036f, 1};
constexpr look::FloatRgba kPopFill{0.04f, 0.03f, 0.02f, 1};
constexpr look::FloatRgba kPopFrame{0.5f, 0.39f, 0.19f, 1};

Rect to_rect(const net_ui::NetRect& r) { return Rect::from_min_size({r.x, r.y}, {r.width, r.height}); }
net_ui::NetRect to_net(const Rect& r) { return {r.min.x, r.min.y, r.width(), r.height()}; }

void anchored(look::Painter& p, ImVec2 at, float ax, float ay, std::string_view text, FontId font, Color32 colour) {
  if (text.empty()) return;
  const auto g = look::layout_text(p.ctx(), text, font, colour);
  p.galley({at.x - g->size.x * ax, at.y - g->size.y * ay}, *g);
}

// A name or title from the service, its emoji drawn as pictures.
void anchored_name(look::Painter& p, look::EmojiPictures& emoji, ImVec2 at, float ax, float ay, std::string_view text,
                   float size, Color32 colour) {
  if (text.empty()) return;
  const EmojiLabel label = emoji_label(p.ctx(), text, size, colour);
  label.paint(p, emoji, {at.x - label.size().x * ax, at.y - label.size().y * ay});
}

void paint(look::Painter& p, const std::array<look::Shape, 2>& shapes) {
  for (const auto& s : shapes) p.add(s);
}

// A rectangle that answers the pointer under a key, recorded under a label.
look::Response sensed(look::Area& ui, Rect rect, std::string_view key, std::string_view label,
                      look::Sense sense = look::Sense::Click) {
  const ImGuiID id = ImGui::GetID(key.data(), key.data() + key.size());
  look::Response r = shell::sense_rect(ui, rect, id, sense);
  ui.ctx().record_widget({id, look::WidgetRole::Button, std::string(label), rect, ui.enabled(), false, r.hovered,
                          r.clicked, 0});
  return r;
}

void push_requests(std::vector<SocialAction>& actions, std::vector<protocol::ClientMessage> messages) {
  for (auto& m : messages) actions.push_back(protocol::SendRequest{std::move(m)});
}

net_ui::PeopleLookup people_of(const SocialState& social) {
  const auto& model = social.net.model;
  net_ui::PeopleLookup p;
  p.friend_name = [&model](std::string_view code) -> std::optional<std::string> {
    if (const auto* f = net_client::find_friend(model, code)) return f->name;
    return std::nullopt;
  };
  p.friend_presence_words = [&model](std::string_view code) -> std::optional<std::string> {
    if (const auto* f = net_client::find_friend(model, code))
      return net_client::presence_text(net_client::friend_presence(model.presence, *f));
    return std::nullopt;
  };
  p.room_name = [&social](const protocol::ChannelKey& key) -> std::string {
    for (const auto& c : social.net.talk.channels)
      if (c.key == key) return c.name;
    return {};
  };
  return p;
}

// Opens a page of Home: the Home place first (its last page), then the page.
void open_home_page(SocialState& social, const PlaceKey& page, std::vector<SocialAction>& actions) {
  push_requests(actions, net_client::open_place_by_id(social.net, 0, RailItem::Home));
  push_requests(actions, net_client::open_place(social.net, page));
}

std::uint64_t whisper_total(const net_client::SocialModel& model) {
  std::uint64_t n = 0;
  for (const auto& [code, count] : model.unread) n += count;
  return n;
}

const look::Texture* account_picture(const AppState& app, std::string_view text) {
  const auto icon = pass::parse_account_icon(text);
  if (!icon) return nullptr;
  for (const auto& [key, texture] : app.account_icons)
    if (key == *icon) return &texture;
  return nullptr;
}

// ---- rail, bell, notices, column, own plate ----

void draw_rail(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
               const net_ui::NetNumbers& n, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  paint(p, look::dark_panel_shape(app.look, to_rect(r.rail), kBronze));
  const auto entries = net_ui::rail_entries(social.net.talk, whisper_total(social.net.model), social.net.model.own_name);
  const Rect list = to_rect(r.rail_list);
  if (list.contains(ImGui::GetIO().MousePos)) w.rail_offset -= ImGui::GetIO().MouseWheel * 30;
  w.rail_offset = net_ui::clamp_rail_offset(w.rail_offset, entries.size(), r.rail_list, n);
  const auto plates = net_ui::plate_rects(entries.size(), r.rail_list, n, w.rail_offset);
  look::Painter clipped = p.with_clip_rect(list);
  if (entries.size() > 2) {
    const float y = (plates[1].bottom() + plates[2].y) / 2;
    look::steel_divider(app.look, clipped,
                        Rect{{list.min.x + list.width() * 0.2f, y - 4}, {list.max.x - list.width() * 0.2f, y + 4}});
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const Rect plate = to_rect(plates[i]);
    if (!list.intersects(plate)) continue;
    const std::string label = e.picture == net_ui::RailEntry::Picture::Home         ? "Brusk Net Home"
                              : e.picture == net_ui::RailEntry::Picture::Revavorore ? "Revavorore"
                              : e.picture == net_ui::RailEntry::Picture::Plus       ? "Join or create"
                                                                                    : e.hover.substr(0, e.hover.find('\n'));
    const auto res = sensed(ui, plate.intersect(list), fmt::format("rail-{}-{}", e.place.kind, e.place.id), label);
    paint(clipped, look::inset_panel_shape(app.look, plate, kPlateFill, res.hovered || e.selected ? kGoldFrame : kBronze, 7));
    const Rect pic = plate.shrink(5);
    switch (e.picture) {
      case net_ui::RailEntry::Picture::Home:
        if (const auto* t = account_picture(app, social.last_icon_sent.value_or("")); t && *t) {
          clipped.image(*t, pic, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        } else {
          anchored(clipped, plate.center(), 0.5f, 0.5f, e.initials, FontId::proportional(14), kGold);
        }
        break;
      case net_ui::RailEntry::Picture::Revavorore:
        if (const auto t = w.revavorore.get(ui.ctx()))
          clipped.image(t, pic, Rect{{0.36f, 0.08f}, {0.64f, 0.58f}}, Color32::rgb(255, 255, 255));
        break;
      case net_ui::RailEntry::Picture::Crest:
        if (const auto t = w.crests.get(ui.ctx(), e.crest)) {
          clipped.image(t, pic, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        } else {
          const Color32 fill = net_ui::colour_of(e.fallback);
          if (e.allegiance) {
            clipped.circle_filled(pic.center(), pic.width() / 2, fill);
          } else {
            clipped.rect_filled(pic, 3, fill);
          }
          anchored(clipped, plate.center(), 0.5f, 0.5f, e.initials, FontId::proportional(15), kParchment);
        }
        if (e.main) anchored(clipped, {plate.min.x + 6, plate.min.y + 6}, 0.5f, 0.5f, "\xE2\x98\x85", FontId::proportional(12), kGold);
        break;
      case net_ui::RailEntry::Picture::Plus: {
        const ImVec2 c = plate.center();
        clipped.line_segment({c.x - 6.4f, c.y}, {c.x + 6.4f, c.y}, 2, kGold);
        clipped.line_segment({c.x, c.y - 6.4f}, {c.x, c.y + 6.4f}, 2, kGold);
        break;
      }
    }
    if (e.unread > 0 && !e.selected)
      p.circle_filled({plate.min.x - 3 - n.dot / 2, plate.center().y}, n.dot / 2, Color32::rgb(237, 224, 194));
    if (e.mentions > 0) {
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

void draw_bell(AppState& app, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r, const net_ui::NetNumbers& n,
               std::size_t notices) {
  auto& talk = app.social.net.talk;
  const Rect bell = to_rect(r.bell);
  const auto res = sensed(ui, bell, "net-bell", "Notices");
  paint(p, look::inset_panel_shape(app.look, bell, kPlateFill, res.hovered || talk.notices_open ? kGoldFrame : kBronze, 7));
  // Emoji beyond the font's reach are pictures (the game's, else a drawn mark).
  paint_emoji(p, app.emoji, "1f514", Rect::from_center_size(bell.center(), {18, 18}));
  if (notices > 0) {
    const ImVec2 c{bell.max.x - 0.75f * n.pip + n.pip / 2, bell.min.y - 0.25f * n.pip + n.pip / 2};
    p.circle_filled(c, n.pip / 2, Color32::rgb(219, 51, 41));
    anchored(p, c, 0.5f, 0.5f, fmt::format("{}", notices), FontId::proportional(10), Color32::rgb(255, 255, 255));
  }
  shell::hover_text(res, "Notices: friend requests, invites and reminders.");
  if (res.clicked) talk.notices_open = !talk.notices_open;
}

void draw_notices(AppState& app, look::UiContext& ctx, const net_ui::WindowRects& r,
                  const std::vector<net_client::Notice>& notices, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  constexpr float kWidth = 280, kPad = 12, kButtonsH = 30;
  // A long label wraps inside the pop-up and its buttons go under it, so the
  // pop-up grows with its rows (one row's height when there are none).
  std::vector<EmojiLabel> labels;
  float h = 2 * kPad;
  for (const auto& notice : notices) {
    labels.push_back(emoji_label(ctx, net_client::notice_text(notice), 14, kParchment, kWidth - 2 * kPad));
    h += labels.back().size().y + 8;
    if (!std::holds_alternative<net_client::MentionNotice>(notice)) h += kButtonsH;
  }
  h = std::max(h, 34.0f + 40);
  const Rect box = Rect::from_min_size({r.bell.right() + 8, r.bell.bottom() - h}, {kWidth, h});
  ImGui::SetNextWindowPos(box.min);
  ImGui::SetNextWindowSize(box.size());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kPad, kPad});
  ImGui::Begin("brusk-net-notices", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground);
  look::Area ui(ctx);
  look::Painter p = ui.painter();
  paint(p, look::inset_panel_shape(app.look, box, kPopFill, kPopFrame, 8));
  if (notices.empty()) shell::label(ui, "Nothing new.", FontId::proportional(12), kMuted);
  const bool connected = social.net.talk.connected;
  for (std::size_t i = 0; i < notices.size(); ++i) {
    const auto& notice = notices[i];
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 at = ImGui::GetCursorScreenPos();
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
  ImGui::End();
  ImGui::PopStyleVar();
}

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
  in.page_unread = [&social](const PlaceKey& key) {
    return net_client::unread_count(social.net.talk, social.net.model, key);
  };
  const auto rows = net_ui::column_rows(talk, in, people_of(social));
  const Rect list = to_rect(r.column_list);
  shell::ChildRegion region("##net-column", Rect{{list.min.x + 6, list.min.y + 2}, {list.max.x - 6, list.max.y - 2}}, true);
  if (!region.visible()) return;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ImGui::PushID(static_cast<int>(i));
    if (row.heading) {
      shell::add_space(4);
      shell::label(ui, row.label, FontId::proportional(n.heading_size), kMuted);
      ImGui::PopID();
      continue;
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect rr = Rect::from_min_size(at, {std::max(ui.available_width(), 1.0f), n.row_h});
    const auto res = ui.allocate(rr.size(), look::Sense::Click, ImGui::GetID("row"));
    ui.ctx().record_widget({res.id, look::WidgetRole::Button, row.label, res.rect, true, row.open, res.hovered,
                            res.clicked, 0});
    look::Painter rp = ui.painter();
    if (row.open) {
      rp.rect_filled(res.rect, 3, Color32::rgb(36, 26, 14));
    } else if (res.hovered) {
      rp.rect_filled(res.rect, 3, Color32::rgb(26, 19, 10));
    }
    float text_x = res.rect.min.x + 16;
    if (!row.icon.empty()) {
      const float side = n.row_h - 10;
      const Rect sq = Rect::from_min_size({res.rect.min.x + 6, res.rect.center().y - side / 2}, {side, side});
      paint_emoji(rp, app.emoji, net_ui::emoji_picture_name(row.icon), sq);
      text_x = res.rect.min.x + n.row_h + 2;
    }
    const bool bright = row.open || row.unread > 0;
    anchored_name(rp, app.emoji, {text_x, res.rect.center().y}, 0, 0.5f, row.label, n.text_size,
                  bright ? kGold : kParchment);
    if (row.unread > 0 && !row.open)
      anchored(rp, {res.rect.max.x - 6, res.rect.center().y}, 1, 0.5f, fmt::format("{}", row.unread),
               FontId::proportional(n.small_size), kGold);
    shell::hover_text(res, row.hover);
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
  if (const auto* t = account_picture(app, social.last_icon_sent.value_or("")); t && *t)
    p.image(*t, portrait, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  const float tx = portrait.max.x + 8;
  anchored_name(p, app.emoji, {tx, plate.center().y - 8}, 0, 0.5f, social.net.model.own_name, n.name_size, kGold);
  const std::string line = social.net.talk.connected
                               ? fmt::format("{}: {}", "Friend code", social.net.model.own_code)
                               : (social.net.talk.reason.empty() ? social.link_reason : social.net.talk.reason);
  anchored(p, {tx, plate.center().y + 8}, 0, 0.5f, line, FontId::proportional(n.small_size), kMuted);
}

// ---- side panel ----

// The room or channel the open page talks in, if it is one.
std::optional<net_client::TalkKey> open_talk_key(const net_client::TalkState& talk) {
  const PlaceKey& page = talk.open_place;
  if (page.tag == PlaceKey::Chat) return net_client::TalkKey::chat_room(page.channel);
  if (page.tag == PlaceKey::Room)
    return net_client::TalkKey::chat_room(page.room == 0 ? protocol::ChannelKey::world() : protocol::ChannelKey::lfg());
  if (page.tag == PlaceKey::GroupChannel && talk.rail.is_group())
    return net_client::TalkKey::group_channel(page.channel_id, talk.rail.id,
                                              static_cast<protocol::GroupKind>(talk.rail.kind));
  return std::nullopt;
}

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

void friends_page(AppState& app, BruskNetWindow& w, look::Area& ui, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  auto& model = social.net.model;
  const auto edit = look::framed_text_edit(app.look, ui, w.friend_code_field, "Their friend code", 180);
  ImGui::SameLine();
  const bool add = look::text_button(ui, app.look, "Add friend").clicked ||
                   (edit.response.lost_focus && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false));
  if (!model.own_code.empty()) {
    ImGui::SameLine();
    shell::label(ui, fmt::format("{}: {}", "Your friend code", model.own_code), FontId::proportional(12), kMuted);
  }
  if (add) {
    const std::string code = protocol::normalize_friend_code(w.friend_code_field);
    if (!code.empty()) {
      w.friend_code_field.clear();
      model.error_code = net_client::kNoSocialError;
      actions.push_back(protocol::SendRequest{protocol::FriendAction{0, code}});
    }
  }
  if (const auto text = net_ui::friends_error_text(model.error_code); !text.empty())
    shell::label(ui, text, FontId::proportional(12), kRed);
  shell::add_space(6);
  shell::ChildRegion list("##net-friends",
                          Rect::from_min_size(ImGui::GetCursorScreenPos(), {ui.available_width(), ImGui::GetContentRegionAvail().y}),
                          true);
  if (!list.visible()) return;
  if (model.friend_list) {
    for (std::size_t i = 0; i < model.friend_list->requests.size(); ++i) {
      const auto& req = model.friend_list->requests[i];
      ImGui::PushID(static_cast<int>(i));
      shell::label(ui, fmt::format("{} wants to be friends.", req.second), FontId::proportional(14), kParchment);
      ImGui::SameLine();
      const bool accept = look::text_button(ui, app.look, "Accept").clicked;
      ImGui::SameLine();
      const bool decline = look::text_button(ui, app.look, "Decline").clicked;
      if (accept || decline) {
        model.error_code = net_client::kNoSocialError;
        actions.push_back(protocol::SendRequest{
            protocol::FriendAction{static_cast<std::uint8_t>(accept ? 1 : 2), protocol::normalize_friend_code(req.first)}});
      }
      ImGui::PopID();
    }
  }
  const auto friends = net_client::search_friends(model, "");
  if (friends.empty()) {
    shell::label(ui, "No friends yet. Add one with their friend code.", FontId::proportional(12), kMuted);
    return;
  }
  for (const auto& [group, f] : friends) {
    ImGui::PushID(f->code.c_str());
    shell::label(ui, f->name, FontId::proportional(14), kParchment);
    ImGui::SameLine();
    shell::label(ui, net_client::presence_text(net_client::friend_presence(model.presence, *f)), FontId::proportional(12), kMuted);
    ImGui::SameLine();
    const auto r = look::text_button(ui, app.look, "Whisper");
    shell::also_named(ui.ctx(), r, look::WidgetRole::Button, fmt::format("Whisper {}", f->name));
    if (r.clicked) push_requests(actions, net_client::open_place(social.net, PlaceKey::whispers(f->code)));
    ImGui::PopID();
  }
}

void whispers_page(AppState& app, look::Area& ui, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  struct Row {
    std::string code;
    const ChatLine* last;
  };
  std::vector<Row> rows;
  for (const auto& [code, lines] : social.net.model.conversations)
    if (!lines.empty()) rows.push_back({code, &lines.back()});
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.last->line_value > b.last->line_value; });
  if (rows.empty()) {
    shell::label(ui, "No whispers yet. Pick a friend to whisper to.", FontId::proportional(12), kMuted);
    return;
  }
  for (const auto& row : rows) {
    ImGui::PushID(row.code.c_str());
    const std::string text = fmt::format("{}: {}", net_client::friend_name_or_code(social.net.model, row.code), row.last->text);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const EmojiLabel label = emoji_label(ui.ctx(), text, 14, kParchment);
    const auto res = ui.allocate({std::max(ui.available_width(), label.size().x), label.size().y + 4}, look::Sense::Click,
                                 ImGui::GetID("w"));
    ui.ctx().record_widget({res.id, look::WidgetRole::Button, text, res.rect, true, false, res.hovered, res.clicked, 0});
    look::Painter painter = ui.painter();
    label.paint(painter, app.emoji, {at.x, at.y + 2});
    if (res.clicked) push_requests(actions, net_client::open_place(social.net, PlaceKey::whispers(row.code)));
    ImGui::PopID();
  }
}

void news_page(BruskNetWindow& w, look::Area& ui) {
  if (w.news.empty()) {
    shell::label(ui, "No news yet.", FontId::proportional(12), kMuted);
    return;
  }
  for (const auto& item : w.news) {
    shell::wrapped_label(ui, item.title, FontId::proportional(16), kGold);
    std::string line = item.date;
    if (!item.tag.empty()) line = line.empty() ? item.tag : fmt::format("{} \xC2\xB7 {}", line, item.tag);
    if (!line.empty()) shell::label(ui, line, FontId::proportional(12), kMuted);
    shell::wrapped_label(ui, item.text, FontId::proportional(14), kParchment);
    shell::add_space(10);
  }
}

void side_panel(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
                const net_ui::NetNumbers& n, const net_ui::ComposerState& composer, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  auto& talk = social.net.talk;
  paint(p, look::dark_panel_shape(app.look, to_rect(r.talk), kBronze));
  const net_ui::PageHeader header = net_ui::page_header(talk, people_of(social));
  const Rect head = to_rect(r.talk_head);
  anchored_name(p, app.emoji, {head.min.x + 10, head.center().y}, 0, 0.5f, header.title, n.name_size + 2, kGold);
  if (!header.topic.empty()) {
    const auto tip = sensed(ui, Rect::from_min_size({head.min.x + 10, head.min.y}, {(head.width() - 20) * 0.7f, head.height()}),
                            "net-topic", header.title, look::Sense::Hover);
    shell::hover_text(tip, header.topic);
  }
  const Rect toggle = Rect::from_center_size({head.max.x - 22, head.center().y}, {24, 24});
  const auto tr = sensed(ui, toggle, "net-members-toggle", "Members");
  paint_emoji(p, app.emoji, "1f465", Rect::from_center_size(toggle.center(), {18, 18}));
  if (!w.members) p.rect_filled(toggle, 3, Color32::premultiplied(0, 0, 0, 140));
  shell::hover_text(tr, "Show or hide the member list");
  if (tr.clicked) w.members = !w.members;

  const Rect lines = to_rect(r.lines);
  const Rect body{{lines.min.x + 10, lines.min.y + 4}, {lines.max.x - 10, lines.max.y - 4}};
  {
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
          if (list.empty()) {
            shell::label(ui, "Nothing said here yet.", FontId::proportional(12), kMuted);
          } else {
            FeedLook look{social.prefs, app.emoji, app.look, &social.together_link_clicked};
            chat_feed_area(ui, list, fmt::format("brusk-net-{}", header.title), body.height(), look);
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
          ui.set_enabled(false);
          const auto b = look::text_button(ui, app.look, "Open the Post Box");
          ui.set_enabled(was);
          shell::hover_text(b, "Not yet open in the launcher: use it in the game.");
          break;
        }
        case net_ui::SpecialPage::MyProfile:
        case net_ui::SpecialPage::PlayerProfile: {
          ProfileSources src;
          src.own = talk.profile_page_record ? &*talk.profile_page_record : nullptr;
          src.cached = [&talk](std::string_view code) -> const protocol::ProfileCard* {
            const auto it = talk.profile_cache.find(std::string(code));
            return it == talk.profile_cache.end() ? nullptr : &it->second;
          };
          src.error = talk.profile_error;
          src.connected = talk.connected;
          src.editor_open = talk.profile_extra.has_value();
          std::optional<std::string> target;
          if (header.page == net_ui::SpecialPage::PlayerProfile)
            target = protocol::normalize_friend_code(header.profile_key);
          auto profile_actions = profile_page(ui, body, app.look, app.account_icons, src, target, w.profile);
          carry_out_profile_actions(social, std::move(profile_actions), actions);
          break;
        }
        default: {
          if (talk.group_refusal) shell::wrapped_label(ui, *talk.group_refusal, FontId::proportional(12), kRed);
          const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(
              std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count(), 0));
          net_ui::GuildPanelInputs in{app.look, talk, social.net.pages, social.net.model.own_code, now, net_ui::local_offset(now)};
          net_ui::guild_panel(ui, *net_ui::guild_page_of(header.page), in, w.drafts, actions);
          break;
        }
      }
    }
  }

  if (!composer.present || r.composer.width <= 0) return;
  const Rect area = to_rect(r.composer);
  const Rect inner{{area.min.x + 10, area.min.y + 6}, {area.max.x - 10, area.max.y - 6}};
  ImGui::SetCursorScreenPos(inner.min);
  if (!composer.may_write) {
    shell::label(ui, composer.hint, FontId::proportional(12), kMuted);
    return;
  }
  // A whisper's draft is the talk state's; a room's or channel's text is the
  // window's own, since the talk state keeps a sent line as pending until it
  // comes back, and a focused text box would go on showing it.
  std::string* draft = nullptr;
  if (talk.open_place.tag == PlaceKey::Whispers) {
    draft = net_client::composer_text(talk);
  } else if (const auto key = open_talk_key(talk)) {
    draft = &w.composer[*key];
  }
  if (!draft) return;
  if (auto line = chat_entry(ui, app.look, *draft, composer.hint, inner.width())) {
    auto sent = send_composer_line(social, *line);
    // A line that is not sent goes back into the draft.
    if (sent.empty()) *draft = *line;
    for (auto& a : sent) actions.push_back(std::move(a));
  }
}

// ---- members and the player card ----

void draw_members(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
                  const net_ui::NetNumbers& n) {
  SocialState& social = app.social;
  const auto& talk = social.net.talk;
  const auto& model = social.net.model;
  paint(p, look::dark_panel_shape(app.look, to_rect(r.members), kBronze));
  std::vector<net_client::MemberRow> members;
  if (talk.rail.is_group()) {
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
  const auto& groups = w.member_cache->groups;
  std::optional<std::string> clicked;
  {
    shell::ChildRegion region("##net-members", to_rect(r.members).shrink(6), true);
    if (region.visible()) {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
      for (const auto& g : groups) {
        shell::add_space(4);
        shell::label(ui, g.heading, FontId::proportional(n.heading_size), kMuted);
        for (const auto& row : g.rows) {
          // Rows scrolled out of sight only take their place.
          const ImVec2 size{std::max(ui.available_width(), 1.0f), n.member_h};
          if (!ImGui::IsRectVisible(size)) {
            ImGui::Dummy(size);
            continue;
          }
          ImGui::PushID(row.key.c_str());
          const auto res = ui.allocate({std::max(ui.available_width(), 1.0f), n.member_h}, look::Sense::Click, ImGui::GetID("m"));
          ui.ctx().record_widget({res.id, look::WidgetRole::Button, fmt::format("Member {}", row.display_name), res.rect,
                                  true, false, res.hovered, res.clicked, 0});
          look::Painter rp = ui.painter();
          if (res.hovered) rp.rect_filled(res.rect, 3, Color32::rgb(26, 19, 10));
          const Rect sq = Rect::from_min_size({res.rect.min.x + 4, res.rect.center().y - n.portrait / 2}, {n.portrait, n.portrait});
          const bool offline = row.presence == net_client::PresenceCode::Offline;
          if (const auto* t = account_picture(app, row.picture); t && *t) {
            rp.image(*t, sq, Rect{{0, 0}, {1, 1}}, offline ? Color32::rgb(140, 140, 140) : Color32::rgb(255, 255, 255));
          } else {
            anchored(rp, sq.center(), 0.5f, 0.5f, net_client::name_initials(row.display_name), FontId::proportional(n.small_size), kMuted);
          }
          rp.rect_stroke(sq.expand(1, 1), n.portrait / 2 + 1, 2, net_ui::colour_of(row.class_colour));
          rp.circle_filled({sq.max.x - 3, sq.max.y - 3}, 4, net_ui::colour_of(row.dot));
          const float tx = res.rect.min.x + 4 + n.portrait + 8;
          anchored_name(rp, app.emoji, {tx, res.rect.center().y - 7}, 0, 0.5f,
                        row.is_self ? row.display_name + " (you)" : row.display_name, n.name_size,
                        offline ? kMuted : net_ui::colour_of(row.class_colour));
          anchored(rp, {tx, res.rect.center().y + 8}, 0, 0.5f, row.where, FontId::proportional(n.small_size), kMuted);
          if (res.clicked && !row.is_self) clicked = row.key;
          ImGui::PopID();
        }
      }
      ImGui::PopStyleVar();
    }
  }
  if (clicked) {
    if (w.card == clicked) {
      w.card.reset();
    } else {
      w.card = clicked;
    }
  }
}

void draw_card(AppState& app, BruskNetWindow& w, look::UiContext& ctx, const net_ui::WindowRects& r,
               std::vector<SocialAction>& actions) {
  if (!w.card) return;
  SocialState& social = app.social;
  const std::string key = *w.card;
  const Rect box = Rect::from_min_size({r.members.x - 170, r.members.y + 40}, {160, 150});
  ImGui::SetNextWindowPos(box.min);
  ImGui::SetNextWindowSize(box.size());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10, 10});
  ImGui::Begin("brusk-net-card", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground);
  look::Area ui(ctx);
  look::Painter p = ui.painter();
  paint(p, look::inset_panel_shape(app.look, box, kPopFill, kPopFrame, 8));
  const auto row = net_client::member_row_for_name(social.net.talk, social.net.model, key);
  shell::label(ui, row.name, FontId::proportional(15), kGold);
  shell::label(ui, net_client::presence_text({row.presence, row.presence_detail}), FontId::proportional(12), kMuted);
  const bool is_friend = net_client::find_friend(social.net.model, key) != nullptr;
  if (is_friend && look::text_button(ui, app.look, "Whisper").clicked) {
    open_home_page(social, PlaceKey::whispers(key), actions);
    w.card.reset();
  }
  if (look::text_button(ui, app.look, "Profile").clicked) {
    actions.push_back(protocol::OpenProfile{key});
    w.card.reset();
  }
  if (!is_friend && look::text_button(ui, app.look, "Add friend").clicked) {
    social.net.model.error_code = net_client::kNoSocialError;
    actions.push_back(protocol::SendRequest{protocol::FriendAction{0, protocol::normalize_friend_code(key)}});
    w.card.reset();
  }
  ImGui::End();
  ImGui::PopStyleVar();
}

void reload_news(AppState& app, BruskNetWindow& w) {
  const auto seen = news::news_feed_modified();
  if (w.news_seen && *w.news_seen == seen) return;
  w.news_seen = seen;
  w.news = news::load_news_feed(app.game_folder).items;
}

}  // namespace

std::vector<SocialAction> send_composer_line(SocialState& social, std::string_view text) {
  auto& talk = social.net.talk;
  const std::string line(protocol::trim_white_space(text));
  std::vector<SocialAction> out;
  if (line.empty() || line.size() > 512 || !talk.connected) return out;
  const PlaceKey& page = talk.open_place;
  if (page.tag == PlaceKey::Whispers && !page.text.empty()) {
    talk.drafts.erase(page.text);
    out.push_back(protocol::SendRequest{protocol::Whisper{page.text, line}});
  } else if (page.tag == PlaceKey::Room || page.tag == PlaceKey::Chat) {
    const protocol::ChannelKey key = page.tag == PlaceKey::Chat ? page.channel
                                     : page.room == 0           ? protocol::ChannelKey::world()
                                                                : protocol::ChannelKey::lfg();
    if (std::string* draft = net_client::composer_text(talk)) *draft = line;
    out.push_back(protocol::SendRequest{protocol::channel_request(protocol::SayInChannel{key, line})});
  } else if (page.tag == PlaceKey::GroupChannel && talk.rail.is_group()) {
    const auto kind = static_cast<protocol::GroupKind>(talk.rail.kind);
    const auto* place = net_ui::find_place(talk, talk.rail.id, kind);
    if (!place) return out;
    for (const auto& c : place->channels)
      if (c.id == page.channel_id && c.can_write)
        out.push_back(net_client::say_in_group_channel(talk.pending, {talk.rail.id, kind}, c.id, line));
  }
  return out;
}

void carry_out_profile_actions(SocialState& social, std::vector<net_ui::ProfileAction> list,
                               std::vector<SocialAction>& actions) {
  auto& talk = social.net.talk;
  for (auto& a : list) {
    switch (a.kind) {
      case net_ui::ProfileAction::AddFriend:
        actions.push_back(protocol::SendRequest{protocol::FriendAction{0, protocol::normalize_friend_code(a.name)}});
        break;
      case net_ui::ProfileAction::Whisper: open_home_page(social, PlaceKey::whispers(a.name), actions); break;
      case net_ui::ProfileAction::Block: actions.push_back(protocol::AskBlock{a.name}); break;
      case net_ui::ProfileAction::ReportProfile: actions.push_back(protocol::AskReport{a.name, std::nullopt}); break;
      case net_ui::ProfileAction::EditProfile:
        if (talk.profile_page_record) talk.profile_extra = talk.profile_page_record->card;
        break;
      case net_ui::ProfileAction::CloseEditor: talk.profile_extra.reset(); break;
      case net_ui::ProfileAction::SaveLook:
        actions.push_back(protocol::SendRequest{net_ui::save_look_request(a.look)});
        break;
      case net_ui::ProfileAction::SaveVisibility:
        actions.push_back(protocol::SendRequest{net_ui::save_visibility_request(a.visibility)});
        break;
      default: break;  // party and guild invitations and watching are the game's
    }
  }
}

void seed_guild_records_preview(SocialState& social) {
  using namespace protocol;
  GroupInfo g;
  g.id = 1;
  g.kind = GroupKind::Guild;
  g.name = "Emberwatch";
  g.tag = "EMB";
  g.third_text = "Hold the gate.";
  g.number = 12;
  g.big_number = 1'790'000'000;
  GroupDetail d;
  d.group = g;
  d.ranks = {{0, "Guildmaster", 0x7fff}, {1, "Officer", 0x3dff}, {2, "Veteran", 0x1035}, {3, "Member", 0x0011},
             {4, "Recruit", 0x0011}};
  GroupChannel rules;
  rules.id = 1;
  rules.section = "Info";
  rules.name = "rules";
  rules.kind = Choice<7>{2};
  d.channels = {rules};
  d.rules = "Be kind, share the loot, and call your pulls.";
  d.rules_accepted = true;
  d.second_text = "English";
  GroupEntryPage page;
  page.group_id = 1;
  page.numbers = {3, 41, 0, 0, 0};
  for (const TalkEvent& e : std::vector<TalkEvent>{Groups{{g}, 0, {}}, d, page}) {
    net_client::apply_talk_event(social.net, e);
    net_client::apply_talk_event_aux(social.net.pages, e);
  }
  (void)net_client::open_place_by_id(social.net, 1, RailItem::Guild);
  (void)net_client::open_place(social.net, PlaceKey::group_channel(1));
  social.brusk_net_open = true;
}

void brusk_net_frame(AppState& app, look::UiContext& ctx, look::Rect screen) {
  SocialState& social = app.social;
  BruskNetWindow& w = app.brusk_net;
  net_ui::register_brusk_net_files();
  const net_ui::NetNumbers n = net_ui::brusk_net_screen();
  const net_ui::NetRect scr = to_net(screen);
  net_ui::NetRect rect = w.rect ? to_net(*w.rect) : net_ui::first_window_rect(n, scr);
  rect = net_ui::settle_window_rect(rect, scr);
  reload_news(app, w);

  // A profile page asks for its profile only when it is opened; a draft
  // that was saved goes once the service answered.
  if (w.profile.draft && w.profile.draft->saved &&
      (!social.net.talk.profile_extra || social.net.talk.profile_error != net_client::kNoProfileError))
    w.profile.draft.reset();

  std::vector<SocialAction> actions;
  const net_ui::PageHeader header = net_ui::page_header(social.net.talk, people_of(social));
  const net_ui::ComposerState composer = net_ui::composer_state(social.net.talk, header);
  const bool members = net_ui::members_shown(social.net.talk, w.members, rect.width, n);
  const net_ui::WindowRects r = net_ui::window_rects(rect, !members, !composer.present);
  const Rect win = to_rect(rect);

  ImGui::SetNextWindowPos(win.min);
  ImGui::SetNextWindowSize(win.size());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::Begin("brusk-net-window", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
  look::Area ui(ctx);
  look::Painter p = ui.painter();
  look::paint_ornate_frame(app.look, p, win, 0);

  // Title strip: drag to move; close at its right.
  const Rect title = to_rect(r.title_bar);
  const Rect close = Rect::from_center_size({title.max.x - 12, title.center().y}, {20, 20});
  const auto drag = sensed(ui, Rect{title.min, {close.min.x - 2, title.max.y}}, "net-title", "Brusk Net",
                           look::Sense::ClickAndDrag);
  if (drag.dragged) {
    rect.x += ImGui::GetIO().MouseDelta.x;
    rect.y += ImGui::GetIO().MouseDelta.y;
  }
  anchored(p, title.center(), 0.5f, 0.5f, "Brusk Net", FontId::proportional(17), kGold);
  const auto close_r = sensed(ui, close, "net-close", "Close Brusk Net");
  anchored(p, close.center(), 0.5f, 0.5f, "\xE2\x9C\x95", FontId::proportional(14), close_r.hovered ? kGold : kMuted);
  shell::hover_text(close_r, "Close Brusk Net");

  const auto notices = net_client::bell_entries(social.net.talk, social.net.model);
  draw_rail(app, w, ui, p, r, n, actions);
  draw_bell(app, ui, p, r, n, notices.size());
  draw_column(app, w, ui, p, r, n, actions);
  draw_own_plate(app, p, r, n);
  side_panel(app, w, ui, p, r, n, composer, actions);
  if (r.members.width > 0) draw_members(app, w, ui, p, r, n);

  // Resize grip at the bottom-right corner.
  const Rect grip = Rect::from_min_size({win.max.x - 16, win.max.y - 16}, {16, 16});
  const auto resize = sensed(ui, grip, "net-resize", "Resize Brusk Net", look::Sense::ClickAndDrag);
  if (resize.hovered || resize.dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
  if (resize.dragged) {
    const auto [nw, nh] = net_ui::brusk_net_window_size(rect.width + ImGui::GetIO().MouseDelta.x,
                                                        rect.height + ImGui::GetIO().MouseDelta.y);
    rect.width = nw;
    rect.height = nh;
  }
  ImGui::End();
  ImGui::PopStyleVar();

  if (r.members.width > 0) draw_card(app, w, ctx, r, actions);
  if (social.net.talk.notices_open) draw_notices(app, ctx, r, notices, actions);

  w.rect = to_rect(net_ui::settle_window_rect(rect, scr));
  if (close_r.clicked) social.brusk_net_open = false;
  flush_social_actions(social, std::move(actions));
}

}  // namespace brusk::app::social
