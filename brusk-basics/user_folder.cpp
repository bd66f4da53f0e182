/*
 * Works out where the player's files live by reading environment variables through an EnvLookup,
 * so tests can pass a made-up environment and `process_env` stands in for the real one. Each
 * lookup falls back in a fixed order, from LOCALAPPDATA or APPDATA to the XDG variable to HOME,
 * and the launcher folder falls back further to the temporary folder. The rest builds on
 * `launcher_folder`: whether the running program is the launcher copy there, and whether the
 * version file there is newer than this build. The pass folder is one process-wide slot behind a
 * mutex, filled once.
 */
#include "brusk-basics/user_folder.h"

#include "brusk-basics/text.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "brusk-basics/process_flags.h"

namespace brusk::basics {
namespace fs = std::filesystem;

// The value is copied into a string at once, because the pointer getenv returns is not kept valid
// across later changes to the environment.
std::optional<std::string> process_env(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

bool is_absolute_env_path(std::string_view value) { return !value.empty() && value.front() == '/'; }

namespace {

// Unset and relative values both give nothing, so the caller moves on to its next source instead
// of using a relative path.
std::optional<fs::path> absolute_env(const EnvLookup& env, std::string_view name) {
  auto v = env(name);
  if (v && is_absolute_env_path(*v)) return fs::path(*v);
  return std::nullopt;
}

// Example: XDG_DATA_HOME="data" (relative) and HOME="/home/p" with below ".local/share" give
// "/home/p/.local/share".
std::optional<fs::path> home_based(const EnvLookup& env, std::string_view name, const char* below) {
  if (auto p = absolute_env(env, name)) return p;
  if (auto home = absolute_env(env, "HOME")) return *home / below;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> local_app_data_folder(const EnvLookup& env) {
  // A set LOCALAPPDATA decides alone, as on Windows; tests set it.
  if (auto v = env("LOCALAPPDATA"); v && !v->empty()) {
    if (is_absolute_env_path(*v)) return fs::path(*v);
    return std::nullopt;
  }
  // An empty LOCALAPPDATA counts as unset and reaches this fallback.
  return home_based(env, "XDG_DATA_HOME", ".local/share");
}

std::optional<fs::path> app_data_folder(const EnvLookup& env) {
  // Unlike LOCALAPPDATA, a relative APPDATA does not end the search; it falls through to
  // XDG_CONFIG_HOME and HOME.
  if (auto p = absolute_env(env, "APPDATA")) return p;
  return home_based(env, "XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> user_root_folder(const EnvLookup& env) {
  if (auto v = env("BRUSK_USER_ROOT"); v && !v->empty()) {
    // A relative value gives no root rather than falling back: a capture run
    // must never write into the player's real folder by mistake.
    if (is_absolute_env_path(*v)) return fs::path(*v);
    return std::nullopt;
  }
  // Example: with only HOME="/home/p" set, the root is "/home/p/.local/share/KalumBruskThandrels".
  if (auto local = local_app_data_folder(env)) return *local / kProductFolder;
  return std::nullopt;
}

std::optional<fs::path> user_root_folder() { return user_root_folder(process_env); }

fs::path launcher_folder() {
  if (auto root = user_root_folder()) return *root / "Launcher";
  // With no user root, a usable temporary folder is taken, and "/tmp" is used when that lookup
  // fails or is empty, so this function always returns a path.
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec || tmp.empty()) tmp = "/tmp";
  return tmp / kProductFolder / "Launcher";
}

bool is_installed_launcher(const fs::path& program, const fs::path& folder) {
  // canonical fails on a path that does not exist, and then the path is compared as given, so two
  // missing paths still compare by their text.
  auto canonical_or_given = [](const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? p : c;
  };
  // Linux paths are case-sensitive, so the comparison is exact.
  return canonical_or_given(folder / kLauncherCopyName).native() == canonical_or_given(program).native();
}

std::optional<fs::path> running_program_path() {
  std::error_code ec;
  // On Linux this symlink names the running binary; it cannot be read when /proc is not mounted,
  // and then there is no path.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

bool runs_from_launcher_folder() {
  // A capture run never counts as running from the launcher folder, whatever its path.
  if (capture_run()) return false;
  auto program = running_program_path();
  if (!program) return false;
  return is_installed_launcher(*program, launcher_folder());
}


bool user_folder_launcher_is_newer() {
  // A missing or unreadable file leaves the text empty, and the result is then false unless
  // parse_version reads a version from it.
  std::ifstream in(launcher_folder() / "launcher-version.txt", std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), {});
  auto found = parse_version(text);
  auto own = parse_version(kLauncherVersion);
  // Both versions must parse, so an unreadable file or own version gives false rather than an
  // upgrade.
  return found && own && *found > *own;
}

namespace {
std::mutex pass_folder_mutex;
std::optional<fs::path> pass_folder_slot;
}  // namespace

void set_process_pass_folder(const fs::path& folder) {
  std::lock_guard lock(pass_folder_mutex);
  // Later calls are ignored once a folder is stored, so the first caller's folder stays.
  if (!pass_folder_slot) pass_folder_slot = folder;
}

std::optional<fs::path> process_pass_folder() {
  std::lock_guard lock(pass_folder_mutex);
  // The slot is copied out under the lock, so readers never see a half-written path.
  return pass_folder_slot;
}

}  // namespace brusk::basics
