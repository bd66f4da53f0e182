/*
 * Lays out, draws and applies the docked whisper boxes. chat_frame_layout places the newest tabs
 * from the right edge of the area until the next box would cross its left edge. chat_composer
 * polls the link, draws each placed box with its header, feed and message box, and gathers one
 * whisper to send and one tab to close. close_chat_tab applies both only after every box is drawn,
 * so the tab vector does not change while the layout's indices are in use. open_chat_tab keeps the
 * vector ordered oldest to newest, the order the layout reads from its end.
 */
#include "app/social/chat_boxes.h"

#include <imgui.h>

#include <cmath>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/chat_lines.h"
#include "app/social/outbox_rows.h"
#include "app/social/poll.h"
#include "brusk-net-client/presence.h"
#include "layout/lookup.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

using look::Rect;

// Walks the tabs from the last (newest) down, each box box_w wide and gap apart, and stops at the
// first that would start left of the area, so older tabs go undrawn. With the area from 0 to 1000,
// box_w 312 and gap 8, boxes land at 688, 368 and 48; the fourth would start at -272, so three are
// shown.
std::vector<std::pair<std::size_t, Rect>> chat_frame_layout(const std::vector<ChatTab>& tabs, Rect area) {
  const float box_w = layout::sheet_var("launcher-chat", "box-w", 312);
  const float box_h = layout::sheet_var("launcher-chat", "box-h", 240);
  const float folded_h = layout::sheet_var("launcher-chat", "folded-h", 30);
  const float gap = layout::sheet_var("launcher-chat", "box-gap", 8);
  // An open box never grows past the area's height; a NaN height falls back to the sheet's box
  // height.
  float open_h = std::min(box_h, area.height());
  if (std::isnan(open_h)) open_h = box_h;
  std::vector<std::pair<std::size_t, Rect>> out;
  float right = area.max.x;
  for (std::size_t i = tabs.size(); i-- > 0;) {
    const float left = right - box_w;
    if (left < area.min.x) break;
    // Every box sits on the area's bottom edge, so a folded one is a short header strip along it.
    const float h = tabs[i].folded ? folded_h : open_h;
    out.emplace_back(i, Rect{{left, area.max.y - h}, {right, area.max.y}});
    right = left - gap;
  }
  return out;
}

void open_chat_tab(SocialState& s, std::string_view code) {
  s.room_view = kNoRoomView;
  s.chosen_channel.reset();
  s.net.model.unread.erase(std::string(code));
  auto it = std::find_if(s.chat_tabs.begin(), s.chat_tabs.end(), [&](const ChatTab& t) { return t.code == code; });
  // A tab that is already open is moved to the end, the newest place, instead of being added
  // twice.
  if (it != s.chat_tabs.end()) {
    ChatTab tab = std::move(*it);
    s.chat_tabs.erase(it);
    tab.folded = false;
    s.chat_tabs.push_back(std::move(tab));
    return;
  }
  // At the cap the oldest tab, at the front, is dropped to make room.
  if (s.chat_tabs.size() >= kMostChatTabs) s.chat_tabs.erase(s.chat_tabs.begin());
  s.chat_tabs.push_back(ChatTab{std::string(code), {}, false});
}

void close_chat_tab(SocialState& s, bool close, std::size_t index, std::optional<Whisper> whisper) {
  // The social error is cleared only when the link accepted the whisper.
  if (whisper && send_line_to_link(s, protocol::Whisper{whisper->code, whisper->text}, MonoClock::now()))
    s.net.model.error_code = net_client::kNoSocialError;
  // The index is checked against the current size; an out-of-range index closes nothing.
  if (close && index < s.chat_tabs.size()) s.chat_tabs.erase(s.chat_tabs.begin() + static_cast<std::ptrdiff_t>(index));
  // An unfolded tab is being read, so its unread count is cleared on every call.
  for (const auto& tab : s.chat_tabs)
    if (!tab.folded) s.net.model.unread.erase(tab.code);
}

