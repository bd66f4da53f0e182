#pragma once
// The tools mode: the same program run with a tool word ("crash-report",
// "record-fps", "add-to-steam") runs that one tool instead of the launcher
// window, tells the player the outcome and ends with the tool's exit code:
// 0 done, 1 the tool failed or refused, 2 bad options or a game folder that
// cannot be worked out. In its messages the program calls itself "the
// starter".
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

namespace brusk::app {

using platform::MessageLevel;

enum class Tool { CrashReport, RecordFps, AddToSteam };

struct ToolOptions {
  std::optional<std::string> root;    // the game folder as typed
  std::optional<std::string> reason;  // for a crash report
  bool no_open = false;               // no boxes or folder windows (crash report, Record FPS)
  std::optional<std::int32_t> exit_code;
  bool collect_only = false;  // Record FPS: report at once
  friend bool operator==(const ToolOptions&, const ToolOptions&) = default;
};

// How the tools talk to the player and the desktop; tests record instead.
struct ToolIo {
  std::function<void(MessageLevel, std::string_view caption, std::string_view text)> show;
  std::function<void(std::string_view line)> print;
  // Shows the folder that holds a file, and a folder itself.
  std::function<void(const std::filesystem::path&)> reveal;
  std::function<void(const std::filesystem::path&)> open_folder;
};
// Boxes through the platform, lines on standard output, xdg-open.
ToolIo system_tool_io();

// Leading "-" removed, A-Z made lower case, nothing else changed.
std::string normalize_tool_word(std::string_view word);
// The first argument that is a tool word names the tool.
std::optional<Tool> find_tool(const std::vector<std::string>& args);
// The options of every argument; errors "unknown option {}", "{} needs a
// value", "-exit-code is a number".
std::expected<ToolOptions, std::string> parse_tool_options(const std::vector<std::string>& args);
// The game folder: the root made absolute (without touching the disk), else
// the program's folder when it or the settings' game folder is not a game
// folder, else the settings' game folder; then tidied.
std::expected<std::filesystem::path, std::string> tool_game_folder(const ToolOptions& options);
// Trailing "/" and "/." removed, unless nothing would be left.
std::filesystem::path tidy_game_folder(const std::filesystem::path& folder);

// Writes the line and a line feed to standard output; failures are ignored.
void print_tool_line(std::string_view text);

// The launcher copy in the launcher folder, put there from the running
// program when it is not a plain file yet; or the failure's text.
std::expected<std::filesystem::path, std::string> ensure_launcher_copy();

// The whole run: nothing when the arguments name no tool (the launcher
// starts), else the tool's exit code.
std::optional<int> run_tools_mode(const std::vector<std::string>& args);
std::optional<int> run_tools_mode(const std::vector<std::string>& args, const ToolIo& io);

// Create Crash Report for the game folder; the exit code.
int create_crash_report(const std::filesystem::path& game_folder, const ToolOptions& options, const ToolIo& io);

}  // namespace brusk::app
