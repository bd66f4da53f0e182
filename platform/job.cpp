#include "platform/job.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "platform/process.h"
#include "platform/spawn.h"

extern char** environ;

namespace brusk::platform {

namespace {

using detail::os_text;

// Jobs still open when the process ends normally are closed then.
std::mutex g_jobs_lock;
std::set<Job*>* g_jobs = nullptr;
// Told when a job goes. Never destroyed, as g_jobs: a job's owner may end
// while the process is tearing itself down.
std::condition_variable* g_job_gone = new std::condition_variable;

void close_open_jobs() {
  // Held while closing: a job that is being destroyed meanwhile waits here.
  std::unique_lock g(g_jobs_lock);
  if (g_jobs == nullptr) return;
  for (Job* job : *g_jobs) job->close(std::chrono::milliseconds(500));
  // The owners (a game start, on its own thread) then write how their game
  // ended, in its start log and timings, and let their job go: the process
  // waits for that a moment, so that it is not cut off mid-way.
  g_job_gone->wait_for(g, std::chrono::seconds(2), [] { return g_jobs->empty(); });
}

void register_job(Job* job) {
  std::lock_guard g(g_jobs_lock);
  if (g_jobs == nullptr) {
    g_jobs = new std::set<Job*>();
    std::atexit(close_open_jobs);
  }
  // Orphans come back to the launcher only while a job is open, so programs
  // it starts detached at other times are not left to it as zombies.
  if (g_jobs->empty()) ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  g_jobs->insert(job);
}

void unregister_job(Job* job) {
  std::lock_guard g(g_jobs_lock);
  if (g_jobs != nullptr && g_jobs->erase(job) == 1 && g_jobs->empty()) ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
  g_job_gone->notify_all();
}

JobExit exit_of(int status) {
  if (WIFEXITED(status)) return {WEXITSTATUS(status), false};
  if (WIFSIGNALED(status)) return {128 + WTERMSIG(status), true};
  return {255, false};
}

struct SpawnParts {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnParts() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnParts() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

std::optional<ProcStat> read_proc_stat(int pid) {
  const auto read = read_proc_text(fmt::format("/proc/{}/stat", pid));
  if (!read) return std::nullopt;
  const std::string& text = *read;
  // The name in brackets may hold anything; the fields follow the last ")".
  auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
  ProcStat st;
  st.pid = pid;
  st.state = text[close + 2];
  if (std::sscanf(text.c_str() + close + 3, "%d %d", &st.ppid, &st.pgid) != 2) return std::nullopt;
  return st;
}

std::vector<ProcStat> list_processes() {
  std::vector<ProcStat> out;
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return out;
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || pid <= 0) continue;
    if (auto st = read_proc_stat(static_cast<int>(pid))) out.push_back(*st);
  }
  ::closedir(dir);
  return out;
}

bool process_alive(int pid) {
  auto st = read_proc_stat(pid);
  return st && st->state != 'Z' && st->state != 'X';
}

Job::Job() { register_job(this); }

Job::~Job() {
  close(std::chrono::milliseconds(500));
  unregister_job(this);
}

std::expected<int, std::string> Job::start(const JobProgram& p) {
  // The environment: ours, with the changes applied in order.
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : p.environment) {
    std::erase_if(env, [&](const std::string& s) { return s.size() > name.size() && s[name.size()] == '=' && s.starts_with(name); });
    if (value) env.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string program = p.program.string();
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), p.args.begin(), p.args.end());
  std::vector<char*> argv;
  for (auto& s : argv_text) argv.push_back(s.data());
  argv.push_back(nullptr);

  int stdin_fds[2] = {-1, -1};
  if (p.stdin_pipe) {
    if (::pipe2(stdin_fds, O_CLOEXEC) != 0) return std::unexpected(os_text(errno));
    // A program that never reads its input must not stall the launcher.
    ::fcntl(stdin_fds[1], F_SETFL, O_NONBLOCK);
  }

  std::lock_guard g(lock_);
  auto attempt = [&](int group) -> std::pair<int, int> {
    SpawnParts parts;
    if (p.stdin_pipe) posix_spawn_file_actions_adddup2(&parts.actions, stdin_fds[0], 0);
    else posix_spawn_file_actions_addopen(&parts.actions, 0, "/dev/null", O_RDONLY, 0);
    auto out_file = [&](int fd, const std::optional<std::filesystem::path>& f) {
      if (f) posix_spawn_file_actions_addopen(&parts.actions, fd, f->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
      else posix_spawn_file_actions_addopen(&parts.actions, fd, "/dev/null", O_WRONLY, 0);
    };
    out_file(1, p.stdout_file);
    out_file(2, p.stderr_file);
    if (!p.working_folder.empty()) posix_spawn_file_actions_addchdir_np(&parts.actions, p.working_folder.c_str());
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&parts.attr, &defaults);
    posix_spawnattr_setsigmask(&parts.attr, &none);
    posix_spawnattr_setpgroup(&parts.attr, group);
    posix_spawnattr_setflags(&parts.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &parts.actions, &parts.attr, argv.data(), envp.data());
    return {rc, pid};
  };
  auto [rc, pid] = attempt(current_group_);
  if (rc == EPERM && current_group_ != 0) {
    // The group has ended: this program leads a new one.
    std::tie(rc, pid) = attempt(0);
  }
  if (stdin_fds[0] >= 0) ::close(stdin_fds[0]);
  if (rc != 0) {
    if (stdin_fds[1] >= 0) ::close(stdin_fds[1]);
    return std::unexpected(os_text(rc));
  }
  int group = ::getpgid(pid);
  if (group <= 0) group = pid;
  groups_.insert(group);
  current_group_ = group;
  children_[pid] = Child{stdin_fds[1], std::nullopt};
  return pid;
}

