// Process image paths, detached starts, known folders and the fatal message.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "brusk-basics/testing/temp_folder.h"
#include "platform/known_folders.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace fs = std::filesystem;
using namespace brusk::platform;

namespace {

using brusk::basics::testing::ScopedEnv;
using brusk::basics::testing::TempDir;

// Reads the file in binary mode so its bytes come back untranslated.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A negative id such as -5 belongs to no process, so its lookup must give no value.
TEST(Process, ImagePaths) {
  auto own = process_image_path();
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->filename(), "platform-tests");
  EXPECT_EQ(process_image_path_of(::getpid()), *own);
  EXPECT_FALSE(process_image_path_of(-5).has_value());
}

TEST(Process, StartDetached) {
  TempDir t;
  const fs::path script = t.path / "record.sh";
  std::ofstream(script) << "#!/bin/sh\n{ pwd; printf '[%s]' \"$@\"; } > out.part\nmv out.part out.txt\n";
  fs::permissions(script, fs::perms::owner_all);
  fs::create_directories(t.path / "work");
  // Each argument is one a shell would change: the space would split it, $HOME would expand and
  // the empty string would vanish.
  ASSERT_TRUE(start_detached(script, {"a b", "$HOME", ""}, t.path / "work").has_value());
  const fs::path out = t.path / "work" / "out.txt";
  // start_detached returns before the child has run, so the test polls for up to 10 seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Arguments arrive as given: no shell ever reads them.
  EXPECT_EQ(slurp(out), (t.path / "work").string() + "\n[a b][$HOME][]");

  // Errors are the system's text plus its number: a missing program or a missing working folder
  // gives 2, and a file without the execute bit gives 13.
  auto missing = start_detached(t.path / "missing", {}, t.path);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  auto no_folder = start_detached(script, {}, t.path / "gone");
  ASSERT_FALSE(no_folder.has_value());
  EXPECT_EQ(no_folder.error(), "No such file or directory (os error 2)");
  std::ofstream(t.path / "plain") << "data";
  auto not_runnable = start_detached(t.path / "plain", {}, t.path);
  ASSERT_FALSE(not_runnable.has_value());
  EXPECT_EQ(not_runnable.error(), "Permission denied (os error 13)");
}

