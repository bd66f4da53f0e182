/*
 * Starts desktop helper programs. shell_open finds xdg-open on PATH and starts it detached.
 * choose_folder_dialog runs zenity, then kdialog, and reads the chosen path from their standard
 * output. run_dialog forks, passes the child's output through a pipe and waits for it, turning an
 * exec failure into exit code 127.
 */
#include "platform/shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"

namespace brusk::platform {
namespace fs = std::filesystem;

void shell_open(std::string_view target) {
  // xdg-open is found on PATH; the target is one argument, never a shell
  // command line. The outcome is not reported.
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to a fixed list of folders. A set but empty PATH gives one empty
  // entry, which the parent check below passes over.
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets a trailing colon yield a final empty entry instead of ending the loop. Such an
  // entry is skipped because "xdg-open" alone has no parent.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / "xdg-open";
    if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) {
      (void)start_detached(candidate, {std::string(target)}, {});
      return;
    }
    start = end + 1;
  }
}

void shell_select(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : file;
  shell_open(folder.string());
}

namespace {

struct DialogResult {
  // The {} returned after a failed pipe or fork therefore reads as a program that is not
  // installed.
  int exit_code = 127;  // 127: the program is not installed
  std::string out;
};

// Runs a dialog program and gives its exit code and what it printed.
DialogResult run_dialog(const std::vector<std::string>& argv_text) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> owned = argv_text;
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return {};
  }
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string out;
  std::array<char, 1024> buf{};
  for (;;) {
    const ssize_t n = ::read(fds[0], buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    // Reads until end of file, which comes once the child and anything it started have closed
    // their standard output.
    if (n <= 0) break;
    out.append(buf.data(), static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // A child ended by a signal counts as exit code 1, which the caller treats as no choice.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 1, out};
}

}  // namespace

FolderChoice choose_folder_dialog(std::string_view title) {
  const std::string t(title);
  auto chosen = run_dialog({"zenity", "--file-selection", "--directory", "--title=" + t});
  // Only a missing zenity falls through to kdialog; a cancel is an answer.
  if (chosen.exit_code == 127) chosen = run_dialog({"kdialog", "--getexistingdirectory", ".", "--title", t});
  if (chosen.exit_code == 127) return FolderChoice{std::nullopt, true};
  // Only an absolute path is accepted. A nonzero exit, such as a cancel, gives no folder with
  // no_chooser left false.
  if (chosen.exit_code != 0 || chosen.out.empty() || chosen.out.front() != '/') return {};
  return FolderChoice{fs::path(chosen.out), false};
}

}  // namespace brusk::platform
