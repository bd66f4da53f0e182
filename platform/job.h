#pragma once
// The Linux form of a job object: the programs of one game start run in
// process groups of their own, the launcher is a child subreaper while any
// job is open so that their orphaned children come back to it, and closing
// the job sends SIGTERM, then SIGKILL, to every group and every descendant
// it knows of.
// Destroying the job, or the launcher's normal exit, closes it; the exit
// then gives the jobs' owners up to two seconds to let them go.
#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brusk::platform {

struct JobProgram {
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program's own name
  std::filesystem::path working_folder;  // empty: the caller's
  // Environment changes over this process's own: a value sets, none removes.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // Standard output and error go to these files (made new, links refused);
  // none sends them to /dev/null.
  std::optional<std::filesystem::path> stdout_file;
  std::optional<std::filesystem::path> stderr_file;
  // A pipe the launcher can write to; otherwise /dev/null.
  bool stdin_pipe = false;
};

// How a process of the job ended: its exit code, or 128 + the signal.
struct JobExit {
  int code = 0;
  bool signalled = false;
  bool operator==(const JobExit&) const = default;
};

class Job {
 public:
  Job();
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Starts the program in the job. The error is the system's text
  // " (os error N)", exec failures included.
  std::expected<int, std::string> start(const JobProgram& program);

  // The end of a process started here, collected once and kept.
  std::optional<JobExit> try_wait(int pid);
  std::optional<JobExit> wait_for(int pid, std::chrono::milliseconds limit);

  // Writes to the process's standard input pipe without waiting; false when
  // it is closed or full.
  bool write_stdin(int pid, std::string_view bytes);
  void close_stdin(int pid);

  // Every live process of the job: its groups and the descendants of the
  // processes it started.
  std::vector<int> live_members();

  // Ends every process of the job (SIGTERM, then SIGKILL after `grace`) and
  // collects them. The job can start programs again afterwards.
  void close(std::chrono::milliseconds grace = std::chrono::milliseconds(1500));

 private:
  void reap_locked();

  struct Child {
    int stdin_fd = -1;
    std::optional<JobExit> exit;
  };
  std::mutex lock_;
  std::map<int, Child> children_;
  std::set<int> groups_;
  int current_group_ = 0;
  std::set<int> extra_;  // descendants seen outside the groups
};

// The parent, process group and state letter of a process from /proc.
struct ProcStat {
  int pid = 0;
  int ppid = 0;
  int pgid = 0;
  char state = '?';
};
std::optional<ProcStat> read_proc_stat(int pid);
std::vector<ProcStat> list_processes();
// True for a process that exists and is not a zombie.
bool process_alive(int pid);

}  // namespace brusk::platform
