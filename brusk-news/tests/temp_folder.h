#pragma once
// A fresh folder in the system's temporary folder for one test, removed
// with everything in it.
#include <filesystem>
#include <fstream>
#include <string>
#include <stdexcept>
#include <string_view>

#include "brusk-basics/testing/temp_folder.h"

namespace brusk::news::testing {

class TempFolder {
 public:
  TempFolder() : path_(basics::testing::make_temp_folder("brusk-news")) {
    if (path_.empty()) throw std::runtime_error("no temporary folder");
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes the bytes at the relative path, making its folders.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace brusk::news::testing