std::optional<JobExit> Job::try_wait(int pid) {
  std::lock_guard g(lock_);
  auto it = children_.find(pid);
  if (it == children_.end()) return std::nullopt;
  if (it->second.exit) return it->second.exit;
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) it->second.exit = exit_of(status);
  return it->second.exit;
}

std::optional<JobExit> Job::wait_for(int pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto e = try_wait(pid)) return e;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool Job::write_stdin(int pid, std::string_view bytes) {
  std::lock_guard g(lock_);
  auto it = children_.find(pid);
  if (it == children_.end() || it->second.stdin_fd < 0) return false;
  while (!bytes.empty()) {
    // MSG_NOSIGNAL does not apply to pipes; a closed reader gives EPIPE
    // because SIGPIPE is ignored around the write.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    ssize_t n = ::write(it->second.stdin_fd, bytes.data(), bytes.size());
    int err = errno;
    if (n < 0 && err == EPIPE) {
      timespec zero{0, 0};
      sigtimedwait(&block, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (n < 0) {
      if (err == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Job::close_stdin(int pid) {
  std::lock_guard g(lock_);
  auto it = children_.find(pid);
  if (it != children_.end() && it->second.stdin_fd >= 0) {
    ::close(it->second.stdin_fd);
    it->second.stdin_fd = -1;
  }
}

void Job::reap_locked() {
  int status = 0;
  for (int group : groups_) {
    pid_t got;
    while ((got = ::waitpid(-group, &status, WNOHANG)) > 0) {
      if (auto it = children_.find(got); it != children_.end() && !it->second.exit) it->second.exit = exit_of(status);
    }
  }
  for (int pid : extra_) ::waitpid(pid, &status, WNOHANG);  // orphans that came back to us
  for (auto& [pid, child] : children_)
    if (!child.exit && ::waitpid(pid, &status, WNOHANG) == pid) child.exit = exit_of(status);
}

std::vector<int> Job::live_members() {
  std::lock_guard g(lock_);
  // Ended members that came back to the launcher are collected on the way,
  // so a long game leaves no zombies behind.
  reap_locked();
  auto all = list_processes();
  // A group with no process left (zombies count: they keep the number) is
  // forgotten, so that a later group given the same number is never signalled.
  std::erase_if(groups_, [&](int group) {
    for (const auto& st : all)
      if (st.pgid == group) return false;
    return true;
  });
  if (!groups_.contains(current_group_)) current_group_ = 0;
  std::set<int> members;
  for (const auto& st : all)
    if (groups_.contains(st.pgid) && st.state != 'Z') members.insert(st.pid);
  for (int pid : extra_)
    if (process_alive(pid)) members.insert(pid);
  // Descendants of the processes started here, wherever their group is.
  std::set<int> roots;
  for (const auto& [pid, child] : children_)
    if (!child.exit) roots.insert(pid);
  roots.insert(members.begin(), members.end());
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& st : all) {
      if (st.state == 'Z' || roots.contains(st.pid) || !roots.contains(st.ppid)) continue;
      roots.insert(st.pid);
      members.insert(st.pid);
      extra_.insert(st.pid);
      grew = true;
    }
  }
  std::erase_if(members, [](int pid) { return !process_alive(pid); });
  return {members.begin(), members.end()};
}

void Job::close(std::chrono::milliseconds grace) {
  auto reap = [this] {
    std::lock_guard g(lock_);
    reap_locked();
  };
  auto signal_all = [this](int sig, const std::vector<int>& members) {
    std::lock_guard g(lock_);
    for (int group : groups_) ::kill(-group, sig);
    for (int pid : members) ::kill(pid, sig);
  };
  for (int sig : {SIGTERM, SIGKILL}) {
    auto members = live_members();
    if (members.empty()) break;
    signal_all(sig, members);
    auto deadline = std::chrono::steady_clock::now() + (sig == SIGTERM ? grace : std::chrono::milliseconds(2000));
    while (std::chrono::steady_clock::now() < deadline) {
      reap();
      if (live_members().empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  reap();
  std::lock_guard g(lock_);
  for (auto& [pid, child] : children_) {
    if (child.stdin_fd >= 0) ::close(child.stdin_fd);
    child.stdin_fd = -1;
  }
  groups_.clear();
  extra_.clear();
  current_group_ = 0;
}

}  // namespace brusk::platform
