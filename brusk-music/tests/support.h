#pragma once
// A temporary folder per test, a fake game folder, and a player on a
// device the test drives by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "brusk-music/player.h"

namespace brusk::music::testing {

namespace fs = std::filesystem;

// The test program's own folder under the temporary folder, removed with
// everything in it when the program ends.
inline const fs::path& program_folder() {
  struct Folder {
    fs::path path = fs::temp_directory_path() / ("brusk-music-" + std::to_string(::getpid()));
    ~Folder() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

inline fs::path fresh_folder(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path p = program_folder() / (std::string(info->test_suite_name()) + "-" + info->name() + "-" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

inline void write_file(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string short_song() { return read_file("data/short.mp3"); }

// A catalog whose songs are all "go", one per id, files "<id>.mp3".
inline std::string catalog_of(std::initializer_list<const char*> ids, double seconds = 2.0) {
  std::string out = R"({"zones":[],"tracks":[)";
  bool first = true;
  for (const char* id : ids) {
    if (!first) out += ",";
    first = false;
    out += std::string(R"({"id":")") + id + R"(","title":"Song )" + id + R"(","seconds":)" + std::to_string(seconds) +
           R"(,"file":"Interface\\AddOns\\BruskMenu\\Music\\)" + id + R"(.mp3","pace":"go"})";
  }
  return out + "]}";
}

// A fake game folder whose add-on holds the catalog and the named songs.
inline fs::path game_with(const fs::path& root, std::string_view catalog,
                          std::initializer_list<std::pair<const char*, std::string>> songs) {
  const fs::path menu = root / "addons" / "BruskMenu";
  write_file(menu / "Catalogs" / "music.json", catalog);
  for (const auto& [name, bytes] : songs) write_file(menu / "Music" / name, bytes);
  return root;
}

struct FakeOutput {
  int refusals = 0;  // openings to refuse before one succeeds
  int attempts = 0;
  std::shared_ptr<ManualDevice> device;
  std::shared_ptr<AudioHub> hub() {
    return std::make_shared<AudioHub>([this]() -> std::shared_ptr<AudioDevice> {
      ++attempts;
      if (refusals > 0) {
        --refusals;
        return nullptr;
      }
      device = std::make_shared<ManualDevice>();
      return device;
    });
  }
};

}  // namespace brusk::music::testing
