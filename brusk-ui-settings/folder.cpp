#include "brusk-ui-settings/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "platform/file_lock.h"
#include "platform/rename.h"

namespace brusk::ui_settings {

namespace fs = std::filesystem;
using basics::IoError;
using Result = std::expected<void, IoError>;

namespace {

constexpr std::size_t kCopyBufferBytes = 8 * 1024;

std::unexpected<IoError> fail(std::string_view own) { return std::unexpected(IoError::own(std::string(own))); }
std::unexpected<IoError> fail_errno(int err) { return std::unexpected(IoError::from_errno(err)); }

// The path without trailing separators, so that "a/pellock-config/" still
// ends in "pellock-config".
fs::path without_trailing_separator(const fs::path& path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

// Whether anything is at the path, following links. Only "no such entry"
// counts as nothing; a link that leads nowhere counts as nothing too.
std::expected<bool, IoError> exists_following(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  return fail_errno(errno);
}

Result refuse_settings_link(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return fail_errno(errno);
  }
  if (S_ISLNK(st.st_mode)) return fail(kRefusesLinks);
  return {};
}

bool is_folder_following(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result require_settings_folder(const fs::path& path) {
  if (auto refused = refuse_settings_link(path); !refused) return refused;
  if (!is_folder_following(path)) return fail(kNotADirectory);
  return {};
}

// Makes the folder and any missing parents; a folder already there is fine,
// anything else in its place fails with the system's own error.
Result make_folders(const fs::path& path) {
  if (path.empty()) return {};
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  int err = errno;
  if (err == ENOENT) {
    const fs::path parent = path.parent_path();
    if (parent.empty() || parent == path) return fail_errno(err);
    if (auto made = make_folders(parent); !made) return made;
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    err = errno;
  }
  if (err == EEXIST && is_folder_following(path)) return {};
  return fail_errno(err);
}

struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
  int take() { return std::exchange(fd, -1); }
};

Result close_checked(FdCloser& file) {
  if (::close(file.take()) != 0 && errno != EINTR) return fail_errno(errno);
  return {};
}

Result write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (written == 0) return fail("failed to write whole buffer");
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

std::error_code system_hard_link(const fs::path& existing, const fs::path& link) {
  std::error_code error;
  fs::create_hard_link(existing, link, error);
  return error;
}

bool is_file_exists(const std::error_code& error) {
  return error == std::errc::file_exists;
}

class TreeCopy {
 public:
  explicit TreeCopy(const SettingsCopyOptions& options) : options_(options) {}

  Result copy_settings_tree(const fs::path& source, const fs::path& destination) {
    DIR* raw = ::opendir(source.c_str());
    if (raw == nullptr) return fail_errno(errno);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(raw, ::closedir);
    // The system's listing order, unsorted: nothing here depends on order.
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        if (errno != 0) return fail_errno(errno);
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (auto copied = copy_entry(source / name, destination / name, entry->d_type); !copied) return copied;
    }
    // Files get their names by links in this folder; flush them before the
    // marker can say the copy is done.
    return basics::fsync_folder(destination);
  }

