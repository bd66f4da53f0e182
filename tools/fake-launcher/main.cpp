// fake-launcher: a new launcher for the self-update tests. It writes the
// arguments it was given, one a line, to "fake-launcher-args.txt" beside its
// own program, then acts as its first argument says:
//   --ready   confirms the hand-over the way the launcher's first frame does
//             (the one-byte text "1" in "self-update-ok" beside its program)
//             and stays a moment;
//   --early   exits at once with code 3, never confirming;
//   --hang    stays silent for a minute.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path folder = self.parent_path();
  {
    std::ofstream args(folder / "fake-launcher-args.txt", std::ios::trunc);
    for (int i = 1; i < argc; ++i) args << argv[i] << "\n";
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--ready") {
    std::ofstream(folder / "self-update-ok", std::ios::binary) << "1";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 0;
  }
  if (mode == "--hang") {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
  }
  return 3;
}
