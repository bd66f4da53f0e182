#pragma once
// The link over Boost.Beast's WebSocket, for the few files that build one.
// The WebSocket runs over a stream whose reads and writes go through a small
// virtual interface, so that Beast's WebSocket and HTTP code is compiled once
// for both stream kinds and the TLS layer's operations once for all of them;
// with the WebSocket straight over each stream kind, the link took a minute
// and a half to compile, and its TLS half split in three still over forty
// seconds a file. Nothing outside the link's own files includes this.
#include <utility>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "brusk-net-client/ws_open.h"

namespace brusk::net_client::ws {

namespace http = beast::http;
namespace websocket = beast::websocket;

// A connected stream (TCP, or TLS over TCP) seen through a virtual
// interface. The buffers of a read or write are handed down as they are,
// one by one, and the completion handler behind a type-erased function: the
// stream below sees the same bytes in the same order as with no layer
// between.
class ErasedStream {
 public:
  using executor_type = beast::tcp_stream::executor_type;
  using ReadBuffers = std::vector<asio::mutable_buffer>;
  using WriteBuffers = std::vector<asio::const_buffer>;
  using Transferred = std::move_only_function<void(error_code, std::size_t)>;
  using Finished = std::move_only_function<void(error_code)>;

  class Impl {
   public:
    virtual ~Impl() = default;
    // The TCP stream at the bottom: its time-outs, its socket.
    virtual beast::tcp_stream& lowest() = 0;
    virtual void read_some(ReadBuffers buffers, Transferred done) = 0;
    virtual void write_some(WriteBuffers buffers, Transferred done) = 0;
    // What a WebSocket close does below the WebSocket: the TLS close
    // notification, then the TCP shutdown.
    virtual void teardown(beast::role_type role, Finished done) = 0;
  };

  explicit ErasedStream(std::unique_ptr<Impl> impl)
      : impl_(std::move(impl)), executor_(impl_->lowest().get_executor()) {}

  executor_type get_executor() const noexcept { return executor_; }
  beast::tcp_stream& lowest() { return impl_->lowest(); }
  Impl& impl() { return *impl_; }

  template <class MutableBufferSequence, class ReadHandler>
  auto async_read_some(const MutableBufferSequence& buffers, ReadHandler&& handler) {
    return asio::async_initiate<ReadHandler, void(error_code, std::size_t)>(
        [this](auto&& done, const MutableBufferSequence& b) {
          impl_->read_some(ReadBuffers(asio::buffer_sequence_begin(b), asio::buffer_sequence_end(b)),
                           Transferred(std::move(done)));
        },
        handler, buffers);
  }

  template <class ConstBufferSequence, class WriteHandler>
  auto async_write_some(const ConstBufferSequence& buffers, WriteHandler&& handler) {
    return asio::async_initiate<WriteHandler, void(error_code, std::size_t)>(
        [this](auto&& done, const ConstBufferSequence& b) {
          impl_->write_some(WriteBuffers(asio::buffer_sequence_begin(b), asio::buffer_sequence_end(b)),
                            Transferred(std::move(done)));
        },
        handler, buffers);
  }

 private:
  std::unique_ptr<Impl> impl_;
  executor_type executor_;
};

// Beast's customization points, found by argument-dependent lookup.
template <class TeardownHandler>
void async_teardown(beast::role_type role, ErasedStream& stream, TeardownHandler&& handler) {
  stream.impl().teardown(role, ErasedStream::Finished(std::forward<TeardownHandler>(handler)));
}

inline void beast_close_socket(ErasedStream& stream) { beast::close_socket(stream.lowest()); }

class Link final : public SocialLink {
 public:
  Link(std::unique_ptr<asio::io_context> ioc, std::unique_ptr<ErasedStream::Impl> stream);
  ~Link() override;

  websocket::stream<ErasedStream>& ws() { return ws_; }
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
  void close_socket();
  void read_part();

  std::unique_ptr<asio::io_context> ioc_;
  websocket::stream<ErasedStream> ws_;
  beast::flat_buffer buffer_{kMaxSocialMessage * 2};
  bool read_pending_ = false;
  bool read_done_ = false;
  bool read_finished_or_idle_ = true;
  // More than the cap of the message being read has come: the stream sits
  // in the middle of it and is only closed from here on.
  bool too_large_ = false;
  error_code read_ec_;
  Clock::time_point last_heard_ = Clock::now();
};

// The WebSocket upgrade and the hello over a connected (and, when secure,
// TLS-handshaken) stream.
Opened finish_open(std::unique_ptr<Link> link, const SocialAddress& address, const std::string& bearer,
                   const LinkTimings& timings);

}  // namespace brusk::net_client::ws
