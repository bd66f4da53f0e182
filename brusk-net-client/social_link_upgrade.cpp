// The WebSocket upgrade and the hello, over either stream kind.
#include <boost/beast/http.hpp>

#include "brusk-net-client/ws_link.h"
#include "brusk-protocol/client_message.h"

namespace brusk::net_client::ws {

namespace {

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

}  // namespace

Opened finish_open(std::unique_ptr<Link> link, const SocialAddress& address, const std::string& bearer,
                   const LinkTimings& timings) {
  auto& ws = link->ws();
  ws.set_option(websocket::stream_base::decorator(Decorate{bearer}));
  ws.set_option(websocket::stream_base::timeout{websocket::stream_base::none(), websocket::stream_base::none(), false});
  // No cap of the WebSocket layer's own: the link's read counts each
  // message against kMaxSocialMessage (social_link_io.cpp).
  ws.read_message_max(0);
  ws.write_buffer_bytes(131'072);
  ws.auto_fragment(false);
  websocket::response_type response;
  ws.next_layer().lowest().expires_after(timings.handshake);
  const std::string host_header = address.host + ":" + std::to_string(address.port);
  error_code ec = step(link->ioc(), [&](auto handler) { ws.async_handshake(response, host_header, "/social", handler); });
  if (ec) {
    if (response.result_int() == 401) return std::unexpected(std::string(link_text::kSignInRefused));
    if (response.result_int() == 429) return std::unexpected(std::string(link_text::kBusy));
    return std::unexpected(std::string(link_text::kNotReached));
  }
  ws.next_layer().lowest().expires_never();
  link->heard();
  // The hello goes first, before anything the link thread queues.
  auto hello = protocol::write_client_message(protocol::kHello);
  if (link->write(hello, timings.write) != SocialLink::SendStatus::Sent)
    return std::unexpected(std::string(link_text::kNotReached));
  return std::unique_ptr<SocialLink>(std::move(link));
}

}  // namespace brusk::net_client::ws
