/*
 * Runs one tool instead of the launcher. run_tools_mode finds the first tool word, parses every
 * argument into ToolOptions, works out the game folder, and then dispatch hands control to the
 * crash report, Record FPS or add-to-Steam tool. An option error or an unknown game folder ends
 * the run with 2 and an error box, before any tool runs; otherwise the tool's own return value is
 * the exit code. ToolIo carries every output to the player, so system_tool_io wires it to the
 * platform and callers can pass their own.
 */
#include "app/tools_mode.h"

#include <sys/stat.h>

#include <cstdio>

#include <fmt/format.h>

#include "app/steam_add.h"
#include "app/tools_fps.h"
#include "brusk-basics/game_folder.h"
#include "brusk-basics/launcher_copy.h"
#include "brusk-basics/launcher_settings.h"
#include "brusk-basics/text.h"
#include "brusk-basics/user_folder.h"
#include "crash/failed_start.h"
#include "crash/report_zip.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/system_error.h"

namespace brusk::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCrashCaption = "Create Crash Report";

struct ToolWord {
  std::string_view word;
  Tool tool;
};
// Words are compared after normalize_tool_word, so "--Record-FPS" also matches.
constexpr ToolWord kToolWords[] = {
    {"crash-report", Tool::CrashReport},
    {"record-fps", Tool::RecordFps},
    {"add-to-steam", Tool::AddToSteam},
};

std::optional<std::int32_t> read_exit_code(std::string_view text) {
  return basics::parse_decimal_i32(basics::trim_unicode_space(text));
}

// lstat does not follow links, so a symbolic link is never a plain file here, even one pointing at
// a regular file.
bool is_plain_file(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int dispatch(Tool tool, const fs::path& game, const ToolOptions& options, const ToolIo& io) {
  switch (tool) {
    case Tool::CrashReport:
      return create_crash_report(game, options, io);
    case Tool::RecordFps:
      return record_fps(game, options, io);
    case Tool::AddToSteam:
      return add_to_steam(game, io);
  }
  // Reached only for a value outside the enum.
  return 1;
}

}  // namespace

ToolIo system_tool_io() {
  ToolIo io;
  io.show = platform::show_tool_message;
  io.print = print_tool_line;
  io.reveal = crash::reveal_in_explorer;
  io.open_folder = [](const fs::path& folder) { platform::shell_open(folder.native()); };
  return io;
}

// Example: "--Crash-Report" becomes "crash-report".
std::string normalize_tool_word(std::string_view word) {
  while (!word.empty() && word.front() == '-') word.remove_prefix(1);
  return basics::ascii_lower(word);
}

// Arguments are checked in order and the first match wins: "record-fps crash-report" gives
// RecordFps.
std::optional<Tool> find_tool(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    const std::string word = normalize_tool_word(arg);
    for (const ToolWord& t : kToolWords) {
      if (word == t.word) return t.tool;
    }
  }
  return std::nullopt;
}

std::expected<ToolOptions, std::string> parse_tool_options(const std::vector<std::string>& args) {
  ToolOptions options;
  // A later repeat of an option overwrites the earlier one. Tool words pass as options and are
  // otherwise ignored.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string word = normalize_tool_word(args[i]);
    const bool takes_value = word == "root" || word == "reason" || word == "exit-code";
    if (takes_value) {
      if (i + 1 >= args.size()) return std::unexpected(fmt::format("{} needs a value", args[i]));
      // The next argument is taken as the value even when it looks like an option: "-reason
      // -no-open" sets the reason to "-no-open".
      const std::string& value = args[++i];
      if (word == "root") {
        options.root = value;
      } else if (word == "reason") {
        options.reason = value;
      } else {
        const auto code = read_exit_code(value);
        if (!code) return std::unexpected(std::string("-exit-code is a number"));
        options.exit_code = *code;
      }
    } else if (word == "no-open") {
      options.no_open = true;
    } else if (word == "collect-only") {
      options.collect_only = true;
    } else if (word != "crash-report" && word != "record-fps" && word != "add-to-steam") {
      return std::unexpected(fmt::format("unknown option {}", args[i]));
    }
  }
  return options;
}