 private:
  Result copy_entry(const fs::path& source, const fs::path& destination, unsigned char type) {
    if (auto refused = refuse_settings_link(source); !refused) return refused;
    if (auto refused = refuse_settings_link(destination); !refused) return refused;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::lstat(source.c_str(), &st) != 0) return fail_errno(errno);
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
    }
    if (type == DT_LNK) return fail(kUnsupportedFile);
    if (type == DT_DIR) return copy_folder(source, destination);
    // A pipe, socket or device would hang or make no sense as a settings file.
    if (type != DT_REG) return fail(kUnsupportedFile);
    return copy_file(source, destination);
  }

  Result copy_folder(const fs::path& source, const fs::path& destination) {
    if (auto made = make_folders(destination); !made) return made;
    if (auto refused = refuse_settings_link(destination); !refused) return refused;
    if (!is_folder_following(destination)) return fail(kNotADirectory);
    return copy_settings_tree(source, destination);
  }

  Result copy_file(const fs::path& source, const fs::path& destination) {
    auto present = exists_following(destination);
    if (!present) return std::unexpected(present.error());
    if (*present) {
      // A file already in the new folder is never overwritten.
      struct stat st {};
      if (::stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return {};
      return fail(kConflictsWithDirectory);
    }

    const fs::path temporary = destination.parent_path() / kCopyTempName;
    if (auto refused = refuse_settings_link(temporary); !refused) return refused;
    // From here a failure leaves the temporary file; the next copy cuts it to
    // zero and uses it again.
    if (auto written = write_temporary(source, temporary); !written) return written;

    const std::error_code linked =
        options_.hard_link ? options_.hard_link(temporary, destination) : system_hard_link(temporary, destination);
    if (!linked || is_file_exists(linked)) {
      // A file of that name that appeared meanwhile stays as it is.
      if (::unlink(temporary.c_str()) != 0) return fail_errno(errno);
      return {};
    }
    if (!platform::hard_links_unsupported(linked)) return fail_errno(linked.value());

    // No hard links on this file system: the no-replace rename gives the same
    // guarantee, a complete file or none under the final name.
    auto renamed = platform::rename_no_replace(temporary, destination);
    if (renamed) return {};
    if (!is_file_exists(renamed.error())) return fail_errno(renamed.error().value());
    if (::unlink(temporary.c_str()) != 0) return fail_errno(errno);
    return {};
  }

  static Result write_temporary(const fs::path& source, const fs::path& temporary) {
    FdCloser out{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)};
    if (out.fd < 0) return fail_errno(errno);
    FdCloser in{::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (in.fd < 0) return fail_errno(errno);

    std::array<char, kCopyBufferBytes> buffer;
    for (;;) {
      const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        return fail_errno(errno);
      }
      if (got == 0) break;
      if (auto written = write_all(out.fd, buffer.data(), static_cast<std::size_t>(got)); !written) {
        return written;
      }
    }
    if (auto closed = close_checked(in); !closed) return closed;
    if (::fsync(out.fd) != 0) return fail_errno(errno);
    return close_checked(out);
  }

  const SettingsCopyOptions& options_;
};

// Makes the empty marker, flushed to disk. One that is already there (it may
// even have come with the old folder's content) means the copy is done.
Result write_marker(const fs::path& marker) {
  FdCloser file{::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666)};
  if (file.fd < 0) {
    if (errno == EEXIST) return {};
    return fail_errno(errno);
  }
  if (::fsync(file.fd) != 0) return fail_errno(errno);
  if (auto closed = close_checked(file); !closed) return closed;
  return basics::fsync_folder(marker.parent_path());
}

}  // namespace

fs::path settings_folder_path(const fs::path& path) {
  const fs::path trimmed = without_trailing_separator(path);
  if (trimmed.filename().native() != kOldSettingsFolderName) return path;
  return trimmed.parent_path() / kSettingsFolderName;
}

std::expected<void, IoError> copy_old_settings_folder(const fs::path& new_folder_path,
                                                      const SettingsCopyOptions& options) {
  const fs::path new_folder = without_trailing_separator(new_folder_path);
  if (new_folder.filename().native() != kSettingsFolderName) return {};

  const fs::path old_folder = new_folder.parent_path() / kOldSettingsFolderName;
  auto old_present = exists_following(old_folder);
  if (!old_present) return std::unexpected(old_present.error());
  if (!*old_present) return {};

  const fs::path marker = new_folder / kCopiedMarkerName;
  auto copied = exists_following(marker);
  if (!copied) return std::unexpected(copied.error());
  if (*copied) return {};

  if (auto checked = require_settings_folder(old_folder); !checked) return checked;
  if (auto made = make_folders(new_folder); !made) return made;
  if (auto checked = require_settings_folder(new_folder); !checked) return checked;

  const fs::path lock_path = new_folder / kCopyLockName;
  if (auto refused = refuse_settings_link(lock_path); !refused) return refused;
  auto lock = platform::FileLock::acquire(lock_path, options.lock_wait);
  if (!lock) {
    if (lock.error() == std::errc::resource_unavailable_try_again) return fail(kCopyBusy);
    return fail_errno(lock.error().value());
  }

  // Another caller may have finished the copy while this one waited.
  copied = exists_following(marker);
  if (!copied) return std::unexpected(copied.error());
  if (*copied) return {};

  TreeCopy tree(options);
  if (auto done = tree.copy_settings_tree(old_folder, new_folder); !done) return done;
  return write_marker(marker);
  // The lock is released when `lock` goes; its file stays.
}

std::string settings_copy_failed(const IoError& error) {
  return fmt::format("Settings could not be copied; the old folder is untouched: {}", error.message());
}

}  // namespace brusk::ui_settings
