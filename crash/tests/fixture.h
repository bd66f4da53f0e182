#pragma once
// A fresh folder under /tmp for one test, removed afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace brusk::crash::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crash-test-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path;
};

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
