#pragma once
// "launcher-settings.json" in the launcher folder: the game folder in use and
// the folder the player chose to install into.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-basics/files.h"  // save_file_atomic

namespace brusk::basics {

struct LauncherSettings {
  std::optional<std::filesystem::path> gameFolder;
  std::optional<std::filesystem::path> installFolder;
  bool operator==(const LauncherSettings&) const = default;
};

inline constexpr std::string_view kLauncherSettingsName = "launcher-settings.json";

// Never fails: a missing or unusable file gives both fields absent.
LauncherSettings read_launcher_settings();
// Makes the launcher folder, then saves through a temporary file; the error
// is the system's text, the JSON writer's text or "could not save '{}' ({})".
std::expected<void, std::string> write_launcher_settings(const LauncherSettings& settings);

// The file's bytes to a record; nothing when the file is unusable.
std::optional<LauncherSettings> parse_launcher_settings(std::string_view bytes);
// The four-line text the writer saves, or the JSON writer's error.
std::expected<std::string, std::string> serialize_launcher_settings(const LauncherSettings& settings);

}  // namespace brusk::basics
