/*
 * Finds the game's icon folder and reads icon pictures from it. find_game_icon_folder tries the
 * folder from BRUSK_GAME_DIR, then climbs from the program's path, then from the working folder.
 * game_icon_folder runs that search once in a function-local static and keeps the answer for the
 * rest of the run. read_game_icon checks the code, then reads "<code>.tga" from that folder
 * through read_game_icon_in, capped at kGameIconCap bytes.
 */
#include "app/trading_post/game_icon.h"

#include <cstdlib>
#include <system_error>

#include "brusk-basics/files.h"
#include "brusk-basics/user_folder.h"

namespace brusk::app {

namespace fs = std::filesystem;

namespace {

const fs::path kIconsUnder = fs::path("addons") / "BruskMenu" / "Icons";

bool is_folder(const fs::path& p) {
  std::error_code ec;
  // The error_code overload reports a missing or unreadable path as "not a folder" instead of
  // throwing.
  return fs::is_directory(p, ec);
}

// The folder itself, then every folder above it.
std::optional<fs::path> search_up(fs::path from) {
  while (true) {
    if (is_folder(from / kIconsUnder)) return from / kIconsUnder;
    const fs::path parent = from.parent_path();
    // The climb ends at a root, whose parent is itself, or at an empty parent. For example, from
    // /a/b it tries /a/b, then /a, then /.
    if (parent == from || parent.empty()) return std::nullopt;
    from = parent;
  }
}

}  // namespace

bool is_game_icon_code(std::string_view code) {
  // Only ASCII letters and digits pass, so a code can never bring a separator or a dot into the
  // file name.
  if (code.empty()) return false;
  for (char c : code)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::optional<fs::path> find_game_icon_folder(const std::optional<fs::path>& game_dir,
                                              const std::optional<fs::path>& program, const fs::path& working_folder) {
  // The BRUSK_GAME_DIR folder is checked at its own level only, without climbing.
  if (game_dir && is_folder(*game_dir / kIconsUnder)) return *game_dir / kIconsUnder;
  if (program)
    if (auto found = search_up(*program)) return found;
  if (!working_folder.empty())
    if (auto found = search_up(working_folder)) return found;
  return std::nullopt;
}

const std::optional<fs::path>& game_icon_folder() {
  static const std::optional<fs::path> folder = [] {
    std::optional<fs::path> game_dir;
    if (const char* v = std::getenv("BRUSK_GAME_DIR"); v && *v) game_dir = fs::path(v);
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // If current_path fails, an empty path is passed, and the search skips it.
    return find_game_icon_folder(game_dir, basics::running_program_path(), ec ? fs::path() : cwd);
  }();
  return folder;
}

std::optional<std::vector<std::uint8_t>> read_game_icon_in(const std::optional<fs::path>& folder, std::string_view code) {
  if (!is_game_icon_code(code) || !folder) return std::nullopt;
  auto bytes = basics::read_file_capped(*folder / (std::string(code) + ".tga"), kGameIconCap, false);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::optional<std::vector<std::uint8_t>> read_game_icon(std::string_view code) {
  if (!is_game_icon_code(code)) return std::nullopt;
  return read_game_icon_in(game_icon_folder(), code);
}

}  // namespace brusk::app
