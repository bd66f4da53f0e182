#pragma once
// Where the launcher keeps the player's files: the user root and the
// "Launcher" folder inside it. Nothing here makes, checks or caches a folder;
// every call reads the environment again, so a BRUSK_USER_ROOT exported by a
// capture run governs every later call.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::basics {

// Looks up one environment variable; nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

// The process environment as an EnvLookup.
std::optional<std::string> process_env(std::string_view name);

// The product's folder name under the local application-data folder.
inline constexpr std::string_view kProductFolder = "KalumBruskThandrels";
// This build's own version text.
inline constexpr std::string_view kLauncherVersion = "0.2.0";

// A path taken from the environment counts as absolute when it begins with
// "/". Checked by this rule alone, never by the file system.
bool is_absolute_env_path(std::string_view value);

// The local application-data folder: LOCALAPPDATA when set (it must then be
// absolute, else there is none), otherwise XDG_DATA_HOME when absolute,
// otherwise $HOME/.local/share.
std::optional<std::filesystem::path> local_app_data_folder(const EnvLookup& env);
// The roaming application-data folder: APPDATA when set and absolute,
// otherwise XDG_CONFIG_HOME when absolute, otherwise $HOME/.config.
std::optional<std::filesystem::path> app_data_folder(const EnvLookup& env);

// BRUSK_USER_ROOT when set and not empty (unchanged when absolute, nothing
// when relative); otherwise "KalumBruskThandrels" in the local
// application-data folder; nothing when neither can be found.
std::optional<std::filesystem::path> user_root_folder(const EnvLookup& env);
std::optional<std::filesystem::path> user_root_folder();

// "Launcher" in the user root, or in <temporary folder>/KalumBruskThandrels
// when there is no user root. Never fails.
std::filesystem::path launcher_folder();

// The launcher program's file name in the launcher folder.
inline constexpr std::string_view kLauncherCopyName = "brusk-launcher.exe";

// True when `program` is the launcher copy in `folder` (both made canonical
// when they can be; compared as given otherwise).
bool is_installed_launcher(const std::filesystem::path& program, const std::filesystem::path& folder);

// The running program's own path (/proc/self/exe), or nothing.
std::optional<std::filesystem::path> running_program_path();

// False in a capture run; otherwise whether the running program is the
// launcher copy in the launcher folder.
bool runs_from_launcher_folder();

// True when "launcher-version.txt" in the launcher folder names a version
// greater than this build's.
bool user_folder_launcher_is_newer();



// The process-wide pass folder, set once by start-up before the window opens
// ("-pass-folder", else "pass" in the user root). Unset in a process that
// never ran that step; the first set wins.
void set_process_pass_folder(const std::filesystem::path& folder);
std::optional<std::filesystem::path> process_pass_folder();

}  // namespace brusk::basics
