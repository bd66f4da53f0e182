/*
 * Draws the card that confirms a block or collects a report reason, and turns what the player did
 * into a protocol message. The caller owns the pending form as an optional. block_report_window
 * draws the card, gathers a CardInput, then calls apply_card_outcome, which resets the form
 * (closing the card) and may queue the message.
 */
#include "app/block_report.h"

#include <imgui.h>

#include <fmt/format.h>

#include "app/popups.h"
#include "app/ui_bits.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"

namespace brusk::app {

namespace palette = look::palette;

std::string block_report_title(const PlayerReportForm& form) {
  if (const auto* b = std::get_if<BlockForm>(&form)) return fmt::format("Block {}?", b->shown_name);
  const auto& r = std::get<ReportForm>(form);
  return r.line ? fmt::format("Report {}'s line", r.shown_name) : fmt::format("Report {}", r.shown_name);
}

look::Rect block_report_card(const PlayerReportForm& form, ImVec2 c) {
  // These are half-heights: 150 high for Block, 332 for Report, and 380 wide.
  const float h = std::holds_alternative<BlockForm>(form) ? 75.0f : 166.0f;
  return look::Rect{{c.x - 190, c.y - h}, {c.x + 190, c.y + h}};
}

bool confirm_enabled(const PlayerReportForm& form) {
  // A report can be sent only once a reason is chosen; a block always can.
  if (const auto* r = std::get_if<ReportForm>(&form)) return r->reason.has_value();
  return true;
}

void apply_card_outcome(std::optional<PlayerReportForm>& form, const CardInput& in,
                        const SocialRequests::Sender* queue) {
  if (!form) return;
  // Cancel wins over confirm in the same frame.
  if (in.cancel) {
    form.reset();
    return;
  }
  // A confirm while disabled is ignored, so Escape can still close the card.
  if (in.confirm && confirm_enabled(*form)) {
    protocol::ClientMessage message;
    if (const auto* b = std::get_if<BlockForm>(&*form)) {
      message = protocol::BlockPlayer{b->name};
    } else {
      const auto& r = std::get<ReportForm>(*form);
      protocol::PlayerReport report;
      if (r.line) {
        report.target = protocol::ReportLine{r.name, r.line->id, r.line->text};
      } else {
        report.target = protocol::ReportPlayerName{r.name};
      }
      report.reason = *r.reason;
      message = std::move(report);
    }
    // The form closes even when there is no queue and the message is dropped.
    form.reset();
    if (queue != nullptr) queue->send(std::move(message));
    return;
  }
  if (in.escape) form.reset();
}

void block_report_window(std::optional<PlayerReportForm>& form, const look::LookKit& kit, look::UiContext& ctx,
                         look::Rect content, const SocialRequests::Sender* queue) {
  if (!form) return;
  const look::Rect card = block_report_card(*form, content.center());
  ImGui::SetNextWindowPos(card.min);
  ImGui::SetNextWindowSize(card.size());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::Begin("brusk-block-report", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground);
  look::Area ui(ctx);
  look::Painter painter = ui.painter();
  look::paint_ornate_frame(kit, painter, card, 0);
  look::paint_text_centered(painter, card.center().x, card.min.y + 22, block_report_title(*form),
                            look::FontId::proportional(16), palette::kGold);

  ImGui::SetCursorScreenPos({card.min.x + 18, card.min.y + 38});
  ImGui::BeginGroup();
  // The wrap position is relative to the window, which starts at the card's corner: 380 - 18
  // leaves 362.
  ImGui::PushTextWrapPos(card.max.x - 18 - card.min.x);
  if (std::holds_alternative<BlockForm>(*form)) {
    label(ui,
          "They are hidden from you everywhere and can't message you, ask to be your friend or invite you. A "
          "friendship between you ends.",
          look::FontId::proportional(14), palette::kParchment);
  } else {
    auto& r = std::get<ReportForm>(*form);
    label(ui, "What is it about? A moderator will look at it.", look::FontId::proportional(12), palette::kMuted);
    // A reason is its index in kReportReasons; a button shows as selected when it equals the
    // stored index.
    for (std::uint8_t i = 0; i < kReportReasons.size(); ++i) {
      const std::string text(kReportReasons[i]);
      if (ImGui::RadioButton(text.c_str(), r.reason == i)) r.reason = i;
    }
  }
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();

  // The buttons from the right edge: Cancel, then the confirm button.
  CardInput in;
  const bool block = std::holds_alternative<BlockForm>(*form);
  const float row_y = card.max.y - 42;
  ImGui::SetCursorScreenPos({card.max.x - 18 - 70, row_y});
  in.cancel = look::text_button(ui, kit, "Cancel").clicked;
  // The confirm button sits left of Cancel, with 70 points kept for "Block" and 110 for "Send
  // report".
  ImGui::SetCursorScreenPos({card.max.x - 18 - 70 - (block ? 70.0f : 110.0f), row_y});
  in.confirm = gated_text_button(ui, confirm_enabled(*form), kit, block ? "Block" : "Send report").clicked;
  // Only a fresh Escape press counts, not key repeats.
  in.escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  ImGui::End();
  ImGui::PopStyleVar();
  // Applied after the window ends, so a reset form is no longer drawn from the next frame on.
  apply_card_outcome(form, in, queue);
}

}  // namespace brusk::app
