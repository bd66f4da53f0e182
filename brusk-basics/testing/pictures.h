#pragma once
// Where a test keeps the pictures it drew for a person to look at: in the
// build folder, beside the test program (<build>/<library>/test-pictures/),
// so that they outlive the run without being left in the system's temporary
// folder, and two checkouts testing on one machine keep their own.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace brusk::basics::testing {

// The folder (or `sub` inside it), made when missing.
inline std::filesystem::path picture_folder(std::string_view sub = {}) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  fs::path folder = (ec ? fs::current_path() : program.parent_path()) / "test-pictures";
  if (!sub.empty()) folder /= sub;
  fs::create_directories(folder, ec);
  return folder;
}

}  // namespace brusk::basics::testing
