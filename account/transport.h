#pragma once
// The two request functions under the account clients: one HTTPS request to
// the service with a fixed 15-second deadline, and one plain HTTP request to
// a service on this PC. Both read the whole answer (at most 65536 bytes) and
// hand it to `parse_answer_head`.
#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include "account/account_api.h"
#include "net/connect.h"

namespace brusk::account {

inline constexpr std::chrono::seconds kRequestDeadline{15};
inline constexpr std::size_t kAnswerCap = 65536;

// The TLS client configuration trusting this PC's root certificates.
std::expected<net::TlsConfig, std::string> account_tls_config();

// Status and body of a whole answer, or none when it is unusable.
// `ended_by_peer`: the peer closed the connection (a clean end).
std::optional<ServiceReply> parse_answer_head(std::string_view answer, bool ended_by_peer);
// The same for the first `kAnswerCap` bytes of a longer answer: its head
// must be whole; the body is what follows it, up to the last whole
// character, marked as cut.
std::optional<ServiceReply> parse_cut_answer(std::string_view first_bytes);

// True for x-brusk-session, x-brusk-renew and "x-post-" followed by a-z only.
bool extra_header_name_allowed(std::string_view name);

struct HttpsTarget {
  std::string_view host;
  std::uint16_t port = 443;
  std::string_view base_path;
};

ServiceAnswer https_request(std::optional<net::TlsConfig>& tls_holder, const HttpsTarget& target,
                            std::string_view method, std::string_view path,
                            std::optional<std::string_view> body, const RequestOptions& options,
                            std::span<const RequestHeader> headers,
                            std::chrono::nanoseconds deadline_after = kRequestDeadline);

ServiceAnswer plain_request(const net::SocketAddress& address, std::chrono::nanoseconds time_limit,
                            std::string_view method, std::string_view path,
                            std::optional<std::string_view> body, const RequestOptions& options);

}  // namespace brusk::account