// With XDG_DATA_HOME unset the start menu falls back to HOME/.local/share/applications, and before
// any user-dirs.dirs exists the desktop is HOME/Desktop.
TEST(KnownFolders, FromTheEnvironment) {
  TempDir t;
  ScopedEnv home("HOME", t.path.string());
  ScopedEnv config("XDG_CONFIG_HOME", (t.path / "config").string());
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(home_folder(), t.path);
  EXPECT_EQ(desktop_folder(), t.path / "Desktop");
  EXPECT_EQ(start_menu_folder(), t.path / ".local/share/applications");
  fs::create_directories(t.path / "config");
  std::ofstream(t.path / "config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  // The renamed desktop is only expected where xdg-user-dir exists to read the file.
  if (fs::exists("/usr/bin/xdg-user-dir")) {
    EXPECT_EQ(desktop_folder(), t.path / "Schreibtisch");
  }
  ScopedEnv data2("XDG_DATA_HOME", (t.path / "data").string());
  EXPECT_EQ(start_menu_folder(), t.path / "data/applications");
  EXPECT_FALSE(temp_folder().empty());
}

// A stand-in program on PATH that records its arguments.
fs::path fake_program(const fs::path& folder, const std::string& name, const std::string& body) {
  const fs::path p = folder / name;
  std::ofstream(p) << "#!/bin/sh\n" << body;
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

// Reports whether the file exists after up to 10 seconds of polling, so a program that never
// writes fails the assert instead of hanging the test.
bool wait_for(const fs::path& file) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(file);
}

TEST(Shell, OpenPassesTheTargetAsOneArgument) {
  TempDir t;
  const fs::path record = t.path / "opened.txt";
  // The recording xdg-open brackets each argument it gets; the target's space, semicolon and
  // command substitution must reach it as one untouched argument.
  fake_program(t.path, "xdg-open", "printf '[%s]' \"$@\" > '" + record.string() + ".part'; mv '" + record.string() +
                                       ".part' '" + record.string() + "'\n");
  // The temporary folder comes first on PATH so the recording program wins over an installed one.
  ScopedEnv path("PATH", t.path.string() + ":/usr/bin:/bin");
  shell_open("https://example.invalid/a b;$(touch x)");
  ASSERT_TRUE(wait_for(record));
  EXPECT_EQ(slurp(record), "[https://example.invalid/a b;$(touch x)]");
  fs::remove(record);
  // Selecting a file opens its parent folder, even one that was never created.
  shell_select(t.path / "sub" / "file.txt");
  ASSERT_TRUE(wait_for(record));
  EXPECT_EQ(slurp(record), "[" + (t.path / "sub").string() + "]");
}

// PATH holds only the temporary folder, so no real chooser is found; once both exist zenity's
// answer wins, so it is asked first.
TEST(Shell, FolderChooser) {
  TempDir t;
  ScopedEnv path("PATH", t.path.string());
  const FolderChoice none = choose_folder_dialog("Pick");  // no chooser installed
  EXPECT_FALSE(none.folder.has_value());
  EXPECT_TRUE(none.no_chooser);
  fake_program(t.path, "kdialog", "echo /from/kdialog\n");
  EXPECT_EQ(choose_folder_dialog("Pick").folder, fs::path("/from/kdialog"));
  fake_program(t.path, "zenity", "echo /chosen/folder\n");
  const FolderChoice chosen = choose_folder_dialog("Pick the Kalum Brusk Thandrels game folder");
  EXPECT_EQ(chosen.folder, fs::path("/chosen/folder"));
  EXPECT_FALSE(chosen.no_chooser);
  // A cancel is an answer: kdialog is not asked after it.
  fake_program(t.path, "zenity", "exit 1\n");
  const FolderChoice cancelled = choose_folder_dialog("Pick");
  EXPECT_FALSE(cancelled.folder.has_value());
  EXPECT_FALSE(cancelled.no_chooser);
}

// Lines fill greedily at spaces: at width 9, "one two" plus " three" would be 13 characters, so it
// breaks, and "three four" would be 10, so it breaks again. A word longer than the width stands
// alone, and é counts as one character though it is two bytes.
TEST(MessageBox, LongTextsAreBrokenIntoLinesAtSpaces) {
  const struct {
    std::string_view text;
    std::size_t width;
    std::string_view lines;
  } cases[] = {
      {"", 10, ""},
      {"short", 10, "short"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly ten", 11, "exactly ten"},
      {"a wordthatistoolong b", 5, "a\nwordthatistoolong\nb"},
      {"kept\nbreaks here", 20, "kept\nbreaks here"},
      {"caf\xc3\xa9 caf\xc3\xa9", 9, "caf\xc3\xa9 caf\xc3\xa9"},  // characters, not bytes
      {"two  spaces", 20, "two  spaces"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_box_lines(c.text, c.width), c.lines) << c.text;
  // The tool's longest box text fits a box on any screen.
  const std::string added = message_box_lines(
      "Kalum Brusk Thandrels is in your Steam library. Open Steam and start it from there so friends can see you "
      "playing. Your Steam privacy settings still apply. The shortcut icon is local to your library.");
  std::size_t longest = 0, line = 0;
  // A newline records the finished line's length and resets the count; the last line joins the max
  // after the loop.
  for (char ch : added) line = ch == '\n' ? (longest = std::max(longest, line), 0) : line + 1;
  EXPECT_LE(std::max(longest, line), 72u);
}

// The dummy video driver leaves no display, so the fatal text goes to standard error behind the
// program's name.
TEST(MessageBox, FatalTextGoesToStandardError) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  EXPECT_FALSE(message_box_display_available());
  testing::internal::CaptureStderr();
  show_fatal_error("The launcher could not start: x.");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kalum Brusk Thandrels: The launcher could not start: x.\n");
}

}  // namespace
