#pragma once
// Test fixtures of the crash tests: a fresh folder for one test, removed
// afterwards, and file helpers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "brusk-basics/testing/temp_folder.h"

namespace brusk::crash::testing {

using TempFolder = basics::testing::TempDir;

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets the file's last-write time to `age_seconds` before now.
inline void age_file(const std::filesystem::path& path, double age_seconds) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto total = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec -
                     static_cast<long long>(age_seconds * 1e9);
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = total / 1'000'000'000LL;
  times[0].tv_nsec = times[1].tv_nsec = total % 1'000'000'000LL;
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace brusk::crash::testing
