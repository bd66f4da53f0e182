#pragma once
// A test display of one's own: an Xvfb server on the first free display
// number, which this process's windows then use. Window tests that move the
// pointer and take the focus run on it, so windows of tests running at the
// same time cannot take either from them. The server ends with the object,
// and DISPLAY is then set back to what it was.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

extern char** environ;

namespace brusk::look::testing {

class PrivateDisplay {
 public:
  // Starts the server and points DISPLAY at it; `ok()` tells whether it came
  // up within ten seconds.
  PrivateDisplay() {
    if (const char* before = std::getenv("DISPLAY")) before_ = before;
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x900x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') {
        display_ = ":" + number;
        break;
      }
      number += c;
    }
    close(fds[0]);
    if (display_) setenv("DISPLAY", display_->c_str(), 1);
  }
  ~PrivateDisplay() {
    if (before_) setenv("DISPLAY", before_->c_str(), 1);
    else unsetenv("DISPLAY");
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      usleep(20'000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool ok() const { return display_.has_value(); }

 private:
  pid_t pid_ = -1;
  std::optional<std::string> display_;
  std::optional<std::string> before_;
};

}  // namespace brusk::look::testing
