// The account clients: every operation written once over a request
// function, the HTTPS client, the plain client for a service on this PC, the
// silent client of a preview run, and their construction from the service
// address.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include "account/answers.h"
#include "account/transport.h"
#include "account/wiping_text.h"
#include "brusk-pass/service_error.h"
#include "brusk-pass/world_login.h"
#include "net/text_rules.h"

namespace brusk::account {

// Casts the pass library's number for a service error word straight into ServiceErrorCode, so the
// two code sets must match value for value.
ServiceErrorCode error_word_code(std::string_view word) {
  return static_cast<ServiceErrorCode>(pass::service_error_code(word));
}

namespace {

// One compact JSON object written into a wiping buffer, fields in call order.
class BodyWriter {
 public:
  // Writes the opening brace at once; finish() must be the last call, and the referenced buffer
  // must outlive the writer because only a reference is kept.
  explicit BodyWriter(WipingText& out) : out_(out) { out_.push_back('{'); }
  // Writes the key with its separator, then the value as a JSON string.
  BodyWriter& text(std::string_view name, std::string_view value) {
    key(name);
    append_json_string(out_, value);
    return *this;
  }
  // An empty value leaves the field out entirely, so the service sees no key rather than an empty
  // string.
  BodyWriter& text_if(std::string_view name, std::string_view value) {
    if (!value.empty()) text(name, value);
    return *this;
  }
  // Writes a bare true or false literal, not a quoted string.
  BodyWriter& flag(std::string_view name, bool value) {
    key(name);
    out_.append(value ? "true" : "false");
    return *this;
  }
  // Writes an array of JSON strings with a comma before every element after the first; an empty
  // span gives "[]".
  BodyWriter& list(std::string_view name, std::span<const std::string> values) {
    key(name);
    out_.push_back('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) out_.push_back(',');
      append_json_string(out_, values[i]);
    }
    out_.push_back(']');
    return *this;
  }
  // Closes the object and returns a view into the buffer; the view lasts only until the buffer is
  // changed or wiped.
  std::string_view finish() {
    out_.push_back('}');
    return out_.view();
  }

 private:
  // The comma goes before every key except the first, which first_ tracks; so {"a":..,"b":..}
  // never has a leading or trailing comma.
  void key(std::string_view name) {
    if (!first_) out_.push_back(',');
    first_ = false;
    append_json_string(out_, name);
    out_.push_back(':');
  }
  WipingText& out_;
  bool first_ = true;
};

// Moves a header value into a wiping buffer, wiping the text it came in.
SecretBuffer take_secret(std::string& text) {
  // The copy is taken before the cleanse. The whole capacity is cleansed, not just the size, so
  // older bytes left past the end are zeroed too.
  SecretBuffer out(text);
  if (text.capacity()) OPENSSL_cleanse(text.data(), text.capacity());
  text.clear();
  return out;
}
// For a value already held in a SecretBuffer, the value is moved, with no copy and no cleanse;
// this lets the header loop take values of either type.
[[maybe_unused]] SecretBuffer take_secret(SecretBuffer& value) { return std::move(value); }

// A failure, or a non-200 answer, as its code.
ServiceErrorCode failure_code(const ServiceAnswer& answer) {
  // No answer gives kNoConnection when the failure is marked offline, else kNoUsableAnswer. An
  // error word in the body wins over the status. Without one, a 404 gives kInternal and a 503
  // gives kNoUsableAnswer.
  if (!answer) return answer.error().offline ? kNoConnection : kNoUsableAnswer;
  if (auto word = read_service_error(answer->body.view())) return error_word_code(*word);
  return answer->status < 500 ? kInternal : kNoUsableAnswer;
}

// The result type is the value_type of whatever the reader returns for a string_view, so each
// reader fixes its operation's result type.
template <class Read>
auto map_answer(const ServiceAnswer& answer, Read read)
    -> ServiceResult<typename std::invoke_result_t<Read, std::string_view>::value_type> {
  // Only status 200 counts as success. A 200 whose body the reader rejects is kNoUsableAnswer and
  // is never passed to failure_code.
  if (answer && answer->status == 200) {
    if (auto value = read(answer->body.view())) return std::move(*value);
    return std::unexpected(kNoUsableAnswer);
  }
  return std::unexpected(failure_code(answer));
}

// For operations with no result: a 200 only has to carry exactly one JSON value, and its content
// is ignored.
ServiceResult<void> map_done(const ServiceAnswer& answer) {
  if (answer && answer->status == 200) {
    if (is_one_json_value(answer->body.view())) return {};
    return std::unexpected(kNoUsableAnswer);
  }
  return std::unexpected(failure_code(answer));
}

// Every operation over one request function; the bodies are wiped as soon as
// the request returns.
class RequestClient : public AccountClient {
 public:
  // Every POST goes through request_with with default options; each subclass picks the transport.
  ServiceAnswer post(std::string_view path, std::string_view body) override {
    return request_with("POST", path, body, RequestOptions{});
  }

