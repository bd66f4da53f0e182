#pragma once
// Starts the social stand-in on a free port of 127.0.0.1 for one test and
// stops it afterwards.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef BRUSK_STAND_IN_SOCIAL
#error "BRUSK_STAND_IN_SOCIAL names the stand-in program"
#endif

extern char** environ;

namespace brusk::net_client::testing {

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/brusk-social-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class StandIn {
 public:
  explicit StandIn(std::vector<std::string> args) {
    args.insert(args.begin(), BRUSK_STAND_IN_SOCIAL);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[64] = {};
    if (out && std::fgets(line, sizeof line, out)) {
      std::string text(line);
      port_ = std::stoi(text.substr(text.find(' ') + 1));
    }
    if (out) std::fclose(out);
  }
  ~StandIn() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

inline std::string write_script(const std::filesystem::path& folder, const std::string& name,
                                const std::vector<std::string>& steps) {
  auto path = folder / name;
  std::ofstream out(path);
  for (const auto& s : steps) out << s << "\n";
  return path.string();
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace brusk::net_client::testing
