// The tools runner: tool words, options and the game folder as tables; the
// real program's option errors, Create Crash Report and Add to Steam boxes,
// each with its exact text and exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/steam_add.h"
#include "app/tests/program_run.h"
#include "app/tests/tools_test_support.h"
#include "app/tools_mode.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app {
namespace {

namespace fs = std::filesystem;
using basics::testing::TempDir;
using testing_support::entry_named;
using testing_support::FakeSteamTree;
using testing_support::make_game_folder;
using testing_support::ProgramRun;
using testing_support::read_bytes;
using testing_support::read_zip;
using testing_support::run_program;
using testing_support::SteamStateLock;
using testing_support::tool_env;
using testing_support::write_bytes;

const fs::path kProgram = BRUSK_LAUNCHER_PROGRAM;

// Each pair is a word and its normal form: any run of leading hyphens is stripped, so "---"
// becomes empty, while a leading slash and inner hyphens stay. Only ASCII letters are lower-cased,
// so "-ÄRoot" becomes "Äroot".
TEST(ToolWords, OnlyLeadingHyphensGoAndOnlyAsciiLettersFold) {
  const std::pair<std::string, std::string> words[] = {
      {"--RECORD-FPS", "record-fps"}, {"/record-fps", "/record-fps"}, {"---", ""},
      {"-Exit-Code", "exit-code"},    {"-ÄRoot", "Äroot"},             {"no--open", "no--open"},
  };
  for (const auto& [word, normal] : words) EXPECT_EQ(normalize_tool_word(word), normal) << word;

  using Args = std::vector<std::string>;
  // find_tool scans the words in order and returns the first one whose normal form names a tool.
  // "crash-report record-fps" therefore gives CrashReport, and "/g" or "/record-fps" never match.
  const std::pair<Args, std::optional<Tool>> tools[] = {
      {{}, std::nullopt},
      {{"-root", "/g"}, std::nullopt},
      {{"/record-fps"}, std::nullopt},
      {{"--RECORD-FPS"}, Tool::RecordFps},
      {{"crash-report", "record-fps"}, Tool::CrashReport},
      // The tool pass knows nothing of values.
      {{"-reason", "record-fps", "crash-report"}, Tool::RecordFps},
      {{"-root", "/g", "Add-To-Steam"}, Tool::AddToSteam},
  };
  // The first argument labels a failing row, and the empty row is guarded so args[0] is never read
  // out of range.
  for (const auto& [args, tool] : tools) EXPECT_EQ(find_tool(args), tool) << (args.empty() ? "" : args[0]);
}

TEST(ToolOptionsPass, ValuesFlagsAndErrors) {
  using Args = std::vector<std::string>;
  // Reports the parse error text on failure and falls back to a default ToolOptions, so the
  // comparison that follows fails instead of reading a missing value.
  const auto ok = [](const Args& args) {
    auto parsed = parse_tool_options(args);
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed.value_or(ToolOptions{});
  };
  ToolOptions all;
  all.root = "-no-open";  // a value is taken whatever it looks like
  all.reason = "Froze at wave 3";
  all.exit_code = 7;
  all.collect_only = true;
  // Tool words are passed over by the option pass, option names fold like tool words, " 7 " is
  // read as 7 with its spaces ignored, and a flag given twice is still just true.
  EXPECT_EQ(ok({"crash-report", "-root", "-no-open", "--REASON", "Froze at wave 3", "-exit-code", " 7 ",
                "-Collect-Only", "record-fps", "-collect-only"}),
            all);
  EXPECT_TRUE(ok({"-no-open", "-no-open"}).no_open);
  // When an option repeats, the last value wins.
  EXPECT_EQ(ok({"-root", "a", "-root", "b"}).root, "b");
  // The accepted range is exactly that of a 32-bit int, with an optional leading sign.
  EXPECT_EQ(ok({"-exit-code", "+2147483647"}).exit_code, 2147483647);
  // Written as long long because 2147483648 alone does not fit in int before negation.
  EXPECT_EQ(ok({"-exit-code", "-2147483648"}).exit_code, -2147483648ll);
  EXPECT_EQ(ok({"-reason", ""}).reason, "");

  // "needs a value" names the option as typed ("-Reason"), while the number error always uses the
  // folded name ("-EXIT-CODE" gives "-exit-code"). One past the int maximum, a bare sign, trailing
  // letters and an empty value are all rejected.
  const std::pair<Args, std::string> errors[] = {
      {{"crash-report", "-Reason"}, "-Reason needs a value"},
      {{"-root"}, "-root needs a value"},
      {{"crash-report", "-verbose"}, "unknown option -verbose"},
      {{"-no-open", "/record-fps"}, "unknown option /record-fps"},
      {{"-exit-code", "2147483648"}, "-exit-code is a number"},
      {{"-exit-code", "+"}, "-exit-code is a number"},
      {{"-exit-code", "7x"}, "-exit-code is a number"},
      {{"-EXIT-CODE", ""}, "-exit-code is a number"},
      // The pass stops at the first failure.
      {{"-bogus", "-exit-code", "x"}, "unknown option -bogus"},
  };
  for (const auto& [args, text] : errors) {
    const auto parsed = parse_tool_options(args);
    // ASSERT, not EXPECT, so error() is never read from a successful result.
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), text);
  }
}

