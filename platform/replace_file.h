#pragma once
// Replacing a file that another program owns while keeping the old one as a
// backup: the Linux form of ReplaceFile with a backup name. The file's name
// never goes missing, not even for a moment.
#include <expected>
#include <filesystem>
#include <system_error>

namespace brusk::platform {

// Hard-links `target` to `backup` (which must not exist yet), renames
// `replacement` over `target` and flushes the folder. On a file system
// without hard links the backup is a copy made first. When the rename fails
// the backup made for it is removed again and `target` is as it was.
std::expected<void, std::error_code> replace_file_with_backup(const std::filesystem::path& target,
                                                              const std::filesystem::path& replacement,
                                                              const std::filesystem::path& backup);

}  // namespace brusk::platform
