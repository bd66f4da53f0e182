/*
 * Reports how many bytes of a folder's filesystem an unprivileged user may still fill.
 */
#include "platform/free_space.h"

#include <sys/statvfs.h>

#include <cerrno>

namespace brusk::platform {

std::expected<std::uint64_t, std::error_code> free_space_bytes(const std::filesystem::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  // Multiplied in 128 bits so a huge filesystem cannot wrap; anything past 64 bits is clamped to
  // UINT64_MAX.
  const unsigned __int128 bytes = static_cast<unsigned __int128>(st.f_bavail) * st.f_frsize;
  if (bytes > UINT64_MAX) return UINT64_MAX;
  return static_cast<std::uint64_t>(bytes);
}

}  // namespace brusk::platform
