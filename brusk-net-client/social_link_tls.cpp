// The link over TLS: the handshake with the server name checked, and the
// stream the WebSocket runs over. The TLS layer's reads and writes are
// compiled here alone.
#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "brusk-net-client/ws_link.h"

namespace brusk::net_client::ws {

namespace {

// The same interface over a TLS stream; `lowest` is the TCP layer beneath it, where deadlines and
// closing apply. `tls` gives `open_secure` the handle it needs for configuration and the
// handshake.
class SecureStream final : public ErasedStream::Impl {
 public:
  SecureStream(beast::tcp_stream stream, asio::ssl::context& context) : stream_(std::move(stream), context) {}

  beast::ssl_stream<beast::tcp_stream>& tls() { return stream_; }
  beast::tcp_stream& lowest() override { return stream_.next_layer(); }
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
  beast::ssl_stream<beast::tcp_stream> stream_;
};

}  // namespace

Opened open_secure(std::unique_ptr<asio::io_context> ioc, beast::tcp_stream stream, const SocialAddress& address,
                   const std::string& bearer, const LinkTimings& timings, SSL_CTX* config) {
  // The caller's shared pointer keeps its own reference, so the reference added here is the one
  // `context` releases when it goes out of scope.
  SSL_CTX_up_ref(config);
  asio::ssl::context context(config);  // takes the reference just added
  auto secure = std::make_unique<SecureStream>(std::move(stream), context);
  auto& tls = secure->tls();
  SSL* ssl = tls.native_handle();
  if (!ssl) return std::unexpected(std::string(link_text::kNotReached));
  // With peer verification and no callback, a chain that does not verify against the
  // configuration's trust anchors fails the handshake.
  SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
  // An in6_addr is large enough to hold either family's result.
  in6_addr scratch;
  const bool is_ip = inet_pton(AF_INET, address.host.c_str(), &scratch) == 1 ||
                     inet_pton(AF_INET6, address.host.c_str(), &scratch) == 1;
  // An IP literal is matched against the certificate's IP addresses and sends no SNI. A DNS name
  // is sent as SNI and checked as the certificate's host name, and either step failing gives the
  // bad-name sentence.
  if (is_ip) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address.host.c_str()) != 1)
      return std::unexpected(std::string(link_text::kBadServiceName));
  } else {
    if (SSL_set_tlsext_host_name(ssl, address.host.c_str()) != 1 || SSL_set1_host(ssl, address.host.c_str()) != 1)
      return std::unexpected(std::string(link_text::kBadServiceName));
  }
  // The handshake deadline is set on the TCP layer. Any handshake failure, a failed verification
  // included, reads as not reached.
  secure->lowest().expires_after(timings.handshake);
  error_code ec = step(*ioc, [&](auto handler) { tls.async_handshake(asio::ssl::stream_base::client, handler); });
  if (ec) return std::unexpected(std::string(link_text::kNotReached));
  auto link = std::make_unique<Link>(std::move(ioc), std::move(secure));
  return finish_open(std::move(link), address, bearer, timings);
}

}  // namespace brusk::net_client::ws
