/*
 * Holds the helpers the window's regions share. They convert between the layout's rectangles and
 * the toolkit's, draw text and emoji names at an anchor point, sense a rectangle under a string
 * key, and queue client messages as send requests. Others build name and presence lookups over the
 * social model, open a Home page, total unread whispers and find an account picture's texture.
 * NetPopup wraps a toolkit window for its own lifetime, so a popup's contents are drawn between
 * its construction and destruction.
 */
#include "app/social/brusk_net_parts.h"

#include <cmath>

#include "app/launcher_app.h"
#include "app/social/chat_lines.h"
#include "brusk-net-client/presence.h"
#include "shell/ui_util.h"

namespace brusk::app::social::net_window {

// NetRect holds x, y, width and height, so these two conversions are inverses.
Rect to_rect(const net_ui::NetRect& r) { return Rect::from_min_size({r.x, r.y}, {r.width, r.height}); }
net_ui::NetRect to_net(const Rect& r) { return {r.min.x, r.min.y, r.width(), r.height()}; }

void anchored(look::Painter& p, ImVec2 at, float ax, float ay, std::string_view text, FontId font, Color32 colour,
              float width) {
  if (text.empty()) return;
  const auto g = look::layout_text_within(p.ctx(), text, font, colour, width);
  // The anchor fractions shift the text by part of its size: 40 wide at x 100 with ax 0.5 starts
  // at 80.
  p.galley({at.x - g->size.x * ax, at.y - g->size.y * ay}, *g);
}

void anchored_name(look::Painter& p, look::EmojiPictures& emoji, ImVec2 at, float ax, float ay, std::string_view text,
                   float size, Color32 colour, float width) {
  if (text.empty()) return;
  // An infinite width means no cutting, so the plain label is used.
  const EmojiLabel label = std::isinf(width) ? emoji_label(p.ctx(), text, size, colour)
                                             : emoji_label_within(p.ctx(), text, size, colour, width);
  label.paint(p, emoji, {at.x - label.size().x * ax, at.y - label.size().y * ay});
}

void paint(look::Painter& p, const std::array<look::Shape, 2>& shapes) {
  for (const auto& s : shapes) p.add(s);
}

look::Response sensed(look::Area& ui, Rect rect, std::string_view key, std::string_view label, look::Sense sense) {
  // The id is hashed from the key's bytes with an explicit end, so the view need not be
  // null-terminated.
  const ImGuiID id = ImGui::GetID(key.data(), key.data() + key.size());
  look::Response r = shell::sense_rect(ui, rect, id, sense);
  ui.ctx().record_widget({id, look::WidgetRole::Button, std::string(label), rect, ui.enabled(), false, r.hovered,
                          r.clicked, 0});
  return r;
}

void push_requests(std::vector<SocialAction>& actions, std::vector<protocol::ClientMessage> messages) {
  // Each message is moved into its own send request, in order.
  for (auto& m : messages) actions.push_back(protocol::SendRequest{std::move(m)});
}

net_ui::PeopleLookup people_of(const SocialState& social) {
  const auto& model = social.net.model;
  net_ui::PeopleLookup p;
  // The lambdas capture the model and state by reference, so the lookup must not outlive the
  // SocialState.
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
    // An unknown channel key yields an empty name.
    return {};
  };
  return p;
}

void open_home_page(SocialState& social, const PlaceKey& page, std::vector<SocialAction>& actions) {
  // Home is opened by id 0 before the page is.
  push_requests(actions, net_client::open_place_by_id(social.net, 0, RailItem::Home));
  push_requests(actions, net_client::open_place(social.net, page));
}

std::uint64_t whisper_total(const net_client::SocialModel& model) {
  std::uint64_t n = 0;
  // Sums the unread counts of all conversations.
  for (const auto& [code, count] : model.unread) n += count;
  return n;
}

const look::Texture* account_picture(const AppState& app, std::string_view text) {
  // Text that does not parse as an icon gives null; otherwise the first icon with the same key is
  // returned.
  const auto icon = pass::parse_account_icon(text);
  if (!icon) return nullptr;
  for (const auto& [key, texture] : app.account_icons)
    if (key == *icon) return &texture;
  return nullptr;
}

// The next-window calls apply to the Begin below. Padding is pushed before Begin so it takes
// effect, and the destructor pops it after End; copies are deleted so End runs exactly once.
NetPopup::NetPopup(const char* name, Rect box, float pad) {
  ImGui::SetNextWindowPos(box.min);
  ImGui::SetNextWindowSize(box.size());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pad, pad});
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground);
}

NetPopup::~NetPopup() {
  ImGui::End();
  ImGui::PopStyleVar();
}

}  // namespace brusk::app::social::net_window
