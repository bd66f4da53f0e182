#pragma once
// Free disk space available to the current user, the Linux form of
// GetDiskFreeSpaceEx's caller-available bytes.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

namespace brusk::platform {

// statvfs of the folder: blocks available to unprivileged users times the
// fragment size.
std::expected<std::uint64_t, std::error_code> free_space_bytes(const std::filesystem::path& folder);

}  // namespace brusk::platform
