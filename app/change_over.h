#pragma once
// The change-over: a start from a game folder records the folder, copies the
// launcher into the launcher folder, writes shortcuts, queues the Steam
// repoint, starts the copy with the same arguments and ends.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/neighbours.h"

namespace brusk::app {

// True when the copy was started (the caller then exits 0).
bool run_change_over(const std::filesystem::path& program_folder, const LaunchOptions& options,
                     const std::vector<std::string>& args, Neighbours& neighbours);

}  // namespace brusk::app
