/*
 * Opens connections for the network client: a name lookup on a detached thread, a non-blocking TCP
 * connect, then a plain or TLS stream over the socket. DeadlineSocket bounds every receive and
 * send by an overall deadline, a stall limit and an optional cancel flag. This includes the TLS
 * layer's own traffic, which reaches the socket through a custom BIO. net_request runs the steps
 * in order (lookup, connect to each address in turn, then stream), building the TLS configuration
 * on first secure use and caching it in the client. Low-level failures travel as IoError with
 * errno-like codes, kCancelledCode marks a cancel, and the end result is mapped to a NetError
 * kind.
 */
#include "net/connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "brusk-basics/loaded_pages.h"

namespace brusk::net {
namespace {

// Lookup and request threads may still run while the program ends: OpenSSL
// keeps its state instead of tearing it down at exit. Runs before main in
// every program that uses the client.
[[maybe_unused]] const bool g_openssl_kept_at_exit = OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// The code is an errno value, or kCancelledCode, which callers compare against to tell a cancel
// from a socket error.
IoError own_error(int code, std::string text) { return IoError{code, std::move(text)}; }

IoError cancelled_error() { return own_error(kCancelledCode, "cancelled"); }

// A null flag counts as never cancelled.
bool is_set(CancelFlag cancel) { return cancel != nullptr && cancel->load(); }

// The next wait: up to `end`, but no longer than a cancel look when a flag
// is watched; in whole milliseconds rounded up, for poll.
int poll_millis(Clock::time_point end, CancelFlag cancel) {
  auto left = end - Clock::now();
  if (cancel != nullptr) left = std::min<Clock::duration>(left, kCancelLook);
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  // An end already passed gives 0, so poll returns at once. For example, 2.3 ms left and no flag
  // gives 3.
  return static_cast<int>(std::clamp<long long>(ms, 0, 1 << 30));
}

// Milliseconds rounded up, capped at 4294967295.
std::uint64_t millis_up(std::chrono::nanoseconds t) {
  if (t.count() <= 0) return 0;
  auto ns = static_cast<std::uint64_t>(t.count());
  // Any remainder rounds up: 1,000,001 ns gives 2 ms and 999 ns gives 1 ms, so a positive time
  // never becomes 0.
  std::uint64_t ms = ns / 1'000'000 + (ns % 1'000'000 ? 1 : 0);
  return std::min<std::uint64_t>(ms, 4294967295ULL);
}

// Sets the same receive and send time-out. Returns 0 on success or the errno of the failing
// setsockopt. Under POSIX a value of 0 ms means no time-out.
int set_timeouts(int fd, std::uint64_t ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return errno;
  if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) return errno;
  return 0;
}

// The one message of a lookup thread, shared with the waiting request.
struct LookupSlot {
  std::mutex lock;
  std::condition_variable ready;
  // The lookup thread sets done under the lock. The waiter reads result only after it sees done.
  bool done = false;
  // Starts as an error because std::expected needs some value. It is overwritten before done is
  // set.
  std::expected<std::vector<SocketAddress>, IoError> result = std::unexpected(IoError{});
};

}  // namespace

// ---- addresses ------------------------------------------------------------------

bool SocketAddress::is_loopback() const {
  if (storage.ss_family == AF_INET) {
    auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
    return (ntohl(a->sin_addr.s_addr) >> 24) == 127;
  }
  if (storage.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
    return IN6_IS_ADDR_LOOPBACK(&a->sin6_addr);
  }
  return false;
}

std::string SocketAddress::text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET) {
    auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
    inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
    return fmt::format("{}:{}", buf, ntohs(a->sin_port));
  }
  auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
  inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
  if (a->sin6_scope_id != 0) return fmt::format("[{}%{}]:{}", buf, a->sin6_scope_id, ntohs(a->sin6_port));
  return fmt::format("[{}]:{}", buf, ntohs(a->sin6_port));
}

