// The only translation unit that sees Boost.Beast and Asio: it is slow and
// heavy to compile, so everything else talks to the link through social_link.h.
#include <utility>

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "brusk-basics/process_flags.h"
#include "brusk-net-client/social_link.h"
#include "brusk-pass/text.h"
#include "brusk-protocol/client_message.h"

namespace brusk::net_client {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using Clock = std::chrono::steady_clock;

bool is_valid_server_name(std::string_view host) {
  std::string h(host);
  in_addr v4;
  in6_addr v6;
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1 || inet_pton(AF_INET6, h.c_str(), &v6) == 1) return true;
  if (host.empty() || host.size() > 253) return false;
  std::size_t label = 0;
  char prev = '.';
  for (char ch : host) {
    if (ch == '.') {
      if (label == 0 || prev == '-') return false;
      label = 0;
    } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
               ch == '_') {
      if (label == 0 && ch == '-') return false;
      if (++label > 63) return false;
    } else {
      return false;
    }
    prev = ch;
  }
  return label > 0 && prev != '-';
}

std::string bearer_value(std::span<const std::uint8_t> social_pass) {
  return "Bearer " + pass::base64url_encode(social_pass);
}

namespace {

bool valid_header_value(std::string_view value) {
  for (unsigned char ch : value)
    if (ch != '\t' && (ch < 0x20 || ch > 0x7E)) return false;
  return true;
}

// Runs the context until `done` or the deadline; the caller cancels on time-out.
bool run_until(asio::io_context& ioc, const bool& done, Clock::time_point deadline) {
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
void drain(asio::io_context& ioc, const bool& done) {
  ioc.restart();
  while (!done)
    if (ioc.run_one() == 0) ioc.restart();
}

template <class WebSocket>
class Link final : public SocialLink {
 public:
  template <class... Args>
  explicit Link(std::unique_ptr<asio::io_context> ioc, Args&&... args)
      : ioc_(std::move(ioc)), ws_(std::forward<Args>(args)...) {}

  ~Link() override {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    drain(*ioc_, read_finished_or_idle_);
  }

  WebSocket& ws() { return ws_; }
  asio::io_context& ioc() { return *ioc_; }

  ReadResult read(std::chrono::milliseconds wait) override {
    if (!read_pending_ && !read_done_) {
      read_pending_ = true;
      read_finished_or_idle_ = false;
      ws_.async_read(buffer_, [this](error_code ec, std::size_t) {
        read_pending_ = false;
        read_done_ = true;
        read_finished_or_idle_ = true;
        read_ec_ = ec;
      });
    }
    if (!read_done_ && !run_until(*ioc_, read_done_, Clock::now() + wait)) return {ReadStatus::TimedOut, {}, true};
    read_done_ = false;
    ReadResult out;
    if (!read_ec_) {
      auto data = buffer_.data();
      const auto* p = static_cast<const std::uint8_t*>(data.data());
      out.bytes.assign(p, p + data.size());
      out.binary = ws_.got_binary();
      buffer_.consume(buffer_.size());
      out.status = ReadStatus::Frame;
    } else if (read_ec_ == websocket::error::closed) {
      out.status = ReadStatus::Closed;
    } else if (read_ec_ == websocket::error::message_too_big || read_ec_ == websocket::error::buffer_overflow) {
      out.status = ReadStatus::TooLarge;
    } else {
      out.status = ReadStatus::Failed;
    }
    return out;
  }

  SendStatus write(std::span<const std::uint8_t> payload, std::chrono::milliseconds deadline) override {
    bool done = false;
    error_code ec;
    ws_.binary(true);
    ws_.async_write(asio::buffer(payload.data(), payload.size()), [&](error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    return finish(done, ec, deadline);
  }

  SendStatus ping(std::chrono::milliseconds deadline) override {
    bool done = false;
    error_code ec;
    ws_.async_ping({}, [&](error_code e) {
      ec = e;
      done = true;
    });
    return finish(done, ec, deadline);
  }

  void close(std::chrono::milliseconds deadline) override {
    bool done = false;
    error_code ec;
    ws_.async_close(websocket::close_code::none, [&](error_code e) {
      ec = e;
      done = true;
    });
    finish(done, ec, deadline);
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    drain(*ioc_, read_finished_or_idle_);
  }

 private:
  // A peer that stops reading must not hold the link thread: past the
  // deadline the socket is closed, which ends every pending operation.
  SendStatus finish(const bool& done, const error_code& ec, std::chrono::milliseconds deadline) {
    if (!run_until(*ioc_, done, Clock::now() + deadline)) {
      error_code ignored;
      beast::get_lowest_layer(ws_).socket().close(ignored);
      drain(*ioc_, done);
      return SendStatus::TimedOut;
    }
    return ec ? SendStatus::Failed : SendStatus::Sent;
  }

  std::unique_ptr<asio::io_context> ioc_;
  WebSocket ws_;
  beast::flat_buffer buffer_{kMaxSocialMessage * 2};
  bool read_pending_ = false;
  bool read_done_ = false;
  bool read_finished_or_idle_ = true;
  error_code read_ec_;
};

using PlainWs = websocket::stream<beast::tcp_stream>;
using SecureWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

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

// The upgrade request exactly as the service expects it: the five standard
// headers in this order, then the bearer, and nothing else.
struct Decorate {
  std::string bearer;
  void operator()(websocket::request_type& req) const {
    std::string host(req[http::field::host]);
    std::string key(req[http::field::sec_websocket_key]);
    req.clear();
    req.set(http::field::host, host);
    req.set(http::field::connection, "Upgrade");
    req.set(http::field::upgrade, "websocket");
    req.set(http::field::sec_websocket_version, "13");
    req.set(http::field::sec_websocket_key, key);
    req.insert("authorization", bearer);
  }
};

template <class WebSocket>
std::expected<std::unique_ptr<SocialLink>, std::string> finish_open(std::unique_ptr<Link<WebSocket>> link,
                                                                     const SocialAddress& address,
                                                                     const std::string& bearer,
                                                                     const LinkTimings& timings) {
  auto& ws = link->ws();
  ws.set_option(websocket::stream_base::decorator(Decorate{bearer}));
  ws.set_option(websocket::stream_base::timeout{websocket::stream_base::none(), websocket::stream_base::none(), false});
  ws.read_message_max(kMaxSocialMessage);
  ws.write_buffer_bytes(131'072);
  ws.auto_fragment(false);
  websocket::response_type response;
  beast::get_lowest_layer(ws).expires_after(timings.handshake);
  const std::string host_header = address.host + ":" + std::to_string(address.port);
  error_code ec = step(link->ioc(), [&](auto handler) { ws.async_handshake(response, host_header, "/social", handler); });
  if (ec) {
    if (response.result_int() == 401) return std::unexpected(std::string(link_text::kSignInRefused));
    if (response.result_int() == 429) return std::unexpected(std::string(link_text::kBusy));
    return std::unexpected(std::string(link_text::kNotReached));
  }
  beast::get_lowest_layer(ws).expires_never();
  // The hello goes first, before anything the link thread queues.
  auto hello = protocol::write_client_message(protocol::kHello);
  if (link->write(hello, timings.write) != SocialLink::SendStatus::Sent)
    return std::unexpected(std::string(link_text::kNotReached));
  return std::unique_ptr<SocialLink>(std::move(link));
}

}  // namespace

std::expected<std::unique_ptr<SocialLink>, std::string> open_social_link(const SocialAddress& address,
                                                                          std::span<const std::uint8_t> social_pass,
                                                                          const TlsConfigProvider& provider,
                                                                          const LinkTimings& timings) {
  try {
    if (basics::network_blocked()) return std::unexpected(std::string(link_text::kOutOfReach));
    auto ioc = std::make_unique<asio::io_context>(1);

    // 1. Resolve, within its own deadline.
    tcp::resolver resolver(*ioc);
    tcp::resolver::results_type endpoints;
    {
      asio::steady_timer timer(*ioc, timings.resolve);
      bool done = false, timer_done = false;
      error_code ec;
      resolver.async_resolve(address.host, std::to_string(address.port),
                             [&](error_code e, tcp::resolver::results_type r) {
                               ec = e;
                               endpoints = std::move(r);
                               done = true;
                               timer.cancel();
                             });
      timer.async_wait([&](error_code e) {
        timer_done = true;
        if (!e) resolver.cancel();
      });
      drain(*ioc, done);
      drain(*ioc, timer_done);
      if (ec) return std::unexpected(std::string(link_text::kOutOfReach));
    }

    // 2. Connect to the first address that answers, each within its own time.
    beast::tcp_stream stream(*ioc);
    bool connected = false;
    for (const auto& entry : endpoints) {
      stream.expires_after(timings.connect);
      error_code ec = step(*ioc, [&](auto handler) { stream.async_connect(entry.endpoint(), handler); });
      if (!ec) {
        connected = true;
        break;
      }
      error_code ignored;
      stream.socket().close(ignored);
    }
    if (!connected) return std::unexpected(std::string(link_text::kNoAnswer));
    error_code ignored;
    stream.socket().set_option(tcp::no_delay(true), ignored);

    const std::string bearer = bearer_value(social_pass);
    if (!valid_header_value(bearer)) return std::unexpected(std::string(link_text::kBadPass));

    if (!address.secure) {
      auto link = std::make_unique<Link<PlainWs>>(std::move(ioc), std::move(stream));
      return finish_open(std::move(link), address, bearer, timings);
    }

    // 5. TLS: the provider's trust anchors, the server name checked.
    std::shared_ptr<SSL_CTX> config = provider ? provider(address.host) : nullptr;
    if (!config) return std::unexpected(std::string(link_text::kNoCertificates));
    if (!is_valid_server_name(address.host)) return std::unexpected(std::string(link_text::kBadServiceName));
    SSL_CTX_up_ref(config.get());
    asio::ssl::context context(config.get());  // takes the reference just added
    auto link = std::make_unique<Link<SecureWs>>(std::move(ioc), std::move(stream), context);
    SSL* ssl = link->ws().next_layer().native_handle();
    if (!ssl) return std::unexpected(std::string(link_text::kNotReached));
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    in6_addr scratch;
    const bool is_ip = inet_pton(AF_INET, address.host.c_str(), &scratch) == 1 ||
                       inet_pton(AF_INET6, address.host.c_str(), &scratch) == 1;
    if (is_ip) {
      if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address.host.c_str()) != 1) return std::unexpected(std::string(link_text::kBadServiceName));
    } else {
      if (SSL_set_tlsext_host_name(ssl, address.host.c_str()) != 1 || SSL_set1_host(ssl, address.host.c_str()) != 1)
        return std::unexpected(std::string(link_text::kBadServiceName));
    }
    beast::get_lowest_layer(link->ws()).expires_after(timings.handshake);
    error_code ec = step(link->ioc(), [&](auto handler) {
      link->ws().next_layer().async_handshake(asio::ssl::stream_base::client, handler);
    });
    if (ec) return std::unexpected(std::string(link_text::kNotReached));
    return finish_open(std::move(link), address, bearer, timings);
  } catch (const std::exception&) {
    return std::unexpected(std::string(link_text::kNotReached));
  }
}

}  // namespace brusk::net_client
