#pragma once
// An exclusive lock on a whole lock file, the Linux form of a file opened
// without sharing: flock(LOCK_EX | LOCK_NB), tried again until a deadline.
// The lock belongs to the open file, so two holders in one process exclude
// each other as two processes do. Closing the file, or the end of the
// process, releases it.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

namespace brusk::platform {

class FileLock {
 public:
  // Opens (creating when missing, never through a link) the lock file and
  // takes the lock. `wait` bounds how long another holder is waited for;
  // nothing means as long as it takes. A lock still held by another at the
  // deadline gives std::errc::resource_unavailable_try_again.
  static std::expected<FileLock, std::error_code> acquire(
      const std::filesystem::path& path,
      std::optional<std::chrono::milliseconds> wait = std::nullopt);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Releases the lock and closes the file now.
  void release();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace brusk::platform
