/*
 * Reads facts about processes from /proc and starts detached programs through detail::spawn.
 * Failures become either the os_text message form or an empty result.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "platform/spawn.h"

namespace brusk::platform {
namespace fs = std::filesystem;

using detail::os_text;

std::expected<fs::path, std::string> process_image_path() {
  std::error_code ec;
  // /proc/self/exe resolves to the file of the running program.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(os_text(ec.value()));
  return p;
}

std::optional<fs::path> process_image_path_of(int pid) {
  std::error_code ec;
  // Any error, such as a process that has ended or cannot be looked at, gives nothing.
  fs::path p = fs::read_symlink(fmt::format("/proc/{}/exe", pid), ec);
  if (ec) return std::nullopt;
  return p;
}

std::expected<void, std::string> start_detached(const fs::path& program, const std::vector<std::string>& args,
                                                const fs::path& working_folder) {
  // The standard streams are inherited rather than sent to /dev/null.
  auto started = detail::spawn({.program = program, .args = args, .working_folder = working_folder, .null_stdio = false, .detached = true});
  if (!started) return std::unexpected(std::move(started.error()));
  return {};
}

std::optional<std::string> read_proc_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  // Read in chunks until read returns 0, since /proc files report no useful size in advance.
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // An interrupted read is retried; any other error closes the descriptor and gives nothing.
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace brusk::platform
