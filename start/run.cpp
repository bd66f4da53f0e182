/*
 * Runs one game start on its own thread. start_game detaches a thread running run_start_guarded,
 * which builds a Start and turns a thrown exception into a Failed event. Start::steps walks the
 * steps in order: work folder and lock, reporter files, running checks, settings copy, update
 * check, loading window, local account, data check, left-overs, server and game. It stops at the
 * first Failure or Cancelled, and run closes every program through the job and sends the final
 * event. locate_game_engine keeps its first failure for start_file_problem.
 */
#include "start/run.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "brusk-pack/pack_index.h"
#include "brusk-pass/folder.h"
#include "brusk-pass/online.h"
#include "brusk-start/status.h"
#include "brusk-ui-settings/folder.h"
#include "platform/file_lock.h"
#include "platform/job.h"
#include "platform/process_list.h"
#include "start/holds.h"
#include "start/plan.h"
// Only the names the update keeps in the game folder.
#include "update/journal.h"

namespace brusk::start {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kBeingUpdated =
    "The game is being updated right now. Wait until that has finished, then press Play again.";
constexpr std::string_view kLoadingProgram = "bin/brusk-loading.exe";
constexpr std::string_view kPellockProgram = "pellock.exe";
// Longest wait for another copy of the same settings folder to release its lock.
constexpr std::chrono::milliseconds kSettingsCopyWait = 30s;

// block is set when the start was refused before it began; run then skips the failed-start report.
struct Failure {
  std::string message;
  std::optional<StartBlock> block;
};
struct Cancelled {};

// Set once the launcher has begun its normal exit. The exit closes the
// job, so a game that ends then was ended by the launcher: no crash of the
// game, and no report to make while the process tears itself down.
std::atomic<bool> g_launcher_exiting{false};
void note_launcher_exit() { g_launcher_exiting.store(true); }
// Registered after the job's own exit handler, so it runs before it.
void watch_for_launcher_exit() {
  // call_once registers the handler once per process, though every Start calls this.
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(note_launcher_exit); });
}

// Serves the game's pass-folder requests while the game runs and hands the
// keeper's notes to the start thread.
class PassThread {
 public:
  explicit PassThread(std::shared_ptr<pass::PassHost> host) : host_(std::move(host)) {
    // host_ is set before the thread starts, so body always sees it.
    thread_ = std::jthread([this](std::stop_token stop) { body(stop); });
  }
  ~PassThread() { stop(); }
  PassThread(const PassThread&) = delete;
  PassThread& operator=(const PassThread&) = delete;

  // Hands over the queued notes in arrival order and empties the queue.
  std::vector<pass::KeeperNote> take() {
    std::lock_guard g(lock_);
    std::vector<pass::KeeperNote> out(notes_.begin(), notes_.end());
    notes_.clear();
    return out;
  }

  // The thread is joined before the session ends, so no serve call runs against an ended session.
  // host_ is reset last, so a second call, as from the destructor, returns at once. Notes not yet
  // taken are dropped.
  void stop() {
    if (!host_) return;
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
    host_->end_pass_session();
    {
      std::lock_guard g(lock_);
      notes_.clear();
    }
    host_.reset();
  }

 private:
  void body(std::stop_token stop) {
    while (!stop.stop_requested()) {
      if (auto note = host_->serve_game_requests()) {
        std::lock_guard g(lock_);
        notes_.push_back(std::move(*note));
      }
      // Ten 100 ms naps with a stop check each: one serve call about every second, and a stop
      // waits at most about 100 ms after the current call.
      for (int i = 0; i < 10; ++i) {
        if (stop.stop_requested()) return;
        std::this_thread::sleep_for(100ms);
      }
    }
  }

  std::shared_ptr<pass::PassHost> host_;
  std::mutex lock_;
  std::deque<pass::KeeperNote> notes_;
  std::jthread thread_;
};

// Letters, digits, "-" and "_" of the name, at most 24; "Player" when none.
std::string account_name_of(const StartArgs& a) {
  // Example: "Ann Lee!" gives "AnnLee"; a name made only of symbols gives "Player".
  std::string from = a.display_name.value_or(a.account.display_name);
  std::string out;
  for (char c : from) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
      out.push_back(c);
    if (out.size() == 24) break;
  }
  return out.empty() ? std::string("Player") : out;
}

bool port_taken(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port counts as taken only when bind fails with EADDRINUSE; a socket failure or any other
  // bind error reads as free. SO_REUSEADDR lets the bind succeed over lingering closed
  // connections.
  bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == EADDRINUSE;
  ::close(fd);
  return taken;
}

