// The launcher program: everything happens in start-up.
#include <string>
#include <vector>

#include "app/neighbours.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return brusk::app::run_launcher(args, brusk::app::launcher_neighbours());
}
