/*
 * Decides whether a release file may be fetched and where it ends up: byte rules with saturating
 * sums, checks of the game folder's drive through DriveFacts, and download_file. download_file
 * reuses a matching finished file, counts bytes already in a part file, fetches into '<name>.part'
 * and renames it to the final name only after its SHA-256 matches the record. Errors come back as
 * a DownloadError whose kind tells the caller how to go on: Failed for faults of this PC or of the
 * name, Stopped when the cancel flag ended the fetch, Retry for transfer faults and damaged data.
 * fetch_release_file folds that into plain text, and prepare_unpack_folder gives the unpacking
 * step an empty folder.
 */
#include "update/download.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "brusk-basics/io_error.h"
#include "brusk-basics/sha256.h"
#include "net/fetch.h"
#include "platform/free_space.h"

namespace brusk::update {
namespace fs = std::filesystem;

namespace {

// Both helpers clamp at UINT64_MAX instead of wrapping, so a huge size or copy count makes the
// need exceed any free space rather than turn small.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

// lstat does not follow the link, so a symbolic link is seen as itself; a path that can't be read
// counts as no link.
bool is_link(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

// Example: size 100 MB, 40 MB already in the part file, copies 3: missing is 60 MB, more is 2 ×
// 100 MB = 200 MB, and the need is 260 MB plus kSpaceMargin. A part file larger than size adds
// nothing, and copies 0 counts only the missing bytes.
std::uint64_t download_space_need(std::uint64_t size, std::uint64_t held, std::uint64_t copies) {
  const std::uint64_t missing = held < size ? size - held : 0;
  const std::uint64_t more = copies == 0 ? 0 : sat_mul(size, copies - 1);
  return sat_add(sat_add(missing, more), kSpaceMargin);
}

// Callers reach this only with need above free, so the difference can't wrap. The shortfall rounds
// up to whole mebibytes: 1 byte short reads 1 MB, 1048577 bytes short reads 2 MB.
std::string not_enough_space_text(std::uint64_t need, std::uint64_t free) {
  const std::uint64_t short_by = need - free;
  const std::uint64_t mb = short_by / 1048576 + (short_by % 1048576 != 0 ? 1 : 0);
  return fmt::format("not enough free space: the update needs about {} MB more on this drive", mb);
}

std::expected<std::uint64_t, std::string> free_space_bytes(const fs::path& folder) {
  auto bytes = platform::free_space_bytes(folder);
  if (!bytes) return std::unexpected(fmt::format("could not read the free space of '{}'", folder.string()));
  return *bytes;
}

DriveFacts process_drive_facts() {
  DriveFacts facts;
  facts.free_space = [](const fs::path& folder) { return platform::free_space_bytes(folder); };
  // stat follows links, so the device is that of the folder a link points to; folders on one file
  // system share st_dev.
  facts.drive_of = [](const fs::path& folder) -> std::expected<std::uint64_t, std::error_code> {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::unexpected(std::error_code(errno, std::system_category()));
    return static_cast<std::uint64_t>(st.st_dev);
  };
  facts.try_write = [](const fs::path& folder) -> std::expected<void, std::error_code> {
    // mkstemp replaces the six X's with a unique suffix in place and creates the file exclusively,
    // so no existing file is touched; the file is closed and unlinked at once.
    std::string name = (folder / ".kbt-write-test-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
    ::close(fd);
    ::unlink(name.c_str());
    return {};
  };
  return facts;
}

// Climbs one parent at a time until lstat succeeds; e.g. '/games/new/kbt' with only '/games'
// present gives '/games'. The root, or the first part of a relative path, ends the climb even when
// it does not exist.
fs::path nearest_existing(const fs::path& folder) {
  fs::path p = folder;
  struct stat st {};
  while (::lstat(p.c_str(), &st) != 0 && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
  return p;
}

// Same rounding as not_enough_space_text, with the same precondition that need exceeds free.
std::string game_folder_no_room_text(const fs::path& game_folder, std::uint64_t need, std::uint64_t free) {
  const std::uint64_t short_by = need - free;
  const std::uint64_t mb = short_by / 1048576 + (short_by % 1048576 != 0 ? 1 : 0);
  return fmt::format(
      "Not enough free space: the update needs about {} MB more on the drive of the game folder '{}'. Free some space "
      "there, then try again.",
      mb, game_folder.string());
}

std::string game_folder_not_writable_text(const fs::path& game_folder, std::string_view error) {
  return fmt::format(
      "The game folder '{}' can't be written to ({}). Allow your account to write there, or pick another folder, "
      "then try again.",
      game_folder.string(), error);
}

// The write test runs on the nearest existing folder, since the game folder itself may not be made
// yet; its error code becomes OS text inside the message.
std::expected<void, std::string> check_game_folder_writable(const fs::path& game_folder, const DriveFacts& drives) {
  const fs::path folder = nearest_existing(game_folder);
  if (auto written = drives.try_write(folder); !written) {
    return std::unexpected(game_folder_not_writable_text(game_folder, basics::os_error_text(written.error().value())));
  }
  return {};
}

std::expected<void, std::string> check_game_folder_room(const fs::path& game_folder, const fs::path& update_folder,
                                                        std::uint64_t package_size, const DriveFacts& drives) {
  const fs::path folder = nearest_existing(game_folder);
  // Device numbers compare the nearest existing game folder with the update folder; a failed
  // lookup of either also returns success without the free-space check.
  auto game_drive = drives.drive_of(folder);
  auto update_drive = drives.drive_of(update_folder);
  // One drive: the download's own rule counts the game's copy.
  if (!game_drive || !update_drive || *game_drive == *update_drive) return {};
  auto free = drives.free_space(folder);
  if (!free) return std::unexpected(fmt::format("could not read the free space of '{}'", game_folder.string()));
  // Free space is read on the nearest existing folder, the one that lies on that drive; the need
  // is package_size plus kSpaceMargin, saturating.
  const std::uint64_t need = sat_add(package_size, kSpaceMargin);
  if (*free < need) return std::unexpected(game_folder_no_room_text(game_folder, need, *free));
  return {};
}

// Plain rule for a known byte count: bytes plus the margin against the folder's free space, with
// no part file or copies counted.
std::expected<void, std::string> check_update_space(const fs::path& folder, std::uint64_t bytes) {
  const std::uint64_t need = sat_add(bytes, kSpaceMargin);
  auto free = free_space_bytes(folder);
  if (!free) return std::unexpected(free.error());
  if (*free < need) return std::unexpected(not_enough_space_text(need, *free));
  return {};
}

std::expected<fs::path, DownloadError> download_file(net::NetClient& client, const DownloadRecord& record,
                                                     const fs::path& folder, std::string_view name,
                                                     std::uint64_t copies, const std::atomic<bool>& cancel,
                                                     const DownloadProgress& progress) {
  using Kind = DownloadError::Kind;
  auto failed = [](std::string text) { return std::unexpected(DownloadError{Kind::Failed, std::move(text)}); };
  // Rejects an empty name, any leading dot (so '.', '..' and hidden names), and any slash,
  // backslash or colon, so the file stays directly in folder.
  if (name.empty() || name.front() == '.' || name.find_first_of("/:\\") != std::string_view::npos) {
    return failed("bad download name");
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return failed(fmt::format("could not make the download folder ({})", basics::os_error_text(ec.value())));
  const fs::path final_path = folder / std::string(name);
  const fs::path part_path = folder / (std::string(name) + ".part");

  struct stat st {};
  // A regular file at the final name is returned without fetching when its size and SHA-256 both
  // match the record; any other regular file there is unlinked first. Hashing only happens on a
  // size match, so a file of the wrong size costs no read.
  if (::lstat(final_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (static_cast<std::uint64_t>(st.st_size) == record.size) {
      auto digest = basics::sha256_file(final_path);
      if (!digest) return failed(digest.error());
      if (*digest == record.sha256) return final_path;
    }
    // A file already gone (ENOENT) counts as cleared.
    if (::unlink(final_path.c_str()) != 0 && errno != ENOENT) {
      return failed(fmt::format("could not clear an old download ({})", basics::os_error_text(errno)));
    }
  }

  // Bytes already in the part file lower the need; a missing part file leaves held at 0.
  std::uint64_t held = 0;
  if (::stat(part_path.c_str(), &st) == 0) held = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t need = download_space_need(record.size, held, copies);
  auto free = free_space_bytes(folder);
  if (!free) return failed(free.error());
  if (*free < need) return failed(not_enough_space_text(need, *free));

  // The progress sink is optional; the wrapper calls it only when it is set.
  auto fetched = net::net_download(client, net::DownloadRequest{record.url, record.size}, part_path, cancel,
                                   [&](std::uint64_t done, std::uint64_t total) {
                                     if (progress) progress(done, total);
                                   });
  // Cancellation maps to Stopped with no text, a failed local write to Failed, and every other net
  // failure to Retry, which install_delta reads as a reason to use the full package.
  if (!fetched) {
    const net::NetError& e = fetched.error();
    if (e.kind == net::NetError::Kind::Cancelled) return std::unexpected(DownloadError{Kind::Stopped, {}});
    if (e.kind == net::NetError::Kind::SaveFailed) {
      return failed(fmt::format("the download could not be written on this PC ({})", e.detail));
    }
    return std::unexpected(DownloadError{Kind::Retry, fmt::format("the download did not finish: {}", e.text())});
  }
  auto digest = basics::sha256_file(part_path);
  if (!digest) return failed(digest.error());
  // The damaged part file is deleted, so the next attempt does not count its bytes as held.
  if (*digest != record.sha256) {
    ::unlink(part_path.c_str());
    return std::unexpected(
        DownloadError{Kind::Retry, "the download is damaged (its checksum does not match); try again"});
  }
  // Never over a folder or a link standing at the final name.
  if (::lstat(final_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return failed(fmt::format("could not keep the download ({})", basics::os_error_text(EEXIST)));
  }
  // The part file lives in the same folder as the final name, so this is a rename on one file
  // system; a regular file that appeared there meanwhile is replaced.
  if (::rename(part_path.c_str(), final_path.c_str()) != 0) {
    return failed(fmt::format("could not keep the download ({})", basics::os_error_text(errno)));
  }
  return final_path;
}

std::expected<fs::path, std::string> fetch_release_file(net::NetClient& client, const DownloadRecord& record,
                                                        const fs::path& folder, std::string_view name,
                                                        std::uint64_t copies, const std::atomic<bool>& cancel,
                                                        const DownloadProgress& progress) {
  // Stopped becomes 'stopped', the same text install_game uses for its own stop checks; Failed and
  // Retry both keep their text.
  auto r = download_file(client, record, folder, name, copies, cancel, progress);
  if (r) return *r;
  if (r.error().kind == DownloadError::Kind::Stopped) return std::unexpected(std::string("stopped"));
  return std::unexpected(r.error().text);
}

std::expected<void, std::string> prepare_unpack_folder(const fs::path& path) {
  // Both the folder and its parent are tested with lstat, and either one being a link is refused
  // before anything is removed.
  if (is_link(path) || is_link(path.parent_path())) {
    return std::unexpected(std::string("the update folder is a link; it was not used"));
  }
  std::error_code ec;
  struct stat st {};
  // stat only detects presence; whatever stands there, file or folder, is removed with its
  // contents before the folder is made anew.
  if (::stat(path.c_str(), &st) == 0) {
    fs::remove_all(path, ec);
    if (ec) return std::unexpected(fmt::format("could not clear the update folder ({})", basics::os_error_text(ec.value())));
  }
  fs::create_directories(path, ec);
  if (ec) return std::unexpected(fmt::format("could not make the update folder ({})", basics::os_error_text(ec.value())));
  return {};
}

}  // namespace brusk::update
