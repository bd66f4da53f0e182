#pragma once
// The mini-games tests' small file helpers over the shared temporary folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "brusk-basics/testing/temp_folder.h"

namespace brusk::minigames::testing {

using TempDir = basics::testing::TempDir;

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace brusk::minigames::testing