std::expected<std::vector<SocketAddress>, IoError> net_connect(std::string_view host,
                                                               std::uint16_t port) {
  if (network_blocked()) return std::unexpected(own_error(EACCES, std::string(kNetworkBlockedText)));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The service is the port in decimal, so AI_NUMERICSERV skips a service-name lookup. AF_UNSPEC
  // returns both families in the resolver's order.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string name(host);
  std::string service = std::to_string(port);
  int rc = getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    // Only EAI_SYSTEM carries an errno. Other lookup errors get code 0 and the resolver's text.
    int err = rc == EAI_SYSTEM ? errno : 0;
    return std::unexpected(own_error(err, gai_strerror(rc)));
  }
  std::vector<SocketAddress> out;
  for (addrinfo* ai = found; ai; ai = ai->ai_next) {
    // An entry too big for sockaddr_storage is skipped, so the list can end up empty even after a
    // successful lookup.
    if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress sa;
    std::memcpy(&sa.storage, ai->ai_addr, ai->ai_addrlen);
    sa.length = ai->ai_addrlen;
    out.push_back(sa);
  }
  freeaddrinfo(found);
  return out;
}

std::expected<std::vector<SocketAddress>, LookupFailure> lookup_until(std::string_view host,
                                                                      std::uint16_t port,
                                                                      Clock::time_point deadline,
                                                                      CancelFlag cancel) {
  // The slot is shared, so the thread can still write its result after this function has returned.
  auto slot = std::make_shared<LookupSlot>();
  try {
    // Never joined: a lookup that outlives the request ends on its own and
    // touches nothing but its slot.
    std::jthread([slot, name = std::string(host), port] {
      auto result = net_connect(name, port);
      std::lock_guard guard(slot->lock);
      slot->result = std::move(result);
      slot->done = true;
      slot->ready.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "name lookup not started (%s)\n", e.what());
    // A thread that cannot start is reported the same way as a lookup that ran past the deadline.
    return std::unexpected(LookupFailure{true, {}});
  }
  std::unique_lock guard(slot->lock);
  for (;;) {
    if (is_set(cancel)) return std::unexpected(LookupFailure{false, cancelled_error(), true});
    // With a flag, the wait wakes at least every kCancelLook to check for a cancel.
    const auto until = cancel == nullptr ? deadline : std::min(deadline, Clock::now() + kCancelLook);
    if (slot->ready.wait_until(guard, until, [&] { return slot->done; })) break;
    // Giving up leaves the thread running. It later fills a slot that only it still holds.
    if (Clock::now() >= deadline) return std::unexpected(LookupFailure{true, {}});
  }
  if (!slot->result) return std::unexpected(LookupFailure{false, slot->result.error()});
  return std::move(*slot->result);
}

std::expected<int, IoError> tcp_connect(const SocketAddress& address, std::chrono::nanoseconds limit,
                                        CancelFlag cancel) {
  if (network_blocked()) return std::unexpected(own_error(EACCES, std::string(kNetworkBlockedText)));
  // Created non-blocking so the connect can be bounded by `limit` and watched for cancel.
  int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected(IoError::last());
  // Closes the descriptor on every failure path, so only a successful call hands out a descriptor.
  auto fail = [&](int err) {
    ::close(fd);
    return std::unexpected(IoError::from_errno(err));
  };
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length);
  // EINPROGRESS means the connect has started and its result comes through poll. Any other error
  // is final.
  if (rc != 0 && errno != EINPROGRESS) return fail(errno);
  if (rc != 0) {
    auto end = Clock::now() + limit;
    for (;;) {
      if (is_set(cancel)) {
        ::close(fd);
        return std::unexpected(cancelled_error());
      }
      if (Clock::now() >= end) return fail(ETIMEDOUT);
      pollfd p{fd, POLLOUT, 0};
      int n = ::poll(&p, 1, poll_millis(end, cancel));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(errno);
      // A poll that runs out without an event only ends a slice. The loop then checks the cancel
      // flag and the end time again.
      if (n == 0) continue;
      int err = 0;
      socklen_t len = sizeof err;
      // Once the socket is writable, SO_ERROR holds the result of the connect: 0 means connected.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) return fail(err);
      break;
    }
  }
  int flags = fcntl(fd, F_GETFL);
  // Turns blocking back on, so reads and writes without a cancel flag block under the socket
  // time-outs.
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int one = 1;
  // The result is ignored, so a failure here does not fail the connect.
  setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
  return fd;
}

// ---- DeadlineSocket -----------------------------------------------------------------

DeadlineSocket::DeadlineSocket(int fd, std::optional<Clock::time_point> deadline)
    : fd_(fd), deadline_(deadline) {}

DeadlineSocket::~DeadlineSocket() {
  // The socket owns the descriptor and closes it only once, when destroyed.
  if (fd_ >= 0) ::close(fd_);
}

void DeadlineSocket::set_deadline(std::optional<Clock::time_point> deadline) {
  deadline_ = deadline;
  set_read_deadline();
}

