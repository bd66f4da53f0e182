// Resolving and connecting; the stream kinds are in social_link_plain.cpp and
// social_link_tls.cpp, the WebSocket over them in social_link_upgrade.cpp and
// social_link_io.cpp (see ws_open.h and ws_link.h), so that no one file
// carries all of Boost.Beast's instantiations.
#include <arpa/inet.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "brusk-basics/process_flags.h"
#include "brusk-net-client/social_link.h"
#include "brusk-net-client/ws_open.h"
#include "brusk-pass/text.h"

namespace brusk::net_client {

using namespace ws;
using tcp = asio::ip::tcp;

// An IP literal of either family is accepted before any other check, so "::1" passes even though
// ':' is not a name character. Otherwise the name needs 1 to 253 characters, in labels of 1 to 63
// letters, digits, '-' or '_'.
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
      // A dot that opens the name, follows another dot or follows a '-' is refused, so "a..b" and
      // "a-.b" both fail.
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
  // A trailing dot leaves the last label empty, so "host." fails here.
  return label > 0 && prev != '-';
}

std::string bearer_value(std::span<const std::uint8_t> social_pass) {
  return "Bearer " + pass::base64url_encode(social_pass);
}

namespace {

// Only tab and printable ASCII (0x20 to 0x7E) pass, so CR, LF or any byte from 0x7F upward cannot
// break into the request's headers.
bool valid_header_value(std::string_view value) {
  for (unsigned char ch : value)
    if (ch != '\t' && (ch < 0x20 || ch > 0x7E)) return false;
  return true;
}

}  // namespace

std::expected<std::unique_ptr<SocialLink>, std::string> open_social_link(const SocialAddress& address,
                                                                          std::span<const std::uint8_t> social_pass,
                                                                          const TlsConfigProvider& provider,
                                                                          const LinkTimings& timings) {
  try {
    if (basics::network_blocked()) return std::unexpected(std::string(link_text::kOutOfReach));
    // The context is moved into the link, whose own thread keeps running it after the open.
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
      // The resolve and the timer race, and the one that finishes first cancels the other. A timer
      // that fires unaborted cancels the resolve, which then ends with an error.
      timer.async_wait([&](error_code e) {
        timer_done = true;
        if (!e) resolver.cancel();
      });
      // Both handlers capture these locals by reference, so both completions are awaited before
      // the block ends.
      drain(*ioc, done);
      drain(*ioc, timer_done);
      // Any resolve error, the deadline included, reads as out of reach.
      if (ec) return std::unexpected(std::string(link_text::kOutOfReach));
    }

    // 2. Connect to the first address that answers, each within its own time.
    beast::tcp_stream stream(*ioc);
    bool connected = false;
    for (const auto& entry : endpoints) {
      // Each address gets a fresh connect deadline rather than sharing one.
      stream.expires_after(timings.connect);
      error_code ec = step(*ioc, [&](auto handler) { stream.async_connect(entry.endpoint(), handler); });
      if (!ec) {
        connected = true;
        break;
      }
      error_code ignored;
      // A failed attempt's socket is closed before the next address is tried.
      stream.socket().close(ignored);
    }
    // An empty resolve result also ends here.
    if (!connected) return std::unexpected(std::string(link_text::kNoAnswer));
    error_code ignored;
    stream.socket().set_option(tcp::no_delay(true), ignored);

    const std::string bearer = bearer_value(social_pass);
    // A bearer that would break the header is refused before the upgrade is sent.
    if (!valid_header_value(bearer)) return std::unexpected(std::string(link_text::kBadPass));

    if (!address.secure) return open_plain(std::move(ioc), std::move(stream), address, bearer, timings);

    // 5. TLS: the provider's trust anchors, the server name checked.
    std::shared_ptr<SSL_CTX> config = provider ? provider(address.host) : nullptr;
    // An empty provider and one that returns null both end as having no certificates.
    if (!config) return std::unexpected(std::string(link_text::kNoCertificates));
    if (!is_valid_server_name(address.host)) return std::unexpected(std::string(link_text::kBadServiceName));
    return open_secure(std::move(ioc), std::move(stream), address, bearer, timings, config.get());
  } catch (const std::exception&) {
    // Any exception thrown during the attempt becomes the same single sentence.
    return std::unexpected(std::string(link_text::kNotReached));
  }
}

}  // namespace brusk::net_client
