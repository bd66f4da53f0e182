/*
 * Replaces a file by renaming a new one over it, after keeping the old contents under a backup
 * name. The backup is a hard link to the old file, so it shares its inode; where the file system
 * refuses links altogether, copy_as_new writes a byte copy instead. Fd closes its descriptor on
 * every early return, and fsync_folder_of flushes the folder so the rename lasts.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rename.h"

namespace brusk::platform {

namespace fs = std::filesystem;

namespace {

std::error_code errno_code(int err) { return std::error_code(err, std::generic_category()); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor over so that close can be called by hand and its error checked, as
  // copy_as_new does.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A byte-for-byte copy of `from` as the new file `to`, flushed to disk.
std::expected<void, std::error_code> copy_as_new(const fs::path& from, const fs::path& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return std::unexpected(errno_code(errno));
  // O_EXCL turns an existing backup into an EEXIST failure, so a taken backup name is never
  // overwritten.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out.get() < 0) return std::unexpected(errno_code(errno));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::unlink(to.c_str());
      return std::unexpected(errno_code(err));
    }
    if (got == 0) break;
    // write may put fewer bytes than asked for, so `done` advances until the whole chunk is out.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out.get(), buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        const int err = errno;
        ::unlink(to.c_str());
        return std::unexpected(errno_code(err));
      }
      done += put;
    }
  }
  if (::fsync(out.get()) != 0 || ::close(out.release()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    return std::unexpected(errno_code(err));
  }
  return {};
}

void fsync_folder_of(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) (void)::fsync(fd.get());
}

}  // namespace

std::expected<void, std::error_code> replace_file_with_backup(const fs::path& target, const fs::path& replacement,
                                                              const fs::path& backup) {
  // link also fails with EEXIST when the backup exists. That is not a file-system-wide refusal, so
  // it returns at once.
  if (::link(target.c_str(), backup.c_str()) != 0) {
    const std::error_code linked = errno_code(errno);
    if (!hard_links_unsupported(linked)) return std::unexpected(linked);
    if (auto copied = copy_as_new(target, backup); !copied) return copied;
  }
  // When the rename fails, the backup made just before is removed, so a later call can use the
  // same name.
  if (::rename(replacement.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(backup.c_str());
    return std::unexpected(errno_code(err));
  }
  fsync_folder_of(target);
  return {};
}

}  // namespace brusk::platform
