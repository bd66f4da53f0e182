/*
 * Locates Steam's folder, accounts and shortcut lists under the home folder, and replaces a list
 * using POSIX file calls. Reading stops one buffer past the size limit. Writing goes to a fresh
 * temporary file that is flushed to disk. That file is then either renamed onto a list that is
 * still missing, or swapped for a list whose bytes still equal what was read, with the old file
 * kept as a backup. A stamp of process id and nanoseconds makes the temporary and backup names
 * distinct per call, and the temporary is removed whatever the outcome.
 */
#include "app/steam_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fmt/format.h>

#include "brusk-basics/text.h"
#include "platform/known_folders.h"
#include "platform/process_list.h"
#include "platform/rename.h"
#include "platform/replace_file.h"
#include "platform/system_error.h"

namespace brusk::app {

namespace fs = std::filesystem;

namespace {

// Only non-empty, all-digit names other than "0" pass: "12345" and "007" do, while "0", "" and
// "12a" do not.
bool is_account_name(std::string_view name) {
  return !name.empty() && name != "0" &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Writes the bytes as a new file (never through a link) and flushes them.
std::expected<void, int> write_new_file(const fs::path& path, std::string_view bytes) {
  // O_NOFOLLOW refuses a link at the temporary's name, and O_TRUNC empties any file already there.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried, and a short write loops on with the remaining bytes.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      const int err = errno;
      ::close(fd);
      return std::unexpected(err);
    }
    done += static_cast<std::size_t>(put);
  }
  // fsync makes the new bytes durable before the file takes the list's name.
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(err);
  }
  // close can report a late write error, so its result counts too.
  if (::close(fd) != 0) return std::unexpected(errno);
  return {};
}

std::expected<void, std::string> put_in_place(const fs::path& config_folder, const fs::path& list_file,
                                              const fs::path& temporary, std::string_view old_bytes,
                                              std::string_view new_bytes) {
  std::error_code ec;
  // The config folder may not exist yet for an account that never had a list.
  fs::create_directories(config_folder, ec);
  if (ec) return std::unexpected(platform::system_error_text(ec));
  if (auto written = write_new_file(temporary, new_bytes); !written) {
    return std::unexpected(platform::system_error_text(written.error()));
  }
  struct stat st {};
  // lstat inspects the name itself, so a link at the list's name counts as present and takes the
  // replace path.
  if (::lstat(list_file.c_str(), &st) != 0) {
    if (errno != ENOENT) return std::unexpected(platform::system_error_text(errno));
    // No list: the new one takes the name only while it is still free, so a
    // list that appeared meanwhile is never overwritten without a backup.
    auto moved = platform::rename_no_replace(temporary, list_file);
    if (moved) return {};
    if (moved.error() == std::errc::file_exists) return std::unexpected(std::string(kSteamChangedDuringSetup));
    return std::unexpected(platform::system_error_text(moved.error()));
  }
  // The list is re-read right before the swap; any change since the caller read it aborts with
  // kSteamChangedDuringSetup and leaves the list alone.
  auto now = read_shortcut_list(list_file);
  if (!now) return std::unexpected(platform::system_error_text(now.error()));
  if (*now != old_bytes) return std::unexpected(std::string(kSteamChangedDuringSetup));
  fs::path backup = list_file;
  // The backup name carries a fresh stamp, so earlier backups are never overwritten.
  backup += ".kbt-backup-" + steam_file_stamp();
  if (auto replaced = platform::replace_file_with_backup(list_file, temporary, backup); !replaced) {
    return std::unexpected(platform::system_error_text(replaced.error()));
  }
  return {};
}

}  // namespace

std::string path_text(const fs::path& path) { return basics::valid_utf8(path.native()); }

