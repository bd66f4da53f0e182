#pragma once
// The launcher's command line: one record, parsed once by start-up and copied
// whole to the window and to the start without a window.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brusk::basics {

struct LaunchOptions {
  std::filesystem::path root_folder;                       // "-root"; always absolute
  std::optional<std::string> crash_intake;                 // "-crash-intake"
  std::optional<std::filesystem::path> screenshot;         // "-screenshot"
  std::optional<std::string> preview;                      // "-preview"
  std::optional<std::string> service;                      // "-service"
  std::optional<std::string> notice;                       // "-notice"
  std::optional<std::filesystem::path> pass_folder;        // "-pass-folder"
  std::optional<std::string> update_source;                // "-update-source"
  std::optional<std::string> world_login_service_id;       // "--world-login-service-id"
  std::optional<std::pair<float, float>> position;         // "-at" x,y
  std::optional<std::pair<float, float>> size;             // "-size" w x h
  bool handoff = false;                                    // "-handoff"
  bool store_steam = false;                                // "-store steam"
  bool after_update = false;                               // "-after-update"

  // A screenshot or a preview makes the run a capture run.
  bool is_capture_run() const { return screenshot.has_value() || preview.has_value(); }
  bool operator==(const LaunchOptions&) const = default;
};

// What the parser needs from the process; tests pass their own.
struct LaunchEnvironment {
  std::filesystem::path current_folder;                 // base of a relative "-root"
  std::optional<std::filesystem::path> program_path;    // the running program, when known
};
LaunchEnvironment process_launch_environment();

// The developer tool's build manifest that marks a developer checkout
// (<checkout>/tools/brusk-dev/<this name>); the developer update steps test
// for the same file.
inline constexpr std::string_view kDevToolManifest = "build-manifest.toml";

// Arguments after the program's name. The error is the text shown inside
// "The launcher could not start: {}.".
std::expected<LaunchOptions, std::string> parse_launch_options(const std::vector<std::string>& args,
                                                               const LaunchEnvironment& env);
std::expected<LaunchOptions, std::string> parse_launch_options(const std::vector<std::string>& args);

}  // namespace brusk::basics
