#pragma once
// The frame-rate report: one ZIP in the game folder's "Performance Reports"
// folder with the game's frame-time journal (packed as it is, never read),
// the UI timing lines of the game's logs, the hardware summary, the game's
// release and version texts, its graphics settings and a short explanation.
// Report files are redacted by exact replacement of the game folder's text
// by "<GAME>" and then the user folder's by "<USER>", and nothing more.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-basics/io_error.h"
#include "crash/envelope.h"

namespace brusk::app {

inline constexpr std::size_t kLogTailLimit = 16777216;

// The two texts report files are redacted with.
struct ReportFolders {
  std::string game;                 // the game folder as text
  std::optional<std::string> user;  // USERPROFILE, else HOME, when not empty
};
ReportFolders report_folders(const std::filesystem::path& game_folder);

// Every occurrence of the game text, then of the user text, replaced.
std::string redact_report_text(const ReportFolders& folders, std::string_view text);

// The performance lines of the game's four logs, each found log led by
// "--- game/<name> ---", lines joined by CR LF.
std::string collect_ui_performance(const std::filesystem::path& game_folder, const ReportFolders& folders);

// The lines of config.toml that set a graphics value, unchanged, joined by
// CR LF.
std::string extract_graphics_settings(std::string_view config_text);

// The REPORT.txt text for the start and finish times.
std::string fps_report_text(crash::SystemTime started, crash::SystemTime finished, bool timings_captured);

// Makes "KalumBruskThandrels-FPS-<stamp>.zip" in the reports folder (through
// a temporary name, so a failed report leaves no ZIP under that name) and
// then removes the capture folder when it lies directly in the reports
// folder. `hardware` gives the text of "hardware.json".
std::expected<std::filesystem::path, basics::IoError> make_fps_report(
    const std::filesystem::path& game_folder, const std::filesystem::path& reports_folder,
    const std::filesystem::path& capture_folder, std::string_view stamp, crash::SystemTime started,
    const std::function<std::string()>& hardware);

}  // namespace brusk::app
