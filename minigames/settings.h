#pragma once
// `launcher-mini-games.json` in the launcher folder: the one choice of the
// Mini-games page that outlives the launcher, the kalum shown behind the
// games. Read once a run; written only when another kalum is picked.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::minigames {

inline constexpr std::string_view kSettingsFileName = "launcher-mini-games.json";
inline constexpr std::size_t kSettingsFileCap = 64 * 1024;

// The stored background of the file's text; none for any fault (bad JSON,
// a wrong type, a repeated key, trailing text, more than one array item).
std::optional<std::string> parse_background(std::string_view text);
// {"background": key} in the launcher's pretty form, without a final line feed.
std::string background_file_text(std::string_view key);

// The stored background of the file in the folder.
std::optional<std::string> read_background(const std::filesystem::path& launcher_folder);
// Writes the file; a failure is logged to the activity log and the choice
// stays in effect for the run. True when written.
bool save_background(const std::filesystem::path& launcher_folder, std::string_view key);

}  // namespace brusk::minigames
