// Opening the link over TLS; its reads and writes are in social_link_tls_io.cpp.
#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "brusk-net-client/ws_link_tls.h"

namespace brusk::net_client::ws {

Opened open_secure(std::unique_ptr<asio::io_context> ioc, beast::tcp_stream stream, const SocialAddress& address,
                   const std::string& bearer, const LinkTimings& timings, SSL_CTX* config) {
  SSL_CTX_up_ref(config);
  asio::ssl::context context(config);  // takes the reference just added
  auto link = std::make_unique<Link<SecureWs>>(std::move(ioc), std::move(stream), context);
  SSL* ssl = link->ws().next_layer().native_handle();
  if (!ssl) return std::unexpected(std::string(link_text::kNotReached));
  SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
  in6_addr scratch;
  const bool is_ip = inet_pton(AF_INET, address.host.c_str(), &scratch) == 1 ||
                     inet_pton(AF_INET6, address.host.c_str(), &scratch) == 1;
  if (is_ip) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address.host.c_str()) != 1)
      return std::unexpected(std::string(link_text::kBadServiceName));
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
}

}  // namespace brusk::net_client::ws
