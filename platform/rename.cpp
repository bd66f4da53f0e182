#include "platform/rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace brusk::platform {

namespace {
std::error_code errno_code(int err) { return std::error_code(err, std::generic_category()); }
}  // namespace

std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  // EINVAL: the file system does not know the flag; ENOSYS: the kernel does not.
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) {
    return std::unexpected(errno_code(err));
  }
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return std::unexpected(errno_code(EEXIST));
  if (errno != ENOENT) return std::unexpected(errno_code(errno));
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(errno_code(errno));
  return {};
}

bool hard_links_unsupported(const std::error_code& error) {
  if (error.category() != std::generic_category() && error.category() != std::system_category()) {
    return false;
  }
  switch (error.value()) {
    case EPERM:       // "the file system does not support hard links"
    case EOPNOTSUPP:  // some FUSE and network file systems
    case ENOSYS:
      return true;
    default:
      return false;
  }
}

}  // namespace brusk::platform
