#pragma once
// Starting and ending the programs a journey runs (the launcher, the
// virtual display and its window manager), for the harness's own files.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brusk::app::journey::detail {

using Clock = std::chrono::steady_clock;

// Starts a program with exactly `env`, its output into `log` (or nowhere);
// the extra descriptor `keep` stays open in the child, which runs in
// `folder` (this process's own when empty).
pid_t spawn(const std::vector<std::string>& argv_text, const std::map<std::string, std::string>& env,
            const std::filesystem::path& log, int keep = -1, const std::filesystem::path& folder = {});
// SIGTERM to the group, then SIGKILL after `grace`; reaps the leader.
std::optional<int> end_group(pid_t pid, std::chrono::milliseconds grace);
// The live processes below `pid` (its children, theirs, and so on), read
// from /proc: those in process groups of their own that ending its group
// would miss.
std::vector<pid_t> descendants(pid_t pid);
// The program named by `variable` in the environment, else `built`.
std::string program_path(const char* variable, const char* built);

}  // namespace brusk::app::journey::detail
