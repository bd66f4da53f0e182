#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/system_error.h"

namespace brusk::platform::detail {

std::string os_text(int err) { return system_error_text(err); }

namespace {

[[noreturn]] void report_and_exit(int fd, int code) {
  const int err = errno;
  (void)!::write(fd, &err, sizeof err);
  ::_exit(code);
}

}  // namespace

std::expected<int, std::string> spawn(const SpawnRequest& request) {
  // Everything the children need is made before fork: only async-signal-safe
  // calls happen between fork and exec.
  std::vector<std::string> owned;
  owned.reserve(request.args.size() + 1);
  owned.push_back(request.program.string());
  owned.insert(owned.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = request.working_folder.string();
  const std::string prog = request.program.string();

  // The child reports a failed chdir or exec through this pipe; a successful
  // exec closes it (close-on-exec) and the read sees nothing.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(os_text(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return std::unexpected(os_text(err));
  }
  if (child == 0) {
    ::close(fds[0]);
    if (request.detached) {
      ::setsid();
      const pid_t grandchild = ::fork();
      if (grandchild < 0) report_and_exit(fds[1], 1);
      if (grandchild > 0) ::_exit(0);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (request.null_stdio) {
      int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
    }
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) report_and_exit(fds[1], 127);
    ::execv(prog.c_str(), argv.data());
    report_and_exit(fds[1], 127);
  }
  ::close(fds[1]);
  // The intermediate child of a detached start ends at once; collect it.
  if (request.detached) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  int err = 0;
  ssize_t n;
  do {
    n = ::read(fds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  if (n == static_cast<ssize_t>(sizeof err)) {
    if (!request.detached) {
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    return std::unexpected(os_text(err));
  }
  return child;
}

}  // namespace brusk::platform::detail
