#pragma once
// Starting a program with fork and exec, the failure of chdir or exec told
// back through a close-on-exec pipe so that the caller gets the system's text
// instead of a child that ends at once. Shared by the process starters of
// this folder.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace brusk::platform::detail {

// The system's text for an errno value: "<text> (os error N)".
std::string os_text(int err);

struct SpawnRequest {
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program's own name
  std::filesystem::path working_folder;  // empty: the caller's
  // The standard handles go to /dev/null instead of being inherited.
  bool null_stdio = false;
  // Started through an intermediate child in a session of its own, which
  // ends at once: the program is nobody's child here and outlives us.
  bool detached = false;
};

// The started program's pid (for a detached start, the intermediate child's,
// already collected), or the system's text when it could not be started.
std::expected<int, std::string> spawn(const SpawnRequest& request);

}  // namespace brusk::platform::detail
