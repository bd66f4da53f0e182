/*
 * Draws the player's own unconfirmed lines under a feed and acts on their buttons. outbox_rows
 * paints each line greyed and records it as a label widget. For a line marked undelivered it also
 * draws a hoverable note and Send again and Let go buttons. Clicks are only noted inside the loop
 * and applied after it, so the outbox the line pointers come from changes only once drawing is
 * done. The three factory functions return an empty function when nothing of that conversation
 * waits, and otherwise a closure that looks the lines up afresh on every draw.
 */
#include "app/social/outbox_rows.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

namespace {

using look::Color32;
using look::FontId;
namespace palette = look::palette;

// The words of a line not yet confirmed: greyed, so they read apart from
// the lines the service has.
constexpr Color32 kWaitingText = Color32::rgb(138, 131, 120);

}  // namespace

void outbox_rows(look::Area& ui, SocialState& s, const FeedLook& look, const std::vector<const OutgoingLine*>& lines) {
  // With no lines nothing is drawn and no repaint is requested.
  if (lines.empty()) return;
  look::UiContext& ctx = ui.ctx();
  const float font_size = look.prefs.reading.font_size;
  // Only the id of the last clicked button of each kind in this call is kept; both are applied
  // after the loop.
  std::optional<std::uint64_t> resend, forget;
  std::optional<OutboxClock::duration> next_deadline;
  const auto now = OutboxClock::now();
  for (const OutgoingLine* line : lines) {
    // Scopes the ids made below ("outbox-line" and the two buttons) to this line, so equal labels
    // on different rows stay distinct.
    ImGui::PushID(static_cast<int>(line->id));
    // The floor of 32 keeps the label from being laid out at zero or negative width in a very
    // narrow area.
    const float width = std::max(ui.available_width(), 32.0f);
    const std::string words = fmt::format("You: {}", line->text);
    const EmojiLabel label = emoji_label(ctx, words, font_size, kWaitingText, width);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Reserves the label's height at the full width so the next row starts below it; the label
    // itself is painted straight at origin.
    ImGui::Dummy({width, label.size().y});
    {
      look::Painter painter = ui.painter();
      label.paint(painter, look.emoji, origin);
    }
    const look::Rect row = look::Rect::from_min_size(origin, {label.size().x, label.size().y});
    ctx.record_widget({ImGui::GetID("outbox-line"), look::WidgetRole::Label, words, row, true, false, false, false, 0});
    if (!line->undelivered) {
      // Time left before the line's deadline, e.g. sent 27 s ago with a 30 s deadline gives 3 s.
      // It turns negative once the deadline has passed. The smallest value over all waiting lines
      // is kept.
      const auto left = line->sent_at + kDeliveryDeadline - now;
      if (!next_deadline || left < *next_deadline) next_deadline = left;
    } else {
      // The note centred on the height of the buttons beside it.
      const ImVec2 top = ImGui::GetCursorScreenPos();
      // Drops the note 6 pixels below the row top.
      ImGui::SetCursorScreenPos({top.x, top.y + 6});
      const auto note = shell::label(ui, kNotDelivered, FontId::proportional(12), palette::kAlarmRed);
      ctx.record_widget({note.id, look::WidgetRole::Label, std::string(kNotDelivered), note.rect, true, false,
                         note.hovered, false, 0});
      shell::hover_text(ctx, note, fmt::format("{} Its words are kept here.", line->reason));
      ImGui::SameLine(0, 8);
      // Moves back up to the row top, so the buttons start at the height the note had before its
      // 6-pixel drop.
      ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, top.y});
      // The button is disabled while the link is down. The prior state is restored afterwards, and
      // `was &&` keeps an area that was already disabled disabled.
      const bool was = ui.enabled();
      ui.set_enabled(was && s.link_connected);
      const auto again = look::text_button(ui, look.kit, fmt::format("{}##outbox-send", kSendAgain));
      ui.set_enabled(was);
      shell::hover_text(again, s.link_connected ? "Send this line again."
                                                : "Not connected: it can be sent again once Brusk Net is back.");
      // Checked again against the link, so a click recorded as the link drops does not queue a
      // resend.
      if (again.clicked && s.link_connected) resend = line->id;
      ImGui::SameLine(0, 6);
      const auto go = look::text_button(ui, look.kit, fmt::format("{}##outbox-forget", kLetGo));
      shell::hover_text(go, "Remove this line without sending it.");
      if (go.clicked) forget = line->id;
    }
    ImGui::PopID();
  }
  // A waiting line turns into "Not delivered" at its deadline even when
  // nothing else asks for a frame (a stalled link sends nothing).
  if (next_deadline)
    ctx.request_repaint_after(
        std::chrono::duration_cast<std::chrono::milliseconds>(*next_deadline) + std::chrono::milliseconds(20));

  // Forgetting is applied before any resend.
  if (forget) outbox_forget(s.outbox, *forget);
  if (resend) {
    // The line is found again by id, since the outbox may no longer hold it; if it is gone,
    // nothing is sent.
    auto it = std::find_if(s.outbox.lines.begin(), s.outbox.lines.end(),
                           [&](const OutgoingLine& l) { return l.id == *resend; });
    if (it != s.outbox.lines.end()) {
      // A line with neither a channel nor a group is a whisper.
      const bool whisper = !it->channel && !it->group;
      // The line is marked resent at this frame's time only when the send succeeds. A successful
      // whisper also clears the model's error code.
      if (send_to_link(s, outgoing_message(*it))) {
        outbox_resent(s.outbox, *resend, now);
        if (whisper) s.net.model.error_code = net_client::kNoSocialError;
      }
    }
  }
}

std::function<void(look::Area&)> whisper_outbox_rows(SocialState& social, const FeedLook& look, std::string code) {
  // An empty function tells the feed there is nothing to draw under it.
  if (outbox_whispers(social.outbox, code).empty()) return {};
  // social and look are captured by reference and must outlive the closure. The code is moved in,
  // and the waiting whispers are fetched again on each call.
  return [&social, &look, code = std::move(code)](look::Area& ui) {
    outbox_rows(ui, social, look, outbox_whispers(social.outbox, code));
  };
}

std::function<void(look::Area&)> channel_outbox_rows(SocialState& social, const FeedLook& look,
                                                     protocol::ChannelKey channel) {
  // Same pattern as the whisper rows, keyed by channel.
  if (outbox_channel(social.outbox, channel).empty()) return {};
  return [&social, &look, channel](look::Area& ui) {
    outbox_rows(ui, social, look, outbox_channel(social.outbox, channel));
  };
}


std::function<void(look::Area&)> group_outbox_rows(SocialState& social, const FeedLook& look, std::uint64_t group,
                                                   std::uint64_t channel) {
  // Same pattern, keyed by group and channel within it.
  if (outbox_group(social.outbox, group, channel).empty()) return {};
  return [&social, &look, group, channel](look::Area& ui) {
    outbox_rows(ui, social, look, outbox_group(social.outbox, group, channel));
  };
}

}  // namespace brusk::app::social
