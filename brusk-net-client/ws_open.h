#pragma once
// What the link's own files share: the event loop helpers and the two ways a
// connected stream becomes a link (plain, TLS), each compiled in a file of its
// own. Nothing outside the link's own files includes this.
#include <utility>

#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "brusk-net-client/social_link.h"

namespace brusk::net_client::ws {

namespace asio = boost::asio;
namespace beast = boost::beast;
using error_code = boost::system::error_code;
using Clock = std::chrono::steady_clock;
using Opened = std::expected<std::unique_ptr<SocialLink>, std::string>;

// Runs the context until `done` or the deadline; the caller cancels on time-out.
inline bool run_until(asio::io_context& ioc, const bool& done, Clock::time_point deadline) {
  ioc.restart();
  while (!done) {
    if (Clock::now() >= deadline) return false;
    if (ioc.run_one_until(deadline) == 0 && !done) {
      if (ioc.stopped()) ioc.restart();
      if (Clock::now() >= deadline) return false;
    }
  }
  return true;
}

// Runs until `done`, however long: used after the socket was closed, when
// every pending operation is bound to finish at once.
inline void drain(asio::io_context& ioc, const bool& done) {
  ioc.restart();
  while (!done)
    if (ioc.run_one() == 0) ioc.restart();
}

// Runs one asynchronous step to its end; the tcp_stream's own expiry (or the
// resolver's timer) guarantees that it ends.
template <class Start>
error_code step(asio::io_context& ioc, Start start) {
  bool done = false;
  error_code ec;
  start([&](error_code e, auto&&...) {
    ec = e;
    done = true;
  });
  drain(ioc, done);
  return ec;
}

// The WebSocket upgrade and the hello on a connected stream.
Opened open_plain(std::unique_ptr<asio::io_context> ioc, beast::tcp_stream stream, const SocialAddress& address,
                  const std::string& bearer, const LinkTimings& timings);

// TLS with `config`'s trust anchors and the server name checked, then the
// upgrade and the hello.
Opened open_secure(std::unique_ptr<asio::io_context> ioc, beast::tcp_stream stream, const SocialAddress& address,
                   const std::string& bearer, const LinkTimings& timings, SSL_CTX* config);

}  // namespace brusk::net_client::ws
