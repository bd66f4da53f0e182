/*
 * Removes files and folders of older releases that the current release no longer ships. The new
 * package's manifest gives a lower-cased set of shipped paths. Each fixed leftover path is skipped
 * when it is a player's own path, or when it or anything under it is shipped. Otherwise a plain
 * file is unlinked, or a folder's walked files are unlinked and its folders removed. Files
 * directly inside the old shipped folder that match its size and digest, and that are not shipped,
 * are then deleted. Each leftover that is removed, kept as personal or fails to be removed gets a
 * note, and a failure never stops the run.
 */
#include "update/leftovers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <unordered_set>

#include <fmt/format.h>

#include "brusk-basics/io_error.h"
#include "format/package_path.h"
#include "format/utf8.h"
#include "package/files.h"
#include "package/release.h"

namespace brusk::update {
namespace fs = std::filesystem;

// Stand-in values until the maker names the picture: no file can have a
// length of one byte and the digest of an empty file, so nothing matches.
const OldShippedFile kOldBackgroundPicture{
    "brusk/Files/Interface/RogueKalum/Backgrounds", 1,
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"};

namespace {

// Paths are relative to the game folder and are compared lower-cased against the manifest.
constexpr std::array<std::string_view, 15> kLeftovers{
    "game/maps",
    "game/mmaps",
    "game/vmaps",
    "bin/pathing-tools",
    "bin/maptools",
    "build-pathing.ps1",
    "game/pathing-progress.txt",
    "game/pathing-building.txt",
    "game/pathing-log.txt",
    "game/pathing-MapExtractor.txt",
    "game/pathing-VMapExtractor.txt",
    "game/pathing-VMapAssembler.txt",
    "game/pathing-MoveMapGenerator.txt",
    "bin/own-content/models.txt",
    "bin/own-content/creature/hyena_warrior.glb",
};

std::string could_not(std::string_view path, std::string_view error) {
  return fmt::format("Could not remove old {} yet ({}); will try again next time", path, error);
}

// Removes a folder's (already emptied) folders, deepest first.
bool remove_tree(const fs::path& folder, int& err) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    err = errno;
    return false;
  }
  bool ok = true;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    fs::path child = folder / std::string(name);
    struct stat st {};
    if (::lstat(child.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (!remove_tree(child, err)) {
        ok = false;
        break;
      }
    } else if (::unlink(child.c_str()) != 0) {
      err = errno;
      ok = false;
      break;
    }
  }
  ::closedir(dir);
  if (!ok) return false;
  if (::rmdir(folder.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

}  // namespace

void retire_leftovers(const fs::path& package_folder, const fs::path& game, std::vector<std::string>& notes,
                      const OldShippedFile& old_file) {
  // If the manifest cannot be found, read or parsed, the set stays empty, nothing counts as
  // shipped, and every leftover is removed.
  std::unordered_set<std::string> new_list;
  if (auto path = format::resolve_package_path(package_folder, "package-manifest.json")) {
    if (auto bytes = package::read_file_limited(*path, package::manifest_limit)) {
      if (auto entries = package::read_manifest(*bytes)) {
        for (const auto& e : *entries) new_list.insert(format::ascii_lower(e.path));
      }
    }
  }
  // For example, a manifest entry "game/maps/a.map" makes "game/maps" count as shipped through the
  // prefix "game/maps/", so that folder stays.
  auto shipped = [&](std::string_view lower) {
    if (new_list.contains(std::string(lower))) return true;
    const std::string prefix = std::string(lower) + "/";
    for (const std::string& p : new_list)
      if (p.starts_with(prefix)) return true;
    return false;
  };

  for (std::string_view p : kLeftovers) {
    if (format::is_player_own_path(p)) {
      notes.push_back(fmt::format("Kept {} (personal)", p));
      continue;
    }
    if (shipped(format::ascii_lower(p))) continue;
    auto path = format::resolve_package_path(game, p);
    if (!path) {
      // A left-over that is itself a link is never followed; it stays, and
      // the note says why.
      struct stat lst {};
      if (::lstat((game / std::string(p)).c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        notes.push_back(could_not(p, path.error()));
      }
      continue;
    }
    struct stat st {};
    // stat follows links; a missing target is skipped without a note.
    if (::stat(path->c_str(), &st) != 0) continue;
    struct stat lst {};
    // lstat ensures that only a real file is unlinked directly.
    const bool plain = ::lstat(path->c_str(), &lst) == 0 && S_ISREG(lst.st_mode);
    if (plain) {
      if (::unlink(path->c_str()) == 0) {
        notes.push_back(fmt::format("Removed old {}", p));
      } else {
        notes.push_back(could_not(p, basics::os_error_text(errno)));
      }
      continue;
    }
    // A folder, or a link: the walk refuses links, so nothing outside the
    // game folder is ever reached.
    auto files = package::walk_package_files(*path, static_cast<std::size_t>(-1));
    if (!files) {
      notes.push_back(could_not(p, files.error()));
      continue;
    }
    std::optional<std::string> failure;
    for (const std::string& f : *files) {
      auto file = format::resolve_package_path(*path, f);
      if (!file) {
        failure = file.error();
        break;
      }
      if (::unlink(file->c_str()) != 0) {
        failure = basics::os_error_text(errno);
        break;
      }
    }
    int err = 0;
    // The folder tree is removed only when every listed file was unlinked.
    if (!failure && !remove_tree(*path, err)) failure = basics::os_error_text(err);
    if (failure) {
      notes.push_back(could_not(p, *failure));
    } else {
      // The count is the number of files the walk listed.
      notes.push_back(fmt::format("Removed old {} ({} files)", p, files->size()));
    }
  }

  if (format::is_player_own_path(old_file.folder)) return;
  auto folder = format::resolve_package_path(game, old_file.folder);
  if (!folder) return;
  DIR* dir = ::opendir(folder->c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const fs::path child = *folder / std::string(name);
    // Only entries that are not folders or links and whose names are valid UTF-8 are collected.
    // Collecting them before any unlink keeps the directory stream unchanged while it is read.
    if (::lstat(child.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) continue;
    if (!format::is_utf8(name)) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    const std::string n = fmt::format("{}/{}", old_file.folder, name);
    if (new_list.contains(format::ascii_lower(n))) continue;
    auto file = format::resolve_package_path(game, n);
    if (!file) continue;
    // A file that cannot be read, or that differs in size or digest, is kept without a note.
    auto same = package::file_matches(*file, old_file.size, old_file.sha256);
    if (!same || !*same) continue;
    if (::unlink(file->c_str()) == 0) {
      notes.push_back(fmt::format("Removed old {}", n));
    } else {
      notes.push_back(could_not(n, basics::os_error_text(errno)));
    }
  }
}

}  // namespace brusk::update