// Example: "/games/x/./" becomes "/games/x". "/" would leave nothing, so it is kept as it is.
fs::path tidy_game_folder(const fs::path& folder) {
  const std::string& s = folder.native();
  std::string t = s;
  while (!t.empty() && t.back() == '/') t.pop_back();
  while (t.ends_with("/.")) t.resize(t.size() - 2);
  // The shorter-than-before test returns the original path object whenever nothing was trimmed.
  if (!t.empty() && t.size() < s.size() && !t.ends_with(":")) return fs::path(t);
  return folder;
}

std::expected<fs::path, std::string> tool_game_folder(const ToolOptions& options) {
  fs::path folder;
  if (options.root) {
    // Empty text is refused before fs::absolute is reached.
    if (options.root->empty()) return std::unexpected(std::string("cannot make an empty path absolute"));
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(*options.root), ec);
    if (ec) return std::unexpected(platform::system_error_text(ec));
    // Like the system's full-path service: "." and ".." resolved by text
    // alone; a trailing separator stays for the tidying below.
    folder = absolute.lexically_normal();
  } else {
    const auto program = platform::process_image_path();
    if (!program || !program->has_parent_path()) {
      return std::unexpected(std::string("the starter's own folder is unknown"));
    }
    const fs::path program_folder = program->parent_path();
    const auto settings = basics::read_launcher_settings();
    // The program's folder is also the fallback when game_folder_or gives nothing.
    folder = basics::game_folder_or(program_folder, settings.gameFolder).value_or(program_folder);
  }
  return tidy_game_folder(folder);
}

void print_tool_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::expected<fs::path, std::string> ensure_launcher_copy() {
  const fs::path folder = basics::launcher_folder();
  const fs::path copy = folder / basics::kLauncherCopyName;
  // An existing regular file is reused as it is; otherwise the copy is installed from the running
  // program's image.
  if (is_plain_file(copy)) return copy;
  const auto program = platform::process_image_path();
  if (!program) return std::unexpected(program.error());
  auto installed = basics::install_launcher_copy(folder, *program);
  if (!installed) {
    return std::unexpected(fmt::format("The launcher could not be copied to your user folder ({}).", installed.error()));
  }
  return *installed;
}

int create_crash_report(const fs::path& game_folder, const ToolOptions& options, const ToolIo& io) {
  // Without options, the report uses "Manual report" as its reason and 0 as its exit code.
  auto zip = crash::make_crash_zip(game_folder, "game", options.reason.value_or("Manual report"),
                                   options.exit_code.value_or(0));
  if (!zip) {
    const std::string text = fmt::format("The crash report could not be made ({}).", zip.error().message());
    io.print(text);
    if (!options.no_open) io.show(MessageLevel::Error, kCrashCaption, text);
    return 1;
  }
  io.print(fmt::format("Crash report ready: {}", zip->string()));
  if (!options.no_open) {
    // What is revealed is the file next to the ZIP with the same name and a .json extension.
    fs::path filtered = *zip;
    filtered.replace_extension("json");
    io.reveal(filtered);
    io.show(MessageLevel::Information, kCrashCaption,
            "The filtered report is ready. Sending is not available in this build.");
  }
  // The bare path is printed again as the last line, after the "ready" line.
  io.print(zip->string());
  return 0;
}

std::optional<int> run_tools_mode(const std::vector<std::string>& args) {
  return run_tools_mode(args, system_tool_io());
}

std::optional<int> run_tools_mode(const std::vector<std::string>& args, const ToolIo& io) {
  const auto tool = find_tool(args);
  if (!tool) return std::nullopt;
  // The error box is shown even with -no-open, because this path also runs when the options
  // themselves did not parse.
  auto fail = [&](const std::string& why) {
    io.show(MessageLevel::Error, platform::kProductTitle, fmt::format("The starter could not run this tool: {}.", why));
    return 2;
  };
  const auto options = parse_tool_options(args);
  if (!options) return fail(options.error());
  const auto game = tool_game_folder(*options);
  if (!game) return fail(game.error());
  return dispatch(*tool, *game, *options, io);
}

}  // namespace brusk::app
