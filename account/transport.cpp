/*
 * Sends one HTTP/1.1 request, over TLS or plain TCP, and turns the single answer into a
 * ServiceReply or a ServiceFailure. https_request and plain_request first build the whole request
 * into a WipingText with build_request, which refuses anything that could split the head. They
 * then connect within one deadline and hand the stream and the request to exchange. exchange
 * writes the request, wipes it, and reads until the peer closes, the deadline passes or the answer
 * grows past kAnswerCap. The bytes then go to parse_answer_head, or to parse_cut_answer for an
 * over-long answer, and both split the head with read_answer_head. The first ServiceFailure field
 * is set only for a failed lookup that did not time out, an empty lookup, or every connect failing
 * as host or network unreachable.
 */
#include "account/transport.h"

#include <fmt/format.h>

#include "account/wiping_text.h"
#include "net/text_rules.h"

namespace brusk::account {
namespace {

using net::Clock;

bool has_break(std::string_view text) {
  // The explicit length 3 puts the NUL byte into the set; a plain literal would end the view
  // before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string_view media_type_of(const RequestOptions& options) {
  // Both Accept and Content-Type fall back to JSON when no media type is given.
  return options.media_type ? std::string_view(*options.media_type) : std::string_view("application/json");
}

// The request head and body in one wiping buffer; false when a header value,
// the media type or the bearer token could split the head.
bool build_request(WipingText& out, std::string_view method, std::string_view target,
                   std::string_view host_value, std::optional<std::string_view> body,
                   const RequestOptions& options, std::span<const RequestHeader> headers) {
  std::string_view media = media_type_of(options);
  if (has_break(media) || has_break(method) || has_break(target)) return false;
  // Names must be on the allowed list; values are checked only for line breaks.
  for (const auto& h : headers)
    if (!extra_header_name_allowed(h.name) || has_break(h.value.view())) return false;
  if (options.bearer && has_break(options.bearer->view())) return false;
  // Writes `a`, then `b`, then CRLF; `b` defaults to empty so one-piece lines such as the
  // User-Agent line work too.
  auto line = [&](std::string_view a, std::string_view b = {}) {
    out.append(a);
    out.append(b);
    out.append("\r\n");
  };
  out.append(method);
  out.append(" ");
  out.append(target);
  out.append(" HTTP/1.1\r\n");
  line("Host: ", host_value);
  line("User-Agent: kalum-brusk-launcher");
  line("Accept: ", media);
  line("Connection: close");
  for (const auto& h : headers) {
    out.append(h.name);
    line(": ", h.value.view());
  }
  if (options.bearer) line("Authorization: Bearer ", options.bearer->view());
  if (body) {
    line("Content-Type: ", media);
    // The body's byte count: a 27-byte body gives "Content-Length: 27". Without a body neither
    // Content-Type nor Content-Length is sent.
    line("Content-Length: ", std::to_string(body->size()));
  }
  // The blank line that ends the head; the body follows it directly.
  out.append("\r\n");
  if (body) out.append(*body);
  return true;
}

// The text up to the last whole UTF-8 character: a sequence cut short at
// the end is left out.
std::string_view whole_characters(std::string_view text) {
  const std::size_t n = text.size();
  // Only the last four bytes are examined. Example: text ending E2 82 sees a continuation byte at
  // back 1, then a three-byte lead at back 2; since 3 > 2 both bytes are dropped. Ending E2 82 AC
  // gives length 3 at back 3, so the text is kept whole. If all four are continuation bytes, the
  // text comes back unchanged and the UTF-8 check rejects it later.
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(text[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    return length > back ? text.substr(0, n - back) : text;
  }
  return text;
}

// Sends the whole request, wipes it whatever happened, then reads the answer.
ServiceAnswer exchange(net::NetStream& stream, WipingText& request, Clock::time_point deadline, bool keep_cut) {
  if (Clock::now() >= deadline) {
    // The request is wiped on this early path too, as on every other.
    request.wipe();
    return std::unexpected(ServiceFailure{false});
  }
  auto sent = stream.write_all(request.view());
  bool flushed = sent && stream.flush().has_value();
  // The wipe comes before any return, so the request, which may hold the bearer token, is gone
  // before reading starts.
  request.wipe();
  if (!sent || !flushed) return std::unexpected(ServiceFailure{false});

  WipingText answer(4096);
  char chunk[4096];
  bool clean = false;
  for (;;) {
    if (Clock::now() >= deadline) break;
    auto n = stream.read(chunk);
    if (!n) break;  // timed out, reset or a TLS fault: not a clean end
    // A zero-byte read is the peer closing, the only way `clean` becomes true. Without it, an
    // answer with no Content-Length is refused.
    if (*n == 0) {
      clean = true;
      break;
    }
    answer.append(std::string_view(chunk, *n));
    // Chunks are up to 4096 bytes, so the buffer may hold up to kAnswerCap + 4095 bytes; only the
    // first kAnswerCap are parsed. The second failure field marks an over-long answer.
    if (answer.size() > kAnswerCap) {
      OPENSSL_cleanse(chunk, sizeof chunk);
      if (keep_cut)
        if (auto reply = parse_cut_answer(answer.view().substr(0, kAnswerCap))) return std::move(*reply);
      return std::unexpected(ServiceFailure{false, true});
    }
  }
  OPENSSL_cleanse(chunk, sizeof chunk);
  // Receiving nothing at all is a failure even after a clean close.
  if (answer.size() == 0) return std::unexpected(ServiceFailure{false});
  auto reply = parse_answer_head(answer.view(), clean);
  if (!reply) return std::unexpected(ServiceFailure{false});
  return std::move(*reply);
}

}  // namespace

std::expected<net::TlsConfig, std::string> account_tls_config() { return net::build_tls_config(); }

// Case-sensitive: "x-post-score" passes, while "x-post-" (nothing after the prefix) and
// "x-post-Score" fail.
bool extra_header_name_allowed(std::string_view name) {
  if (name == "x-brusk-session" || name == "x-brusk-renew") return true;
  if (!name.starts_with("x-post-") || name.size() == 7) return false;
  for (char c : name.substr(7))
    if (c < 'a' || c > 'z') return false;
  return true;
}

namespace {

// An answer's status, its length when the head gives one, and the bytes
// after the head.
struct AnswerHead {
  std::uint16_t status = 0;
  // Empty when the head has no Content-Length line.
  std::optional<std::uint64_t> length;
  // A view into the answer given to read_answer_head, valid only while that text lives.
  std::string_view body;
};

// The head ends at the first blank line. The status is the word after the first space of a line
// starting "HTTP/1.": "HTTP/1.1 200 OK" gives 200.
std::optional<AnswerHead> read_answer_head(std::string_view answer) {
  auto split = answer.find("\r\n\r\n");
  if (split == std::string_view::npos) return std::nullopt;
  std::string_view head = answer.substr(0, split);
  AnswerHead out;
  out.body = answer.substr(split + 4);
  auto first_end = head.find("\r\n");
  std::string_view first = head.substr(0, first_end);
  if (first.size() < 7 || !first.starts_with("HTTP/1.")) return std::nullopt;
  auto sp = first.find(' ');
  if (sp == std::string_view::npos) return std::nullopt;
  std::string_view status_text = first.substr(sp + 1);
  status_text = status_text.substr(0, status_text.find(' '));
  auto status = net::parse_decimal_u64(status_text);
  if (!status || *status > 65535) return std::nullopt;
  out.status = static_cast<std::uint16_t>(*status);
  std::size_t pos = first_end == std::string_view::npos ? head.size() : first_end + 2;
  while (pos < head.size()) {
    auto end = head.find("\r\n", pos);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(pos, end - pos);
    // When the last line has no CRLF, `pos` becomes size + 2, which ends the loop.
    pos = end + 2;
    auto colon = line.find(':');
    // Lines without a colon are skipped rather than refused.
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    if (net::ascii_iequals(name, "content-length")) {
      // A value that is not a plain decimal refuses the whole answer; with repeated headers the
      // last one wins.
      out.length = net::parse_decimal_u64(net::trim_ascii(line.substr(colon + 1)));
      if (!out.length) return std::nullopt;
    } else if (net::ascii_iequals(name, "transfer-encoding")) {
      // Chunked and other encoded bodies are never decoded here, so any Transfer-Encoding refuses
      // the answer.
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<ServiceReply> parse_answer_head(std::string_view answer, bool ended_by_peer) {
  // The whole answer, head included, must be valid UTF-8.
  if (!net::is_valid_utf8(answer)) return std::nullopt;
  auto head = read_answer_head(answer);
  if (!head) return std::nullopt;
  std::string_view body = head->body;
  if (head->length) {
    // Fewer body bytes than announced means the answer is incomplete.
    if (*head->length > body.size()) return std::nullopt;
    body = body.substr(0, static_cast<std::size_t>(*head->length));
    if (!net::is_valid_utf8(body)) return std::nullopt;  // cut inside a character
  } else if (!ended_by_peer) {
    return std::nullopt;
  }
  return ServiceReply{head->status, SecretBuffer(body)};
}

std::optional<ServiceReply> parse_cut_answer(std::string_view first_bytes) {
  const std::string_view answer = whole_characters(first_bytes);
  if (!net::is_valid_utf8(answer)) return std::nullopt;
  auto head = read_answer_head(answer);
  if (!head) return std::nullopt;
  // A length that the bytes already hold: the answer is whole, whatever
  // came after it.
  if (head->length && *head->length <= head->body.size())
    return parse_answer_head(answer.substr(0, answer.size() - head->body.size() + *head->length), true);
  // The third field marks the body as cut.
  return ServiceReply{head->status, SecretBuffer(head->body), true};
}

ServiceAnswer https_request(std::optional<net::TlsConfig>& tls_holder, const HttpsTarget& target,
                            std::string_view method, std::string_view path,
                            std::optional<std::string_view> body, const RequestOptions& options,
                            std::span<const RequestHeader> headers, std::chrono::nanoseconds deadline_after) {
  // One deadline covers building the TLS config, lookup, connecting, the TLS setup and the
  // exchange.
  const auto deadline = Clock::now() + deadline_after;
  // The caller keeps the config in `tls_holder`, so it is built on first use and reused
  // afterwards.
  if (!tls_holder) {
    auto built = account_tls_config();
    if (!built) return std::unexpected(ServiceFailure{false});
    tls_holder = std::move(*built);
  }
  net::TlsConfig config = *tls_holder;

  // Nothing goes out when a header could split the request.
  std::string host_value = target.port == 443 ? std::string(target.host) : fmt::format("{}:{}", target.host, target.port);
  WipingText request(512);
  std::string request_target = std::string(target.base_path) + std::string(path);
  // The request is built before the lookup, so a refused header means no connection is made.
  if (!build_request(request, method, request_target, host_value, body, options, headers))
    return std::unexpected(ServiceFailure{false});

  if (Clock::now() >= deadline) return std::unexpected(ServiceFailure{false});
  auto found = net::lookup_until(target.host, target.port, deadline);
  if (!found) return std::unexpected(ServiceFailure{!found.error().timed_out});
  if (found->empty()) return std::unexpected(ServiceFailure{true});

  int fd = -1;
  bool all_unreachable = true;
  // Addresses are tried in order, each connect limited to the smaller of the time left and 5 s: 12
  // s left gives 5 s, 3 s gives 3 s.
  for (const auto& address : *found) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return std::unexpected(ServiceFailure{false});
    auto limit = std::min<std::chrono::nanoseconds>(std::chrono::duration_cast<std::chrono::nanoseconds>(left),
                                                    std::chrono::seconds(5));
    auto c = net::tcp_connect(address, limit);
    if (c) {
      fd = *c;
      break;
    }
    // Any other connect error means the network is not simply out of reach.
    if (c.error().code != EHOSTUNREACH && c.error().code != ENETUNREACH) all_unreachable = false;
  }
  if (fd < 0) return std::unexpected(ServiceFailure{all_unreachable});
  auto socket = std::make_unique<net::DeadlineSocket>(fd, deadline);
  auto stream = net::tls_stream(config, target.host, std::move(socket));
  if (!stream) return std::unexpected(ServiceFailure{false});
  return exchange(**stream, request, deadline, options.keep_cut_answer);
}

ServiceAnswer plain_request(const net::SocketAddress& address, std::chrono::nanoseconds time_limit,
                            std::string_view method, std::string_view path,
                            std::optional<std::string_view> body, const RequestOptions& options) {
  const auto deadline = Clock::now() + time_limit;
  // Every failure of this transport is "no usable answer" (offline false).
  if (Clock::now() >= deadline) return std::unexpected(ServiceFailure{false});
  // A blocked network fails before any request is built.
  if (net::network_blocked()) return std::unexpected(ServiceFailure{false});
  WipingText request(512);
  // Host is the address text, and no extra headers are sent.
  if (!build_request(request, method, path, address.text(), body, options, {}))
    return std::unexpected(ServiceFailure{false});
  auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
  // A single connect attempt, capped at 5 s like each HTTPS attempt.
  auto c = net::tcp_connect(address, std::min<std::chrono::nanoseconds>(left, std::chrono::seconds(5)));
  if (!c) return std::unexpected(ServiceFailure{false});
  auto stream = net::plain_stream(std::make_unique<net::DeadlineSocket>(*c, deadline));
  return exchange(*stream, request, deadline, options.keep_cut_answer);
}

}  // namespace brusk::account
