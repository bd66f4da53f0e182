// The link over a plain TCP stream (a service on this PC).
#include "brusk-net-client/ws_link.h"

namespace brusk::net_client::ws {

Opened open_plain(std::unique_ptr<asio::io_context> ioc, beast::tcp_stream stream, const SocialAddress& address,
                  const std::string& bearer, const LinkTimings& timings) {
  using PlainWs = websocket::stream<beast::tcp_stream>;
  auto link = std::make_unique<Link<PlainWs>>(std::move(ioc), std::move(stream));
  return finish_open(std::move(link), address, bearer, timings);
}

}  // namespace brusk::net_client::ws
