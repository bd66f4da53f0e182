#pragma once
// The TLS stream kind of the link, shared by its opening
// (social_link_tls.cpp) and its reads and writes (social_link_tls_io.cpp,
// where the link's members are instantiated once).
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "brusk-net-client/ws_link.h"

namespace brusk::net_client::ws {

using SecureWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
extern template class Link<SecureWs>;

}  // namespace brusk::net_client::ws
