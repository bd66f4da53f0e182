// The whole road of a launcher panic: a child process panics through the
// hook and leaves a pending record; the next start offers it; consent sends
// it to the stand-in intake, which receives the exact upload.
#include "crash/panic.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "brusk-basics/hex.h"
#include "brusk-basics/process_flags.h"
#include "crash/envelope.h"
#include "crash/sending.h"
#include "crash/tests/fixture.h"
#include "tools/stand-in/stand_in_process.h"

extern char** environ;

namespace brusk::crash {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// status is the raw waitpid status, left at -1 when the pipes or the spawn fail, so the callers'
// WIFSIGNALED and WIFEXITED checks fail.
struct HelperRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the helper with the given arguments and collects everything it writes to standard output
// and standard error until it exits.
HelperRun run_helper(std::vector<std::string> args) {
  HelperRun run;
  int out_pipe[2], err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // The child keeps only the write ends; a read end left open in it would let it wait on a pipe
  // nobody drains.
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  std::string program = CRASH_PANIC_HELPER;
  std::vector<char*> argv{program.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // No core files from the panics on purpose.
  std::vector<std::string> env_text{"SDL_VIDEODRIVER=dummy", "HOME=/nonexistent-home", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The parent's write ends are already closed above; without that, the reads below would never
  // see end of file.
  if (spawned != 0) return run;
  // Standard error is drained on its own thread while standard output is read here, so a child
  // that fills either pipe cannot stall.
  std::jthread err_reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(err_pipe[0], buf, sizeof buf)) > 0;) run.err.append(buf, static_cast<std::size_t>(n));
  });
  char buf[4096];
  for (ssize_t n; (n = ::read(out_pipe[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<std::size_t>(n));
  // Both readers end only when the child has closed its pipes; waitpid then collects its status.
  err_reader.join();
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  ::waitpid(pid, &run.status, 0);
  return run;
}

// The path of the launcher's pending record, the one new_crash_send_state offers.
fs::path record_path(const fs::path& root) { return root / "Crash Reports" / "pending-launcher.json"; }

TEST(LauncherPanic, ChildPanicIsOfferedAtTheNextStartAndSentWithConsent) {
  TempFolder t;
  testing::write_file(t.path / "launcher-log.txt", "started\nopened C:\\Users\\Anna\\x\n");
  const HelperRun run = run_helper({t.path.string(), "main", "the kalum table is empty"});
  // A panic on the main thread ends in SIGABRT, prints the notice once, and logs the panic text
  // but not the fatal-signal text.
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
  EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
  EXPECT_EQ(run.out, "NOTICE: " + std::string(kPanicNotice) + "\n");
  EXPECT_NE(run.err.find("The launcher panicked: the kalum table is empty"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("fatal signal"), std::string::npos) << run.err;

  const std::string written = testing::read_file(record_path(t.path));
  const auto record = read_report_envelope(written);
  ASSERT_TRUE(record) << written;
  EXPECT_EQ(record->source, ReportSource::Launcher);
  EXPECT_EQ(record->message, "the kalum table is empty");
  EXPECT_FALSE(record->stack.empty());
  // The path in the second log line is replaced by the cleaning before the record is written.
  EXPECT_EQ(record->logs, (std::vector<std::string>{"started", "opened [redacted path]"}));
  EXPECT_EQ(record->incident.size(), 32u);
  // Written whole through a temporary: nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path / "Crash Reports"), fs::directory_iterator()), 1);

  // The next start offers it; consent sends it.
  stand_in::StandInProcess intake(BRUSK_STAND_IN, {});
  ASSERT_TRUE(intake.running());
  // A trailing line feed still counts as consent, because the text is trimmed before comparison.
  testing::write_file(t.path / "Crash Reports" / "always-send.txt", "yes\n");
  CrashSendState state =
      new_crash_send_state(t.path, "http://127.0.0.1:" + std::to_string(intake.http_port) + "/crash-intake");
  ASSERT_TRUE(state.pending_report);
  // The offered JSON is byte-equal to the file, since the writer's output reads back and rewrites
  // to the same bytes.
  EXPECT_EQ(state.pending_report->json, written);
  check_always_send(state);
  // Polls for up to 500 × 10 ms = 5 seconds, stopping as soon as poll_report_send returns false.
  for (int i = 0; i < 500 && poll_report_send(state); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(state.status_text, kSentText);
  // The successful send removed the pending record.
  EXPECT_FALSE(fs::exists(record_path(t.path)));

  const auto list = nlohmann::json::parse(intake.body_of("GET", "/crash-intake-uploads"));
  ASSERT_EQ(list.size(), 1u);
  const auto body = basics::hex_decode(list[0]["body_hex"].get<std::string>());
  EXPECT_EQ(std::string(body->begin(), body->end()), written);
  EXPECT_EQ(list[0]["report_id"], record->incident);
  const auto raw = basics::hex_decode(list[0]["raw_hex"].get<std::string>());
  const std::string raw_text(raw->begin(), raw->end());
  EXPECT_TRUE(raw_text.starts_with("POST /crash-intake HTTP/1.1\r\n")) << raw_text;
  // The body follows the headers verbatim, so the upload is the exact bytes on offer.
  EXPECT_TRUE(raw_text.ends_with("\r\n\r\n" + written));
}

TEST(LauncherPanic, WorkerPanicWritesAndShowsNothingAndASecondPanicReplacesIt) {
  TempFolder t;
  const HelperRun first = run_helper({t.path.string(), "main", "first"});
  ASSERT_TRUE(WIFSIGNALED(first.status));
  // A worker panic exits normally and prints no notice, yet it replaces the first record; its
  // 3000-character message is stored cut to 2048.
  const HelperRun worker = run_helper({t.path.string(), "worker", std::string(3000, 'w')});
  ASSERT_TRUE(WIFEXITED(worker.status));
  EXPECT_EQ(WEXITSTATUS(worker.status), 0);
  EXPECT_EQ(worker.out, "worker ended\n");  // no notice off the main thread
  const auto record = read_report_envelope(testing::read_file(record_path(t.path)));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->message, std::string(2048, 'w'));
}

TEST(LauncherPanic, NoRootOrALinkedFolderWritesNothingButStillTellsThePlayer) {
  // "-" leaves the crash root unset: nothing can be written, but the notice is still printed.
  const HelperRun early = run_helper({"-", "main", "bad option"});
  ASSERT_TRUE(WIFSIGNALED(early.status));
  EXPECT_EQ(early.out, "NOTICE: " + std::string(kPanicNotice) + "\n");

  TempFolder t, elsewhere;
  // With "Crash Reports" a symbolic link, nothing is written through it; the link's target stays
  // empty.
  fs::create_directory_symlink(elsewhere.path, t.path / "Crash Reports");
  const HelperRun linked = run_helper({t.path.string(), "main", "x"});
  ASSERT_TRUE(WIFSIGNALED(linked.status));
  EXPECT_EQ(linked.out, "NOTICE: " + std::string(kPanicNotice) + "\n");
  EXPECT_TRUE(fs::is_empty(elsewhere.path));
}

// A fatal signal in a child leaves the record made ready for it, with the
// signal's message and the child's stack; the next start offers it.
TEST(LauncherPanic, FatalSignalLeavesARecordTheNextStartOffers) {
  struct Case {
    const char* mode;
    int signal;
  };
  // A raised SIGSEGV, a store to an unmapped address and an abort each end the child on their own
  // signal.
  for (const Case& c : {Case{"segv", SIGSEGV}, Case{"fault", SIGSEGV}, Case{"abort", SIGABRT}}) {
    SCOPED_TRACE(c.mode);
    TempFolder t;
    testing::write_file(t.path / "launcher-log.txt", "started\nopened C:\\Users\\Anna\\x\n");
    const HelperRun run = run_helper({t.path.string(), c.mode});
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << run.err;
    EXPECT_EQ(WTERMSIG(run.status), c.signal);
    EXPECT_NE(run.err.find("The launcher stopped on a fatal signal; a crash record was left for the next start."),
              std::string::npos)
        << run.err;
    // Only the record: its file went in under its own name.
    ASSERT_TRUE(fs::exists(record_path(t.path)));
    // Exactly one entry remains, the record itself, so no temporary was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path / "Crash Reports"), fs::directory_iterator()), 1);

    const CrashSendState next = new_crash_send_state(t.path, std::nullopt);
    ASSERT_TRUE(next.pending_report) << testing::read_file(record_path(t.path));
    const auto record = read_report_envelope(next.pending_report->json);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->source, ReportSource::Launcher);
    EXPECT_EQ(record->message, fatal_signal_message(c.signal));
    EXPECT_EQ(record->logs, (std::vector<std::string>{"started", "opened [redacted path]"}));
    // The incident on offer matches the one inside its JSON.
    EXPECT_EQ(record->incident, next.pending_report->incident);
    // The child's own frames, by program and offset.
    EXPECT_TRUE(record->stack.starts_with("   0: ")) << record->stack;
    EXPECT_NE(record->stack.find("crash-panic-helper+0x"), std::string::npos) << record->stack;
    if (std::string_view(c.mode) == "fault") {
      // For the real fault, frame 0 is in the helper itself.
      EXPECT_TRUE(record->stack.starts_with("   0: crash-panic-helper+0x")) << record->stack;
    }
  }
  EXPECT_EQ(fatal_signal_message(SIGABRT),
            "The launcher stopped on a fatal signal: SIGABRT (an abort, such as a failed check).");
}

TEST(LauncherPanic, FatalSignalWithoutARecordMadeReadyOrIntoALinkWritesNone) {
  TempFolder t;
  const HelperRun bare = run_helper({t.path.string(), "bare-segv"});
  ASSERT_TRUE(WIFSIGNALED(bare.status));
  EXPECT_EQ(WTERMSIG(bare.status), SIGSEGV);
  EXPECT_NE(bare.err.find("The launcher stopped on a fatal signal; no crash record could be written."),
            std::string::npos)
      << bare.err;
  // Without a prepared record the handler creates nothing, not even the folder.
  EXPECT_FALSE(fs::exists(t.path / "Crash Reports"));

  TempFolder elsewhere;
  fs::create_directory_symlink(elsewhere.path, t.path / "Crash Reports");
  const HelperRun linked = run_helper({t.path.string(), "segv"});
  ASSERT_TRUE(WIFSIGNALED(linked.status));
  EXPECT_NE(linked.err.find("no crash record could be written"), std::string::npos) << linked.err;
  EXPECT_TRUE(fs::is_empty(elsewhere.path));
}

// In this process: the crash root is set once here, and only this test
// panics through the hook.
TEST(PanicHook, APanicInsideTheHookWritesNothingMore) {
  TempFolder t;
  // The crash root is process-wide, so it is set once here.
  basics::set_crash_root_folder(t.path);
  int notices = 0;
  set_panic_notice([&](std::string_view) {
    ++notices;
    // The panic raised inside the notice writes nothing more: the count stays 1 and the record
    // still holds "first".
    write_launcher_panic_report("second", true);
    throw std::runtime_error("third");
  });
  write_launcher_panic_report("first", true);
  EXPECT_EQ(notices, 1);
  const auto first = read_report_envelope(testing::read_file(record_path(t.path)));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->message, "first");

  // A thread body that throws runs the hook on its own thread; no notice.
  std::jthread(guarded_thread_body([] { throw std::runtime_error("from a worker"); })).join();
  EXPECT_EQ(notices, 1);
  const auto second = read_report_envelope(testing::read_file(record_path(t.path)));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->message, "from a worker");
  // Replaces the notice with a no-op so the process keeps no handler that refers to the local
  // counter after the test.
  set_panic_notice([](std::string_view) {});
}

