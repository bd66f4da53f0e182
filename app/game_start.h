#pragma once
// The game start as the launcher runs it: the window's starter over the
// start library, and the start without a window for a Steam start.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/neighbours.h"
#include "app/play.h"
#include "crash/failed_start.h"
#include "platform/message_box.h"
#include "start/events.h"
#include "start/run.h"

namespace brusk::app {

// The window's starter; `service_address` picks the start's mode.
std::unique_ptr<GameStarter> launcher_game_starter(std::string service_address);

// An https service on another machine means online play; a service on this
// PC (or the plain http stand-in) runs the local world server.
start::StartMode start_mode_for(std::string_view service_address);

// The start library's event as the window's start channel carries it.
StartEvent to_app_event(const start::StartEvent& event);

// The offer's boxes as the system shows them: Yes/No and information boxes
// with the product title, and the package's folder opened.
crash::OfferDialogs system_offer_dialogs();

// What a start without a window calls out to; tests replace them.
struct NoWindowStartHooks {
  std::function<int(start::StartArgs, const start::EventSink&)> run_start = start::run_start_guarded;
  std::function<void(std::string_view)> show_fatal_error = platform::show_fatal_error;
  // The offer's two boxes and the folder reveal (also used to show a
  // package when there is no intake to offer it to).
  crash::OfferDialogs dialogs = system_offer_dialogs();
};

// Runs a start on the calling thread and answers its exit code. A failed
// start is shown in a message box; when it left a crash report and an
// intake address was given, the report is offered for sending.
int start_without_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host);
int start_without_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host,
                         const NoWindowStartHooks& hooks);

// After a start without a window failed: the failure text alone (and the
// package shown in its folder, when one was made) without a package or an
// intake address; with both, the offer to send the report.
void after_failed_start_without_window(const std::optional<std::string>& intake_address,
                                       const std::filesystem::path& game_folder, std::string_view failure_text,
                                       crash::QuietReportSlot& slot, const NoWindowStartHooks& hooks);

}  // namespace brusk::app
