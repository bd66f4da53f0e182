#include "app/crash_panel.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "app/launcher_app.h"
#include "app/popups.h"
#include "app/ui_bits.h"
#include "look/fonts.h"
#include "look/widgets.h"
#include "shell/ui_util.h"
#include "start/plan.h"

namespace brusk::app {

namespace fs = std::filesystem;
namespace palette = look::palette;

namespace {

constexpr float kReportAreaMaxHeight = 300;

using shell::hover_text;

// The report's JSON in a scroll area that shrinks to its text, at most 300
// points high. The text's height is known once it was laid out, so the area
// takes last frame's.
void report_text_area(look::Area& ui, const std::string& json) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID("report-json-height");
  const float known = storage->GetFloat(key, kReportAreaMaxHeight);
  const float shown = std::clamp(known, 1.0f, kReportAreaMaxHeight);
  // A child scrolled out of sight lays nothing out: its height is measured
  // only when it was drawn.
  if (ImGui::BeginChild("report-json", ImVec2(0, shown), false,
                        known > kReportAreaMaxHeight ? 0 : ImGuiWindowFlags_NoScrollbar)) {
    label(ui, json, look::FontId::proportional(12), palette::kParchment);
    storage->SetFloat(key, std::max(ImGui::GetCursorPosY(), 1.0f));
  }
  ImGui::EndChild();
}

}  // namespace

CrashPanelView crash_panel_view(const crash::CrashSendState& state, bool start_in_progress) {
  CrashPanelView view;
  view.make_report_enabled = !start_in_progress;
  view.result_line = state.manual_result;
  if (state.pending_report) {
    view.report_on_offer = true;
    view.report_json = state.pending_report->json;
  }
  view.sending = state.result_channel != nullptr;
  view.status_text = state.status_text;
  return view;
}

bool crash_panel_step(crash::CrashSendState& state, const crash::ThreadStarter& start) {
  crash::check_always_send(state, start);
  return crash::poll_report_send(state);
}

std::optional<std::string> start_plan_work_folder_of(const fs::path& game_folder) {
  auto plan = start::load_start_plan(game_folder, start::start_plan_signer_keys());
  if (!plan) return std::nullopt;
  return plan->work_dir;
}

void apply_crash_panel_action(crash::CrashSendState& state, CrashPanelAction action, const CrashPanelContext& context) {
  switch (action) {
    case CrashPanelAction::MakeReport: {
      const std::string work_folder = crash::start_plan_work_folder(context.game_folder, context.work_folder);
      state.manual_result = crash::make_manual_report(state, context.game_folder, work_folder, context.reveal);
      break;
    }
    case CrashPanelAction::Send: crash::choose_send(state, context.start); break;
    case CrashPanelAction::AlwaysSend: crash::choose_always_send(state, context.start); break;
    case CrashPanelAction::NotNow: crash::choose_not_now(state); break;
    case CrashPanelAction::AskBeforeSending: crash::ask_before_sending(state); break;
  }
}

void crash_report_panel(AppState& app, look::Area& ui) {
  // The window always makes the crash-send state; without one there is
  // nothing to make or send.
  if (!app.crash) return;
  crash::CrashSendState& state = *app.crash;
  const bool start_in_progress = app.start_events.has_value();
  const CrashPanelContext context{app.game_folder};
  ImGui::PushID("crash-report-panel");

  const auto make = gated_text_button(ui, !start_in_progress, app.look, crash::kMakeReportLabel);
  hover_text(make, crash::kMakeReportHover);
  // The package is written here, inside the frame: it takes a moment, and
  // the player asked for it.
  if (make.clicked) apply_crash_panel_action(state, CrashPanelAction::MakeReport, context);

  if (state.manual_result) label(ui, *state.manual_result, look::FontId::proportional(12), palette::kMuted);

  if (crash_panel_step(state, context.start)) ui.ctx().request_repaint_after(std::chrono::milliseconds(200));
  const CrashPanelView view = crash_panel_view(state, start_in_progress);

  std::optional<CrashPanelAction> clicked;
  if (view.report_on_offer) {
    label(ui, crash::kExactlyWhatIsSent, look::FontId::proportional(14), palette::kParchment);
    report_text_area(ui, view.report_json);
    if (look::text_button(ui, app.look, kSendLabel).clicked) clicked = CrashPanelAction::Send;
    ImGui::SameLine();
    const auto always = look::text_button(ui, app.look, kAlwaysSendLabel);
    hover_text(always, crash::kAlwaysSendHover);
    if (always.clicked) clicked = CrashPanelAction::AlwaysSend;
    ImGui::SameLine();
    if (look::text_button(ui, app.look, kNotNowLabel).clicked) clicked = CrashPanelAction::NotNow;
  }
  if (look::text_button(ui, app.look, crash::kAskBeforeSendingLabel).clicked) {
    clicked = CrashPanelAction::AskBeforeSending;
  }
  const std::string_view status =
      view.status_text.empty() && view.sending ? kSendingText : std::string_view(view.status_text);
  label(ui, status, look::FontId::proportional(12), palette::kParchment);
  ImGui::PopID();

  if (clicked) {
    apply_crash_panel_action(state, *clicked, context);
    // The answer shows on the next frame.
    ui.ctx().request_repaint();
  }
}

}  // namespace brusk::app
