/*
 * Draws the chat card: an ornate frame, a bar with the settings button (plus a close button for
 * conversations), the strip of rooms, channels and conversations, the chosen view's feed and
 * message row, then the settings and emoji pop-ups. All state lives in SocialState: drafts,
 * pending lines and errors are keyed by room, tab or channel, and the settings menu and emoji
 * picker close each other when opened. The view is chosen once per frame, before the strip can
 * change it. chat_window must run before chat_channels_window in a frame: it leaves the card's
 * rect in channels_window_chat, and chat_channels_window takes it with std::exchange and draws
 * nothing without it.
 */
#include "app/social/chat_window.h"
#include "brusk-basics/text.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/actions.h"
#include "app/social/chat_lines.h"
#include "app/social/chat_options.h"
#include "app/social/emoji_picker.h"
#include "app/social/outbox_rows.h"
#include "app/social/poll.h"
#include "app/social/room_lines.h"
#include "app/social/status_line.h"
#include "brusk-chat-guard/item_link.h"
#include "brusk-chat-ui/emoji.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

using look::Color32;
using look::FontId;
using look::Rect;
namespace palette = look::palette;

namespace {

constexpr look::FloatRgba kStripTint{0.65f, 0.51f, 0.24f, 1};
constexpr look::FloatRgba kPopupFill{0.04f, 0.03f, 0.02f, 1};
constexpr look::FloatRgba kPopupFrame{0.5f, 0.39f, 0.19f, 1};
// Hover text shown only with the not-connected room sentence, both in the feed and on the message
// box.
constexpr std::string_view kRoomsFault =
    "Brusk Net's chat rooms did not answer as expected. The launcher tries again by itself every half minute.";
// Held in room_errors while an earlier room line is still pending; forget_refusal leaves exactly
// this text in place.
constexpr std::string_view kSendingLast = "Sending the last line\xE2\x80\xA6";

// A refusal was about the line in the box: once the player changes it, it
// no longer applies. "Sending the last line…" is about the line before,
// which is still on its way: it stays until that one is posted or fails.
void forget_refusal(SocialState& s, RoomKind k) {
  if (auto it = s.room_errors.find(k); it != s.room_errors.end() && it->second != kSendingLast) s.room_errors.erase(it);
}

// Layout values come from the launcher-chat sheet, with the given fallback for a key the sheet
// lacks.
float chat_var(std::string_view key, float fallback) { return layout::sheet_var("launcher-chat", key, fallback); }

using basics::char_count;

// Paints the inset panel into the current window's draw list; called right after a ForegroundArea
// opens, so it lies under the widgets drawn afterwards.
void popup_panel(const look::LookKit& kit, look::UiContext& ctx, Rect rect) {
  look::Painter painter(ctx, ImGui::GetWindowDrawList(), rect);
  for (const auto& s : look::inset_panel_shape(kit, rect, kPopupFill, kPopupFrame, 8)) painter.add(s);
}

// What draw_view hands back to chat_window: whether a message row exists (the emoji picker is only
// drawn with one), the emoji button's rect that anchors the picker, its click, and a whisper
// handed to close_chat_tab at the end of the frame.
struct ViewOutcome {
  bool has_message_row = false;
  Rect emoji_button;
  bool emoji_clicked = false;
  std::optional<Whisper> whisper;
};

// A lasting empty list: a conditional whose arms are both lvalues binds to the stored conversation
// in place, where a temporary arm would make it copy the conversation.
const std::vector<ChatLine>& no_lines() {
  static const std::vector<ChatLine> none;
  return none;
}

// Muted wrapped text, also recorded with the context as a Label widget; the optional hover adds a
// tooltip.
void state_label(look::Area& ui, std::string_view text, std::optional<std::string_view> hover = std::nullopt) {
  const auto r = shell::wrapped_label(ui, text, FontId::proportional(12), palette::kMuted);
  ui.ctx().record_widget({r.id, look::WidgetRole::Label, std::string(text), r.rect, true, false, r.hovered, false, 0});
  if (hover) shell::hover_text(r, *hover);
}

// The feed well, the view's content inside it, and the message row.
ViewOutcome draw_view(AppState& app, look::Area& ui, const look::LookKit& kit, const ChatView& view, Rect column,
                      const std::vector<RecentChatEntry>* /*unused*/) {
  SocialState& s = app.social;
  look::UiContext& ctx = ui.ctx();
  const auto& model = s.net.model;
  const FeedLook feed{s.prefs, app.emoji, kit, &s.together_link_clicked};
  ViewOutcome out;
  // The recent-chats list has no message row, so its well runs down to the column's foot.
  const float entry_h = view.kind == ChatView::RecentChats ? 0 : chat_var("entry-h", 34);
  const float entry_gap = chat_var("entry-gap", 4);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  // The well starts at the cursor and stops above the message row; the max keeps its height from
  // going negative in a short column.
  const Rect well{{column.min.x, top.y}, {column.max.x, std::max(top.y, column.max.y - entry_h)}};
  {
    look::Painter painter = ui.painter();
    for (const auto& shape : look::dark_panel_shape(kit, well, kStripTint)) painter.add(shape);
    // The inner fill follows the background strength preference through feed_background.
    const Color32 bg = feed_background(s.prefs.window.opacity);
    painter.mesh(look::gradient_rect_mesh(kit.white, well.shrink(5), bg, bg));
  }
  const Rect content = well.shrink(10);
  std::optional<std::string> line;
  {
    shell::ChildRegion child("chat-view", content);
    look::Area inside(ctx);
    // The height left below the cursor, never under 64 points.
    auto rest_height = [&] { return std::max(content.max.y - ImGui::GetCursorScreenPos().y, 64.0f); };
    switch (view.kind) {
      case ChatView::RecentChats: {
        shell::label(inside, "Recent chats", FontId::proportional(15), palette::kGold);
        if (s.link_connected) {
          if (model.own_code.empty()) {
            play_once_notice(inside);
          } else {
            auto entries = recent_chat_entries(model);
            // Newest first; stable so entries with equal times keep the order recent_chat_entries
            // gave.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const RecentChatEntry& a, const RecentChatEntry& b) { return a.time > b.time; });
            if (entries.empty()) {
              const auto r = shell::label(inside, "No chats yet.", FontId::proportional(12), palette::kMuted);
              ctx.record_widget({r.id, look::WidgetRole::Label, "No chats yet.", r.rect, true, false, r.hovered, false, 0});
              shell::hover_text(r, "Click a friend in Brusk Net to start one.");
            } else {
              std::optional<std::string> chosen;
              {
                shell::ChildRegion scroll("recent-chats",
                                          Rect::from_min_size(ImGui::GetCursorScreenPos(), {inside.available_width(), rest_height()}),
                                          true);
                look::Area rows(ctx);
                chosen = recent_chat_rows(rows, entries, model.unread, app.emoji);
              }
              // The choice is applied after the scroll region's scope has closed it.
              if (chosen) open_chat_tab(s, *chosen);
            }
          }
        } else {
          const ImVec2 at = ImGui::GetCursorScreenPos();
          ImGui::Dummy({inside.available_width(), 18});
          // Without a link, the status line stands where the list would be.
          social_status_line(s, inside, at.x + 6, at.y + 9);
        }
        break;
      }
      case ChatView::Room: {
        const RoomKind k = view.room;
        const std::string_view label = k == kWorldRoom ? "World" : "LFG";
        const RoomState state = room_state(s, k);
        if (std::holds_alternative<RoomSignIn>(state)) {
          state_label(inside, room_text::kSignIn);
        } else if (const auto* closed = std::get_if<RoomClosed>(&state)) {
          if (closed->sentence == room_text::kPlayOnce) play_once_notice(inside);
          else if (closed->sentence == room_text::kNotConnected) state_label(inside, closed->sentence, kRoomsFault);
          else state_label(inside, closed->sentence);
        }
        // A refusal or the sending notice shows in red above the lines, whatever the room's state.
        if (auto it = s.room_errors.find(k); it != s.room_errors.end()) {
          const auto r = shell::wrapped_label(inside, it->second, FontId::proportional(12), palette::kAlarmRed);
          ctx.record_widget({r.id, look::WidgetRole::Label, it->second, r.rect, true, false, r.hovered, false, 0});
        }
        std::vector<ChatLine> lines;
        std::vector<LeftOutRows> left_out;
        // Room lines become ChatLines for the feed, and their ids are kept in the same order so
        // left_out_rows can place the rows the room left out among them.
        if (auto v = s.room_views.find(k); v != s.room_views.end()) {
          lines.reserve(v->second.lines.size());
          std::vector<std::uint64_t> ids;
          ids.reserve(v->second.lines.size());
          for (const auto& l : v->second.lines) {
            lines.push_back(room_line_to_chat_line(l, model.own_code));
            ids.push_back(l.id);
          }
          left_out = left_out_rows(ids, v->second.left_out);
        }
        chat_feed_area(inside, lines, label, rest_height(), feed, {}, left_out);
        break;
      }
      case ChatView::Conversation: {
        // Connected but without an own code, the play-once notice shows above the conversation.
        if (s.link_connected && model.own_code.empty()) play_once_notice(inside);
        auto it = model.conversations.find(view.code);
        chat_feed_area(inside, it == model.conversations.end() ? no_lines() : it->second, view.code, rest_height(), feed,
                       whisper_outbox_rows(s, feed, view.code));
        break;
      }
      case ChatView::Channel: {
        const auto* lines = find_by_key(s.channel_lines, view.channel);
        chat_feed_area(inside, lines ? *lines : no_lines(), "channel-" + channel_key_text(view.channel), rest_height(),
                       feed, channel_outbox_rows(s, feed, view.channel));
        break;
      }
    }
  }
  // The recent-chats list ends here with a default outcome: no message row, so no emoji picker.
  if (view.kind == ChatView::RecentChats) return out;

  out.has_message_row = true;
  const Rect row{{column.min.x, well.max.y + entry_gap}, column.max};
  {
    shell::ChildRegion child("chat-message-row", row);
    look::Area inside(ctx);
    ImGui::SetCursorScreenPos({row.min.x, row.center().y - 13});
    const EmojiButton button = emoji_button(inside, kit, app.emoji, s.emoji_picker_open);
    out.emoji_button = button.response.rect;
    out.emoji_clicked = button.clicked;
    ImGui::SameLine(0, 6);
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, row.min.y});
    // The entry takes the rest of the row, at least 17 points wide.
    const float width = std::max(row.max.x - ImGui::GetCursorScreenPos().x, 17.0f);
    switch (view.kind) {
      case ChatView::Room: {
        const RoomKind k = view.room;
        const RoomState state = room_state(s, k);
        std::string hint;
        std::optional<std::string_view> hover;
        if (std::holds_alternative<RoomSignIn>(state)) {
          hint = room_text::kSignIn;
        } else if (const auto* closed = std::get_if<RoomClosed>(&state)) {
          hint = closed->sentence;
          if (closed->sentence == room_text::kNotConnected) hover = kRoomsFault;
        } else {
          hint = s.room_pending.contains(k) ? std::string("Sending\xE2\x80\xA6")
                                            : fmt::format("Write to {}", k == kWorldRoom ? "World" : "LFG");
        }
        // operator[] creates an empty draft the first time a room is written to; `before` tells a
        // plain edit apart from a send.
        std::string& draft = s.room_drafts[k];
        const std::string before = draft;
        if (auto sent = chat_entry(inside, kit, draft, hint, width, hover,
                                    {.most_characters = chat_guard::kRoomLineLimit, .emoji = &app.emoji})) {
          // While an earlier line is pending, the new one stays in the box under the sending
          // notice; a refused line also stays, with the refusal as its error. Only an accepted
          // line leaves the box for room_pending and clears the error.
          if (s.room_pending.contains(k)) {
            draft = std::move(*sent);
            s.room_errors[k] = std::string(kSendingLast);
          } else if (auto refused = submit_room_line(s, k, *sent)) {
            draft = std::move(*sent);
            s.room_errors[k] = std::move(*refused);
          } else {
            s.room_pending[k] = std::move(*sent);
            s.room_errors.erase(k);
          }
        } else if (draft != before) {
          forget_refusal(s, k);
        }
        break;
      }
      case ChatView::Conversation: {
        // The conversation shown is taken to be the last tab; writing in it also unfolds that tab.
        ChatTab& tab = s.chat_tabs.back();
        tab.folded = false;
        const std::string_view hint = s.link_connected ? "Write a message" : "Not connected: messages can't be sent";
        if (auto sent = chat_entry(inside, kit, tab.draft, hint, width, std::nullopt, {.emoji = &app.emoji})) {
          // The whisper is only handed back here and goes out through close_chat_tab at the end of
          // chat_window; offline, the text returns to the box.
          if (s.link_connected) out.whisper = Whisper{view.code, std::move(*sent)};
          else tab.draft = std::move(*sent);
        }
        break;
      }
      case ChatView::Channel: {
        std::string& draft = entry_by_key(s.channel_drafts, view.channel);
        const std::string_view hint = s.link_connected ? "Write to channel" : "Not connected";
        // True while an identical line for this channel already waits in the outbox; the entry
        // receives it as on_its_way.
        const auto on_its_way = [&s, channel = view.channel](std::string_view words) {
          OutgoingLine line;
          line.channel = channel;
          line.text = std::string(words);
          return outbox_waiting(s.outbox, line);
        };
        if (auto sent = chat_entry(inside, kit, draft, hint, width, std::nullopt,
                                    {.emoji = &app.emoji, .on_its_way = on_its_way})) {
          // Words still on their way are not sent a second time.
          if (s.link_connected && !on_its_way(*sent))
            send_channel_request(s, protocol::SayInChannel{view.channel, *sent}, MonoClock::now(), true);
          // The box keeps the line until the service's echo of it comes back.
          entry_by_key(s.channel_drafts, view.channel) = std::move(*sent);
        }
        break;
      }
      case ChatView::RecentChats: break;
    }
  }
  return out;
}

}  // namespace