  // The grant headers are built from session and renew; if they cannot be built, nothing is sent
  // and the result is kNoUsableAnswer.
  ServiceResult<WorldLoginGrantAnswer> world_login_grant(std::string_view session, std::string_view renew,
                                                         const WorldGrantBody& b) override {
    auto made = pass::world_login_headers(session, renew);
    if (!made) return std::unexpected(kNoUsableAnswer);
    std::vector<RequestHeader> headers;
    // Each header value is moved into a wiping buffer, so the text built by world_login_headers is
    // cleansed here.
    for (auto& [name, value] : *made) headers.push_back(RequestHeader{std::string(name), take_secret(value)});
    WipingText body;
    auto answer = world_login_post(BodyWriter(body).text("start", b.start).text("service_id", b.service_id).finish(),
                                   headers);
    // The body and headers are wiped before the answer is read, as in send_post.
    body.wipe();
    headers.clear();  // the values wipe themselves
    if (answer && answer->status == 200) {
      if (auto grant = read_world_grant_answer(answer->body.view())) return std::move(*grant);
      return std::unexpected(kNoUsableAnswer);
    }
    // Unlike failure_code, this path has no kNoConnection or kInternal. Any failure or status
    // without an error word is kNoUsableAnswer.
    if (answer) {
      if (auto word = read_service_error(answer->body.view())) return std::unexpected(error_word_code(*word));
    }
    return std::unexpected(kNoUsableAnswer);
  }

  // "link" is sent only when non-empty; the other four fields are always sent.
  ServiceResult<StartAnswer> session_start(const SessionStartBody& b) override {
    WipingText body;
    BodyWriter(body).text("store", b.store).text("proof", b.proof).text("start", b.start).text("version", b.version)
        .text_if("link", b.link).finish();
    return map_answer(send_post("/v1/session/start", body), read_start_answer);
  }

  // Renewal posts the same four-field session body as session_access.
  ServiceResult<SecretBuffer> session_renew(const SessionPassBody& b) override {
    return pass_op("/v1/session/renew", b);
  }

  ServiceResult<SecretBuffer> lobby_pass(const LobbyPassBody& b) override {
    WipingText body;
    BodyWriter(body).text("session", b.session).text("renew", b.renew).text("start", b.start).text("lobby", b.lobby)
        .text("role", b.role).finish();
    return map_answer(send_post("/v1/lobby", body), read_pass_answer);
  }

  ServiceResult<SecretBuffer> trade_session_pass(const TradeSessionBody& b) override {
    WipingText body;
    BodyWriter(body).text("session", b.session).text("renew", b.renew).text("start", b.start)
        .text("install", b.install).finish();
    return map_answer(send_post("/v1/trade", body), read_pass_answer);
  }

  // A 200 with a readable pass gives the pass and 403 gives refused. Anything else, including a
  // 200 whose body does not read, gives unavailable.
  std::expected<AccessPassAnswer, AccessRefusal> session_access(const SessionPassBody& b) override {
    WipingText body;
    session_body(body, b);
    auto answer = send_post("/v1/session/access", body);
    if (answer && answer->status == 200) {
      if (auto pass = read_access_pass_answer(answer->body.view())) return std::move(*pass);
    }
    if (answer && answer->status == 403) return std::unexpected(AccessRefusal::refused);
    return std::unexpected(AccessRefusal::unavailable);
  }