void DeadlineSocket::set_stall_limit(std::chrono::nanoseconds limit) {
  stall_limit_ = limit;
  set_read_deadline();
}

// Fixed time-outs from the stall limit are used only when there is no deadline. With a deadline,
// arm_socket_timeouts re-arms them before each call. With kNoStallLimit, 0 ms is armed, which
// removes the time-out.
void DeadlineSocket::set_read_deadline() {
  if (deadline_) return;
  std::uint64_t ms = stall_limit_ == kNoStallLimit ? 0 : millis_up(stall_limit_);
  // A stall limit that rounds to 0 ms is not armed, because 0 would mean no limit at all.
  if (ms == 0 && stall_limit_ != kNoStallLimit) return;
  set_timeouts(fd_, ms);
}

// Arms the time-outs from whichever is sooner, the time left or the stall limit. With 2.5 s left
// and a 1 s limit, 1000 ms is armed; with 300 µs left it is 1 ms.
std::expected<void, IoError> DeadlineSocket::arm_socket_timeouts() {
  if (!deadline_) return {};
  auto left = *deadline_ - Clock::now();
  if (left <= Clock::duration::zero()) return std::unexpected(own_error(ETIMEDOUT, "the deadline passed"));
  auto t = std::min<std::chrono::nanoseconds>(std::chrono::duration_cast<std::chrono::nanoseconds>(left),
                                              stall_limit_);
  std::uint64_t ms = millis_up(t);
  // t is positive here unless the stall limit is zero or less, and that case fails.
  if (ms == 0) return std::unexpected(own_error(EINVAL, "a time-out of zero"));
  if (int err = set_timeouts(fd_, ms)) return std::unexpected(IoError::from_errno(err));
  return {};
}

// Where one receive or send would time out: the deadline, or the stall limit
// from now.
Clock::time_point DeadlineSocket::wait_end() const {
  auto end = deadline_.value_or(Clock::time_point::max());
  if (stall_limit_ != kNoStallLimit) {
    const auto now = Clock::now();
    // Worked out once per read or write, so the stall limit bounds the whole call, not each poll
    // slice.
    if (stall_limit_ < end - now) end = now + std::chrono::duration_cast<Clock::duration>(stall_limit_);
  }
  return end;
}

// Polls in slices of at most kCancelLook while a flag is watched. Any event, hangup or error
// included, counts as ready, and the recv or send that follows reports it.
std::expected<void, IoError> DeadlineSocket::wait_ready(short events, Clock::time_point end) {
  for (;;) {
    if (is_set(cancel_)) return std::unexpected(cancelled_error());
    if (Clock::now() >= end) return std::unexpected(IoError::from_errno(ETIMEDOUT));
    pollfd p{fd_, events, 0};
    const int n = ::poll(&p, 1, poll_millis(end, cancel_));
    if (n > 0) return {};
    if (n < 0 && errno != EINTR) return std::unexpected(IoError::last());
  }
}

// Without a cancel flag each call blocks under the armed time-outs; with one
// it first waits for the socket in slices and then takes what is there.
std::expected<std::size_t, IoError> DeadlineSocket::read(std::span<char> buffer) {
  // At most 2^31 − 1 bytes per call, so the count fits a ssize_t result everywhere.
  std::size_t want = std::min<std::size_t>(buffer.size(), 2147483647);
  const auto end = cancel_ ? wait_end() : Clock::time_point{};
  for (;;) {
    if (auto armed = arm_socket_timeouts(); !armed) return std::unexpected(armed.error());
    if (cancel_) {
      if (auto ready = wait_ready(POLLIN, end); !ready) return std::unexpected(ready.error());
    }
    // With a flag, poll has already said the socket is ready, and MSG_DONTWAIT keeps recv from
    // blocking past the next cancel look.
    ssize_t n = ::recv(fd_, buffer.data(), want, cancel_ ? MSG_DONTWAIT : 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // ESHUTDOWN is reported as end of stream (0 bytes).
    if (errno == ESHUTDOWN) return 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // With a flag, nothing there after a ready signal just means waiting again. Without one, a
      // blocking recv only returns EAGAIN when its time-out runs out.
      if (cancel_) continue;
      return std::unexpected(IoError::from_errno(ETIMEDOUT));
    }
    return std::unexpected(IoError::last());
  }
}

