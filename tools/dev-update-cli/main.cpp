// dev-update-cli: runs the developer update steps the way the launcher's
// start-up does, with a window that writes to standard output instead of
// drawing: one line per status change, "paused: {error}" when the update
// stops. Run with any other arguments (as the updated launcher that an apply
// starts), it writes them, one a line, and its working folder to
// "started.txt" beside its program and ends with code 0.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "update/dev_update.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto step = brusk::update::run_dev_update_step(args, [](brusk::update::DevUpdateApp& app) {
    app.start();
    std::string shown;
    while (app.update()) {
      if (app.error) {
        std::printf("paused: %s\n", app.error->c_str());
        return true;  // the player closes the paused window
      }
      const std::string line = app.status + " - " + std::to_string(static_cast<int>(app.fraction * 100)) + "%";
      if (line != shown) std::printf("%s\n", line.c_str());
      shown = line;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  });
  if (step) return *step;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::ofstream out(self.parent_path() / "started.txt", std::ios::trunc);
  for (const auto& a : args) out << a << "\n";
  out << "cwd " << std::filesystem::current_path(ec).string() << "\n";
  return 0;
}
