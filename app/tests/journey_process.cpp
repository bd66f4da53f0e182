/*
 * Starts child programs in a process group of their own with their input from /dev/null and their
 * output into a log, and ends such a group by SIGTERM and then SIGKILL. The pid that spawn returns
 * is what end_group and descendants take. Ending the group reaches the processes that stayed in
 * it; descendants walks parent links in /proc to find those that moved to groups of their own.
 */
#include "app/tests/journey_process.h"

#include "app/tests/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace brusk::app::journey::detail {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t spawn(const std::vector<std::string>& argv_text, const std::map<std::string, std::string>& env,
            const fs::path& log, int keep, const fs::path& folder) {
  // Built before fork, so the child only uses ready arrays between fork and execve.
  const testing_support::ExecLists lists(argv_text, env);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Its own process group, so ending it ends what it started too.
    ::setpgid(0, 0);
    // A folder that cannot be entered ends the child with 127, the same status as a failed execve;
    // the parent sees either only through the exit status.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    // Output and errors share one descriptor, and append mode lets several runs add to the same
    // log.
    const int out = log.empty() ? ::open("/dev/null", O_WRONLY) : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // Every other inherited descriptor from 3 to 1023 is closed, except `keep`.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keep) ::close(fd);
    ::execve(lists.argv[0], lists.argv.data(), lists.envp.data());
    ::_exit(127);
  }
  // In the parent this is -1 when fork failed.
  return pid;
}

// A pid of zero or less is refused before any kill, since kill with such values reaches this
// process's own group or every process it may signal.
std::optional<int> end_group(pid_t pid, std::chrono::milliseconds grace) {
  if (pid <= 0) return std::nullopt;
  ::kill(-pid, SIGTERM);
  ::kill(pid, SIGTERM);
  const auto until = Clock::now() + grace;
  int status = 0;
  // Polls every 20 ms until `grace` runs out; once the leader is reaped, SIGKILL ends group
  // members that outlived the SIGTERM, and an exit code comes back only for a normal exit, not for
  // death by a signal.
  while (Clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ::kill(-pid, SIGKILL);
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    std::this_thread::sleep_for(20ms);
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  // After `grace` the leader is killed and reaped with a blocking wait, and no status is reported.
  return std::nullopt;
}

std::vector<pid_t> descendants(pid_t pid) {
  // Each process's parent: the fourth field of /proc/N/stat, after the
  // name in parentheses (which may hold anything, spaces and ')' too).
  std::map<pid_t, pid_t> parent;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    // Zombies are left out; a process that ended between listing and reading gives no ')' and is
    // skipped above.
    if (rest >> state >> ppid && state != 'Z') parent[std::stoi(name)] = ppid;
  }
  // A breadth-first walk in which each appended child is scanned in turn, and the find keeps a pid
  // from being added twice. For example, 10 with child 11, and 11 with child 12, gives [10, 11,
  // 12], and after the erase [11, 12].
  std::vector<pid_t> below{pid};
  for (std::size_t i = 0; i < below.size(); ++i)
    for (const auto& [child, up] : parent)
      if (up == below[i] && std::find(below.begin(), below.end(), child) == below.end()) below.push_back(child);
  below.erase(below.begin());
  return below;
}

std::string program_path(const char* variable, const char* built) {
  // A set but empty variable counts as unset.
  if (const char* v = std::getenv(variable); v && *v) return v;
  return built;
}

}  // namespace brusk::app::journey::detail
