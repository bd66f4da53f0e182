#pragma once
// The game start as the launcher runs it: the window's starter over the
// start library, and the start without a window for a Steam start.
#include <memory>
#include <string_view>

#include "app/neighbours.h"
#include "app/play.h"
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

// Runs a start on the calling thread and answers its exit code; failures
// are shown in a message box.
int start_without_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host);

}  // namespace brusk::app