  // The answer is discarded: ending a session neither fails nor reports anything to the caller.
  void session_end(const SessionEndBody& b) override {
    WipingText body;
    BodyWriter(body).text("session", b.session).text("renew", b.renew).finish();
    (void)send_post("/v1/session/end", body);
  }

  // Posts an empty object "{}" and accepts only a 200.
  std::optional<Board> features() override {
    WipingText body;
    BodyWriter(body).finish();
    auto answer = send_post("/v1/features", body);
    if (!answer || answer->status != 200) return std::nullopt;
    std::string_view text = answer->body.view();
    // parse_board would skip a leading byte-order mark, so this check is what refuses one on the
    // features answer.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;  // exactly one JSON value, nothing before it
    // The generic value sorts each object's keys and keeps the last of a
    // repeated key, so the board reader never meets a repeat.
    auto value = nlohmann::json::parse(text, nullptr, false);
    // Parsed with exceptions off, so malformed JSON shows up as a discarded value instead of a
    // throw.
    if (value.is_discarded()) return std::nullopt;
    std::string compact;
    try {
      // dump() can throw, for instance on a string that is not valid UTF-8. The catch turns that
      // into no board.
      compact = value.dump();
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
    // The board reader sees the compact re-dumped text, so its size cap applies to that text, not
    // to the bytes received.
    auto board = parse_board(compact);
    if (!board) return std::nullopt;
    return std::move(*board);
  }

  // Posts "{}" and accepts only a 200 whose body parse_news_feed reads.
  std::optional<NewsFeed> news() override {
    WipingText body;
    BodyWriter(body).finish();
    auto answer = send_post("/v1/news", body);
    if (!answer || answer->status != 200) return std::nullopt;
    auto feed = parse_news_feed(answer->body.view());
    if (!feed) return std::nullopt;
    return std::move(*feed);
  }

  // A notice body over 4096 bytes is dropped whole. A kept notice is copied into a plain string,
  // not a wiping buffer.
  std::optional<std::string> service_notice() override {
    auto answer = get_notice();
    if (!answer || answer->status != 200 || answer->body.size() > 4096) return std::nullopt;
    return std::string(answer->body.view());
  }

  // "invite" and "display_name" are omitted when empty; "adult" is always sent as a literal.
  ServiceResult<bool> sign_up(const SignUpBody& b) override {
    WipingText body;
    BodyWriter(body).text("email", b.email).text("password", b.password).text("version", b.version)
        .text_if("invite", b.invite).text_if("display_name", b.display_name).flag("adult", b.adult).finish();
    return map_answer(send_post("/v1/account/sign-up", body), read_sign_up_answer);
  }

  ServiceResult<SignInAnswer> sign_in(const SignInBody& b) override {
    WipingText body;
    BodyWriter(body).text("email", b.email).text("password", b.password).text("version", b.version).finish();
    return map_answer(send_post("/v1/account/sign-in", body), read_sign_in_answer);
  }

  // Each of these four posts a one-field object through single() and checks the answer with
  // map_done.
  ServiceResult<void> sign_out_all(std::string_view key) override { return single("/v1/account/sign-out-all", "key", key); }
  ServiceResult<void> ask_reset(std::string_view email) override { return post_email("/v1/account/reset", email); }
  ServiceResult<void> verify_mail(std::string_view code) override { return single("/v1/account/verify", "code", code); }
  ServiceResult<void> ask_verify_mail(std::string_view email) override {
    return post_email("/v1/account/verify/ask", email);
  }

  // Sends the reset code with the new password and expects only one JSON value back.
  ServiceResult<void> set_password(const NewPasswordBody& b) override {
    WipingText body;
    BodyWriter(body).text("code", b.code).text("password", b.password).finish();
    return map_done(send_post("/v1/account/reset/set", body));
  }

  // Trades the key for a pass read by read_pass_answer.
  ServiceResult<SecretBuffer> social_pass(std::string_view key) override {
    WipingText body;
    BodyWriter(body).text("key", key).finish();
    return map_answer(send_post("/v1/account/social-pass", body), read_pass_answer);
  }

  ServiceResult<void> set_icon(const IconBody& b) override {
    WipingText body;
    BodyWriter(body).text("key", b.key).text("icon", b.icon).finish();
    return map_done(send_post("/v1/account/icon", body));
  }

  ServiceResult<SecretBuffer> trade_pass(const TradePassBody& b) override {
    WipingText body;
    BodyWriter(body).text("key", b.key).text("install", b.install).finish();
    return map_answer(send_post("/v1/account/trade-pass", body), read_pass_answer);
  }

  // Sends the unlock ids as a JSON array of strings beside the key.
  ServiceResult<void> report_unlocks(const UnlocksBody& b) override {
    WipingText body;
    BodyWriter(body).text("key", b.key).list("ids", b.ids).finish();
    return map_done(send_post("/v1/account/unlocks", body));
  }

 private:
  // Sends the written body and wipes it before the answer is looked at.
  ServiceAnswer send_post(std::string_view path, WipingText& body) {
    // The body is wiped as soon as post returns, before the caller reads the answer. The view
    // given to post must not be kept past that point.
    auto answer = post(path, body.view());
    body.wipe();
    return answer;
  }

  // This four-field body is shared by session_access and session_renew.
  static void session_body(WipingText& body, const SessionPassBody& b) {
    BodyWriter(body).text("session", b.session).text("renew", b.renew).text("start", b.start)
        .text("version", b.version).finish();
  }

  ServiceResult<SecretBuffer> pass_op(std::string_view path, const SessionPassBody& b) {
    WipingText body;
    session_body(body, b);
    return map_answer(send_post(path, body), read_pass_answer);
  }

  // Builds a one-field object, e.g. {"code":"..."}, and sends it to the given path.
  ServiceResult<void> single(std::string_view path, std::string_view name, std::string_view value) {
    WipingText body;
    BodyWriter(body).text(name, value).finish();
    return map_done(send_post(path, body));
  }

  ServiceResult<void> post_email(std::string_view path, std::string_view email) { return single(path, "email", email); }
};

// A client for the internet service. Requests go to the service endpoint's host, port and base
// path, while the notice is fetched from its own endpoint.
class HttpsAccountClient final : public RequestClient {
 public:
  HttpsAccountClient(ServiceEndpoint service, std::optional<ServiceEndpoint> notice)
      : service_(std::move(service)), notice_(std::move(notice)) {}

