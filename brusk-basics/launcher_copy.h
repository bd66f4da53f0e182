#pragma once
// The launcher's own copy in the launcher folder.
#include <expected>
#include <filesystem>
#include <string>

namespace brusk::basics {

// Copies `source` to "brusk-launcher.exe" in `folder` (made first) through
// "brusk-launcher.new.exe", setting an existing copy aside as
// "brusk-launcher.old.exe"; a link in the copy's place is refused. Gives the
// copy's path; errors begin "could not make the launcher folder (", "could
// not copy the launcher (" and the like. When the installed copy cannot be
// set aside ("the launcher in its folder is in use (") it is left as it is
// and the fresh copy stays as "brusk-launcher.new.exe".
std::expected<std::filesystem::path, std::string> install_launcher_copy(const std::filesystem::path& folder,
                                                                        const std::filesystem::path& source);

// Copies the running launcher into the launcher folder unless a newer copy is
// there as a file, then writes "0.2.0" to "launcher-version.txt"; gives the
// copy's path.
std::expected<std::filesystem::path, std::string> install_self_copy(const std::filesystem::path& source);

}  // namespace brusk::basics
