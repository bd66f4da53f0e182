#pragma once
// The crash report panel at the end of the Report a bug pop-up: a report
// made by hand, the pending report shown exactly as it would be sent, the
// send prompt, the switch back from automatic sending and the last status.
// The decisions are plain functions of the crash-send state; drawing only
// shows them and hands the clicked button back.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "crash/failed_start.h"
#include "crash/sending.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {

class AppState;

inline constexpr std::string_view kSendLabel = "Send";
inline constexpr std::string_view kAlwaysSendLabel = "Always send";
inline constexpr std::string_view kNotNowLabel = "Not now";
// Shown while an upload is under way and nothing else has been said.
inline constexpr std::string_view kSendingText = "Sending the report...";

// What the panel shows this frame.
struct CrashPanelView {
  bool make_report_enabled = true;         // no game start in progress
  std::optional<std::string> result_line;  // the last manual report's outcome
  bool report_on_offer = false;            // the exact-JSON label, the JSON and the send prompt
  std::string report_json;
  bool sending = false;  // an upload is in flight
  std::string status_text;
  bool operator==(const CrashPanelView&) const = default;
};
CrashPanelView crash_panel_view(const crash::CrashSendState& state, bool start_in_progress);

// The panel's look at the send side each time it is drawn, in this order:
// the consent file for a newly read report, then the upload in flight. True
// while an upload is in flight: draw again within 200 milliseconds.
bool crash_panel_step(crash::CrashSendState& state,
                      const crash::ThreadStarter& start = crash::start_detached_thread);

// The buttons of the panel and of its send prompt.
enum class CrashPanelAction { MakeReport, Send, AlwaysSend, NotNow, AskBeforeSending };

// The start plan's work folder of a game folder, checked with the
// launcher's own start-plan signer keys; nothing when it cannot be loaded.
std::optional<std::string> start_plan_work_folder_of(const std::filesystem::path& game_folder);

// What the actions need besides the state; tests replace the outside calls.
struct CrashPanelContext {
  std::filesystem::path game_folder;  // the folder Play starts; base of manual reports
  crash::WorkFolderLookup work_folder = start_plan_work_folder_of;
  crash::RevealFn reveal = crash::reveal_in_explorer;
  crash::ThreadStarter start = crash::start_detached_thread;
};
void apply_crash_panel_action(crash::CrashSendState& state, CrashPanelAction action, const CrashPanelContext& context);

// Draws the panel once a frame while its pop-up is open.
void crash_report_panel(AppState& app, look::Area& ui);

}  // namespace brusk::app
