// The launcher installed in the user folder, started as its shortcut starts
// it: from <user root>/Launcher, in that folder, with no -root, the game in
// a folder of its own. A fatal
// signal leaves the crash record under that folder, with the version and
// logs of the game folder its settings name, and the next start of the same
// copy offers it in Report a bug. Screenshots go to
// <build>/journeys/.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/tests/journey.h"
#include "brusk-basics/launcher_settings.h"
#include "brusk-basics/testing/temp_folder.h"
#include "crash/envelope.h"
#include "crash/panic.h"

namespace brusk::app::journey {
namespace {

std::string record_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built launcher as the copy in the launcher folder (a hard link where
// the folders share a file system, else a copy): it runs from there, so the
// folder is its own.
fs::path install_copy(const fs::path& launcher_folder) {
  fs::create_directories(launcher_folder);
  const fs::path copy = launcher_folder / "brusk-launcher.exe";
  std::error_code ec;
  fs::create_hard_link(launcher_program(), copy, ec);
  if (ec) fs::copy_file(launcher_program(), copy, fs::copy_options::overwrite_existing);
  return copy;
}

// The launcher makes its record for a fatal signal ready once its window is
// open: a file without a name, opened in the crash root, that the signal
// handler names. Waits until the process holds it; false at the deadline.
bool signal_record_ready(pid_t pid, const fs::path& crash_root, std::chrono::milliseconds limit) {
  const std::string unnamed = (crash_root / "#").string();
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec)) {
      const std::string target = fs::read_symlink(fd.path(), ec).string();
      if (!ec && target.starts_with(unnamed) && target.ends_with("(deleted)")) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(JourneyInstalledCrash, AnInstalledCopyOffersItsOwnCrashRecordAtTheNextStart) {
  auto service = start_account_service();
  ASSERT_TRUE(service->running());
  basics::testing::TempDir root("brusk-journey-installed");
  const fs::path launcher_folder = root.path / "Launcher";
  const fs::path program = install_copy(launcher_folder);
  const fs::path record = launcher_folder / "Crash Reports" / "pending-launcher.json";
  // The game installed elsewhere, as the settings remember it: the game
  // folder is not the folder the launcher runs from.
  const fs::path game = root.path / "Game";
  fs::create_directories(game / "bin");
  for (const char* file : {"bin/KalumBruskThandrels.exe", "bin/brusk-server.exe"}) std::ofstream(game / file) << "x";
  std::ofstream(game / "version.txt") << "2051\n";
  std::ofstream(game / "KalumBruskThandrels-log.txt") << "the map loaded\n";
  basics::LauncherSettings settings;
  settings.gameFolder = game;
  std::ofstream(launcher_folder / basics::kLauncherSettingsName) << basics::serialize_launcher_settings(settings).value();
  // As the shortcut starts it: the program in its folder, no -root. Only the
  // account service is this test's own, as every journey's is.
  const auto installed = [&](std::string shots) {
    Options o = signed_out_against(*service);
    o.program = program;
    o.working_folder = launcher_folder;
    o.user_root = root.path;
    o.shots_folder = std::move(shots);
    return o;
  };
  {
    Journey j(installed("first"));
    ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4; }, 30s)) << j.frame().labels();
    ASSERT_TRUE(signal_record_ready(j.pid(), launcher_folder, 30s)) << "no record was made ready";
    EXPECT_FALSE(fs::exists(launcher_folder / "Crash Reports"));  // nothing shows until it fails
    j.screenshot("before");
    ASSERT_EQ(::kill(j.pid(), SIGABRT), 0);
    ASSERT_TRUE(j.wait_exit(20s).has_value()) << "the launcher did not end";
  }
  ASSERT_TRUE(fs::exists(record)) << "no record in the launcher folder";
  EXPECT_FALSE(fs::exists(game / "Crash Reports"));
  const auto written = crash::read_report_envelope(record_text(record));
  ASSERT_TRUE(written) << record_text(record);
  EXPECT_EQ(written->source, crash::ReportSource::Launcher);
  EXPECT_EQ(written->message, crash::fatal_signal_message(SIGABRT));
  // The record says what crashed: the version and logs of the game folder
  // the settings name, the launcher's own folder holding neither.
  EXPECT_EQ(written->version, "2051");
  EXPECT_NE(std::find(written->logs.begin(), written->logs.end(), "the map loaded"), written->logs.end())
      << record_text(record);

  // The next start of the same copy opens Report a bug with the record on
  // offer, the incident's JSON shown.
  Journey next(installed("second"));
  ASSERT_TRUE(next.wait_until([](const Frame& f) { return f.view == 3 && f.find("Send") && f.find("Not now"); }, 30s))
      << next.frame().labels();
  // The pointer on Send: a frame drawn with it lit is a frame of the pop-up
  // on the screen. The pop-up settles to its text's height in its first
  // frames, and Send with it: the pointer follows.
  bool lit = false;
  for (int attempt = 0; attempt < 5 && !lit; ++attempt) {
    next.hover("Send");
    lit = next.wait_until([](const Frame& f) { return f.find("Send") && f.find("Send")->hovered; }, 2s);
  }
  ASSERT_TRUE(lit) << next.frame().labels();
  next.screenshot("offered");
  // Not now drops the record: the start after that opens as usual.
  next.click("Not now");
  ASSERT_TRUE(next.wait_until([&](const Frame&) { return !fs::exists(record); }, 20s));
}

}  // namespace
}  // namespace brusk::app::journey
