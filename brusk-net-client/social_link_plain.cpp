// The link over a plain TCP stream (a service on this PC).
#include "brusk-net-client/ws_link.h"

namespace brusk::net_client::ws {

namespace {

// Adapts a plain TCP stream to the erased stream interface, passing reads, writes and WebSocket
// teardown straight to it. `lowest` is that same stream, so the link's deadlines and socket close
// act on it directly.
class PlainStream final : public ErasedStream::Impl {
 public:
  explicit PlainStream(beast::tcp_stream stream) : stream_(std::move(stream)) {}

  beast::tcp_stream& lowest() override { return stream_; }
  void read_some(ErasedStream::ReadBuffers buffers, ErasedStream::Transferred done) override {
    stream_.async_read_some(buffers, std::move(done));
  }
  void write_some(ErasedStream::WriteBuffers buffers, ErasedStream::Transferred done) override {
    stream_.async_write_some(buffers, std::move(done));
  }
  void teardown(beast::role_type role, ErasedStream::Finished done) override {
    using websocket::async_teardown;
    async_teardown(role, stream_, std::move(done));
  }

 private:
  beast::tcp_stream stream_;
};

}  // namespace

// No TLS step: the stream and its context go into a Link, and `finish_open` does the upgrade and
// the hello.
Opened open_plain(std::unique_ptr<asio::io_context> ioc, beast::tcp_stream stream, const SocialAddress& address,
                  const std::string& bearer, const LinkTimings& timings) {
  auto link = std::make_unique<Link>(std::move(ioc), std::make_unique<PlainStream>(std::move(stream)));
  return finish_open(std::move(link), address, bearer, timings);
}

}  // namespace brusk::net_client::ws
