#pragma once
// Icon pictures the game carries in its own folder
// ("addons/BruskMenu/Icons/<code>.tga"), for icons the launcher does not
// carry itself. The Trading Post and the profile blocks read them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace brusk::app {

// The bytes of "<code>.tga" in the game's icon folder; none for a code that
// is not ASCII letters and digits only, without an icon folder, for a file
// that cannot be read or one larger than `kGameIconCap`.
std::optional<std::vector<std::uint8_t>> read_game_icon(std::string_view code);

inline constexpr std::size_t kGameIconCap = 4 * 1024 * 1024;

// The icon folder, searched once per run: under BRUSK_GAME_DIR, then under
// the program's path and each folder above it, then under the working
// folder and each folder above it.
const std::optional<std::filesystem::path>& game_icon_folder();

// The same search over given places, and the same read from a given folder
// (what the two above do once).
std::optional<std::filesystem::path> find_game_icon_folder(const std::optional<std::filesystem::path>& game_dir,
                                                           const std::optional<std::filesystem::path>& program,
                                                           const std::filesystem::path& working_folder);
std::optional<std::vector<std::uint8_t>> read_game_icon_in(const std::optional<std::filesystem::path>& folder,
                                                           std::string_view code);
bool is_game_icon_code(std::string_view code);

}  // namespace brusk::app
