#pragma once
// What the tools-mode tests share: a fake game folder, a folder of fake
// desktop programs (xdg-open that records what it was asked to open), the
// program's environment under a temporary home, and a ZIP reader.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/tests/steam_test_support.h"
#include "crash/testing/zip_entries.h"

namespace brusk::app::testing_support {

// bin/ with the three programs and version.txt: what makes a game folder.
inline void make_game_folder(const std::filesystem::path& game) {
  for (const char* program : {"KalumBruskThandrels.exe", "pellock.exe", "brusk-server.exe"}) {
    write_bytes(game / "bin" / program, "#!/bin/sh\n");
  }
  write_bytes(game / "version.txt", "1.4.2\n");
}

// A folder holding an "xdg-open" that appends its argument to `record`.
inline std::filesystem::path fake_desktop_programs(const std::filesystem::path& folder,
                                                   const std::filesystem::path& record) {
  const std::filesystem::path program = folder / "xdg-open";
  write_bytes(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
  ::chmod(program.c_str(), 0755);
  return folder;
}

// The program's whole environment: a temporary home (whose user root holds
// the launcher folder), no display, and the fake desktop programs first on
// the path.
inline std::map<std::string, std::string> tool_env(const std::filesystem::path& t) {
  return {{"HOME", (t / "home").string()},
          {"XDG_CONFIG_HOME", (t / "home/.config").string()},
          {"LOCALAPPDATA", (t / "local").string()},
          {"PATH", fake_desktop_programs(t / "fake-bin", t / "opened.txt").string() + ":/usr/bin:/bin"},
          {"SDL_VIDEODRIVER", "dummy"},
          {"SDL_AUDIODRIVER", "dummy"}};
}

using crash::testing::read_zip;
using crash::testing::ZipEntry;

inline std::vector<std::string> names_of(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> names;
  for (const ZipEntry& e : entries) names.push_back(e.name);
  return names;
}

inline const ZipEntry* entry_named(const std::vector<ZipEntry>& entries, std::string_view name) {
  for (const ZipEntry& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

}  // namespace brusk::app::testing_support