std::expected<std::size_t, IoError> DeadlineSocket::write(std::span<const char> data) {
  std::size_t want = std::min<std::size_t>(data.size(), 2147483647);
  const auto end = cancel_ ? wait_end() : Clock::time_point{};
  for (;;) {
    if (auto armed = arm_socket_timeouts(); !armed) return std::unexpected(armed.error());
    if (cancel_) {
      if (auto ready = wait_ready(POLLOUT, end); !ready) return std::unexpected(ready.error());
    }
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE rather than raise SIGPIPE.
    ssize_t n = ::send(fd_, data.data(), want, MSG_NOSIGNAL | (cancel_ ? MSG_DONTWAIT : 0));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (cancel_) continue;
      return std::unexpected(IoError::from_errno(ETIMEDOUT));
    }
    return std::unexpected(IoError::last());
  }
}

std::expected<void, IoError> NetStream::write_all(std::span<const char> data) {
  while (!data.empty()) {
    auto n = write(data);
    if (!n) return std::unexpected(n.error());
    // A write that takes 0 bytes would repeat forever, so it is an error. Empty data returns
    // success at once.
    if (*n == 0) return std::unexpected(own_error(EPIPE, "a write took no bytes"));
    data = data.subspan(*n);
  }
  return {};
}

// ---- plain and TLS streams -------------------------------------------------------------

namespace {

// Passes calls straight to the socket. flush has nothing to do because nothing is buffered here.
class PlainStream final : public NetStream {
 public:
  explicit PlainStream(std::unique_ptr<DeadlineSocket> s) : socket_(std::move(s)) {}
  std::expected<std::size_t, IoError> read(std::span<char> b) override { return socket_->read(b); }
  std::expected<std::size_t, IoError> write(std::span<const char> d) override { return socket_->write(d); }
  std::expected<void, IoError> flush() override { return {}; }
  DeadlineSocket& socket() override { return *socket_; }

 private:
  std::unique_ptr<DeadlineSocket> socket_;
};

// The TLS layer's own reads and writes go through the DeadlineSocket, so each
// of them is armed from the deadline and the stall limit.
struct BioState {
  DeadlineSocket* socket = nullptr;
  // Keeps the socket's own error, such as a time-out or a cancel, which OpenSSL only sees as -1.
  // failure() reports this error first.
  std::optional<IoError> last_error;
  // Set when the socket read returns 0. failure() uses it to tell an unclean close from a protocol
  // error.
  bool eof = false;
};

int bio_write(BIO* bio, const char* data, int len) {
  auto* st = static_cast<BioState*>(BIO_get_data(bio));
  // The retry flags stay clear, so OpenSSL treats a -1 as a final failure, not as a call to try
  // again.
  BIO_clear_retry_flags(bio);
  auto n = st->socket->write({data, static_cast<std::size_t>(len)});
  if (!n) {
    st->last_error = n.error();
    return -1;
  }
  return static_cast<int>(*n);
}

int bio_read(BIO* bio, char* data, int len) {
  auto* st = static_cast<BioState*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  auto n = st->socket->read({data, static_cast<std::size_t>(len)});
  if (!n) {
    st->last_error = n.error();
    return -1;
  }
  if (*n == 0) st->eof = true;
  return static_cast<int>(*n);
}

long bio_ctrl(BIO*, int cmd, long, void*) {
  switch (cmd) {
    // Writes go out at once, so flush always succeeds. Every other control is refused with 0.
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_PUSH:
    case BIO_CTRL_POP: return 0;
    default: return 0;
  }
}

int bio_create(BIO* bio) {
  // Marks the BIO as ready. Its data pointer is set later in TlsStream::start.
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* deadline_bio_method() {
  // Built once on first use and never freed. Every TlsStream shares it.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "deadline socket");
    BIO_meth_set_write(m, bio_write);
    BIO_meth_set_read(m, bio_read);
    BIO_meth_set_ctrl(m, bio_ctrl);
    BIO_meth_set_create(m, bio_create);
    return m;
  }();
  return method;
}

class TlsStream final : public NetStream {
 public:
  TlsStream(TlsConfig config, std::unique_ptr<DeadlineSocket> s)
      : config_(std::move(config)), socket_(std::move(s)) {
    // The BIO keeps &state_, and state_ points at the owned socket. Both stay valid because the
    // stream lives on the heap and is never moved.
    state_.socket = socket_.get();
  }
  ~TlsStream() override {
    // SSL_free also frees the attached BIO. It runs before the members are destroyed, so state_
    // and the socket outlive every BIO call.
    if (ssl_) SSL_free(ssl_);
  }