TEST(ToolGameFolder, MadeAbsoluteAndTidied) {
  // Tidying is purely on the text: one trailing slash or "/." goes, but "//./." keeps a trailing
  // slash, "/" stays root, and "Game." and "a:/" are untouched.
  const std::pair<std::string, std::string> tidy[] = {
      {"/g/Game/", "/g/Game"},   {"/g/Game/.", "/g/Game"},    {"/g/Game//./.", "/g/Game/"},
      {"/g/Game/./", "/g/Game"}, {"/", "/"},                  {"/g/Game", "/g/Game"},
      {"/g/Game.", "/g/Game."},  {"/g/a:/", "/g/a:/"},
  };
  for (const auto& [in, out] : tidy) EXPECT_EQ(tidy_game_folder(in).string(), out) << in;

  // The working folder is moved into the temporary folder so a relative root resolves there, and
  // it is put back at the end.
  TempDir t;
  const fs::path here = fs::current_path();
  fs::current_path(t.path);
  ToolOptions options;
  options.root = "Games/Game/./x/..//";
  // "x/.." collapses and the trailing "//" goes, leaving t/Games/Game.
  EXPECT_EQ(tool_game_folder(options), t.path / "Games/Game");
  options.root = "/d/Games/Game/./";
  EXPECT_EQ(tool_game_folder(options), fs::path("/d/Games/Game"));
  options.root = "";
  // An empty root is the one case that fails, and the program reports this same text (see
  // EveryOptionErrorIsOneBoxAndCodeTwo).
  EXPECT_EQ(tool_game_folder(options).error(), "cannot make an empty path absolute");
  fs::current_path(here);
}

// ---------------------------------------------------------------- the real program

class ToolsProgram : public ::testing::Test {
 protected:
  // Every run uses tool_env's temporary home, with a fake xdg-open first on PATH that appends
  // whatever it is asked to open to t/opened.txt. The run has a 120-second limit.
  ProgramRun run(const std::vector<std::string>& args) {
    return run_program(kProgram, args, tool_env(t.path),
                       {.cwd = t.path, .scratch = t.path, .time_limit = std::chrono::seconds(120)});
  }
  TempDir t;
};

TEST_F(ToolsProgram, EveryOptionErrorIsOneBoxAndCodeTwo) {
  using Args = std::vector<std::string>;
  const std::pair<Args, std::string> cases[] = {
      {{"crash-report", "-Reason"}, "-Reason needs a value"},
      {{"record-fps", "-verbose", "-no-open"}, "unknown option -verbose"},
      {{"add-to-steam", "-exit-code", "7x"}, "-exit-code is a number"},
      {{"-root", "", "crash-report"}, "cannot make an empty path absolute"},
  };
  for (const auto& [args, why] : cases) {
    const ProgramRun r = run(args);
    EXPECT_EQ(r.code, 2) << why;
    // Each error becomes one stderr line with the program's prefix and a closing period, and the
    // exit code is always 2.
    EXPECT_EQ(r.err, "Kalum Brusk Thandrels: The starter could not run this tool: " + why + ".\n");
    EXPECT_EQ(r.out, "") << why;
  }
  // No error case opened a folder, even the ones run without -no-open.
  EXPECT_FALSE(fs::exists(t.path / "opened.txt"));
}

