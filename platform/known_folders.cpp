/*
 * Finds the user's home, desktop, application-menu and temporary folders from environment
 * variables, the password database and the xdg-user-dir program. That program is run through fork
 * and execlp, and its output is read over a pipe. Each lookup falls back in turn, and the desktop
 * and menu paths are built under the home folder when nothing better names them.
 */
#include "platform/known_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace brusk::platform {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  // Unset, empty or relative values count as missing, so the caller falls back.
  if (v == nullptr || v[0] != '/') return std::nullopt;
  return fs::path(v);
}

// Runs a program found on PATH without a shell and gives its first line.
std::optional<std::string> first_line_of(const char* program, const char* arg) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program except the copy dup2 puts on
  // standard output, so the read below sees end of file once the child is done.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    // The program's own messages go to /dev/null instead of the launcher's standard error.
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::execlp(program, program, arg, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string out;
  std::array<char, 512> buf{};
  for (;;) {
    const ssize_t n = ::read(fds[0], buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    // Reading stops at end of file, on an error, or once more than 8192 bytes are held; only the
    // first line is used.
    if (n <= 0 || out.size() > 8192) break;
    out.append(buf.data(), static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Only a normal exit with status 0 counts, so a failed exec (127) also gives nothing.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (auto nl = out.find('\n'); nl != std::string::npos) out.resize(nl);
  return out;
}

}  // namespace

std::optional<fs::path> home_folder() {
  if (auto home = absolute_env("HOME")) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    return fs::path(pw->pw_dir);
  }
  return std::nullopt;
}

std::optional<fs::path> desktop_folder() {
  auto home = home_folder();
  if (!home) return std::nullopt;
  // xdg-user-dir answers the home folder itself when no desktop is set up.
  if (auto named = first_line_of("xdg-user-dir", "DESKTOP"); named && !named->empty() && named->front() == '/') {
    fs::path p(*named);
    // Compared both plainly and with a trailing slash, so that "/home/u/" and "/home/u" both count
    // as the home folder itself.
    if (p.lexically_normal() != home->lexically_normal() && fs::path(*named + "/").lexically_normal() !=
                                                                 (*home / "").lexically_normal()) {
      return p;
    }
  }
  return *home / "Desktop";
}

std::optional<fs::path> start_menu_folder() {
  if (auto data = absolute_env("XDG_DATA_HOME")) return *data / "applications";
  if (auto home = home_folder()) return *home / ".local/share/applications";
  return std::nullopt;
}

fs::path temp_folder() {
  std::error_code ec;
  fs::path p = fs::temp_directory_path(ec);
  // An error or an empty answer falls back to /tmp.
  return ec || p.empty() ? fs::path("/tmp") : p;
}

}  // namespace brusk::platform