  bool start(std::string_view host) {
    ssl_ = SSL_new(config_.get());
    if (!ssl_) return false;
    BIO* bio = BIO_new(deadline_bio_method());
    if (!bio) return false;
    BIO_set_data(bio, &state_);
    // The same BIO serves for both reads and writes, and ssl_ takes ownership of it.
    SSL_set_bio(ssl_, bio, bio);
    std::string name(host);
    if (SSL_set_tlsext_host_name(ssl_, name.c_str()) != 1) return false;
    // The name goes out as SNI, and certificate checking requires the peer's certificate to match
    // it.
    if (SSL_set1_host(ssl_, name.c_str()) != 1) return false;
    // No handshake happens here. It runs inside the first SSL_read or SSL_write, under the
    // socket's deadline.
    SSL_set_connect_state(ssl_);
    return true;
  }

  std::expected<std::size_t, IoError> read(std::span<char> b) override {
    if (b.empty()) return 0;
    for (;;) {
      state_.last_error.reset();
      ERR_clear_error();
      // Capped at 2^30 bytes so the length fits OpenSSL's int.
      int n = SSL_read(ssl_, b.data(), static_cast<int>(std::min<std::size_t>(b.size(), 1 << 30)));
      if (n > 0) return static_cast<std::size_t>(n);
      int err = SSL_get_error(ssl_, n);
      // A clean TLS close from the peer is end of stream.
      if (err == SSL_ERROR_ZERO_RETURN) return 0;
      return std::unexpected(failure());
    }
  }

  std::expected<std::size_t, IoError> write(std::span<const char> d) override {
    if (d.empty()) return 0;
    state_.last_error.reset();
    ERR_clear_error();
    int n = SSL_write(ssl_, d.data(), static_cast<int>(std::min<std::size_t>(d.size(), 1 << 30)));
    if (n > 0) return static_cast<std::size_t>(n);
    return std::unexpected(failure());
  }

  std::expected<void, IoError> flush() override { return {}; }
  DeadlineSocket& socket() override { return *socket_; }

 private:
  IoError failure() {
    // A socket error such as a time-out or cancel keeps its own code and text. Next comes a close
    // without the TLS closing message, and last OpenSSL's own error text as EPROTO.
    if (state_.last_error) return *state_.last_error;
    unsigned long e = ERR_peek_last_error();
    char text[256] = "a TLS error";
    if (e) ERR_error_string_n(e, text, sizeof text);
    if (state_.eof) return own_error(ECONNRESET, "the connection closed without the TLS closing message");
    return own_error(EPROTO, text);
  }

  // The stream keeps its own TlsConfig, so the context ssl_ was made from stays with the stream.
  TlsConfig config_;
  std::unique_ptr<DeadlineSocket> socket_;
  BioState state_;
  SSL* ssl_ = nullptr;
};

}  // namespace

std::unique_ptr<NetStream> plain_stream(std::unique_ptr<DeadlineSocket> socket) {
  return std::make_unique<PlainStream>(std::move(socket));
}

std::expected<std::unique_ptr<NetStream>, std::string> tls_stream(const TlsConfig& config,
                                                                  std::string_view host,
                                                                  std::unique_ptr<DeadlineSocket> socket) {
  // If start fails, destroying the stream closes the socket, so the socket is not handed back.
  auto stream = std::make_unique<TlsStream>(config, std::move(socket));
  if (!stream->start(host)) return std::unexpected(std::string("the TLS connection could not start"));
  return stream;
}

// ---- TLS configuration ---------------------------------------------------------------

