#include "brusk-basics/game_folder.h"

#include <system_error>

namespace brusk::basics {
namespace fs = std::filesystem;

namespace {

// A path is a file when it exists once links are followed and is not a
// folder; a failed query counts as no file.
bool is_file(const fs::path& p) {
  std::error_code ec;
  auto st = fs::status(p, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

constexpr const char* kSubfolders[] = {"KalumBruskThandrels", "KalumBruskThandrelsClient", "Kalum Brusk Thandrels",
                                       "Game"};

}  // namespace

bool is_game_folder(const fs::path& folder) {
  if (!is_file(folder / "bin/KalumBruskThandrels.exe") && !is_file(folder / "bin/pellock.exe")) return false;
  if (!is_file(folder / "bin/brusk-server.exe")) return false;
  return is_file(folder / "version.txt") || is_file(folder / "package-manifest.json");
}

std::optional<fs::path> find_game_folder_under(const fs::path& folder) {
  if (is_game_folder(folder)) return folder;
  for (const char* sub : kSubfolders) {
    if (is_game_folder(folder / sub)) return folder / sub;
  }
  return std::nullopt;
}

std::optional<fs::path> game_folder_or(const fs::path& folder, const std::optional<fs::path>& fallback) {
  if (is_game_folder(folder)) return folder;
  if (fallback && is_game_folder(*fallback)) return fallback;
  return std::nullopt;
}

}  // namespace brusk::basics