std::optional<fs::path> steam_install_folder() {
  const auto home = platform::home_folder();
  if (!home) return std::nullopt;
  // The first candidate that is a folder wins, and ~/.steam/steam is tried first.
  for (const fs::path& candidate : {*home / ".steam" / "steam", *home / ".local" / "share" / "Steam"}) {
    std::error_code ec;
    if (!fs::is_directory(candidate, ec)) continue;
    const fs::path real = fs::canonical(candidate, ec);
    // If resolving links fails, the unresolved candidate is returned instead.
    return ec ? candidate : real;
  }
  return std::nullopt;
}

bool steam_is_installed(const fs::path& steam_folder) {
  struct stat st {};
  // lstat succeeds for any entry of that name, including a dangling link or a folder.
  return ::lstat((steam_folder / "steam.sh").c_str(), &st) == 0;
}

bool steam_is_running() { return !platform::find_processes_by_exe_name("steam").empty(); }

bool account_name_less(std::string_view a, std::string_view b) {
  // The names compared here are digits only, so this is plain text order: "100" sorts before "99".
  return basics::ascii_lower(a) < basics::ascii_lower(b);
}

std::vector<fs::path> steam_accounts(const fs::path& userdata) {
  struct Account {
    std::string name;
    fs::path path;
  };
  std::vector<Account> found;
  std::error_code ec;
  // An iteration error ends the scan quietly with whatever was found so far.
  for (fs::directory_iterator it(userdata, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code look;
    const fs::file_status status = it->symlink_status(look);
    // symlink_status does not follow links, so a link to a folder is skipped.
    if (look || !fs::is_directory(status)) continue;
    const std::string name = path_text(it->path().filename());
    if (!is_account_name(name)) continue;
    found.push_back({name, it->path()});
  }
  // stable_sort keeps directory order for names that compare equal.
  std::stable_sort(found.begin(), found.end(),
                   [](const Account& a, const Account& b) { return account_name_less(a.name, b.name); });
  std::vector<fs::path> out;
  for (auto& a : found) out.push_back(std::move(a.path));
  return out;
}

fs::path shortcut_list_of(const fs::path& account) { return account / "config" / "shortcuts.vdf"; }

SteamEntryTarget steam_entry_paths(const fs::path& program, const fs::path& icon_folder) {
  SteamEntryTarget target;
  target.program = path_text(program);
  // A program path without a folder part serves as its own start folder.
  target.start_folder = path_text(program.has_parent_path() ? program.parent_path() : program);
  target.icon = path_text(icon_folder / "KalumBruskThandrels.ico");
  return target;
}

std::string launcher_script_text(const fs::path& folder) {
  if (folder.empty()) return "launcher.ps1";
  return path_text(folder / "launcher.ps1");
}

std::string steam_file_stamp() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // Example: process id 255 and 4096 nanoseconds give "ff1000"; a clock before 1970 contributes 0.
  return fmt::format("{:x}{:x}", static_cast<unsigned>(::getpid()), ns < 0 ? 0ull : static_cast<unsigned long long>(ns));
}

std::expected<std::string, int> read_shortcut_list(const fs::path& list_file) {
  const int fd = ::open(list_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      return std::unexpected(err);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Past the reader's limit the list is refused anyway; no need to read on.
    if (bytes.size() > kShortcutListLimit) break;
  }
  ::close(fd);
  return bytes;
}

std::expected<void, std::string> replace_shortcuts_file(const fs::path& config_folder, const fs::path& list_file,
                                                        std::string_view old_bytes, std::string_view new_bytes) {
  fs::path temporary = list_file;
  // The temporary sits in the list's own folder, next to the name it will replace.
  temporary += ".kbt-" + steam_file_stamp() + ".tmp";
  auto done = put_in_place(config_folder, list_file, temporary, old_bytes, new_bytes);
  std::error_code ec;
  // Removal runs after every outcome; after a successful move or swap the name is usually gone,
  // and any error here is ignored.
  fs::remove(temporary, ec);
  return done;
}

}  // namespace brusk::app
