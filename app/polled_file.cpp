#include "app/polled_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace brusk::app {

bool replace_polled_file(const std::filesystem::path& target, std::string_view text) {
  const std::string temporary = target.string() + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  if (::close(fd) != 0 || done < text.size()) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Swapped with the old file rather than renamed over it: on ext4 a rename
  // over an existing file makes the new one's blocks be allocated and
  // written out at once (so a crash cannot leave it empty), which cost more
  // of the interface thread than the records themselves. The old text,
  // now under the temporary name, goes; a reader that opened it keeps it.
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temporary.c_str());
    return true;
  }
  // No file yet, or a file system that cannot swap.
  if (::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace brusk::app
