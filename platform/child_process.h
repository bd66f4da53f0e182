#pragma once
// A started program that the caller watches: whether it has ended, and
// ending it. The Linux form of a process handle.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brusk::platform {

struct ChildOptions {
  // Empty: the caller's working folder.
  std::filesystem::path working_folder;
  // The standard handles go to /dev/null instead of being inherited.
  bool no_window = false;
};

class ChildProcess {
 public:
  // Starts the program with the arguments; inherits the environment. The
  // error is the system's text " (os error N)", exec failures included.
  static std::expected<ChildProcess, std::string> start(const std::filesystem::path& program,
                                                       const std::vector<std::string>& args,
                                                       const ChildOptions& options = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Lets the program run on: it is not ended, only no longer watched.
  ~ChildProcess();

  int pid() const { return pid_; }
  // The exit status once the program has ended (collected at most once).
  std::optional<int> try_wait();
  // Waits at most `limit` for the end.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // SIGKILL, then waits for the end.
  void kill_and_wait();
  // Stops watching; the program runs on.
  void detach();

 private:
  explicit ChildProcess(int pid) : pid_(pid) {}
  int pid_ = -1;
  std::optional<int> status_;
};

}  // namespace brusk::platform
