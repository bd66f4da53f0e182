/*
 * Turns the social status byte into a coloured dot, a word and a hover sentence, draws the
 * chat-unlock notice, and converts room lines and conversations into chat lines and Recent chats
 * entries. The status line and the notice each draw, record themselves as Label widgets under
 * their shown text, and then attach a hover sentence.
 */
#include "app/social/status_line.h"

#include <imgui.h>

#include <fmt/format.h>

#include "app/social/status.h"
#include "look/fonts.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

namespace palette = look::palette;
using look::Color32;

std::string_view social_status_word(std::uint8_t status, std::string_view link_reason) {
  switch (status) {
    case kStatusChecking: return "Checking";
    case kStatusOffline: return "Offline";
    case kStatusSignedOut: return "Signed out";
    // Only the too-large reason changes the word; any other reason, empty included, reads
    // Connecting.
    case kStatusNotConnected: return link_reason == net_client::kTooLargeText ? kTooMuchWord : "Connecting";
    default: return "Online";
  }
}

std::string social_status_hover(std::uint8_t status, std::string_view link_reason) {
  switch (status) {
    case kStatusChecking: return "Asking the online service whether it answers.";
    case kStatusOffline:
      return "The online service is not answering, so Brusk Net and chat can't be reached right now.";
    case kStatusSignedOut: return "Sign in to see your friends.";
    case kStatusNotConnected:
      // The too-large reason gets a sentence about retrying appended; other reasons are shown as
      // they stand.
      if (link_reason == net_client::kTooLargeText)
        return fmt::format("{} The launcher tries again by itself, less often each time.", link_reason);
      return std::string(link_reason);
    default: return "Connected to Brusk Net.";
  }
}

look::Response social_status_line(const SocialState& s, look::Area& ui, float x, float y) {
  const std::uint8_t status = s.social_status;
  // Red only for offline and green only for online; checking, signed out, not connected and any
  // other byte get gold.
  const Color32 dot = status == kStatusOffline  ? palette::kAlarmRed
                      : status == kStatusOnline ? palette::kGreen
                                                : palette::kGold;
  look::Painter painter = ui.painter();
  painter.circle_filled({x + 4, y}, 4, dot);
  const std::string_view word = social_status_word(status, s.link_reason);
  auto g = look::layout_text(ui.ctx(), word, look::FontId::alegreya(12), palette::kMuted);
  // The dot spans x to x + 8; the word starts 6 points past it and is raised by half its height to
  // centre on y.
  painter.galley({x + 14, y - g->size.y / 2}, *g);
  // Hover is sensed from the dot's left edge to the word's end, at the word's height.
  const look::Rect area{{x, y - g->size.y / 2}, {x + 14 + g->size.x, y + g->size.y / 2}};
  const look::Response r = shell::sense_rect(ui, area, ImGui::GetID("social-status-line"), look::Sense::Hover);
  ui.ctx().record_widget({r.id, look::WidgetRole::Label, std::string(word), area, true, false, r.hovered, false, 0});
  // Recorded while it shows: it says why Brusk Net is not connected.
  shell::hover_text(ui.ctx(), r, social_status_hover(status, s.link_reason));
  return r;
}

look::Response play_once_notice(look::Area& ui) {
  const auto r = shell::label(ui, "Play once to unlock chat", look::FontId::proportional(14), palette::kGold);
  ui.ctx().record_widget({r.id, look::WidgetRole::Label, "Play once to unlock chat", r.rect, true, false, r.hovered,
                          false, 0});
  shell::hover_text(r,
                    "Brusk Net makes your chat player the first time you play. Start the game once, then chat opens "
                    "here.");
  return r;
}

ChatLine room_line_to_chat_line(const RoomLine& line, std::string_view own_code) {
  ChatLine out;
  out.sender = line.sender_code;
  // A name note is appended in brackets: name Wren with note away gives Wren (away).
  out.sender_display = line.name_note ? fmt::format("{} ({})", line.name, *line.name_note) : line.name;
  out.text = line.text;
  out.line_value = line.time;
  // An empty own code marks nothing as mine, even a line whose sender code is empty.
  out.mine = !own_code.empty() && own_code == line.sender_code;
  return out;
}

std::vector<RecentChatEntry> recent_chat_entries(const net_client::SocialModel& model) {
  std::vector<RecentChatEntry> out;
  for (const auto& [code, lines] : model.conversations) {
    if (lines.empty()) continue;
    const ChatLine& last = lines.back();
    const std::string name = net_client::friend_name_or_code(model, code);
    // The player's own last line is credited to You, so a preview reads Wren: You: hi.
    const std::string_view writer = last.mine ? std::string_view("You") : std::string_view(last.sender_display);
    out.push_back({code, last.line_value, fmt::format("{}: {}: {}", name, writer, last.text), name, std::string(writer),
                   last.text});
  }
  return out;
}

}  // namespace brusk::app::social
