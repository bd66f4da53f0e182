#pragma once
// Running processes by program file name (/proc/<pid>/exe, never the cut
// `comm` name) and ending one of them.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace brusk::platform {

struct FoundProcess {
  int pid = 0;
  std::optional<std::filesystem::path> image;  // none when it cannot be read
};

// Processes whose program file name equals `exe_name`, ASCII letters
// compared without case. A process whose image cannot be read is matched by
// the first word of its command line. Empty when the list cannot be taken.
std::vector<FoundProcess> find_processes_by_exe_name(std::string_view exe_name);

// SIGTERM, then SIGKILL when it is still there after `grace`. True when it
// has gone (or was never there).
bool terminate_process(int pid, std::chrono::milliseconds grace = std::chrono::milliseconds(1500));

}  // namespace brusk::platform
