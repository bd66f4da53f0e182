#pragma once
// What the tools-mode tests share: a fake game folder, a folder of fake
// desktop programs (xdg-open that records what it was asked to open), the
// program's environment under a temporary home, and a ZIP reader.
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/tests/steam_test_support.h"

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

struct ZipEntry {
  std::string name;
  std::string content;
  zip_uint16_t method = 0;
};

// Every entry in order; empty when the ZIP cannot be opened.
inline std::vector<ZipEntry> read_zip(const std::filesystem::path& path) {
  std::vector<ZipEntry> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    ZipEntry e;
    e.name = st.name;
    e.method = st.comp_method;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    e.content.resize(st.size);
    if (file != nullptr) {
      zip_fread(file, e.content.data(), st.size);
      zip_fclose(file);
    }
    entries.push_back(std::move(e));
  }
  zip_close(archive);
  return entries;
}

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
