#pragma once
// Renames that never replace what is already at the new name.
#include <expected>
#include <filesystem>
#include <system_error>

namespace brusk::platform {

// Moves `from` to `to` only when nothing is at `to`; something there gives
// std::errc::file_exists and leaves both as they were. Uses
// renameat2(RENAME_NOREPLACE); on a file system without it, falls back to a
// look followed by a plain rename, which is exact only while the caller keeps
// other writers out of the folder (as a lock file does).
std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);

// True for the errors with which a file system says it cannot make hard
// links at all (as opposed to a link that failed for this one file).
bool hard_links_unsupported(const std::error_code& error);

}  // namespace brusk::platform
