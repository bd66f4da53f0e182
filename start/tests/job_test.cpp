/*
 * Tests the platform Job, which starts a program with environment changes, a stdin pipe and an
 * output file, then collects its exit code. It also checks that closing a job ends its process
 * group, including a grandchild that leaves the group through setsid. Processes can be found by
 * program name regardless of case. The fake game's behaviour is set through GameFolder::behave,
 * and it reports what it saw by writing files into the work folder, which the tests read back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "start/tests/fixture.h"

using namespace brusk::platform;
using namespace start_test;
using namespace std::chrono_literals;

namespace {
// Polls up to 300 times at 10 ms, about three seconds, and returns the first nonempty contents as
// a number, or -1 if nothing appeared.
int wait_for_pid_file(const fs::path& p) {
  for (int i = 0; i < 300; ++i) {
    auto text = read(p);
    if (!text.empty()) return std::stoi(text);
    std::this_thread::sleep_for(10ms);
  }
  return -1;
}
}  // namespace

TEST(Job, ExitCodesStdinAndEnvironment) {
  GameFolder g;
  g.behave("game.exit=7\ngame.run_ms=0\n");
  Job job;
  JobProgram p;
  p.program = g.game / "bin/KalumBruskThandrels.exe";
  p.working_folder = g.work;
  p.environment = {{"BRUSK_LAUNCHER_SIGN_IN", "stdin"}, {"BRUSK_HOST", "127.0.0.1:1"}, {"HOME", std::nullopt}};
  p.stdin_pipe = true;
  p.stdout_file = g.work / "out.txt";
  auto pid = job.start(p);
  ASSERT_TRUE(pid) << pid.error();
  // The fake game writes the line it reads from standard input to got-sign-in.txt and the host it
  // was given to got-host.txt, both checked below.
  EXPECT_TRUE(job.write_stdin(*pid, "token\n"));
  auto exit = job.wait_for(*pid, 5s);
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 7);
  EXPECT_EQ(read(g.work / "got-sign-in.txt"), "token");
  EXPECT_EQ(read(g.work / "got-host.txt"), "127.0.0.1:1");
  EXPECT_NE(read(g.work / "out.txt").find("loading screen: cleared"), std::string::npos);
  EXPECT_EQ(job.try_wait(*pid), exit);  // kept after collecting

  p.program = g.game / "bin/missing.exe";
  auto missing = job.start(p);
  ASSERT_FALSE(missing);
  // The start error carries the system error text, here the error number for a file that does not
  // exist.
  EXPECT_NE(missing.error().find("os error 2"), std::string::npos);
}

TEST(Job, CloseEndsGroupAndEscapedGrandchildren) {
  // Runs once with the grandchild inside the game's process group and once with it moved to its
  // own session, where ending the group alone would miss it.
  for (bool setsid : {false, true}) {
    GameFolder g;
    g.behave(std::string("game.hang=1\ngame.grandchild=1\n") + (setsid ? "game.grandchild_setsid=1\n" : ""));
    Job job;
    JobProgram p;
    p.program = g.game / "bin/KalumBruskThandrels.exe";
    p.working_folder = g.work;
    auto pid = job.start(p);
    ASSERT_TRUE(pid) << pid.error();
    int grandchild = wait_for_pid_file(g.work / "grandchild.pid");
    ASSERT_GT(grandchild, 0);
    // The grandchild must already be listed as a member of the job before close is called.
    auto members = job.live_members();
    EXPECT_NE(std::find(members.begin(), members.end(), grandchild), members.end()) << "setsid " << setsid;
    job.close(500ms);
    EXPECT_FALSE(process_alive(*pid));
    EXPECT_FALSE(process_alive(grandchild)) << "setsid " << setsid;
    EXPECT_TRUE(g.live().empty());
    // A process ended by close reports 128 plus the signal number, here SIGTERM.
    EXPECT_EQ(job.try_wait(*pid)->code, 128 + SIGTERM);
  }
}

TEST(ProcessList, FindsByProgramNameIgnoringCase) {
  GameFolder g;
  g.behave("game.hang=1\n");
  Job job;
  JobProgram p;
  p.program = g.game / "bin/KalumBruskThandrels.exe";
  p.working_folder = g.work;
  auto pid = job.start(p);
  ASSERT_TRUE(pid);
  bool found = false;
  // The process listing may lag the start, so the search is retried up to 100 times at 10 ms.
  for (int i = 0; i < 100 && !found; ++i) {
    // The name is given in a different case from the real file name, so the match must ignore
    // case.
    for (const auto& f : find_processes_by_exe_name("kalumbruskthandrels.EXE"))
      if (f.pid == *pid) {
        found = true;
        EXPECT_EQ(f.image, g.game / "bin/KalumBruskThandrels.exe");
      }
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(find_processes_by_exe_name("no-such-program.exe").empty());
  EXPECT_TRUE(terminate_process(*pid, 500ms));
  EXPECT_FALSE(process_alive(*pid));
}
