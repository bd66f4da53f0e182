// fake-steam: a running program whose file is named "steam", for tests that
// need the Steam client to be running. It writes "ready" beside its program
// once it runs, then sleeps until it is ended, or at most the seconds given
// as its first argument (60 by default), so a test that dies never leaves it
// behind for long. Tests copy it under other names (the game's program) when
// they need another running program.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) std::ofstream(self.parent_path() / (self.filename().string() + ".ready")) << ::getpid();
  std::this_thread::sleep_for(std::chrono::seconds(seconds > 0 ? seconds : 60));
  return 0;
}
