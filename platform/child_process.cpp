/*
 * Starts a program through the spawn helper and follows it by process id, collecting its exit
 * status with waitpid and keeping it in `status_`, so the status is reaped at most once and later
 * calls return the kept value. try_wait polls without blocking, wait_for repeats that poll until a
 * deadline, and kill_and_wait blocks after SIGKILL. A move hands over the pid and status and
 * leaves the source with pid -1, so it no longer waits on the program. Neither the destructor nor
 * detach ends the program.
 */
#include "platform/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/spawn.h"

namespace brusk::platform {

std::expected<ChildProcess, std::string> ChildProcess::start(const std::filesystem::path& program,
                                                             const std::vector<std::string>& args,
                                                             const ChildOptions& options) {
  auto pid = detail::spawn({.program = program,
                            .args = args,
                            .working_folder = options.working_folder,
                            .null_stdio = options.no_window,
                            .detached = false});
  if (!pid) return std::unexpected(std::move(pid.error()));
  return ChildProcess(*pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    pid_ = std::exchange(other.pid_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() = default;

std::optional<int> ChildProcess::try_wait() {
  // A kept status is returned as is; a pid of -1 after detach or a move means there is nothing to
  // wait on.
  if (status_ || pid_ <= 0) return status_;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  // A result of 0 means the program still runs, and a failure other than EINTR leaves the status
  // empty.
  if (r == pid_) status_ = status;
  return status_;
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto s = try_wait()) return s;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::kill_and_wait() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // Retries only when a signal interrupts the wait, which reaps the killed program.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = status;
}

void ChildProcess::detach() { pid_ = -1; }

}  // namespace brusk::platform