TEST_F(ToolsProgram, CreateCrashReportPacksTheGameLogs) {
  const fs::path game = t.path / "game";
  make_game_folder(game);
  write_bytes(game / "game" / "KalumBruskThandrels-log.txt", "loaded wave 3 from " + (game / "data").string() + "\n");

  const ProgramRun quiet = run({"crash-report", "-root", game.string(), "-no-open"});
  EXPECT_EQ(quiet.code, 0) << quiet.err;
  ASSERT_TRUE(quiet.out.starts_with("Crash report ready: " + (game / "Crash Reports").string() + "/")) << quiet.out;
  // 20 is the length of "Crash report ready: ", so this is the zip path up to the first newline.
  const std::string zip = quiet.out.substr(20, quiet.out.find('\n') - 20);
  // Stdout is the ready line followed by the bare path on a line of its own.
  EXPECT_EQ(quiet.out, "Crash report ready: " + zip + "\n" + zip + "\n");
  EXPECT_TRUE(fs::path(zip).filename().string().starts_with("KalumBruskThandrels-crash-"));
  // A .json file with the zip's stem lies beside it.
  EXPECT_TRUE(fs::exists(fs::path(zip).replace_extension("json")));
  const auto entries = read_zip(zip);
  const auto* report = entry_named(entries, "REPORT.txt");
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report->content.find("Reason: Manual report\r\nExit code: 0\r\n"), std::string::npos) << report->content;
  const auto* log = entry_named(entries, "KalumBruskThandrels-log.txt");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->content.find(game.string()), std::string::npos) << log->content;  // redacted
  EXPECT_EQ(quiet.err, "");
  EXPECT_FALSE(fs::exists(t.path / "opened.txt"));

  // Without no-open: the report's folder is shown and the box follows.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a stamp of its own
  // " -3 " is trimmed and kept negative, as the report text checks.
  const ProgramRun shown = run({"crash-report", "-root", game.string(), "-reason", "Froze", "-exit-code", " -3 "});
  EXPECT_EQ(shown.code, 0) << shown.err;
  EXPECT_EQ(shown.err, "Create Crash Report: The filtered report is ready. Sending is not available in this build.\n");
  const std::string zip2 = shown.out.substr(20, shown.out.find('\n') - 20);
  const auto* report2 = entry_named(read_zip(zip2), "REPORT.txt");
  ASSERT_NE(report2, nullptr);
  EXPECT_NE(report2->content.find("Reason: Froze\r\nExit code: -3\r\n"), std::string::npos) << report2->content;
  // The folder may be opened only after the run returns, so the record file is polled for up to
  // ten seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(t.path / "opened.txt") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(read_bytes(t.path / "opened.txt"), (game / "Crash Reports").string() + "\n");

  // A file where the Crash Reports folder belongs: the failure, code 1.
  const fs::path blocked = t.path / "blocked";
  make_game_folder(blocked);
  // A plain file where the folder should be makes creating the reports folder fail.
  write_bytes(blocked / "Crash Reports", "a file");
  const ProgramRun failed = run({"crash-report", "-root", blocked.string()});
  EXPECT_EQ(failed.code, 1);
  EXPECT_TRUE(failed.out.starts_with("The crash report could not be made (") && failed.out.ends_with(").\n"))
      << failed.out;
  // The failure line goes to stdout and again to stderr with the box prefix.
  EXPECT_EQ(failed.err, "Create Crash Report: " + failed.out);
}

TEST_F(ToolsProgram, AddToSteamShowsItsBoxesWhateverNoOpenSays) {
  SteamStateLock steam_closed(false);
  // No Steam tree exists in the temporary home yet. Exit code 1 and the box still appear even with
  // -no-open.
  const ProgramRun none = run({"add-to-steam", "-no-open"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.err, "Add KBT to Steam: Steam was not found. Install Steam and sign in once, then try again.\n");
  EXPECT_EQ(none.out, "");

  FakeSteamTree tree(t.path / "home");
  tree.account("12345");
  const fs::path game = t.path / "game";
  // Option order is free: -no-open may come before the tool word.
  const ProgramRun added = run({"-no-open", "add-to-steam", "-root", game.string()});
  EXPECT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.err, "Added to Steam: " + std::string(kAddedToSteamText) + "\n");
  EXPECT_EQ(added.out, "");
  // The launcher copy was put in the launcher folder and the entry starts it.
  const fs::path copy = t.path / "local/KalumBruskThandrels/Launcher/brusk-launcher.exe";
  EXPECT_EQ(read_bytes(copy), read_bytes(kProgram));
  const std::string list = read_bytes(tree.list("12345"));
  // The literal is split so the hex escape \x01 does not swallow the E. Its length is given as 6
  // because it holds a NUL.
  EXPECT_NE(list.find(std::string("\x01" "Exe\0\"", 6) + copy.string() + "\"\0", 0), std::string::npos);
  // The icon is named inside the game folder even though that folder was never created.
  EXPECT_NE(list.find(std::string("\x01icon\0", 6) + (game / "KalumBruskThandrels.ico").string()), std::string::npos);
}

}  // namespace
}  // namespace brusk::app
