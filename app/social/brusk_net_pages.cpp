// The talk column's pages of their own: Friends, Whispers and News.
#include <algorithm>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/brusk_net_parts.h"
#include "app/social/chat_lines.h"
#include "brusk-net-client/presence.h"
#include "brusk-net-client/talk_queries.h"
#include "brusk-protocol/text.h"
#include "shell/ui_util.h"

namespace brusk::app::social::net_window {

// Draws the friend-code field and Add button, the player's own code, and then either an error or
// the service's reply to the last add. Below that, a scrolling list shows incoming requests with
// Accept and Decline, followed by the friends with a Whisper button each.
void friends_page(AppState& app, BruskNetWindow& w, look::Area& ui, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  auto& model = social.net.model;
  const auto edit = look::framed_text_edit(app.look, ui, w.friend_code_field, "Their friend code", 180);
  ImGui::SameLine();
  // Enter counts only when it made the field lose focus this frame; passing false ignores key
  // repeat.
  const bool add = look::text_button(ui, app.look, "Add friend").clicked ||
                   (edit.response.lost_focus && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false));
  if (!model.own_code.empty()) {
    ImGui::SameLine();
    shell::label(ui, fmt::format("{}: {}", "Your friend code", model.own_code), FontId::proportional(12), kMuted);
  }
  if (add) {
    // If the code is empty after normalizing, nothing is sent and the field keeps its text.
    const std::string code = protocol::normalize_friend_code(w.friend_code_field);
    if (!code.empty()) {
      w.friend_code_field.clear();
      model.error_code = net_client::kNoSocialError;
      // The next sentence of the service is its answer to this request.
      model.status_text.reset();
      // Gates the status display below, so a status that arrived before the player ever asked is
      // not shown.
      w.friend_asked = true;
      actions.push_back(protocol::SendRequest{protocol::FriendAction{0, code}});
    }
  }
  // An error takes precedence over the status text.
  if (const auto text = net_ui::friends_error_text(model.error_code); !text.empty())
    shell::label(ui, text, FontId::proportional(12), kRed);
  else if (w.friend_asked && model.status_text) {
    const auto r = shell::wrapped_label(ui, *model.status_text, FontId::proportional(12), kGold);
    ui.ctx().record_widget({r.id, look::WidgetRole::Label, *model.status_text, r.rect, true, false, r.hovered, false, 0});
  }
  shell::add_space(6);
  // The list fills the rest of the width and height from the current cursor.
  shell::ChildRegion list("##net-friends",
                          Rect::from_min_size(ImGui::GetCursorScreenPos(), {ui.available_width(), ImGui::GetContentRegionAvail().y}),
                          true);
  // When the list is hidden, the ChildRegion still closes itself as it goes out of scope.
  if (!list.visible()) return;
  if (model.friend_list) {
    // The index scopes each request's buttons. `first` is the code sent back and `second` is the
    // name shown.
    for (std::size_t i = 0; i < model.friend_list->requests.size(); ++i) {
      const auto& req = model.friend_list->requests[i];
      ImGui::PushID(static_cast<int>(i));
      // The name gives way to the sentence and the buttons.
      constexpr std::string_view kWants = " wants to be friends.";
      const float spacing = ImGui::GetStyle().ItemSpacing.x;
      // The name gets what the sentence, both buttons and two item gaps leave; the name and
      // sentence are joined with no gap. With a 150 sentence, buttons of 60 and 70 and spacing 8,
      // rest is 296, so 400 available leaves the name 104.
      const float rest = look::layout_text(ui.ctx(), kWants, FontId::proportional(14), kParchment)->size.x +
                         look::text_button_width(ui.ctx(), "Accept") + look::text_button_width(ui.ctx(), "Decline") +
                         2 * spacing;
      name_label(ui, app.emoji, req.second, 14, kParchment, ui.available_width() - rest);
      ImGui::SameLine(0, 0);
      shell::label(ui, kWants, FontId::proportional(14), kParchment);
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
  // Each result pairs a group with a friend pointer; only the friend is used here.
  const auto friends = net_client::search_friends(model, "");
  if (friends.empty()) {
    shell::label(ui, "No friends yet. Add one with their friend code.", FontId::proportional(12), kMuted);
    return;
  }
  for (const auto& [group, f] : friends) {
    ImGui::PushID(f->code.c_str());
    // The name takes what the presence and the button leave.
    const std::string presence = net_client::presence_text(net_client::friend_presence(model.presence, *f));
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The name's width is what the presence text, the Whisper button and two gaps leave.
    const float rest = look::layout_text(ui.ctx(), presence, FontId::proportional(12), kMuted)->size.x +
                       look::text_button_width(ui.ctx(), "Whisper") + 2 * spacing;
    name_label(ui, app.emoji, f->name, 14, kParchment, ui.available_width() - rest);
    ImGui::SameLine();
    shell::label(ui, presence, FontId::proportional(12), kMuted);
    ImGui::SameLine();
    const auto r = look::text_button(ui, app.look, "Whisper");
    // Gives each Whisper button a name of its own that includes the friend's name.
    shell::also_named(ui.ctx(), r, look::WidgetRole::Button, fmt::format("Whisper {}", f->name));
    if (r.clicked) push_requests(actions, net_client::open_place(social.net, PlaceKey::whispers(f->code)));
    ImGui::PopID();
  }
}

// Lists one row per conversation that has lines, showing its last line, newest first; clicking a
// row opens that whisper place.
void whispers_page(AppState& app, look::Area& ui, std::vector<SocialAction>& actions) {
  SocialState& social = app.social;
  struct Row {
    std::string code;
    // Points at the last line of an entry in model.conversations.
    const ChatLine* last;
  };
  std::vector<Row> rows;
  for (const auto& [code, lines] : social.net.model.conversations)
    if (!lines.empty()) rows.push_back({code, &lines.back()});
  // Sorts by descending line_value (12 before 7); the stable sort keeps the map's order for equal
  // values.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.last->line_value > b.last->line_value; });
  if (rows.empty()) {
    shell::label(ui, "No whispers yet. Pick a friend to whisper to.", FontId::proportional(12), kMuted);
    return;
  }
  for (const auto& row : rows) {
    ImGui::PushID(row.code.c_str());
    const std::string name = net_client::friend_name_or_code(social.net.model, row.code);
    // Used only as the recorded name of the row.
    const std::string text = fmt::format("{}: {}", name, row.last->text);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // One line: the name gives way to the words, which take what is left.
    const float width = std::max(ui.available_width(), 1.0f);
    const PiecesLabel label = pieces_within(ui.ctx(), {{name, 0.4f}, {": "}, {row.last->text}}, 14, kParchment, width);
    // The row is 4 taller than the label, and the label is painted 2 down, leaving 2 above and
    // below.
    const auto res = ui.allocate({width, label.size.y + 4}, look::Sense::Click, ImGui::GetID("w"));
    ui.ctx().record_widget({res.id, look::WidgetRole::Button, text, res.rect, true, false, res.hovered, res.clicked, 0});
    look::Painter painter = ui.painter();
    // Painted at the cursor position taken before the allocation advanced it.
    label.paint(painter, app.emoji, {at.x, at.y + 2});
    if (res.clicked) push_requests(actions, net_client::open_place(social.net, PlaceKey::whispers(row.code)));
    ImGui::PopID();
  }
}

// Lists each news item as its title, a line joining date and tag, and its text, with space after
// each.
void news_page(BruskNetWindow& w, look::Area& ui) {
  if (w.news.empty()) {
    shell::label(ui, "No news yet.", FontId::proportional(12), kMuted);
    return;
  }
  for (const auto& item : w.news) {
    shell::wrapped_label(ui, item.title, FontId::proportional(16), kGold);
    std::string line = item.date;
    // With both date and tag present they are joined by a separator. With one empty, the other
    // stands alone. With both empty, no line is drawn.
    if (!item.tag.empty()) line = line.empty() ? item.tag : fmt::format("{} \xC2\xB7 {}", line, item.tag);
    if (!line.empty()) shell::label(ui, line, FontId::proportional(12), kMuted);
    shell::wrapped_label(ui, item.text, FontId::proportional(14), kParchment);
    shell::add_space(10);
  }
}

}  // namespace brusk::app::social::net_window