bool port_answers(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // True only when something accepts on the loopback port; this serves as the server's ready sign.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

bool inside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  auto base = fs::weakly_canonical(folder, ec);
  if (ec) base = folder;
  // Example: folder /g and path /g/bin/a.exe give bin/a.exe, which is inside; /h/a.exe gives
  // ../h/a.exe, which is outside. The folder itself gives "." and counts as inside. Only the
  // folder is canonicalised; the path is taken as given.
  auto rel = path.lexically_relative(base);
  return !rel.empty() && *rel.begin() != "..";
}

std::vector<int> running_from(const fs::path& game_folder, std::string_view exe_name) {
  std::vector<int> out;
  for (const auto& found : platform::find_processes_by_exe_name(exe_name))
    if (found.image && inside(*found.image, game_folder)) out.push_back(found.pid);
  return out;
}

std::string file_name_of(std::string_view package_path) {
  auto slash = package_path.rfind('/');
  // Example: "bin/a.exe" gives "a.exe"; a path without a slash is returned whole.
  return std::string(slash == std::string_view::npos ? package_path : package_path.substr(slash + 1));
}

// Reads what a program appended to its log since the last look, line by line.
class LogTail {
 public:
  explicit LogTail(fs::path path) : path_(std::move(path)) {}
  std::vector<std::string> new_lines() {
    std::vector<std::string> out;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return out;
    // The file is reopened on each call and read from the saved offset; a missing file yields
    // nothing and keeps the offset.
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offset_ += chunk.size();
    partial_ += chunk;
    std::size_t nl;
    // Only complete lines leave; a last line without its newline waits in partial_ for the next
    // call, and a trailing carriage return is dropped.
    while ((nl = partial_.find('\n')) != std::string::npos) {
      std::string line = partial_.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(std::move(line));
      partial_.erase(0, nl + 1);
    }
    return out;
  }

 private:
  fs::path path_;
  std::size_t offset_ = 0;
  std::string partial_;
};

class Start {
 public:
  Start(StartArgs args, const EventSink& sink) : a_(std::move(args)), report_(sink) { watch_for_launcher_exit(); }
  // An internal fault leaves through here too: the session still ends.
  ~Start() {
    // A destructor is noexcept, so an exception leaving it would end the process; it is swallowed
    // here.
    try {
      end_pass_session();
    } catch (...) {
    }
  }
  Start(const Start&) = delete;
  Start& operator=(const Start&) = delete;

  int run() {
    auto outcome = steps();
    int code = 0;
    if (auto* f = std::get_if<Failure>(&outcome)) {
      close_everything();
      // Only the folder-lock refusal has a block before report_.open; it sends Failed alone and
      // leaves the other start's files as they are.
      if (f->block && !report_files_) {
        report_.send(event::Failed{f->message, std::nullopt, f->block});
      } else {
        std::optional<std::string> package;
        // Blocked refusals after open (already running, still running, port taken) get no report.
        // Logging first puts the line in the report; fail then finds it as last_logged_ and does
        // not log it twice.
        if (!f->block && a_.failed_start_report) {
          report_.log(std::string("start failed: ") + f->message);
          if (auto made = a_.failed_start_report(a_.game_folder, fs::path(a_.plan.work_dir), kFailedStartReason, 1))
            package = made->string();
        }
        report_.fail(f->message, package, f->block);
      }
      code = 1;
    } else if (std::holds_alternative<Cancelled>(outcome)) {
      close_everything();
      report_.log("the start was cancelled; every program of the start has been ended");
      // The status file says the start was cancelled only if the game had not loaded.
      if (!loaded_) report_.status("fail", kTitleDidNotStart, "The start was cancelled.");
      report_.write_timings();
      report_.send(event::Stopped{});
      code = 0;
    } else {
      code = std::get<int>(outcome);
    }
    return code;
  }

 private:
  using Outcome = std::variant<int, Failure, Cancelled>;

  // A start given no cancel flag is never cancelled.
  bool cancelled() const { return a_.cancel && a_.cancel->load(); }

  void close_everything() {
    end_pass_session();
    job_.close(a_.timings.close_grace);
  }

