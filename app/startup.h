#pragma once
// The program's entry: decides what this run is and prepares the window.
#include <filesystem>
#include <string>
#include <vector>

#include "app/neighbours.h"

namespace brusk::app {

// The arguments this run was started with (after the program's name), for
// a copy of the launcher that is started in its place; null before start-up.
const std::vector<std::string>* launch_arguments();

// The whole start-up; gives the process's exit code.
int run_launcher(const std::vector<std::string>& args, Neighbours& neighbours);

// Hands "features.json" of the pass folder to the features board when it is
// a plain file (not a link, folder or pipe) of at most 64 KiB.
void read_features_board(const std::filesystem::path& pass_folder, Neighbours& neighbours);

}  // namespace brusk::app
