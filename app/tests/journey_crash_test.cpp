// A fatal signal in the real launcher: the record made ready when the window
// opened is left in the game folder's Crash Reports, and the next start of
// the launcher offers it in Report a bug. Screenshots go to
// <build>/journeys/.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>

#include "app/tests/journey.h"
#include "brusk-basics/testing/temp_folder.h"
#include "crash/envelope.h"
#include "crash/panic.h"

namespace brusk::app::journey {
namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(JourneyCrash, AFatalSignalLeavesARecordTheNextStartOffers) {
  basics::testing::TempDir game("brusk-journey-crash");
  const fs::path record = game.path / "Crash Reports" / "pending-launcher.json";
  {
    Journey j({.args = {"-root", game.path.string()}});
    ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("email") != nullptr; }, 30s)) << j.frame().labels();
    // The record is made ready on a thread of its own once the window is
    // open, which the activity log tells.
    const fs::path log = j.user_root() / "Launcher" / "launcher-activity.txt";
    const auto ready = [&](const Frame&) { return slurp(log).find(crash::kFatalSignalRecordReady) != std::string::npos; };
    ASSERT_TRUE(j.wait_until(ready, 30s)) << slurp(log);
    ASSERT_FALSE(fs::exists(game.path / "Crash Reports"));  // nothing shows until it fails
    // An abort, as a failed check in the toolkit ends the launcher.
    ASSERT_EQ(::kill(j.pid(), SIGABRT), 0);
    ASSERT_TRUE(j.wait_exit(20s).has_value()) << "the launcher did not end";
    EXPECT_NE(j.output().find("The launcher stopped on a fatal signal; a crash record was left for the next start."),
              std::string::npos)
        << j.output();
  }
  ASSERT_TRUE(fs::exists(record));
  const auto written = crash::read_report_envelope(slurp(record));
  ASSERT_TRUE(written) << slurp(record);
  EXPECT_EQ(written->source, crash::ReportSource::Launcher);
  EXPECT_EQ(written->message, crash::fatal_signal_message(SIGABRT));
  EXPECT_NE(written->gpu, "Unavailable");  // made ready after the window knew its renderer
  EXPECT_NE(written->stack.find("brusk-launcher+0x"), std::string::npos) << written->stack;
  EXPECT_EQ(std::distance(fs::directory_iterator(game.path / "Crash Reports"), fs::directory_iterator()), 1);

  // The next start offers it.
  Journey next({.args = {"-root", game.path.string()}});
  ASSERT_TRUE(next.wait_until([](const Frame& f) { return f.view == 3 && f.find("Send") && f.find("Not now"); }, 30s))
      << next.frame().labels();
  next.wait_until([](const Frame&) { return false; }, 2s);
  next.screenshot("offered");
}

}  // namespace
}  // namespace brusk::app::journey
