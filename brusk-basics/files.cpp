/*
 * Wraps POSIX calls for removing, reading and atomically replacing files. write_file_atomically
 * writes a newly created temporary, optionally fsyncs it, renames it over the target and flushes
 * the folder, and unlinks the temporary when a write, flush, close or rename fails.
 * save_file_atomic picks the temporary beside the target and lets one save at a time use that
 * name, through a process-wide table of counted mutexes keyed by the temporary's path.
 */
#include "brusk-basics/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace brusk::basics {
namespace fs = std::filesystem;

fs::path update_temp_path(const fs::path& path) {
  return fs::path(path.native() + ".kbt-update.tmp");
}

fs::path sibling_tmp_path(const fs::path& target) {
  fs::path p = target;
  p.replace_extension("tmp");
  return p;
}

bool is_link(const fs::path& path) {
  struct stat st{};
  // lstat does not follow a final link, so a link to a missing file still counts.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::expected<void, IoError> remove_file_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) == 0) return {};
  // Saved first, as the lstat below may overwrite errno.
  const int err = errno;
  if (err == ENOENT) return {};
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return std::unexpected(IoError::from_errno(err));
}

std::expected<void, IoError> fsync_folder(const fs::path& folder) {
  // An empty parent, as for a bare file name, means the current folder.
  const fs::path dir = folder.empty() ? fs::path(".") : folder;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(IoError::last());
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot flush a folder; the rename itself has happened.
  if (rc != 0 && err != EINVAL && err != EROFS) return std::unexpected(IoError::from_errno(err));
  return {};
}

std::expected<void, IoError> write_file_atomically(const fs::path& target, const fs::path& temporary,
                                                   std::string_view bytes, unsigned mode, Flush flush) {
  // O_EXCL below fails if anything remains at the name, so a leftover temporary is removed first.
  if (auto r = remove_file_if_present(temporary); !r) {
    ::unlink(temporary.c_str());
    return r;
  }
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(IoError::last());
  // Closes only while fd is still open, as the close paths set it to -1 first, then unlinks the
  // temporary.
  auto fail = [&](IoError e) -> std::expected<void, IoError> {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(e));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write resumes at done; EINTR retries, and a zero return is an error so the loop
    // cannot spin.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::last());
    }
    if (n == 0) return fail(IoError::own("failed to write whole buffer"));
    done += static_cast<std::size_t>(n);
  }
  if (flush == Flush::ToDisk && ::fsync(fd) != 0) return fail(IoError::last());
  if (::close(fd) != 0) {
    fd = -1;
    return fail(IoError::last());
  }
  fd = -1;
  // rename swaps the target in one step, so readers see the old bytes or the new, never a mix.
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(IoError::last());
  // A failed folder flush is not reported; the rename has already taken effect.
  if (flush == Flush::ToDisk) (void)fsync_folder(target.parent_path());
  return {};
}

std::expected<std::string, IoError> read_file_capped(const fs::path& path, std::size_t cap,
                                                     bool refuse_link) {
  int flags = O_RDONLY | O_CLOEXEC;
  if (refuse_link) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    if (errno == ELOOP) return std::unexpected(IoError::own("linked files are not supported"));
    return std::unexpected(IoError::last());
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      IoError e = IoError::last();
      ::close(fd);
      return std::unexpected(e);
    }
    if (n == 0) break;
    // Checked before appending, so out never exceeds cap; a file of exactly cap bytes is accepted.
    if (out.size() + static_cast<std::size_t>(n) > cap) {
      ::close(fd);
      return std::unexpected(IoError::own(fmt::format("the file is larger than {} bytes", cap)));
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

namespace {

// One lock per temporary name that a save is using right now; the entry goes
// when its last user is done.
struct TempLocks {
  std::mutex lock;
  std::map<std::string, std::pair<std::shared_ptr<std::mutex>, int>> held;
};

TempLocks& temp_locks() {
  static TempLocks locks;
  return locks;
}

class TempTurn {
 public:
  // The count is raised under the table lock, but the name's mutex is taken outside it, so waiting
  // on one name does not hold up saves under other names.
  explicit TempTurn(std::string key) : key_(std::move(key)) {
    auto& t = temp_locks();
    {
      std::lock_guard guard(t.lock);
      auto& entry = t.held[key_];
      if (!entry.first) entry.first = std::make_shared<std::mutex>();
      ++entry.second;
      mutex_ = entry.first;
    }
    mutex_->lock();
  }
  ~TempTurn() {
    mutex_->unlock();
    auto& t = temp_locks();
    std::lock_guard guard(t.lock);
    auto it = t.held.find(key_);
    // The last user erases the entry; a later save of that name makes a fresh mutex.
    if (it != t.held.end() && --it->second.second == 0) t.held.erase(it);
  }
  TempTurn(const TempTurn&) = delete;
  TempTurn& operator=(const TempTurn&) = delete;

 private:
  std::string key_;
  std::shared_ptr<std::mutex> mutex_;
};

}  // namespace

std::expected<void, std::string> save_file_atomic(const fs::path& path, std::string_view bytes) {
  const fs::path temporary = sibling_tmp_path(path);
  std::error_code ec;
  // Normalising lets different spellings of one temporary share a lock; absolute is the fallback
  // when canonicalising fails.
  fs::path key = fs::weakly_canonical(temporary, ec);
  if (ec) key = fs::absolute(temporary, ec);
  TempTurn turn(key.string());
  if (auto r = write_file_atomically(path, temporary, bytes); !r) {
    return std::unexpected(fmt::format("could not save '{}' ({})", path.string(), r.error().message()));
  }
  return {};
}

}  // namespace brusk::basics
