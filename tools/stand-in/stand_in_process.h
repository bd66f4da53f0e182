#pragma once
// For tests: starts brusk-stand-in (or Brusk Net's, brusk-stand-in-social)
// on free ports of 127.0.0.1, talks to its control routes, and ends it.
// Header only, so any test target can use it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace brusk::stand_in {

class StandInProcess {
 public:
  // `program` is the stand-in's path; `args` its options. The ports are the
  // ones it says once it listens ("http N", "https N"; Brusk Net's "ws N"
  // or "wss N").
  StandInProcess(const std::string& program, std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    char line[128];
    int wanted = 1;
    for (const auto& a : args)
      if (a == "--tls-port") wanted = 2;
    for (int i = 0; i < wanted && out && std::fgets(line, sizeof line, out); ++i) {
      std::string_view l(line);
      if (l.starts_with("http ")) http_port = std::atoi(line + 5);
      if (l.starts_with("https ")) https_port = std::atoi(line + 6);
      if (l.starts_with("ws ")) ws_port = std::atoi(line + 3);
      if (l.starts_with("wss ")) ws_port = std::atoi(line + 4);
    }
    if (out) std::fclose(out);
  }
  ~StandInProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  StandInProcess(const StandInProcess&) = delete;
  StandInProcess& operator=(const StandInProcess&) = delete;

  // Started and listening.
  bool running() const { return pid_ > 0 && (http_port > 0 || ws_port > 0); }

  // One plain request to the stand-in; the whole answer (head and body).
  std::string request(std::string_view method, std::string_view path, std::string_view body = {}) const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(http_port));
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      std::string req = std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: stand-in\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
      ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
      char buf[65536];
      for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    return answer;
  }
  // The answer's body alone.
  std::string body_of(std::string_view method, std::string_view path, std::string_view body = {}) const {
    std::string all = request(method, path, body);
    auto at = all.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : all.substr(at + 4);
  }

  int http_port = 0;
  int https_port = 0;
  int ws_port = 0;  // Brusk Net's stand-in: its (secure) WebSocket port

 private:
  pid_t pid_ = -1;
};

}  // namespace brusk::stand_in