Color32 feed_background(float opacity) {
  auto scaled = [&](float v) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v * opacity + 0.5f), 0, 255));
  };
  return Color32::premultiplied(scaled(16), scaled(15), scaled(14), scaled(255));
}

bool insert_emoji(std::string& draft, std::string_view emoji_text, bool room) {
  // Room drafts are capped at 240 characters, others at kMessageLimit bytes; a result past the cap
  // leaves the draft unchanged and returns false. A 238-character room draft plus a 3-character
  // emoji makes 241 and is refused.
  if (room) {
    if (char_count(draft) + char_count(emoji_text) > 240) return false;
  } else if (draft.size() + emoji_text.size() > kMessageLimit) {
    return false;
  }
  draft += emoji_text;
  return true;
}

bool insert_picked_emoji(SocialState& s, const ChatView& view, std::string_view emoji_text) {
  switch (view.kind) {
    case ChatView::Room: return insert_emoji(s.room_drafts[view.room], emoji_text, true);
    case ChatView::Conversation: {
      // Unlike the message row, the tab is found by its code; with no matching tab nothing is
      // inserted.
      auto tab = std::find_if(s.chat_tabs.begin(), s.chat_tabs.end(), [&](const ChatTab& t) { return t.code == view.code; });
      return tab != s.chat_tabs.end() && insert_emoji(tab->draft, emoji_text, false);
    }
    case ChatView::Channel: return insert_emoji(entry_by_key(s.channel_drafts, view.channel), emoji_text, false);
    case ChatView::RecentChats: return false;
  }
  return false;
}

