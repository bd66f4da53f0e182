#pragma once
// Connections that can never wait past a deadline: the name lookup runs on a
// thread of its own, each TCP connect is limited to the time left, and every
// single receive and send arms the socket's time-outs from the time left and
// a stall limit. Sockets never raise SIGPIPE.
#include <sys/socket.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-basics/io_error.h"
#include "brusk-basics/process_flags.h"
#include "net/address.h"
#include "net/net_error.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace brusk::net {

using Clock = std::chrono::steady_clock;
using basics::IoError;

// ---- the process-wide network block ----------------------------------------

// The process-wide flag of a picture (capture) run or a test start: while it
// is set, every lookup and connection is refused.
using basics::network_blocked;
inline constexpr std::string_view kNetworkBlockedText = basics::kNoNetworkText;

// ---- TLS configuration -------------------------------------------------------

// A read-only client configuration trusting this PC's root certificates
// (the OpenSSL default bundle, or the file named by SSL_CERT_FILE), with
// server certificates checked against them and the host name.
using TlsConfig = std::shared_ptr<SSL_CTX>;
// Fails when not one root certificate could be taken as a trust anchor.
std::expected<TlsConfig, std::string> build_tls_config();

// ---- name lookup -------------------------------------------------------------

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  bool is_loopback() const;  // 127.x.y.z or ::1
  std::string text() const;  // "127.0.0.1:80", "[::1]:80", "[fe80::1%2]:80"
};

// The host's addresses in the resolver's order, or the lookup's error.
std::expected<std::vector<SocketAddress>, IoError> net_connect(std::string_view host,
                                                               std::uint16_t port);

// A cancel flag owned by the caller; every wait of a request looks at it at
// least this often, so a cancel ends the request at any stage soon after.
using CancelFlag = const std::atomic<bool>*;
inline constexpr std::chrono::milliseconds kCancelLook{50};
// The error of a wait that a cancel ended.
inline constexpr int kCancelledCode = ECANCELED;

// Looks the name up on a thread of its own and waits for it at most until the
// deadline. `timed_out` true: nothing came by the deadline (or the thread
// could not start); `cancelled` true: the cancel flag was set first; else the
// lookup's own outcome.
struct LookupFailure {
  bool timed_out = false;
  IoError error;
  bool cancelled = false;
};
std::expected<std::vector<SocketAddress>, LookupFailure> lookup_until(std::string_view host,
                                                                      std::uint16_t port,
                                                                      Clock::time_point deadline,
                                                                      CancelFlag cancel = nullptr);

// One TCP connect with a time limit; the socket never raises SIGPIPE. A set
// cancel flag ends it with kCancelledCode.
std::expected<int, IoError> tcp_connect(const SocketAddress& address,
                                        std::chrono::nanoseconds limit, CancelFlag cancel = nullptr);

// ---- streams -----------------------------------------------------------------

inline constexpr std::chrono::nanoseconds kNoStallLimit = std::chrono::nanoseconds::max();

// IoError codes used for our own failures: ETIMEDOUT for "the deadline
// passed", EINVAL for a zero time-out.
class DeadlineSocket {
 public:
  explicit DeadlineSocket(int fd, std::optional<Clock::time_point> deadline = std::nullopt);
  ~DeadlineSocket();
  DeadlineSocket(const DeadlineSocket&) = delete;
  DeadlineSocket& operator=(const DeadlineSocket&) = delete;

  int fd() const { return fd_; }
  void set_deadline(std::optional<Clock::time_point> deadline);
  void set_stall_limit(std::chrono::nanoseconds limit);
  // With a cancel flag, reads and writes wait in short slices and end with
  // kCancelledCode once it is set (the TLS handshake's included).
  void set_cancel(CancelFlag cancel) { cancel_ = cancel; }
  // Applies the stall limit now, only while there is no deadline.
  void set_read_deadline();
  std::expected<void, IoError> arm_socket_timeouts();

  // 0 bytes: the end of the stream. Interrupted calls are repeated.
  std::expected<std::size_t, IoError> read(std::span<char> buffer);
  std::expected<std::size_t, IoError> write(std::span<const char> data);

 private:
  // Until the socket is ready for `events` or `end`, looking at the cancel flag.
  std::expected<void, IoError> wait_ready(short events, Clock::time_point end);
  Clock::time_point wait_end() const;

  int fd_;
  CancelFlag cancel_ = nullptr;
  std::optional<Clock::time_point> deadline_;
  std::chrono::nanoseconds stall_limit_ = kNoStallLimit;
};

// An open connection serving one request: plain or TLS over a DeadlineSocket.
class NetStream {
 public:
  virtual ~NetStream() = default;
  virtual std::expected<std::size_t, IoError> read(std::span<char> buffer) = 0;
  virtual std::expected<std::size_t, IoError> write(std::span<const char> data) = 0;
  virtual std::expected<void, IoError> flush() = 0;
  virtual DeadlineSocket& socket() = 0;

  void set_deadline(std::optional<Clock::time_point> deadline) { socket().set_deadline(deadline); }
  void set_stall_limit(std::chrono::nanoseconds limit) { socket().set_stall_limit(limit); }
  void set_cancel(CancelFlag cancel) { socket().set_cancel(cancel); }
  // Writes every byte (a write taking none is an error).
  std::expected<void, IoError> write_all(std::span<const char> data);
};

std::unique_ptr<NetStream> plain_stream(std::unique_ptr<DeadlineSocket> socket);
// Starts a TLS client for `host` over the socket; the handshake runs in the
// first write and read.
std::expected<std::unique_ptr<NetStream>, std::string> tls_stream(const TlsConfig& config,
                                                                  std::string_view host,
                                                                  std::unique_ptr<DeadlineSocket> socket);

// ---- the general client --------------------------------------------------------

struct NetClient {
  std::chrono::nanoseconds connect_limit = std::chrono::seconds(10);
  std::chrono::nanoseconds stall_limit = std::chrono::seconds(60);
  std::optional<TlsConfig> tls_config;
  bool allow_local_http = false;
};

// An open stream to the address, with the connect deadline as its deadline
// and no stall limit. A cancel flag set during the lookup or the connect
// gives Cancelled; the stream keeps looking at it.
std::expected<std::unique_ptr<NetStream>, NetError> net_request(NetClient& client,
                                                               const NetAddress& address,
                                                               Clock::time_point connect_deadline,
                                                               CancelFlag cancel = nullptr);

}  // namespace brusk::net
