/*
 * Opens game paths without following links and keeps the descriptors for the start. hold_path_open
 * opens and type-checks one path. pin_game_folders walks from "/" down to the game folder and puts
 * each opened step into a HeldHandles. GameHolds passes these to the data check through the
 * pack::StartHolds interface, sharing the start's HeldHandles.
 */
#include "start/holds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "brusk-start/paths.h"
#include "format/package_path.h"

namespace brusk::start {

std::expected<std::filesystem::path, std::string> join_refusing_links(const std::filesystem::path& folder,
                                                                      std::string_view relative) {
  // Calls the three-argument overload with format::check_package_path as its path check.
  return start::join_refusing_links(folder, relative, &format::check_package_path);
}

std::expected<int, std::string> hold_path_open(const std::filesystem::path& path, HoldAs as) {
  // lstat gives a clear message for a link at the last part; O_NOFOLLOW below still fails with
  // ELOOP if a link appears there after this check.
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    return std::unexpected(std::string("linked game folders are refused"));
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (as == HoldAs::Folder ? O_DIRECTORY : 0));
  if (fd < 0) {
    if (errno == ELOOP) return std::unexpected(std::string("linked game folders are refused"));
    if (errno == ENOTDIR) return std::unexpected(std::string("a game path has the wrong type"));
    return std::unexpected(std::string("a game folder could not be held open"));
  }
  // fstat checks the descriptor actually opened, not what the path names now.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::unexpected(std::string("a game folder could not be checked"));
  }
  bool right = as == HoldAs::Folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
  if (!right) {
    ::close(fd);
    return std::unexpected(std::string("a game path has the wrong type"));
  }
  return fd;
}

HeldHandles::~HeldHandles() {
  for (int fd : fds_) ::close(fd);
}

std::expected<void, std::string> pin_game_folders(HeldHandles& held, const std::filesystem::path& folder) {
  const std::string text = folder.string();
  // Example: "/games/brusk/" gives the parts games and brusk; "/games/brusk." and
  // "/games/../brusk" are refused.
  if (text.size() < 1 || text.size() > 4095 || text.front() != '/')
    return std::unexpected(std::string("the game folder must be a normal local folder"));
  std::vector<std::string> parts;
  for (const auto& part : folder.relative_path()) {
    std::string p = part.string();
    if (p.empty()) continue;  // a trailing "/"
    if (p == "." || p == ".." || p.back() == ' ' || p.back() == '.')
      return std::unexpected(std::string("the game folder's path is ambiguous"));
    parts.push_back(std::move(p));
  }
  struct statfs fs {};
  // A failing statfs does not refuse; the walk below then reports any path it cannot open.
  if (::statfs(text.c_str(), &fs) == 0) {
    switch (static_cast<unsigned long>(fs.f_type)) {
      case 0x6969UL:      // NFS
      case 0x517BUL:      // SMB
      case 0xFF534D42UL:  // CIFS
      case 0xFE534D42UL:  // SMB2
        return std::unexpected(std::string("network drives are not supported"));
      default:
        break;
    }
  }
  std::filesystem::path step = "/";
  auto fd = hold_path_open(step, HoldAs::Folder);
  if (!fd) return std::unexpected(fd.error());
  held.add(*fd);
  // Each step is opened from its full path with O_NOFOLLOW, so a link at any level fails. On an
  // error, the descriptors already added stay in held until it is destroyed.
  for (const auto& part : parts) {
    step /= part;
    fd = hold_path_open(step, HoldAs::Folder);
    if (!fd) return std::unexpected(fd.error());
    held.add(*fd);
  }
  return {};
}

std::expected<std::filesystem::path, std::string> GameHolds::join_refusing_links(const std::filesystem::path& folder,
                                                                                std::string_view relative) {
  // The qualified call resolves to the free two-argument function above, which adds the package
  // path check.
  return start::join_refusing_links(folder, relative);
}

std::expected<void, std::string> GameHolds::pin_game_folders(const std::filesystem::path& folder) {
  return start::pin_game_folders(held_, folder);
}

std::expected<int, std::string> GameHolds::hold_file_open(const std::filesystem::path& file) {
  // The descriptor is returned, not added to held_, so the caller closes it.
  return hold_path_open(file, HoldAs::File);
}

}  // namespace brusk::start