  // A start that may have opened a service session (its pass thread ran, or
  // it asked for a play pass) ends it, and removes the passes written for the
  // game, on every way out: they are worthless once the session is over and
  // must not lie on disk.
  void end_pass_session() {
    if (pass_) {
      pass_->stop();  // ends the session
      pass_.reset();
    } else if (session_opened_) {
      a_.pass_host->end_pass_session();
    }
    // Passes are removed only when a session may have opened. Clearing the flag makes a second
    // call, as from the destructor after close_everything, remove nothing. A file that cannot be
    // removed is only logged.
    if (!session_opened_) return;
    session_opened_ = false;
    const auto& folder = a_.pass_host->pass_host_folder();
    for (std::string_view name : {pass::files::kPlayPass, pass::files::kLobbyPass, pass::files::kTradePass,
                                  pass::files::kAccessPass, pass::files::kHostedLobbyCode}) {
      if (auto removed = pass::remove_pass_file(folder, name); !removed)
        report_.log(fmt::format("{} could not be removed: {}", name, removed.error().message()));
    }
  }

  void start_pass_thread() {
    // The flag is set before the thread exists, so a throw while making the thread still leads to
    // the files' removal.
    session_opened_ = true;
    pass_.emplace(a_.pass_host);
  }

  std::expected<fs::path, Failure> join(std::string_view relative) {
    auto joined = join_refusing_links(a_.game_folder, relative);
    // Every path of the plan goes through here, so any refused path becomes the same plan message.
    if (!joined) return std::unexpected(Failure{fmt::format("The start plan names a path the launcher refuses: {}.", joined.error()), {}});
    return *joined;
  }

  // The environment changes of the plan's settings for one program.
  std::expected<std::vector<std::pair<std::string, std::optional<std::string>>>, Failure> settings_for(bool game) {
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    for (const auto& s : a_.plan.settings) {
      // Game-only settings are skipped for the server and the account program.
      if (s.to == format::SettingTarget::game && !game) continue;
      if (s.only_if_exists) {
        auto p = join(*s.only_if_exists);
        if (!p) return std::unexpected(p.error());
        std::error_code ec;
        // symlink_status makes a link at that path count as present.
        if (!fs::exists(fs::symlink_status(*p, ec))) continue;
      }
      // One kind per setting, tried in this order: text, path, value_of, remove. A setting with
      // none of them adds nothing; remove adds the name with no value.
      if (s.text) env.emplace_back(s.name, *s.text);
      else if (s.path) {
        auto p = join(*s.path);
        if (!p) return std::unexpected(p.error());
        env.emplace_back(s.name, p->string());
      } else if (s.value_of) {
        env.emplace_back(s.name, *s.value_of == format::ValueOf::server_address
                                     ? fmt::format("127.0.0.1:{}", a_.plan.server.ready_port)
                                     : account_name_of(a_));
      } else if (s.remove.value_or(false)) {
        env.emplace_back(s.name, std::nullopt);
      }
    }
    // The launcher's own variables are never taken from the outside.
    env.emplace_back("BRUSK_PASS_DIR", std::nullopt);
    // Both names are appended after the plan's settings; start_and_watch_game adds the game's own
    // values for them after these.
    env.emplace_back("BRUSK_LAUNCHER_SIGN_IN", std::nullopt);
    return env;
  }

