// The launcher program: everything happens in start-up.
#include <string>
#include <vector>

#include "app/neighbours.h"
#include "app/startup.h"
#include "brusk-basics/heap_trim.h"
#include "look/window.h"

int main(int argc, char** argv) {
  // Pictures and clip frames hand their memory back when freed, however
  // large the largest one freed before them.
  brusk::basics::map_large_blocks_apart();
  brusk::look::use_gl_thread();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return brusk::app::run_launcher(args, brusk::app::launcher_neighbours());
}
