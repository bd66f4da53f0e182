/*
 * Takes an exclusive flock on a lock file, trying again every 20 ms until it is won or the
 * optional wait runs out. The returned FileLock owns the descriptor: moving it hands the
 * descriptor over, and destroying or releasing it closes the descriptor, which frees the lock.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace brusk::platform {

namespace {
constexpr auto kRetryPause = std::chrono::milliseconds(20);
}

std::expected<FileLock, std::error_code> FileLock::acquire(
    const std::filesystem::path& path, std::optional<std::chrono::milliseconds> wait) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  // Wrapped at once, so every error return below closes the descriptor through the destructor.
  FileLock lock(fd);
  // Without a wait the deadline is never consulted, because the check below needs `wait`; a wait
  // of zero tries once and fails at the first EWOULDBLOCK.
  const auto deadline = std::chrono::steady_clock::now() + wait.value_or(std::chrono::milliseconds(0));
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    const int err = errno;
    // Interrupted by a signal: try again at once, without the pause.
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) return std::unexpected(std::error_code(err, std::generic_category()));
    if (wait && std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  // Closing the only descriptor of the open file drops the flock.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace brusk::platform