  std::expected<fs::path, Failure> program(std::string_view relative, std::string_view what) {
    auto p = join(relative);
    if (!p) return p;
    struct stat st {};
    // stat rather than lstat, since join has already refused links. A folder or any other non-file
    // reads as missing.
    if (::stat(p->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return std::unexpected(Failure{fmt::format("The {} ({}) is missing from the game folder. Use Repair, then press Play again.", what, relative), {}});
    return p;
  }

  Outcome steps() {
    auto work = join(a_.plan.work_dir);
    if (!work) return work.error();
    work_ = *work;
    std::error_code ec;
    // Errors here are ignored; the lock below fails if the folder could not be made.
    fs::create_directories(work_, ec);

    // One start per folder.
    auto lock = platform::FileLock::acquire(work_ / kFolderLockName, std::chrono::milliseconds(0));
    // With a zero wait, resource_unavailable_try_again means another start holds the lock. This
    // refusal comes before report_.open, so that start's files stay untouched.
    if (!lock) {
      if (lock.error() == std::errc::resource_unavailable_try_again)
        return Failure{fmt_start_block({StartBlock::Kind::AlreadyStartingHere}), StartBlock{StartBlock::Kind::AlreadyStartingHere}};
      return Failure{fmt::format("The game folder could not be locked for the start: {}.", lock.error().message()), {}};
    }
    folder_lock_.emplace(std::move(*lock));
    report_.open(work_);
    // From here on, run treats failures as this start's own and writes status and timings.
    report_files_ = true;
    report_.stage("Getting ready", "Checking the game folder", 2);
    report_.log(fmt::format("game folder {}; work folder {}", a_.game_folder.string(), a_.plan.work_dir));

    // The game itself must not run twice.
    if (!running_from(a_.game_folder, file_name_of(a_.plan.game.program)).empty() ||
        !running_from(a_.game_folder, kPellockProgram).empty())
      return Failure{fmt_start_block({StartBlock::Kind::AlreadyRunning}), StartBlock{StartBlock::Kind::AlreadyRunning}};

    // Settings copy: the game never starts without the player's settings.
    // Another copy of the same folder (the Mini-games page, a second
    // launcher) is waited for, but not without end: a Cancel is seen only
    // between the steps.
    report_.stage("Getting ready", "Copying your settings", 5);
    ui_settings::SettingsCopyOptions copy_options;
    copy_options.lock_wait = kSettingsCopyWait;
    // The copy waits at most kSettingsCopyWait for another copy's lock; a failed copy fails the
    // start.
    if (auto copied = ui_settings::copy_old_settings_folder(work_ / ui_settings::kSettingsFolderName, copy_options); !copied)
      return Failure{ui_settings::settings_copy_failed(copied.error()), {}};

    // Never beside an update that is under way or was interrupted.
    if (auto refused = update_refusal()) return *refused;
    if (cancelled()) return Cancelled{};

    if (a_.loading_window) start_loading_window();

    // Only a local world needs a local account.
    if (a_.mode == StartMode::Local) {
      // On a cancel, local_account returns nothing and the check below sees the flag.
      if (auto r = local_account(); r) return *r;
    }
    if (cancelled()) return Cancelled{};

    // Holds the game folder and the plan's held folders, and checks the data
    // pack when the plan names one.
    report_.stage("Checking the game data", a_.plan.data_archive.value_or(""), 30);
    {
      // GameHolds only borrows held_: the folder descriptors stay open after this block, until the
      // Start is destroyed.
      GameHolds holds(held_);
      if (auto checked = pack::read_pack_index(holds, a_.game_folder, a_.plan); !checked)
        return Failure{fmt::format("The game's data could not be checked: {}. Use Repair, then press Play again.", checked.error()), {}};
    }
    if (cancelled()) return Cancelled{};

    report_.stage("Getting ready", "Closing programs left from an earlier start", 40);
    for (const auto& name : {file_name_of(a_.plan.server.program), std::string("brusk-loading.exe")}) {
      for (int pid : running_from(a_.game_folder, name)) {
        // A loading window this start launched is in the job and is left running; only processes
        // of this folder outside the job are ended.
        if (job_owns(pid)) continue;
        report_.log(fmt::format("ending a left-over {} (process {})", name, pid));
        if (!platform::terminate_process(pid, a_.timings.close_grace))
          return Failure{fmt_start_block({StartBlock::Kind::StillRunning}), StartBlock{StartBlock::Kind::StillRunning}};
      }
    }

    if (a_.mode == StartMode::Local) {
      // Checked before the server starts, so a port held by another program refuses the start with
      // the port in its message.
      if (port_taken(a_.plan.server.ready_port))
        return Failure{fmt_start_block({StartBlock::Kind::PortTaken, a_.plan.server.ready_port}),
                       StartBlock{StartBlock::Kind::PortTaken, a_.plan.server.ready_port}};
      if (auto r = start_server(); r) return *r;
    }
    if (cancelled()) return Cancelled{};
    return start_and_watch_game();
  }

  // Each call asks the job for its live members afresh.
  bool job_owns(int pid) {
    for (int member : job_.live_members())
      if (member == pid) return true;
    return false;
  }

  std::optional<Failure> update_refusal() {
    const auto lock_path = a_.game_folder / update::kUpdateLockName;
    std::error_code ec;
    // Any recovery folder refuses the start; a lock file refuses it only while its lock cannot be
    // taken at once.
    if (fs::exists(a_.game_folder / update::kRecoveryFolderName, ec)) return Failure{std::string(kBeingUpdated), {}};
    if (fs::exists(fs::symlink_status(lock_path, ec))) {
      auto probe = platform::FileLock::acquire(lock_path, std::chrono::milliseconds(0));
      if (!probe) return Failure{std::string(kBeingUpdated), {}};
    }
    return std::nullopt;
  }

  void start_loading_window() {
    auto p = join(kLoadingProgram);
    std::error_code ec;
    // A missing loading program, or one that fails to start, is only logged; the start goes on.
    if (!p || !fs::is_regular_file(*p, ec)) {
      report_.log("no loading window in this game folder");
      return;
    }
    platform::JobProgram prog;
    prog.program = *p;
    prog.working_folder = work_;
    if (auto pid = job_.start(prog)) {
      report_.log(fmt::format("loading window started (process {})", *pid));
    } else {
      report_.log(fmt::format("the loading window could not start: {}", pid.error()));
    }
  }

  std::optional<Failure> local_account() {
    if (!a_.plan.account) return std::nullopt;
    const auto& step = *a_.plan.account;
    auto login = join_refusing_links(work_, step.login_file);
    if (!login) return Failure{fmt::format("The start plan names a path the launcher refuses: {}.", login.error()), {}};
    std::error_code ec;
    // An existing sign-in file, or a link there, means the account was made already, and the step
    // is skipped.
    if (fs::exists(fs::symlink_status(*login, ec))) return std::nullopt;
    report_.stage("Making your local account", "", 15);
    auto exe = program(step.program, "account program");
    if (!exe) return exe.error();
    auto env = settings_for(false);
    if (!env) return env.error();
    platform::JobProgram prog{*exe, step.args, work_, *env, std::nullopt, std::nullopt, false};
    auto pid = job_.start(prog);
    if (!pid) return Failure{fmt::format("The local account could not be made: {}.", pid.error()), {}};
    // Polls until the program ends, the start is cancelled or account_wait passes; a non-zero exit
    // code fails the start.
    auto deadline = std::chrono::steady_clock::now() + a_.timings.account_wait;
    while (true) {
      if (auto exit = job_.try_wait(*pid)) {
        if (exit->code != 0)
          return Failure{fmt::format("The local account could not be made (the account program ended with code {}).", exit->code), {}};
        break;
      }
      if (cancelled()) return std::nullopt;  // the caller sees the flag next
      if (std::chrono::steady_clock::now() > deadline)
        return Failure{"The local account could not be made: the account program did not finish.", {}};
      std::this_thread::sleep_for(a_.timings.poll);
    }
    // A zero exit is not enough: the sign-in file must also exist afterwards.
    if (!fs::exists(*login, ec))
      return Failure{"The local account could not be made: the account program left no sign-in file.", {}};
    report_.log("local account made");
    return std::nullopt;
  }

  std::optional<Failure> start_server() {
    const auto& step = a_.plan.server;
    report_.stage("Starting the world server", "", 50);
    auto exe = program(step.program, "world server");
    if (!exe) return exe.error();
    auto env = settings_for(false);
    if (!env) return env.error();
    auto out = join(step.stdout_path);
    if (!out) return out.error();
    auto err = join(step.stderr_path);
    if (!err) return err.error();
    platform::JobProgram prog{*exe, step.args, work_, *env, *out, *err, false};
    auto pid = job_.start(prog);
    if (!pid) return Failure{fmt::format("The world server could not be started: {}.", pid.error()), {}};
    // Kept so the watch loop can log the server's end.
    server_pid_ = *pid;
    report_.log(fmt::format("world server started (process {})", *pid));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(step.ready_timeout_sec);
    // Example: with the built-in plan, the loop polls port 3725 for up to 30 s; a server that
    // exits first fails the start with its exit code.
    while (!port_answers(step.ready_port)) {
      if (auto exit = job_.try_wait(*pid))
        return Failure{fmt::format("The world server stopped while starting (code {}).", exit->code), {}};
      // On a cancel the server keeps running here; steps then sees the flag, and run closes the
      // job.
      if (cancelled()) return std::nullopt;
      if (std::chrono::steady_clock::now() > deadline)
        return Failure{fmt::format("The world server did not answer within {} seconds.", step.ready_timeout_sec), {}};
      std::this_thread::sleep_for(a_.timings.poll);
    }
    report_.log(fmt::format("world server answers on port {}", step.ready_port));
    // The pass thread starts only once the server answers, and only when there is a pass host.
    if (a_.pass_host) start_pass_thread();
    return std::nullopt;
  }

  bool hand_over(int pid, std::string_view grant) {
    std::string line(grant);
    line.push_back('\n');
    bool ok = job_.write_stdin(pid, line);
    // The grant's text is copied; the copy is overwritten with zeros after the write, whether or
    // not the write succeeded.
    std::fill(line.begin(), line.end(), '\0');
    return ok;
  }

  std::optional<Failure> online_passes(int game_pid, const std::optional<std::string>& before) {
    auto& host = *a_.pass_host;
    report_.stage("Going online", "Waiting for the game", 70);
    auto deadline = std::chrono::steady_clock::now() + a_.timings.start_number_wait;
    std::optional<pass::StartNumber> number;
    // Polls the pass folder, passing the number seen before the game started, until a start number
    // comes back, the game exits, the start is cancelled or start_number_wait passes.
    while (!(number = pass::read_new_start_number(host.pass_host_folder(), before))) {
      if (auto exit = job_.try_wait(game_pid))
        return Failure{fmt::format("The game closed before it asked for its play pass (code {}).", exit->code), {}};
      if (cancelled()) return std::nullopt;
      if (std::chrono::steady_clock::now() > deadline)
        return Failure{"The game did not ask for its play pass in time.", {}};
      std::this_thread::sleep_for(a_.timings.poll);
    }
    report_.stage("Going online", "Getting your play pass", 75);
    // Set before the pass is asked for, so any way out from here ends the session and removes the
    // pass files.
    session_opened_ = true;
    auto outcome = host.issue_play_pass(*number);
    if (outcome.kind != pass::PlayPassOutcome::Kind::Issued) return Failure{outcome.text, {}};
    auto grant = host.request_online_grant();
    if (!grant) return Failure{grant.error(), {}};
    // A lobby code that cannot be written is only logged.
    if (auto w = pass::write_pass_folder_file(host.pass_host_folder(), pass::files::kHostedLobbyCode,
                                                 grant->lobby_code + "\n", pass::kSecretMode);
        !w)
      report_.log(fmt::format("the lobby code could not be written: {}", w.error().message()));
    // The grant goes to the game's standard input only after the pass is issued; a game that has
    // closed fails here.
    if (!hand_over(game_pid, grant->grant.view()))
      return Failure{"The game closed before it got its online sign-in.", {}};
    report_.log("play pass and online sign-in handed to the game");
    start_pass_thread();
    return std::nullopt;
  }

  // The world sign-in belongs to the game's own start: the keeper has a
  // session for it only once the game has written its start number and the
  // pass thread has had its play pass issued.
  std::optional<Failure> local_world_sign_in(int game_pid, const std::optional<std::string>& before) {
    auto& host = *a_.pass_host;
    report_.stage("Signing in to the world", "Waiting for the game", 70);
    auto deadline = std::chrono::steady_clock::now() + a_.timings.start_number_wait;
    bool announced = false;
    std::string last_wait;
    while (true) {
      // Once seen, the announcement is not read again.
      if (!announced) announced = pass::read_new_start_number(host.pass_host_folder(), before).has_value();
      if (announced) {
        auto grant = host.request_world_grant();
        if (grant) {
          if (!hand_over(game_pid, grant->view())) return Failure{"The game closed before it got its world sign-in.", {}};
          report_.log("world sign-in handed to the game");
          return std::nullopt;
        }
        // Only the no-session and session-changed refusals keep waiting; any other refusal fails
        // the start.
        if (grant.error() != pass::kWorldSignInNoSession && grant.error() != pass::kWorldSignInSessionChanged)
          return Failure{grant.error(), {}};
        // Each wait reason is logged only when it changes: two no-session answers in a row give
        // one log line.
        if (grant.error() != last_wait) report_.log(fmt::format("world sign-in waits: {}", grant.error()));
        last_wait = grant.error();
      }
      if (auto exit = job_.try_wait(game_pid))
        return Failure{fmt::format("The game closed before it got its world sign-in (code {}).", exit->code), {}};
      if (cancelled()) return std::nullopt;
      if (std::chrono::steady_clock::now() > deadline) return Failure{"The game did not ask for its play pass in time.", {}};
      std::this_thread::sleep_for(a_.timings.poll);
    }
  }

  void answer_regrant(int game_pid) {
    auto request = pass::read_regrant_request(a_.pass_host->pass_host_folder());
    // A request id already answered is ignored, so each request gets one grant.
    if (!request || (last_regrant_ && *last_regrant_ == request->id)) return;
    last_regrant_ = request->id;
    report_.log(fmt::format("the game asked for a fresh world sign-in ({})", request->id));
    // An online start asks for an online grant and a local start for a world grant; both are
    // written to the game's standard input.
    if (a_.mode == StartMode::Online) {
      auto grant = a_.pass_host->request_online_grant();
      if (grant) hand_over(game_pid, grant->grant.view());
      else report_.log(fmt::format("fresh world sign-in refused: {}", grant.error()));
    } else {
      auto grant = a_.pass_host->request_world_grant();
      if (grant) hand_over(game_pid, grant->view());
      else report_.log(fmt::format("fresh world sign-in refused: {}", grant.error()));
    }
  }

  void watch_online_state() {
    auto state = pass::read_online_state(a_.pass_host->pass_host_folder());
    // Nothing is sent when the state is unreadable, empty or the same as the last one sent.
    if (!state || !*state || (online_ && *online_ == **state)) return;
    online_ = **state;
    auto line = pass::online_status_line(**state);
    event::StatusLine ev;
    // No status line means online, so the launcher's line is cleared.
    if (!line) ev.form = event::StatusLine::Form::Clear;
    else {
      ev.form = online_->kind == pass::OnlineState::Kind::Reconnecting ? event::StatusLine::Form::Reconnecting
                                                                      : event::StatusLine::Form::Text;
      ev.text = *line;
    }
    report_.log(line ? "online state: " + *line : std::string("online state: online"));
    report_.send(std::move(ev));
  }

  Outcome start_and_watch_game() {
    const auto& step = a_.plan.game;
    report_.stage("Starting the game", "", 60);
    auto exe = program(step.program, "game program");
    if (!exe) return exe.error();
    // The game gets every setting, game-only ones included.
    auto env = settings_for(true);
    if (!env) return env.error();
    auto out = join(step.stdout_path);
    if (!out) return out.error();
    auto err = join(step.stderr_path);
    if (!err) return err.error();

    // Read before the game starts; the sign-in waits below compare against it.
    std::optional<std::string> start_before;
    if (a_.pass_host) {
      const auto& folder = a_.pass_host->pass_host_folder();
      // The game writes its requests there before the launcher may have
      // written anything: the folder must exist when the game starts.
      std::error_code made;
      // A folder that cannot be made is logged, and the game starts anyway.
      fs::create_directories(folder, made);
      if (made) report_.log(fmt::format("the pass folder could not be made: {}", made.message()));
      env->emplace_back("BRUSK_PASS_DIR", folder.string());
      start_before = pass::start_number_or_none(folder);
      // The sign-in goes through the game's standard input, never its
      // environment, where other programs of the user could read it.
      env->emplace_back("BRUSK_LAUNCHER_SIGN_IN", "stdin");
    }
    platform::JobProgram prog{*exe, step.args, work_, *env, *out, *err, a_.pass_host != nullptr};
    auto pid = job_.start(prog);
    if (!pid) return Failure{fmt::format("The game could not be started: {}.", pid.error()), {}};
    const int game = *pid;
    report_.log(fmt::format("game started (process {})", game));

    // Without a pass host, neither sign-in runs and the game goes straight to loading.
    if (a_.mode == StartMode::Local && a_.pass_host) {
      if (auto f = local_world_sign_in(game, start_before)) return *f;
      if (cancelled()) return Cancelled{};
    }
    if (a_.mode == StartMode::Online && a_.pass_host) {
      if (auto f = online_passes(game, start_before)) return *f;
      if (cancelled()) return Cancelled{};
    }
    report_.stage("Loading the game", "", 85);

    // Tails the game's standard output file, where loaded_line and refused_marker are looked for.
    LogTail tail(*out);
    auto last_scan = std::chrono::steady_clock::now();
    bool server_reported = false;
    while (true) {
      if (cancelled()) return Cancelled{};
      for (const auto& line : tail.new_lines()) {
        // loaded_ makes loaded and WindowShown happen once per start.
        if (!loaded_ && line.find(step.loaded_line) != std::string::npos) {
          loaded_ = true;
          report_.loaded();
          // The loaded line comes once the game shows its own window.
          report_.send(event::WindowShown{});
        }
        // The refused marker is checked on every line, even after loading, and ends the start as a
        // failure.
        if (step.refused_marker && line.find(*step.refused_marker) != std::string::npos)
          return Failure{"The game refused its data files. Use Repair, then press Play again.", {}};
      }
      if (pass_) {
        // Keeper notes are logged and forwarded in the order the pass thread queued them.
        for (auto& note : pass_->take()) {
          report_.log(pass::keeper_note_log_line(note));
          report_.send(event::Keeper{std::move(note)});
        }
      }
      if (a_.pass_host) {
        answer_regrant(game);
        watch_online_state();
      }
      // A server that ends is logged once and does not end the start; only the game's exit does.
      if (server_pid_ && !server_reported) {
        if (auto exit = job_.try_wait(*server_pid_)) {
          server_reported = true;
          report_.log(fmt::format("the world server ended with code {}", exit->code));
        }
      }
      // Exit is checked after this poll's work, so this pass's lines and notes are handled first.
      if (auto exit = job_.try_wait(game)) {
        // One last look at the log: the loaded line may come just before the end.
        for (const auto& line : tail.new_lines())
          if (!loaded_ && line.find(step.loaded_line) != std::string::npos) {
            loaded_ = true;
            report_.loaded();
            report_.send(event::WindowShown{});
          }
        return game_ended(*exit);
      }
      if (std::chrono::steady_clock::now() - last_scan > 500ms) {
        job_.live_members();  // notes descendants while their parents still live
        last_scan = std::chrono::steady_clock::now();
      }
      std::this_thread::sleep_for(a_.timings.poll);
    }
  }

  Outcome game_ended(platform::JobExit exit) {
    report_.log(fmt::format("the game ended with code {}{}", exit.code, exit.signalled ? " (signal)" : ""));
    // The job and the session close before the outcome is chosen.
    close_everything();
    // A game ended by the launcher's own exit counts as a stop, with code 0 and no crash report.
    if (g_launcher_exiting.load()) {
      report_.log("the launcher closed while the game ran; the game was ended with it");
      report_.write_timings();
      report_.send(event::Stopped{});
      return 0;
    }
    if (exit.code == 0) {
      // A clean exit before the loaded line is a failure, so run handles it as a failed start.
      if (!loaded_) return Failure{"The game closed before it finished loading.", {}};
      report_.write_timings();
      report_.send(event::Ended{0});
      return 0;
    }
    std::optional<std::string> package;
    // Without a crash report callback the start still fails, with the not-made message.
    if (a_.crash_report) {
      if (auto made = a_.crash_report(a_.game_folder, fs::path(a_.plan.work_dir), kCrashReason, exit.code))
        package = made->string();
    }
    // The message says whether the crash report was made; the game's exit code becomes the start's
    // result.
    std::string text(package ? kCrashReportMade : kCrashReportNotMade);
    report_.fail(text, package, std::nullopt);
    return exit.code;
  }

  StartArgs a_;
  StartReporter report_;
  platform::Job job_;
  // Descriptors from the data check's folder pins stay open until the Start is destroyed.
  HeldHandles held_;
  // Held for the whole start, so a second start on the same work folder is refused.
  std::optional<platform::FileLock> folder_lock_;
  std::optional<PassThread> pass_;
  fs::path work_;
  // Set only when a local world server was started.
  std::optional<int> server_pid_;
  std::optional<std::uint64_t> last_regrant_;
  std::optional<pass::OnlineState> online_;
  bool report_files_ = false;
  bool loaded_ = false;
  bool session_opened_ = false;
};

std::mutex g_problem_lock;
// Holds the first locate_game_engine failure of the process; later failures do not replace it.
std::optional<std::string> g_problem;

}  // namespace

int run_start_guarded(StartArgs args, const EventSink& sink) {
  // Only std::exception is caught; the Start's destructor still runs on the way out and ends any
  // pass session.
  try {
    Start start(std::move(args), sink);
    return start.run();
  } catch (const std::exception& e) {
    // A start never leaves without its final event.
    if (sink) sink(event::Failed{fmt::format("The start stopped on an internal fault: {}.", e.what()), std::nullopt, std::nullopt});
    return 1;
  }
}

void start_game(StartArgs args, EventSink sink) {
  // The detached thread owns the arguments and the sink; the start's result code is dropped.
  std::thread([args = std::move(args), sink = std::move(sink)]() mutable {
    run_start_guarded(std::move(args), sink);
  }).detach();
}

std::expected<GameEngine, std::string> locate_game_engine(const std::filesystem::path& game_folder) {
  auto fail = [](std::string text) -> std::expected<GameEngine, std::string> {
    std::lock_guard g(g_problem_lock);
    if (!g_problem) g_problem = text;
    return std::unexpected(std::move(text));
  };
  auto plan = load_start_plan(game_folder, start_plan_signer_keys());
  if (!plan) return fail(fmt::format(fmt::runtime(kStartPlanRefused), plan.error()));
  auto exe = join_refusing_links(game_folder, plan->game.program);
  std::error_code ec;
  // A refused path and a missing or non-regular program give the same message.
  if (!exe || !fs::is_regular_file(*exe, ec)) return fail(std::string(kNeedsInstalledGame));
  // The engine folder is the program's own folder: a plan program at bin/a.exe gives the game
  // folder's bin.
  return GameEngine{*exe, exe->parent_path()};
}

std::optional<std::string> start_file_problem() {
  std::lock_guard g(g_problem_lock);
  return g_problem;
}

}  // namespace brusk::start
