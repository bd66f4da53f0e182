#pragma once
// Record FPS: makes a capture folder in the game folder's "Performance
// Reports", starts the launcher copy with the variables that make the game
// keep a frame-time journal there, waits for that launcher to end and packs
// the frame-rate report. With collect_only it packs a report at once.
#include <filesystem>

#include "app/tools_mode.h"

namespace brusk::app {

inline constexpr std::string_view kRecordFpsCaption = "Record FPS";

// The exit code: 0 when a report ZIP was made, 1 otherwise.
int record_fps(const std::filesystem::path& game_folder, const ToolOptions& options, const ToolIo& io);

}  // namespace brusk::app
