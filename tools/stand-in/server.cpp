/*
 * A small HTTP/1.1 server on loopback. Server collects routes and listeners; run then gives each
 * listener an accepting thread and each accepted socket a detached thread running serve. serve
 * reads one request. Unless its path is under /control/, serve records the request and takes the
 * oldest Script from shared_. It then writes the scripted bytes or offers the request to the
 * routes in the order they were added, and the socket closes when serve returns. Routes must be
 * added before run, because serving threads read routes_ without a lock.
 */
#include "tools/stand-in/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace brusk::stand_in {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Codes not listed still get a status line, with the reason "Status".
std::string_view reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

const std::string* Request::header(std::string_view name) const {
  for (const auto& h : headers)
    if (iequals(h.first, name)) return &h.second;
  return nullptr;
}

// Scans &-separated pairs and returns the value of the first pair whose name equals key, without
// percent-decoding. For "a=1&b", key "b" gives an empty string and key "c" gives nullopt.
std::optional<std::string> Request::query_value(std::string_view key) const {
  std::string_view q = query;
  while (!q.empty()) {
    auto amp = q.find('&');
    std::string_view part = q.substr(0, amp);
    auto eq = part.find('=');
    if (part.substr(0, eq) == key) return std::string(eq == std::string_view::npos ? "" : part.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

Response json_response(int status, std::string body) { return Response{status, "application/json", {}, std::move(body)}; }

Response error_word(int status, std::string_view word) {
  return json_response(status, "{\"error\":\"" + std::string(word) + "\"}");
}

// Sends a TLS close notice before freeing the session, and closes the socket either way, so a
// Connection owns fd from construction.
Connection::~Connection() {
  if (ssl_) {
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
  }
  ::close(fd_);
}

// Writes at most 1 MiB per call so the length fits the int that SSL_write takes, and loops until
// everything is sent. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. A plain send
// interrupted by a signal is retried; any other failure, or zero bytes written, gives false.
bool Connection::write(std::string_view data) {
  while (!data.empty()) {
    int n;
    if (ssl_) {
      n = SSL_write(ssl_, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
    } else {
      n = static_cast<int>(::send(fd_, data.data(), std::min<std::size_t>(data.size(), 1 << 20), MSG_NOSIGNAL));
      if (n < 0 && errno == EINTR) continue;
    }
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Connection::send(const Response& r) {
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + std::string(reason(r.status)) + "\r\n";
  if (!r.content_type.empty()) head += "Content-Type: " + r.content_type + "\r\n";
  // Content-Length is always the body's size and Connection: close is always sent; the response's
  // extra headers follow these.
  head += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n";
  for (const auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
  head += "\r\n";
  return write(head) && write(r.body);
}

// Polls in 100 ms slices until max_ms pass, reading and discarding whatever the client sends. An
// orderly close or a read error returns early.
void Connection::wait_for_close(int max_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  char buf[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, 100);
    if (n > 0) {
      ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
      if (got <= 0) return;
    }
  }
}

Server::Server() = default;
Server::~Server() {
  if (tls_) SSL_CTX_free(tls_);
}

void Server::add_route(std::string prefix, Route route) { routes_.emplace_back(std::move(prefix), std::move(route)); }

int Server::open_listener(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) {
    std::perror("stand-in: listen");
    std::exit(1);
  }
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return fd;
}

// Asks the socket for its bound port, so port 0 returns the port the kernel chose.
int Server::listen_plain(int port) {
  int fd = open_listener(port);
  listeners_.emplace_back(fd, false);
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

int Server::listen_tls(int port, const std::string& cert_file, const std::string& key_file) {
  // All TLS listeners share this one context. An unreadable certificate or key ends the process.
  tls_ = SSL_CTX_new(TLS_server_method());
  if (SSL_CTX_use_certificate_chain_file(tls_, cert_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(tls_, key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
    std::fprintf(stderr, "stand-in: the certificate or key could not be read\n");
    std::exit(1);
  }
  int fd = open_listener(port);
  listeners_.emplace_back(fd, true);
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Each acceptor loops forever and retries failed accepts. The jthreads join when acceptors goes
// out of scope, so run never returns.
void Server::run() {
  std::vector<std::jthread> acceptors;
  for (auto [fd, tls] : listeners_) {
    acceptors.emplace_back([this, fd = fd, tls = tls] {
      for (;;) {
        int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::thread([this, c, tls] { serve(c, tls); }).detach();
      }
    });
  }
}

void Server::serve(int fd, bool tls) {
  SSL* ssl = nullptr;
  if (tls) {
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, fd);
    // A failed handshake closes the socket here, because no Connection owns it yet.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ::close(fd);
      return;
    }
  }
  Connection conn(fd, ssl);
  auto read_some = [&](char* buf, int cap) -> int {
    if (ssl) return SSL_read(ssl, buf, cap);
    for (;;) {
      ssize_t n = ::recv(fd, buf, static_cast<std::size_t>(cap), 0);
      if (n < 0 && errno == EINTR) continue;
      return static_cast<int>(n);
    }
  };
  Request req;
  req.tls = tls;
  std::string data;
  char buf[16384];
  std::size_t head_end;
  // Reads until the blank line that ends the head. More than 1 MiB without one, or a closed or
  // failed read, drops the connection without an answer. The size check runs before each read, so
  // data can exceed 1 MiB by up to one buffer.
  for (;;) {
    head_end = data.find("\r\n\r\n");
    if (head_end != std::string::npos) break;
    if (data.size() > 1 << 20) return;
    int n = read_some(buf, sizeof buf);
    if (n <= 0) return;
    data.append(buf, static_cast<std::size_t>(n));
  }
  std::string_view head(data.data(), head_end);
  std::size_t line_end = head.find("\r\n");
  std::string_view first = head.substr(0, line_end);
  // The request line is split at its first two spaces, so "GET /a?x=1 HTTP/1.1" gives path "/a"
  // and query "x=1".
  auto sp1 = first.find(' ');
  auto sp2 = first.find(' ', sp1 + 1);
  req.method = std::string(first.substr(0, sp1));
  req.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
  auto qm = req.target.find('?');
  req.path = req.target.substr(0, qm);
  if (qm != std::string::npos) req.query = req.target.substr(qm + 1);
  std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
  std::size_t length = 0;
  // Header values lose leading spaces only. If Content-Length appears more than once, the last one
  // counts.
  while (pos < head.size()) {
    std::size_t e = head.find("\r\n", pos);
    if (e == std::string_view::npos) e = head.size();
    std::string_view line = head.substr(pos, e - pos);
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string name(line.substr(0, colon));
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      if (iequals(name, "content-length")) length = std::strtoull(std::string(value).c_str(), nullptr, 10);
      req.headers.emplace_back(std::move(name), std::string(value));
    }
    pos = e + 2;
  }
  std::size_t body_start = head_end + 4;
  // Waits for the whole declared body. Bytes past it are ignored, and a connection closed early
  // gets no answer.
  while (data.size() < body_start + length) {
    int n = read_some(buf, sizeof buf);
    if (n <= 0) return;
    data.append(buf, static_cast<std::size_t>(n));
  }
  req.body = data.substr(body_start, length);
  req.raw = data.substr(0, body_start + length);

  bool control = req.path.starts_with("/control/");
  std::optional<Script> script;
  if (!control) {
    std::lock_guard guard(shared_.lock);
    shared_.requests.push_back(req.raw);
    if (!shared_.scripts.empty()) {
      script = std::move(shared_.scripts.front());
      shared_.scripts.erase(shared_.scripts.begin());
    }
  }
  // A script replaces the routes entirely. With trickle_ms each byte is its own write followed by
  // the pause, and "hold" keeps the socket open for up to 60 seconds.
  if (script) {
    if (script->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script->delay_ms));
    if (script->trickle_ms > 0) {
      for (char c : script->raw) {
        if (!conn.write(std::string_view(&c, 1))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(script->trickle_ms));
      }
    } else if (!conn.write(script->raw)) {
      return;
    }
    if (script->then == "hold") conn.wait_for_close(60000);
    return;
  }
  // Routes are tried in the order added. The first route whose prefix matches and that returns
  // true has answered.
  for (const auto& [prefix, route] : routes_)
    if (req.path.starts_with(prefix) && route(req, conn)) return;
  conn.send(error_word(404, "bad-request"));
}

}  // namespace brusk::stand_in
