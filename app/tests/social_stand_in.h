#pragma once
// For journeys: Brusk Net's stand-in (brusk-stand-in-social) on a loopback
// port it picks itself and says, which the launcher is sent to with
// BRUSK_SOCIAL_PORT; and the client frames it records (--record FOLDER).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/journey.h"

extern char** environ;

namespace brusk::app::journey {

class SocialStandIn {
 public:
  // `args`: its options besides the port ("--demo", "--record", a folder, ...).
  explicit SocialStandIn(std::vector<std::string> args) {
    args.insert(args.begin(), {BRUSK_STAND_IN_SOCIAL, "--port", "0"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // Its first line, once it listens: "ws <port>".
    FILE* out = ::fdopen(fds[0], "r");
    char line[64] = {};
    if (out && std::fgets(line, sizeof line, out) && std::string(line).starts_with("ws ")) port_ = std::atoi(line + 3);
    if (out) std::fclose(out);
  }
  ~SocialStandIn() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SocialStandIn(const SocialStandIn&) = delete;
  SocialStandIn& operator=(const SocialStandIn&) = delete;

  bool listening() const { return pid_ > 0 && port_ > 0; }
  int port() const { return port_; }
  // Sends a launcher there.
  void reach_from(Options& o) const { o.env["BRUSK_SOCIAL_PORT"] = std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Every client frame the stand-in recorded into `record`, hexadecimal, one
// a line, in the order they came (one connection at a time).
inline std::vector<std::string> recorded_frames(const fs::path& record) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(record, ec))
    if (e.path().filename().string().starts_with("frames-")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const auto& f : files) {
    std::ifstream in(f);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace brusk::app::journey
