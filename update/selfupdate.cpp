/*
 * Swaps the running launcher for a replacement by renaming files in its folder, then starts the
 * new program with the after-update option. It polls until the marker file appears, the child
 * exits, or the time limit passes. make_program_ready runs before the swap. Whenever the new
 * program fails, launcher_rollback renames the set-aside copy back, retrying at each poll
 * interval. The marker is deleted before the swap, so only a marker written during this hand-over
 * confirms it.
 */
#include "update/selfupdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "brusk-basics/io_error.h"
#include "platform/child_process.h"
#include "platform/process.h"

namespace brusk::update {
namespace fs = std::filesystem;

namespace {

// lstat: a symbolic link counts as present, and its target is not followed.
bool exists_no_follow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::expected<void, std::string> make_program_ready(const fs::path& program) {
  int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(basics::os_error_text(errno));
  struct stat st {};
  int err = 0;
  // Keeps the existing permission bits and adds 0755; for example, 0600 becomes 0755. Only the
  // errno of the first failing call is kept, and close runs in every case.
  if (::fstat(fd, &st) != 0 || ::fchmod(fd, (st.st_mode & 0777) | 0755) != 0 || ::fsync(fd) != 0) err = errno;
  ::close(fd);
  if (err != 0) return std::unexpected(basics::os_error_text(err));
  return {};
}

std::vector<std::string> successor_arguments(const std::vector<std::string>& own_arguments) {
  std::vector<std::string> out;
  // Starts at 1 to drop the program path, and removes every copy of the option, so the successor's
  // run appends exactly one.
  for (std::size_t i = 1; i < own_arguments.size(); ++i) {
    if (own_arguments[i] != kAfterUpdateOption) out.push_back(own_arguments[i]);
  }
  return out;
}

HandOver launcher_rollback(const fs::path& running, const fs::path& old, std::string_view reason,
                           const SelfUpdateTiming& timing) {
  std::string last;
  for (int attempt = 0; attempt < timing.rollback_attempts; ++attempt) {
    ::unlink(running.c_str());
    if (::rename(old.c_str(), running.c_str()) == 0) {
      (void)basics::fsync_folder(running.parent_path());
      // false reports that the old launcher is back in place, which is not an error.
      return false;
    }
    last = basics::os_error_text(errno);
    std::this_thread::sleep_for(timing.poll);
  }
  return std::unexpected(fmt::format("{}; putting the old launcher back failed ({})", reason, last));
}

HandOver self_update_launcher(const fs::path& running, const fs::path& replacement,
                              const std::vector<std::string>& arguments, const SelfUpdateTiming& timing) {
  if (!running.has_parent_path()) return std::unexpected(std::string("the launcher's folder is unknown"));
  const fs::path folder = running.parent_path();
  const fs::path marker = folder / std::string(kSelfUpdateOkName);
  const fs::path old = folder / std::string(kOldLauncherName);
  ::unlink(marker.c_str());
  // Only an existing leftover needs removing; if it cannot be unlinked, the running launcher is
  // not renamed onto it.
  if (exists_no_follow(old) && ::unlink(old.c_str()) != 0) {
    return std::unexpected(fmt::format("an older launcher copy is in use ({})", basics::os_error_text(errno)));
  }
  // The new program is whole on disk and runnable before it takes the name.
  if (auto r = make_program_ready(replacement); !r) {
    return std::unexpected(fmt::format("could not put the new launcher in place ({})", r.error()));
  }
  if (::rename(running.c_str(), old.c_str()) != 0) {
    return std::unexpected(fmt::format("could not set the running launcher aside ({})", basics::os_error_text(errno)));
  }
  if (::rename(replacement.c_str(), running.c_str()) != 0) {
    const std::string error = basics::os_error_text(errno);
    (void)::rename(old.c_str(), running.c_str());
    return std::unexpected(fmt::format("could not put the new launcher in place ({})", error));
  }
  (void)basics::fsync_folder(folder);
  platform::allow_any_foreground();
  std::vector<std::string> args = arguments;
  args.emplace_back(kAfterUpdateOption);
  auto child = platform::ChildProcess::start(running, args);
  // Nothing has started, so the set-aside launcher is restored right away.
  if (!child) return launcher_rollback(running, old, "the new launcher could not start", timing);
  const auto deadline = std::chrono::steady_clock::now() + timing.ready_limit;
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) {
      child->kill_and_wait();
      return launcher_rollback(running, old, "the new launcher did not get ready in time", timing);
    }
    // The marker is checked before try_wait, so a child that confirmed and then exited still
    // counts as ready.
    if (exists_no_follow(marker)) {
      ::unlink(marker.c_str());
      child->detach();
      return true;
    }
    if (child->try_wait()) return launcher_rollback(running, old, "the new launcher closed before it was ready", timing);
    std::this_thread::sleep_for(timing.poll);
  }
}

}  // namespace brusk::update
