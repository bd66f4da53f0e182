#include "brusk-basics/launcher_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "brusk-basics/io_error.h"
#include "brusk-basics/user_folder.h"

namespace brusk::basics {
namespace fs = std::filesystem;

namespace {

// Copies a file byte for byte into a new file (an old one at the target is
// removed first, a link there is never followed), flushed to disk.
std::expected<void, IoError> copy_program(const fs::path& source, const fs::path& target) {
  if (auto r = remove_file_if_present(target); !r) return r;
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::unexpected(IoError::last());
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0755);
  if (out < 0) {
    IoError e = IoError::last();
    ::close(in);
    return std::unexpected(e);
  }
  auto fail = [&](IoError e) -> std::expected<void, IoError> {
    ::close(in);
    ::close(out);
    ::unlink(target.c_str());
    return std::unexpected(std::move(e));
  };
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(IoError::last());
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail(IoError::last());
      if (w == 0) return fail(IoError::own("failed to write whole buffer"));
      done += w;
    }
  }
  if (::fsync(out) != 0) return fail(IoError::last());
  ::close(in);
  if (::close(out) != 0) {
    IoError e = IoError::last();
    ::unlink(target.c_str());
    return std::unexpected(e);
  }
  return {};
}

}  // namespace

std::expected<fs::path, std::string> install_launcher_copy(const fs::path& folder, const fs::path& source) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("could not make the launcher folder ({})", os_error_text(ec.value())));
  const fs::path target = folder / kLauncherCopyName;
  const fs::path fresh = folder / "brusk-launcher.new.exe";
  const fs::path old = folder / "brusk-launcher.old.exe";
  if (is_link(target)) return std::unexpected(std::string("a link is in the launcher copy's place"));
  if (auto r = copy_program(source, fresh); !r) {
    return std::unexpected(fmt::format("could not copy the launcher ({})", r.error().message()));
  }
  struct stat st{};
  if (::lstat(target.c_str(), &st) == 0) {
    // The previous copy is kept aside, so a copy in use is never cut short.
    // When it cannot be, the installed program stays as it is and the fresh
    // copy waits beside it for the next try.
    (void)remove_file_if_present(old);
    if (::rename(target.c_str(), old.c_str()) != 0) {
      return std::unexpected(fmt::format("the launcher in its folder is in use ({})", os_error_text(errno)));
    }
  }
  if (::rename(fresh.c_str(), target.c_str()) != 0) {
    // The previous program stays set aside (the next start puts it back when
    // nothing took its place), the fresh copy beside it.
    return std::unexpected(fmt::format("could not put the launcher in place ({})", os_error_text(errno)));
  }
  (void)fsync_folder(folder);
  return target;
}

std::expected<fs::path, std::string> install_self_copy(const fs::path& source) {
  const fs::path folder = launcher_folder();
  const fs::path target = folder / kLauncherCopyName;
  std::error_code ec;
  const auto st = fs::status(target, ec);
  if (user_folder_launcher_is_newer() && !ec && fs::is_regular_file(st)) return target;
  auto copy = install_launcher_copy(folder, source);
  if (!copy) return copy;
  const fs::path version = folder / "launcher-version.txt";
  (void)write_file_atomically(version, sibling_tmp_path(version), kLauncherVersion);
  return copy;
}

}  // namespace brusk::basics