  // This is the only request that carries extra headers, and its path is fixed.
  ServiceAnswer world_login_post(std::string_view body, std::span<const RequestHeader> headers) override {
    return https_request(tls_, target(), "POST", "/v1/world-login/grant", body, RequestOptions{}, headers);
  }
  ServiceAnswer get_notice() override {
    // Without a notice endpoint, nothing is sent and the failure is marked not offline.
    if (!notice_) return std::unexpected(ServiceFailure{false});
    HttpsTarget t{notice_->host, notice_->port, {}};
    // The notice endpoint's base path is the whole request path; an empty one becomes "/".
    std::string path = notice_->base_path.empty() ? "/" : notice_->base_path;
    return https_request(tls_, t, "GET", path, std::nullopt, RequestOptions{}, {});
  }
  ServiceAnswer request_with(std::string_view method, std::string_view path, std::optional<std::string_view> body,
                             const RequestOptions& options) override {
    return https_request(tls_, target(), method, path, body, options, {});
  }

 private:
  // Builds the host, port and base path that every service request goes to.
  HttpsTarget target() const { return {service_.host, service_.port, service_.base_path}; }
  ServiceEndpoint service_;
  std::optional<ServiceEndpoint> notice_;
  std::optional<net::TlsConfig> tls_;  // built on the first request
};

// A client for the plain HTTP service on a loopback socket address, with every request bounded by
// kRequestDeadline.
class LocalAccountClient final : public RequestClient {
 public:
  LocalAccountClient(net::SocketAddress address, std::optional<std::string> notice_path)
      : address_(address), notice_path_(std::move(notice_path)) {}

