#pragma once
// The link over Boost.Beast's WebSocket, for the few files that build one:
// the plain stream in one file, the TLS stream's opening and its reads and
// writes in two more, since one file with all of it took over a minute and a
// half to compile. Nothing outside the link's own files includes this.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "brusk-net-client/ws_open.h"
#include "brusk-protocol/client_message.h"

namespace brusk::net_client::ws {

namespace http = beast::http;
namespace websocket = beast::websocket;

// The members that run the stream are defined below the class, not in it,
// so that a file can leave their instantiation to another (extern template).
template <class WebSocket>
class Link final : public SocialLink {
 public:
  template <class... Args>
  explicit Link(std::unique_ptr<asio::io_context> ioc, Args&&... args)
      : ioc_(std::move(ioc)), ws_(std::forward<Args>(args)...) {
    ws_.control_callback([this](websocket::frame_type, beast::string_view) { last_heard_ = Clock::now(); });
  }
  ~Link() override;

  WebSocket& ws() { return ws_; }
  asio::io_context& ioc() { return *ioc_; }

  ReadResult read(std::chrono::milliseconds wait) override;
  SendStatus write(std::span<const std::uint8_t> payload, std::chrono::milliseconds deadline) override;
  SendStatus ping(std::chrono::milliseconds deadline) override;
  void close(std::chrono::milliseconds deadline) override;
  Clock::time_point last_heard() const override { return last_heard_; }
  // The handshake's answer counts as hearing from the peer.
  void heard() { last_heard_ = Clock::now(); }

 private:
  SendStatus finish(const bool& done, const error_code& ec, std::chrono::milliseconds deadline);

  std::unique_ptr<asio::io_context> ioc_;
  WebSocket ws_;
  beast::flat_buffer buffer_{kMaxSocialMessage * 2};
  bool read_pending_ = false;
  bool read_done_ = false;
  bool read_finished_or_idle_ = true;
  error_code read_ec_;
  Clock::time_point last_heard_ = Clock::now();
};

template <class WebSocket>
Link<WebSocket>::~Link() {
  error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
  drain(*ioc_, read_finished_or_idle_);
}

template <class WebSocket>
SocialLink::ReadResult Link<WebSocket>::read(std::chrono::milliseconds wait) {
  if (!read_pending_ && !read_done_) {
    read_pending_ = true;
    read_finished_or_idle_ = false;
    ws_.async_read(buffer_, [this](error_code ec, std::size_t) {
      read_pending_ = false;
      read_done_ = true;
      read_finished_or_idle_ = true;
      read_ec_ = ec;
      if (!ec) last_heard_ = Clock::now();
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

template <class WebSocket>
SocialLink::SendStatus Link<WebSocket>::write(std::span<const std::uint8_t> payload,
                                              std::chrono::milliseconds deadline) {
  bool done = false;
  error_code ec;
  ws_.binary(true);
  ws_.async_write(asio::buffer(payload.data(), payload.size()), [&](error_code e, std::size_t) {
    ec = e;
    done = true;
  });
  return finish(done, ec, deadline);
}

template <class WebSocket>
SocialLink::SendStatus Link<WebSocket>::ping(std::chrono::milliseconds deadline) {
  bool done = false;
  error_code ec;
  ws_.async_ping({}, [&](error_code e) {
    ec = e;
    done = true;
  });
  return finish(done, ec, deadline);
}

template <class WebSocket>
void Link<WebSocket>::close(std::chrono::milliseconds deadline) {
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

// A peer that stops reading must not hold the link thread: past the
// deadline the socket is closed, which ends every pending operation.
template <class WebSocket>
SocialLink::SendStatus Link<WebSocket>::finish(const bool& done, const error_code& ec,
                                               std::chrono::milliseconds deadline) {
  if (!run_until(*ioc_, done, Clock::now() + deadline)) {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    drain(*ioc_, done);
    return SendStatus::TimedOut;
  }
  return ec ? SendStatus::Failed : SendStatus::Sent;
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

// The WebSocket upgrade and the hello over a connected (and, when secure,
// TLS-handshaken) stream.
template <class WebSocket>
Opened finish_open(std::unique_ptr<Link<WebSocket>> link, const SocialAddress& address, const std::string& bearer,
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
  link->heard();
  // The hello goes first, before anything the link thread queues.
  auto hello = protocol::write_client_message(protocol::kHello);
  if (link->write(hello, timings.write) != SocialLink::SendStatus::Sent)
    return std::unexpected(std::string(link_text::kNotReached));
  return std::unique_ptr<SocialLink>(std::move(link));
}

}  // namespace brusk::net_client::ws