void chat_window(AppState& app, look::Area& ui, Rect rect, const look::LookKit& kit) {
  SocialState& s = app.social;
  look::UiContext& ctx = ui.ctx();
  // Polled first, so this frame draws the latest social state.
  poll_social(s);
  {
    look::Painter painter = ui.painter();
    look::paint_ornate_frame(kit, painter, rect, 0);
  }
  const float inset = chat_var("inset", 16), spacing = chat_var("spacing", 4);
  const float bar_h = chat_var("bar-h", 34), pad_x = chat_var("bar-pad-x", 6), pad_y = chat_var("bar-pad-y", 3);
  const float bar_gap = chat_var("bar-gap", 6), menu_gap = chat_var("menu-gap", 6);
  const Rect column = rect.shrink(inset);
  // Fixed for the whole frame: a choice made in the strip below changes state that shows only next
  // frame, while draw_view still draws this view.
  const ChatView view = choose_chat_view(s);
  // Where the message row would sit, stored whether or not the view has one.
  s.message_row_place = Rect{{column.min.x, column.max.y - chat_var("entry-h", 34)}, column.max};

  Rect settings_button;
  bool close_clicked = false;
  ViewOutcome outcome;
  {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {spacing, spacing});
    shell::ChildRegion col("chat-window", column);
    look::Area inside(ctx);

    // The bar strip.
    const Rect bar{column.min, {column.max.x, column.min.y + bar_h}};
    {
      look::Painter painter = inside.painter();
      for (const auto& shape : look::dark_panel_shape(kit, bar, kStripTint)) painter.add(shape);
    }
    const Rect bar_inner{{bar.min.x + pad_x, bar.min.y + pad_y}, {bar.max.x - pad_x, bar.max.y - pad_y}};
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {bar_gap, spacing});
    ImGui::SetCursorScreenPos({bar_inner.min.x, bar_inner.center().y - 13});
    {
      const auto r = look::kit_button(inside, kit, "##chat-settings", emoji_icon(app.emoji, ctx, "2699"), 16,
                                      FontId::proportional(12), 26, 8, 7, s.chat_menu_open, false, true);
      ctx.record_widget({r.id, look::WidgetRole::Button, "Chat settings", r.rect, true, s.chat_menu_open, r.hovered,
                         r.clicked, 0});
      shell::hover_text(r, "Chat settings: Change chat reading and appearance options.");
      settings_button = r.rect;
      // Toggling the menu always closes the emoji picker, and the emoji button does the reverse,
      // so a click never leaves both open.
      if (r.clicked) {
        s.chat_menu_open = !s.chat_menu_open;
        s.emoji_picker_open = false;
      }
    }
    if (view.kind == ChatView::Conversation) {
      shell::RightToLeftRow row(ctx, "chat-bar-right", bar_inner.max.x, bar_inner.center().y, bar_gap);
      row.item("close", [&] { close_clicked = close_view_button(inside, kit, app.emoji); });
    }
    ImGui::PopStyleVar();
    // The next row starts just under the bar, its y rounded to a 1/32 point.
    ImGui::SetCursorScreenPos({column.min.x, std::round((bar.max.y + spacing) * 32) / 32});

    // The views strip.
    if (s.rooms_sender || !s.chat_tabs.empty()) {
      const StripChoice choice =
          channel_views_strip(inside, kit, s, app.emoji, view, conversation_entries(s), column.max.x);
      if (choice.channel) {
        s.chosen_channel = *choice.channel;
        // Choosing a channel also asks the service to open it.
        send_channel_request(s, protocol::OpenChannel{*choice.channel, 0}, MonoClock::now(), true);
      } else if (choice.conversation) {
        open_chat_tab(s, *choice.conversation);
      } else if (choice.room) {
        s.room_view = *choice.room;
        // A room takes over from any chosen channel.
        s.chosen_channel.reset();
      }
    }
    outcome = draw_view(app, inside, kit, view, column, nullptr);
    ImGui::PopStyleVar();
  }
  if (outcome.emoji_clicked) {
    s.emoji_picker_open = !s.emoji_picker_open;
    s.chat_menu_open = false;
  }

  // Escape closes both pop-ups and skips drawing them this frame; below it also closes the
  // channels window.
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
  if (escape) {
    s.chat_menu_open = false;
    s.emoji_picker_open = false;
  }
  if (!escape && s.chat_menu_open) {
    shell::ForegroundArea popup("chat-settings-popup", {settings_button.min.x, settings_button.max.y + menu_gap}, {0, 0});
    popup_panel(kit, ctx, popup.rect());
    look::Area inside(ctx);
    std::uint8_t action = kViewActionNone;
    // The panel edits s.prefs in place; the file is written only on frames where it reports a
    // change.
    if (chat_options_panel(inside, kit, s.prefs, app.emoji, s.option_section, action)) save_chat_settings(s.prefs);
    if (action == kViewActionCopy) {
      // Copy works only for a room or a conversation; for other views `lines` stays empty and the
      // clipboard is left alone.
      std::optional<std::vector<ChatLine>> lines;
      if (view.kind == ChatView::Room) {
        lines.emplace();
        if (auto v = s.room_views.find(view.room); v != s.room_views.end())
          for (const auto& l : v->second.lines) lines->push_back(room_line_to_chat_line(l, s.net.model.own_code));
      } else if (view.kind == ChatView::Conversation) {
        auto it = s.net.model.conversations.find(view.code);
        lines = it == s.net.model.conversations.end() ? std::vector<ChatLine>{} : it->second;
      }
      if (lines) {
        const std::string text = chat_view_text(*lines, s.prefs.reading.timestamps, current_local_offset());
        ImGui::SetClipboardText(text.c_str());
      }
    } else if (action != kViewActionNone && view.kind == ChatView::Conversation) {
      s.net.model.conversations.erase(view.code);  // the service keeps its own copy
    }
  }
  if (!escape && s.emoji_picker_open && outcome.has_message_row) {
    // Anchored at the emoji button's top-right corner with pivot (1, 1), so the picker opens above
    // and to the left, menu_gap clear of the button.
    const ImVec2 corner{outcome.emoji_button.max.x, outcome.emoji_button.min.y - menu_gap};
    shell::ForegroundArea popup("chat-emoji-popup", corner, {1, 1});
    popup_panel(kit, ctx, popup.rect());
    look::Area inside(ctx);
    const PickerResult picked = emoji_picker(inside, kit, s.picker, app.emoji, s.prefs);
    if (picked.favourites_changed) save_chat_settings(s.prefs);
    if (picked.picked) {
      // The picked code is turned back into its text; a code without text inserts nothing.
      if (auto text = chat_ui::emoji_text_for_code(*picked.picked)) {
        // Inserting into a room draft counts as an edit, so a stale refusal is cleared just as
        // when typing.
        if (insert_picked_emoji(s, view, *text) && view.kind == ChatView::Room) forget_refusal(s, view.room);
      }
    }
  }

  if (s.channels_window_open) {
    if (escape) s.channels_window_open = false;
    else s.channels_window_chat = rect;  // drawn by chat_channels_window, over the windows on the page
  }

  // close_chat_tab both closes and sends: a close click closes the last tab and passes no whisper;
  // otherwise nothing closes and any whisper from the message row goes out.
  if (close_clicked) {
    close_chat_tab(s, !s.chat_tabs.empty(), s.chat_tabs.empty() ? 0 : s.chat_tabs.size() - 1, std::nullopt);
  } else {
    close_chat_tab(s, false, 0, std::move(outcome.whisper));
  }
}

