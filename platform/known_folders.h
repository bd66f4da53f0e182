#pragma once
// The user's desktop and Start-menu folders and the temporary folder.
#include <filesystem>
#include <optional>

namespace brusk::platform {

// `xdg-user-dir DESKTOP` when it names an absolute folder other than the home
// folder itself, otherwise ~/Desktop. Nothing without a home folder.
std::optional<std::filesystem::path> desktop_folder();

// $XDG_DATA_HOME/applications, or ~/.local/share/applications.
std::optional<std::filesystem::path> start_menu_folder();

// The home folder ($HOME when absolute, else the password database).
std::optional<std::filesystem::path> home_folder();

// The system's temporary folder ($TMPDIR or /tmp).
std::filesystem::path temp_folder();

}  // namespace brusk::platform
