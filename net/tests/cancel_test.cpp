// A cancel ends a download within a quarter second whichever stage the
// request is in: connecting, the TLS handshake, waiting for the answer head,
// or reading a chunked body, against servers that stall at that stage.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "brusk-basics/testing/temp_folder.h"
#include "net/fetch.h"

namespace brusk::net {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A listener on a free loopback port that does one stalling thing with each
// connection it takes: nothing, or only the answer head.
class StallingServer {
 public:
  enum class Mode { NeverAccept, Silent, HeadOnly };

  explicit StallingServer(Mode mode) : mode_(mode) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (mode_ == Mode::NeverAccept) {
      fill_backlog();
      unanswered_before_ = unanswered_connects();
    } else {
      thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
  }
  ~StallingServer() {
    thread_ = {};
    for (int fd : held_) ::close(fd);
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  // True when a new connection to the listener stays unanswered.
  bool connects_hang() const { return pending_; }
  // True once a client's request stalls at this server's stage: a connect
  // left unanswered, a request (or TLS hello) arrived and left unanswered,
  // or the answer head sent.
  bool reached() const {
    if (mode_ == Mode::NeverAccept) return unanswered_connects() > unanswered_before_;
    return reached_;
  }

 private:
  // Connections that are never accepted fill the listener's queue, so the
  // next connection's handshake gets no answer.
  void fill_backlog() {
    for (int i = 0; i < 8 && !pending_; ++i) {
      int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(port_);
      ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      pollfd p{c, POLLOUT, 0};
      pending_ = ::poll(&p, 1, 200) == 0;
      held_.push_back(c);
    }
  }

  // Connections to the port that wait for the answer to their handshake.
  int unanswered_connects() const {
    std::ifstream in("/proc/net/tcp");
    const std::string remote = fmt::format("0100007F:{:04X}", port_);
    int n = 0;
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, peer, state;
      fields >> slot >> local >> peer >> state;
      if (peer == remote && state == "02") ++n;  // SYN_SENT
    }
    return n;
  }

  void serve(std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      held_.push_back(c);
      if (mode_ == Mode::HeadOnly) {
        char buffer[4096];
        (void)::recv(c, buffer, sizeof buffer, 0);  // the request
        const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
      } else {
        // Left unread: the client waits for an answer from here on.
        pollfd q{c, POLLIN, 0};
        while (!stop.stop_requested() && ::poll(&q, 1, 20) == 0) {
        }
      }
      reached_ = true;
    }
  }

  Mode mode_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  bool pending_ = false;
  int unanswered_before_ = 0;
  std::atomic<bool> reached_{false};
  std::vector<int> held_;
  std::jthread thread_;
};

TEST(NetCancel, EndsARequestWithinAQuarterSecondAtEveryStage) {
  struct Stage {
    const char* name;
    StallingServer::Mode mode;
    const char* scheme;
  };
  const Stage stages[] = {
      {"connect", StallingServer::Mode::NeverAccept, "http"},
      {"TLS handshake", StallingServer::Mode::Silent, "https"},
      {"answer head", StallingServer::Mode::Silent, "http"},
      {"chunked body", StallingServer::Mode::HeadOnly, "http"},
  };
  basics::testing::TempDir folder;
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    StallingServer server(stage.mode);
    // A system that answers connections beyond the listener's queue cannot
    // stall a connect here; the other stages still run.
    if (stage.mode == StallingServer::Mode::NeverAccept && !server.connects_hang()) continue;
    NetClient client;
    client.allow_local_http = true;
    client.connect_limit = 5s;
    client.stall_limit = 5s;
    client.tls_config = TlsConfig(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    const fs::path file = folder.path / "pack.part";
    fs::remove(file);
    // Plain http goes only to 127.0.0.1; TLS needs a host name ("localhost",
    // whose ::1, when tried first, refuses).
    const std::string address = fmt::format("{}://{}:{}/pack", stage.scheme,
                                            stage.scheme == std::string_view("https") ? "localhost" : "127.0.0.1",
                                            server.port());

    std::atomic<bool> cancel{false};
    std::atomic<Clock::rep> set_at{0};
    std::atomic<bool> at_stage{false};
    std::jthread canceller([&] {
      for (const auto end = Clock::now() + 20s; Clock::now() < end && !server.reached();)
        std::this_thread::sleep_for(5ms);
      at_stage = server.reached();
      set_at = Clock::now().time_since_epoch().count();
      cancel = true;
    });
    auto got = net_download(client, {address, 1000}, file, cancel, {});
    const auto reacted = Clock::now() - Clock::time_point(Clock::duration(set_at.load()));
    canceller.join();
    EXPECT_TRUE(at_stage) << "the request did not reach the stage";
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "cancelled");
    EXPECT_LT(reacted, 250ms);
  }
}

}  // namespace
}  // namespace brusk::net