void chat_channels_window(AppState& app, look::Area& ui, Rect page) {
  SocialState& s = app.social;
  // Taking the rect clears it, so the window draws only on frames in which chat_window ran and set
  // it.
  const std::optional<Rect> chat = std::exchange(s.channels_window_chat, std::nullopt);
  if (!chat || !s.channels_window_open) return;
  look::UiContext& ctx = ui.ctx();
  const look::LookKit kit = look::clone_ui_art(app.look);
  // 420 wide and as high as its body, which scrolls past 500 points.
  ImGui::SetNextWindowSize({420, 0}, ImGuiCond_Always);
  // Placed relative to the chat card only the first time; later frames keep the player's position,
  // subject to the clamp below.
  ImGui::SetNextWindowPos({chat->min.x + 20, chat->min.y + 40}, ImGuiCond_FirstUseEver);
  bool open = true;
  if (ImGui::Begin("Chat channels", &open,
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize)) {
    // Opened from the chat card at the foot of the page, its list would run
    // off the bottom: it is kept whole inside the page, under the window's
    // frame, and in front of the music windows that stand over the page.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    // Keeps the window inside the page; the max pins it to the page's top-left when the window is
    // larger than the page.
    const ImVec2 fit{std::clamp(pos.x, page.min.x, std::max(page.min.x, page.max.x - size.x)),
                     std::clamp(pos.y, page.min.y, std::max(page.min.y, page.max.y - size.y))};
    if (fit.x != pos.x || fit.y != pos.y) ImGui::SetWindowPos(fit);
    look::Area inside(ctx);
    std::vector<protocol::FriendEntry> friends;
    if (s.net.model.friend_list) friends = s.net.model.friend_list->friends;
    std::vector<protocol::ChannelRequest> requests;
    {
      // At most 500 high, shrinking to what the body held last frame.
      ImGuiStorage* store = ImGui::GetStateStorage();
      const ImGuiID key = ImGui::GetID("chat-channels-height");
      // The body's height from last frame, 500 until first measured, clamped to 64..500 for the
      // child.
      const float last = store->GetFloat(key, 500);
      const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
      ImGui::BeginChild("chat-channels-scroll", {width, std::clamp(last, 64.0f, 500.0f)}, false);
      look::Area body(ctx);
      const float start = ImGui::GetCursorPosY();
      requests = chat_channels_body(body, s, friends, kit, app.emoji);
      const float used = ImGui::GetCursorPosY() - start;
      ImGui::EndChild();
      // A changed height is stored and another frame requested, so the child fits the body one
      // frame later.
      if (std::abs(used - last) > 0.5f) {
        store->SetFloat(key, used);
        ctx.request_repaint();
      }
    }
    // Requests from the body go out after its child region has ended.
    for (auto& r : requests) send_channel_request(s, std::move(r), MonoClock::now(), true);
  }
  ImGui::End();
  // Picks up a click on the title bar's close button.
  s.channels_window_open = open;
}

}  // namespace brusk::app::social