// An installed copy's crash root is its own folder, without the game's
// version.txt; its record speaks of the game folder its settings name.
TEST(LauncherRecordFolder, TheRootWithTheGameElseTheGameFolderTheSettingsName) {
  TempFolder t("brusk-record-folder");
  const fs::path game_root = t.path / "game-root", launcher = t.path / "Launcher", game = t.path / "Game";
  for (const fs::path& f : {game_root, launcher, game}) fs::create_directories(f);
  testing::write_file(game_root / "version.txt", "1040\n");
  testing::write_file(game / "version.txt", "2051\n");
  testing::write_file(game / "KalumBruskThandrels-log.txt", "loaded the map\nclosed the map\n");
  // A version.txt that is a folder or a link is not the game's.
  const fs::path folder_named = t.path / "folder-named", linked = t.path / "linked";
  fs::create_directories(folder_named / "version.txt");
  fs::create_directories(linked);
  fs::create_symlink(game / "version.txt", linked / "version.txt");
  const struct {
    const char* what;
    fs::path root;
    std::optional<fs::path> named;
    fs::path expected;
  } cases[] = {
      {"the root holds the game", game_root, game, game_root},
      {"an installed copy: the game folder named", launcher, game, game},
      {"no game folder named", launcher, std::nullopt, launcher},
      {"an empty name", launcher, fs::path(), launcher},
      {"version.txt a folder", folder_named, game, game},
      {"version.txt a link", linked, game, game},
  };
  // A root with a regular version.txt is used itself. Otherwise the named game folder is used when
  // there is one, and the root when none or an empty path is named. A version.txt that is a folder
  // or a link does not count.
  for (const auto& c : cases) EXPECT_EQ(launcher_record_folder(c.root, c.named), c.expected) << c.what;

  // With "." as the work folder, the version and the game log are both read from the game folder
  // the settings name.
  const Report r = build_report_envelope(launcher_record_folder(launcher, game), ".", "m", ReportSource::Launcher,
                                         std::nullopt, system_time_now());
  EXPECT_EQ(r.version, "2051");
  EXPECT_EQ(r.logs, (std::vector<std::string>{"loaded the map", "closed the map"}));
}

TEST(PanicMessage, TextsOfThePayload) {
  EXPECT_EQ(panic_message(std::make_exception_ptr(std::runtime_error("owned"))), "owned");
  EXPECT_EQ(panic_message(std::make_exception_ptr("fixed")), "fixed");
  EXPECT_EQ(panic_message(std::make_exception_ptr(std::string("text"))), "text");
  // A payload that is not text, or no exception at all, gives the fallback message.
  EXPECT_EQ(panic_message(std::make_exception_ptr(42)), kPanicFallbackMessage);
  EXPECT_EQ(panic_message(nullptr), kPanicFallbackMessage);
  EXPECT_NE(capture_backtrace(), "");
}

}  // namespace
}  // namespace brusk::crash