std::expected<TlsConfig, std::string> build_tls_config() {
  // Lookup and request threads may still run while the program ends: keep
  // OpenSSL's state alive instead of tearing it down at exit.
  OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr);
  // The bundle path comes from the environment variable OpenSSL names for this purpose. It falls
  // back to OpenSSL's default file when that variable is unset or empty.
  const char* env = std::getenv(X509_get_default_cert_file_env());
  std::string bundle = (env && *env) ? env : X509_get_default_cert_file();
  SSL_CTX* raw = SSL_CTX_new(TLS_client_method());
  if (!raw) return std::unexpected(std::string("the TLS configuration could not be built"));
  TlsConfig ctx(raw, SSL_CTX_free);
  X509_STORE* store = SSL_CTX_get_cert_store(raw);
  int anchors = 0;
  // A bundle that cannot be opened leaves anchors at 0, which fails below.
  if (FILE* f = std::fopen(bundle.c_str(), "rb")) {
    for (;;) {
      X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
      if (!cert) {
        // A block that does not read as a certificate is skipped; the end of
        // the file ends the loop.
        unsigned long e = ERR_peek_last_error();
        ERR_clear_error();
        // The loop stops only when there is no further start line, or when OpenSSL records no
        // error.
        if (ERR_GET_REASON(e) == PEM_R_NO_START_LINE || e == 0) break;
        continue;
      }
      // Only certificates the store accepts are counted, so duplicates refused by the store are
      // not counted.
      if (X509_STORE_add_cert(store, cert) == 1) ++anchors;
      X509_free(cert);
    }
    std::fclose(f);
  }
  ERR_clear_error();
  // OpenSSL's set-up and the parsing of the system's root certificates
  // ran through code and tables a connection seldom needs again (3 to 4 MB
  // left resident): their clean pages go back, and what a handshake uses is
  // read in again.
  const void* tls_libraries[] = {TLS_client_method(), OpenSSL_version(OPENSSL_VERSION)};
  basics::give_back_file_pages(basics::object_spans_holding(tls_libraries));
  // This check runs after the pages are given back, so a failed build still returns the memory.
  if (anchors == 0) return std::unexpected(std::string("no usable root certificate"));
  // With no callback, a chain that does not verify to one of the loaded roots fails the handshake.
  SSL_CTX_set_verify(raw, SSL_VERIFY_PEER, nullptr);
  return ctx;
}

// ---- net_request -----------------------------------------------------------------------

std::expected<std::unique_ptr<NetStream>, NetError> net_request(NetClient& client,
                                                               const NetAddress& address,
                                                               Clock::time_point connect_deadline,
                                                               CancelFlag cancel) {
  if (network_blocked()) return std::unexpected(NetError::not_allowed(std::string(kNetworkBlockedText)));
  // The cheap refusals come first, before any thread or socket is created.
  if (is_set(cancel)) return std::unexpected(NetError::cancelled());
  if (connect_deadline <= Clock::now()) return std::unexpected(NetError::no_answer());
  // The lookup shares connect_deadline with the connects, so the whole connect phase has one time
  // budget.
  auto found = lookup_until(address.host, address.port, connect_deadline, cancel);
  if (!found) {
    if (found.error().cancelled) return std::unexpected(NetError::cancelled());
    if (found.error().timed_out) return std::unexpected(NetError::no_answer());
    return std::unexpected(NetError::offline());
  }
  // An empty list is treated like a failed lookup.
  if (found->empty()) return std::unexpected(NetError::offline());

  bool all_unreachable = true;
  int fd = -1;
  for (const auto& sa : *found) {
    // Every resolved address must be loopback for plain http. The first one that is not refuses
    // the whole request.
    if (!address.secure && !sa.is_loopback())
      return std::unexpected(NetError::not_allowed("plain http only to this PC"));
    // Each address gets only what is left of the one budget, in the resolver's order, and the
    // first success wins.
    auto left = connect_deadline - Clock::now();
    if (left <= Clock::duration::zero()) return std::unexpected(NetError::no_answer());
    auto c = tcp_connect(sa, std::chrono::duration_cast<std::chrono::nanoseconds>(left), cancel);
    if (c) {
      fd = *c;
      break;
    }
    if (c.error().code == kCancelledCode) return std::unexpected(NetError::cancelled());
    // The result is offline only if every address was unreachable. With one ENETUNREACH and one
    // ECONNREFUSED the result is no_answer.
    if (c.error().code != EHOSTUNREACH && c.error().code != ENETUNREACH) all_unreachable = false;
  }
  if (fd < 0) return std::unexpected(all_unreachable ? NetError::offline() : NetError::no_answer());
  // The connect deadline stays armed on the socket and bounds later reads and writes until
  // set_deadline changes it.
  auto socket = std::make_unique<DeadlineSocket>(fd, connect_deadline);
  socket->set_cancel(cancel);
  if (!address.secure) return plain_stream(std::move(socket));

  // Built on first secure use and kept in the client. A failed build is not cached, so the next
  // request tries again.
  if (!client.tls_config) {
    auto built = build_tls_config();
    if (!built) return std::unexpected(NetError::no_answer());
    client.tls_config = std::move(*built);
  }
  // The handshake itself happens on the stream's first read or write.
  auto stream = tls_stream(*client.tls_config, address.host, std::move(socket));
  if (!stream) return std::unexpected(NetError::no_answer());
  return std::move(*stream);
}

}  // namespace brusk::net
