/*
 * Every path is checked with lstat, which does not follow symbolic links, before anything is read,
 * so a link or any entry that is not a regular file or folder is refused rather than followed.
 */
#include "minigames/game_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "brusk-basics/files.h"

namespace brusk::minigames {

CappedFile read_plain_file(const std::filesystem::path& path, std::size_t cap) {
  struct stat st {};
  // ENOENT or ENOTDIR mean nothing is there, which gives Missing; any other lstat failure, such as
  // a denied permission, gives Refused.
  if (::lstat(path.c_str(), &st) != 0) return {errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Refused, {}};
  if (!S_ISREG(st.st_mode) || std::uintmax_t(st.st_size) > cap) return {FileRead::Refused, {}};
  // The read is capped again because the file may change after the lstat.
  auto bytes = basics::read_file_capped(path, cap, true);
  if (!bytes) return {FileRead::Refused, {}};
  return {FileRead::Read, std::move(*bytes)};
}

bool is_plain_folder(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uintmax_t> plain_file_size(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return std::uintmax_t(st.st_size);
}

}  // namespace brusk::minigames