  // World sign-in needs the service on the internet: nothing is sent.
  ServiceAnswer world_login_post(std::string_view, std::span<const RequestHeader>) override {
    return std::unexpected(ServiceFailure{false});
  }
  ServiceAnswer get_notice() override {
    // The notice path, when set, always begins with "/", as checked in new_account_client.
    if (!notice_path_) return std::unexpected(ServiceFailure{false});
    return plain_request(address_, kRequestDeadline, "GET", *notice_path_, std::nullopt, RequestOptions{});
  }
  ServiceAnswer request_with(std::string_view method, std::string_view path, std::optional<std::string_view> body,
                             const RequestOptions& options) override {
    // Plain requests take the request options but never any extra headers.
    return plain_request(address_, kRequestDeadline, method, path, body, options);
  }

 private:
  net::SocketAddress address_;
  std::optional<std::string> notice_path_;
};

// Sends nothing; every request fails as if no usable answer came.
class SilentClient final : public RequestClient {
 public:
  // Each request fails as not offline, so failure_code maps it to kNoUsableAnswer.
  ServiceAnswer world_login_post(std::string_view, std::span<const RequestHeader>) override {
    return std::unexpected(ServiceFailure{false});
  }
  ServiceAnswer get_notice() override { return std::unexpected(ServiceFailure{false}); }
  ServiceAnswer request_with(std::string_view, std::string_view, std::optional<std::string_view>,
                             const RequestOptions&) override {
    return std::unexpected(ServiceFailure{false});
  }
};

// These messages are returned as they stand from the address parsers and client constructors.
constexpr std::string_view kNeedsHttps = "the account service address must start with https://";
constexpr std::string_view kLocalShape = "a developer service address is like http://127.0.0.1:8787";
constexpr std::string_view kLocalOnly = "plain HTTP is only for a service on this PC (127.0.0.1)";

// An empty text is not all digits, so an empty port or scope is refused.
bool all_digits(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "a.b.c.d:port", "[v6]:port" or "[v6%scope]:port"; nothing else.
std::optional<net::SocketAddress> parse_socket_address(std::string_view text) {
  // The split is at the last colon, so in "[::1]:8787" the colons inside the brackets stay in the
  // host.
  net::SocketAddress sa;
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view port_text = text.substr(colon + 1);
  // Five digits at most keeps stoul from overflowing. The range is then checked, so "70000" is
  // refused.
  if (!all_digits(port_text) || port_text.size() > 5) return std::nullopt;
  unsigned long port = std::stoul(std::string(port_text));
  if (port > 65535) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.starts_with('[')) {
    if (!host.ends_with(']')) return std::nullopt;
    // Strips the brackets, e.g. "[fe80::1%3]" becomes "fe80::1%3", before the scope is split off.
    host = host.substr(1, host.size() - 2);
    std::uint32_t scope = 0;
    if (auto pct = host.find('%'); pct != std::string_view::npos) {
      std::string_view scope_text = host.substr(pct + 1);
      // The scope is at most ten digits and must fit in 32 bits, e.g. "%3" gives sin6_scope_id 3.
      if (!all_digits(scope_text) || scope_text.size() > 10) return std::nullopt;
      unsigned long long s = std::stoull(std::string(scope_text));
      if (s > UINT32_MAX) return std::nullopt;
      scope = static_cast<std::uint32_t>(s);
      host = host.substr(0, pct);
    }
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<std::uint16_t>(port));
    a.sin6_scope_id = scope;
    if (inet_pton(AF_INET6, std::string(host).c_str(), &a.sin6_addr) != 1) return std::nullopt;
    std::memcpy(&sa.storage, &a, sizeof a);
    sa.length = sizeof a;
    return sa;
  }
  // Without brackets, the host must be an IPv4 address that inet_pton reads, so "localhost:8787"
  // is refused.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, std::string(host).c_str(), &a.sin_addr) != 1) return std::nullopt;
  std::memcpy(&sa.storage, &a, sizeof a);
  sa.length = sizeof a;
  return sa;
}

// An IPv4 address is judged by is_loopback. For IPv6, IN6_IS_ADDR_LOOPBACK holds only for ::1.
bool strict_loopback(const net::SocketAddress& sa) {
  if (sa.storage.ss_family == AF_INET) return sa.is_loopback();
  // ::1 exactly; a v4-mapped 127.0.0.1 is not this PC's loopback form here.
  auto* a = reinterpret_cast<const sockaddr_in6*>(&sa.storage);
  return IN6_IS_ADDR_LOOPBACK(&a->sin6_addr);
}

}  // namespace

// The scheme match is case-sensitive. The authority runs up to the first "/" and the port follows
// its last colon, defaulting to 443.
std::expected<ServiceEndpoint, std::string> parse_service_address(std::string_view address) {
  if (!address.starts_with("https://")) return std::unexpected(std::string(kNeedsHttps));
  std::string_view rest = address.substr(8);
  std::string_view authority = rest;
  std::string_view path;
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    path = rest.substr(slash);
  }
  std::uint16_t port = 443;
  std::string_view host = authority;
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    auto p = net::parse_port(authority.substr(colon + 1));
    if (!p) return std::unexpected(std::string("the address has a bad port"));
    port = *p;
    host = authority.substr(0, colon);
  }
  // Only letters, digits, "-" and "." are allowed, so user info ("@") and bracketed IPv6 hosts are
  // refused.
  bool host_ok = !host.empty() && host.size() <= 253 && host.front() != '-' && host.front() != '.' &&
                 std::all_of(host.begin(), host.end(), [](char c) {
                   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
                 });
  if (!host_ok) return std::unexpected(std::string("the address has a bad host name"));
  while (path.ends_with('/')) path.remove_suffix(1);
  // Trailing slashes are already gone, so "/api/" is kept as "/api" and a bare "/" as an empty
  // path. A "?" or "%" is refused.
  bool path_ok = std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-./_~").find(c) != std::string_view::npos;
  });
  if (!path_ok) return std::unexpected(std::string("the address has a bad path"));
  return ServiceEndpoint{net::ascii_lower(host), std::string(path), port};
}