void chat_box_buttons(look::Area& ui, const look::LookKit& kit, BoxResult& result, bool show_fold, bool& folded,
                      std::string_view code, float right, float centre_y) {
  // The close button is added first, so it sits rightmost, with the fold button to its left.
  shell::RightToLeftRow row(ui.ctx(), fmt::format("chat-box-buttons-{}", code), right, centre_y, 4);
  row.item("close", [&] {
    const auto r = look::text_button(ui, kit, fmt::format("x##close-chat-{}", code));
    shell::hover_text(r, "Close this chat.");
    if (r.clicked) result.close = true;
  });
  if (!show_fold) return;
  row.item("fold", [&] {
    const auto r = look::text_button(ui, kit, fmt::format("_##fold-chat-{}", code));
    shell::hover_text(r, folded ? "Open this chat." : "Fold this chat down.");
    if (r.clicked) folded = !folded;
  });
}

void chat_composer(AppState& app, look::Area& ui, Rect area) {
  SocialState& s = app.social;
  // Polled first so that the friends, presence and conversations read below are this frame's.
  poll_social(s);
  const look::LookKit kit = look::clone_ui_art(app.look);
  const FeedLook feed{s.prefs, app.emoji, kit, &s.together_link_clicked};
  std::optional<std::size_t> close_index;
  std::optional<Whisper> whisper;
  for (const auto& [index, rect] : chat_frame_layout(s.chat_tabs, area)) {
    ChatTab& tab = s.chat_tabs[index];
    const auto& model = s.net.model;
    const protocol::FriendEntry* f = net_client::find_friend(model, tab.code);
    const std::string title = f ? f->name : tab.code;
    // Someone not in the friends list gets the grey dot (group 2) and their code as the title.
    const std::uint8_t group = f ? net_client::presence_group(model.presence, *f) : 2;
    // A shared empty list lets a conversation with no lines be referenced like any other.
    static const std::vector<ChatLine> kNone;
    auto lines_it = model.conversations.find(tab.code);
    const std::vector<ChatLine>& lines = lines_it == model.conversations.end() ? kNone : lines_it->second;

    look::Painter painter = ui.painter();
    for (const auto& shape : look::inset_panel_shape(kit, rect, {0.04f, 0.03f, 0.02f, 1}, {0.5f, 0.39f, 0.19f, 1}, 8))
      painter.add(shape);
    // A folded box is only its header: it keeps its 12-point sides but takes
    // just 2 points above and below, so the header's buttons stay whole.
    const Rect inner = tab.folded ? Rect{{rect.min.x + 12, rect.min.y + 2}, {rect.max.x - 12, rect.max.y - 2}}
                                  : rect.shrink(12);
    BoxResult result;
    {
      shell::ChildRegion child(fmt::format("chat-box-{}", tab.code), inner);
      look::Area box(ui.ctx());
      chat_box_header(box, app.emoji, group, title, inner.width(), [&](float right, float cy) {
        chat_box_buttons(box, kit, result, true, tab.folded, tab.code, right, cy);
      });
      if (!tab.folded) {
        const float used = ImGui::GetCursorScreenPos().y - inner.min.y;
        // The feed takes what is left under the header, less 36 points for the message box, but
        // never less than 20.
        chat_feed_area(box, lines, tab.code, std::max(inner.height() - used - 36, 20.0f), feed,
                       whisper_outbox_rows(s, feed, tab.code));
        if (auto line = chat_entry(box, kit, tab.draft, "Write a message", box.available_width(), std::nullopt,
                                   {.emoji = &app.emoji})) {
          // Without a link, the line goes back into the draft that chat_entry emptied, so nothing
          // typed is lost.
          if (s.link_connected) {
            result.line = std::move(*line);
          } else {
            tab.draft = std::move(*line);  // kept until the link is back
          }
        }
      }
    }
    // Each box overwrites these, so a frame applies at most one whisper and one close, and a box
    // that sends does not also close in that frame.
    if (result.line) {
      whisper = Whisper{tab.code, std::move(*result.line)};
    } else if (result.close) {
      close_index = index;
    }
  }
  // Runs once per frame even with nothing to apply, so the unread counts of unfolded boxes keep
  // being cleared.
  close_chat_tab(s, close_index.has_value(), close_index.value_or(0), std::move(whisper));
}

}  // namespace brusk::app::social
