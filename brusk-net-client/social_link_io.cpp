// The link's reads, writes, pings and close, over either stream kind.
#include "brusk-net-client/ws_link.h"

namespace brusk::net_client::ws {

Link::Link(std::unique_ptr<asio::io_context> ioc, std::unique_ptr<ErasedStream::Impl> stream)
    : ioc_(std::move(ioc)), ws_(std::move(stream)) {
  ws_.control_callback([this](websocket::frame_type, beast::string_view) { last_heard_ = Clock::now(); });
}

Link::~Link() {
  close_socket();
  drain(*ioc_, read_finished_or_idle_);
}

void Link::close_socket() {
  error_code ignored;
  ws_.next_layer().lowest().socket().close(ignored);
}

// The cap on a message is counted here, not left to the WebSocket layer:
// that layer refuses an oversized message by closing the link itself and then
// reports whatever its close ran into (over TLS a peer that ends TLS, or one
// that just drops the socket, makes that an ordinary failure), so the link
// could not tell a message over the cap from a drop. Read in parts of at most
// what is left under the cap, a message one byte over it is known as such
// whatever comes after it.
void Link::read_part() {
  ws_.async_read_some(buffer_, kMaxSocialMessage + 1 - buffer_.size(), [this](error_code ec, std::size_t) {
    if (!ec && buffer_.size() > kMaxSocialMessage) {
      too_large_ = true;
    } else if (!ec && !ws_.is_message_done()) {
      read_part();
      return;
    }
    read_pending_ = false;
    read_done_ = true;
    read_finished_or_idle_ = true;
    read_ec_ = ec;
    if (!ec && !too_large_) last_heard_ = Clock::now();
  });
}

SocialLink::ReadResult Link::read(std::chrono::milliseconds wait) {
  if (too_large_) return {ReadStatus::TooLarge, {}, true};
  if (!read_pending_ && !read_done_) {
    read_pending_ = true;
    read_finished_or_idle_ = false;
    read_part();
  }
  if (!read_done_ && !run_until(*ioc_, read_done_, Clock::now() + wait)) return {ReadStatus::TimedOut, {}, true};
  read_done_ = false;
  ReadResult out;
  if (too_large_) {
    buffer_.consume(buffer_.size());
    out.status = ReadStatus::TooLarge;
  } else if (!read_ec_) {
    auto data = buffer_.data();
    const auto* p = static_cast<const std::uint8_t*>(data.data());
    out.bytes.assign(p, p + data.size());
    out.binary = ws_.got_binary();
    buffer_.consume(buffer_.size());
    out.status = ReadStatus::Frame;
  } else if (read_ec_ == websocket::error::closed) {
    out.status = ReadStatus::Closed;
  } else {
    out.status = ReadStatus::Failed;
  }
  return out;
}

SocialLink::SendStatus Link::write(std::span<const std::uint8_t> payload, std::chrono::milliseconds deadline) {
  bool done = false;
  error_code ec;
  ws_.binary(true);
  ws_.async_write(asio::buffer(payload.data(), payload.size()), [&](error_code e, std::size_t) {
    ec = e;
    done = true;
  });
  return finish(done, ec, deadline);
}

SocialLink::SendStatus Link::ping(std::chrono::milliseconds deadline) {
  bool done = false;
  error_code ec;
  ws_.async_ping({}, [&](error_code e) {
    ec = e;
    done = true;
  });
  return finish(done, ec, deadline);
}

// A peer that stops reading must not hold the link thread: past the
// deadline the socket is closed, which ends every pending operation.
SocialLink::SendStatus Link::finish(const bool& done, const error_code& ec, std::chrono::milliseconds deadline) {
  if (!run_until(*ioc_, done, Clock::now() + deadline)) {
    close_socket();
    drain(*ioc_, done);
    return SendStatus::TimedOut;
  }
  return ec ? SendStatus::Failed : SendStatus::Sent;
}

void Link::close(std::chrono::milliseconds deadline) {
  bool done = false;
  error_code ec;
  // After a message over the cap the peer hears why, as the WebSocket layer
  // itself would say it.
  ws_.async_close(too_large_ ? websocket::close_code::too_big : websocket::close_code::none, [&](error_code e) {
    ec = e;
    done = true;
  });
  finish(done, ec, deadline);
  close_socket();
  drain(*ioc_, read_finished_or_idle_);
}

}  // namespace brusk::net_client::ws
