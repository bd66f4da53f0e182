// Random archives through the unpacker. Each run unpacks into a fresh
// folder under the system's temporary folder and removes it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "package/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("fuzz-zip-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  {
    std::ofstream out(base / "download.zip", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto folder = brusk::package::unpack_download(base / "download.zip", base / "unpack", nullptr);
  if (folder && !std::filesystem::is_directory(*folder)) __builtin_trap();
  std::filesystem::remove_all(base);
  return 0;
}