std::expected<std::unique_ptr<AccountClient>, std::string> local_plain_client(std::string_view socket_address,
                                                                             std::optional<std::string> notice_path) {
  // A text that does not parse gives the shape hint; an address that parses but is not loopback
  // gives the local-only message.
  auto sa = parse_socket_address(socket_address);
  if (!sa) return std::unexpected(std::string(kLocalShape));
  if (!strict_loopback(*sa)) return std::unexpected(std::string(kLocalOnly));
  return std::make_unique<LocalAccountClient>(*sa, std::move(notice_path));
}

std::expected<std::unique_ptr<AccountClient>, std::string> new_account_client(
    std::string_view service_address, std::optional<std::string_view> notice) {
  if (service_address.size() >= 7 && service_address.starts_with("http://")) {
    std::optional<std::string> notice_path;
    if (notice && notice->starts_with('/')) notice_path = std::string(*notice);
    std::string_view rest = service_address.substr(7);
    while (rest.ends_with('/')) rest.remove_suffix(1);
    return local_plain_client(rest, std::move(notice_path));
  }
  auto service = parse_service_address(service_address);
  if (!service) return std::unexpected(service.error());
  std::optional<ServiceEndpoint> notice_endpoint;
  // For the HTTPS client, a notice must itself be a valid https address or the whole construction
  // fails with its message.
  if (notice) {
    auto n = parse_service_address(*notice);
    if (!n) return std::unexpected(n.error());
    notice_endpoint = std::move(*n);
  }
  return std::make_unique<HttpsAccountClient>(std::move(*service), std::move(notice_endpoint));
}

// Builds an HTTPS client from endpoints that are already parsed, with no further checks.
std::unique_ptr<AccountClient> new_https_client(ServiceEndpoint service, std::optional<ServiceEndpoint> notice) {
  return std::make_unique<HttpsAccountClient>(std::move(service), std::move(notice));
}

// The silent client never sends anything.
std::unique_ptr<AccountClient> new_silent_client() { return std::make_unique<SilentClient>(); }

}  // namespace brusk::account
