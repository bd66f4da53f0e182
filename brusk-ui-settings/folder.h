#pragma once
// The game's settings folder "brusk-settings" and the one-time copy of the
// old "pellock-config" folder beside it. The old folder is only read. An empty
// marker file records that the copy is done, a lock file keeps two copies from
// running at once, and every file reaches its final name only when complete,
// so an interrupted copy resumes where it stopped.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "brusk-basics/io_error.h"

namespace brusk::ui_settings {

inline constexpr std::string_view kSettingsFolderName = "brusk-settings";
inline constexpr std::string_view kOldSettingsFolderName = "pellock-config";
inline constexpr std::string_view kCopiedMarkerName = ".copied-from-pellock-config";
inline constexpr std::string_view kCopyLockName = ".settings-copy.lock";
inline constexpr std::string_view kCopyTempName = ".settings-copy-file.tmp";

// Refusal texts of the copy (our own errors, no system code).
inline constexpr std::string_view kRefusesLinks = "settings copy refuses links";
inline constexpr std::string_view kNotADirectory = "settings folder is not a directory";
inline constexpr std::string_view kUnsupportedFile = "settings copy found an unsupported file";
inline constexpr std::string_view kConflictsWithDirectory = "settings file conflicts with a directory";
// Given when another copy of the same folder still holds the lock at the end
// of a bounded wait.
inline constexpr std::string_view kCopyBusy = "another copy of the settings folder is still under way";

// How long the interface thread may wait for another copy to finish.
inline constexpr std::chrono::milliseconds kInterfaceLockWait{3000};

// A path whose last component is exactly "pellock-config" becomes its
// sibling "brusk-settings"; any other path is given back unchanged. Nothing on
// disk is looked at.
std::filesystem::path settings_folder_path(const std::filesystem::path& path);

struct SettingsCopyOptions {
  // How long to wait for another copy of the same folder; nothing means as
  // long as it takes (only for worker threads). The interface thread passes
  // kInterfaceLockWait.
  std::optional<std::chrono::milliseconds> lock_wait;
  // Gives a finished file its final name. Empty means the system's hard link;
  // tests put a file system without hard links, or one that fails, here.
  std::function<std::error_code(const std::filesystem::path& existing,
                                const std::filesystem::path& link)>
      hard_link;
};

// Copies the old folder's content into `new_folder` once. Nothing to do
// (another folder name, no old folder, marker present) is success. Every
// failure is returned and nothing is rolled back: the next call copies only
// what is still missing. A file already in the new folder is never replaced.
std::expected<void, basics::IoError> copy_old_settings_folder(const std::filesystem::path& new_folder,
                                                              const SettingsCopyOptions& options = {});

// The message to show the player for a failed copy: "Settings could not be
// copied; the old folder is untouched: {}". A failed copy does not end the
// launcher: the game start fails with this text, the Mini-games page shows it.
std::string settings_copy_failed(const basics::IoError& error);

}  // namespace brusk::ui_settings
