#pragma once
// The launcher's one interface to the maker's account service, and the raw
// request interface (`ServiceTransport`) that the chat rooms and the role
// display use over the same clients.
//
// Text arguments are borrowed for the length of one call; every copy a
// client makes of them (the request body, header values) is wiped before it
// is released. Answers that carry secrets (sign-in keys, passes, session
// tokens) hold them in `SecretBuffer`s.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account/board.h"
#include "account/news_feed.h"
#include "brusk-basics/secret.h"

namespace brusk::account {

using basics::SecretBuffer;

// The failure code of an operation: 0 to 13 are the service's error words
// (0 bad-request, 1 bad-proof, 2 proof-reused, 3 not-supported,
// 4 signed-in-elsewhere, 5 session-ended, 6 update-needed, 7 banned, 8 busy,
// 9 store-unavailable, 10 internal, 11 world-full, 12 world-down,
// 13 sign-in-again); 15: the request could not be made (no connection);
// 16: no usable answer.
using ServiceErrorCode = std::uint8_t;
inline constexpr ServiceErrorCode kBadRequest = 0;
inline constexpr ServiceErrorCode kInternal = 10;
inline constexpr ServiceErrorCode kNoConnection = 15;
inline constexpr ServiceErrorCode kNoUsableAnswer = 16;

// The code of an error word, by exact comparison; any other word gives 10.
ServiceErrorCode error_word_code(std::string_view word);

template <class T>
using ServiceResult = std::expected<T, ServiceErrorCode>;

// ---- transport contract ----------------------------------------------------

// A request that got an answer: any status (a 404 or a 500 too) and the body.
struct ServiceReply {
  std::uint16_t status = 0;
  SecretBuffer body;
  // The answer passed the cap and the body is its first bytes, cut after a
  // whole character (only asked for with `keep_cut_answer`).
  bool cut = false;
};
// A request that got none. `offline`: no connection could be made because the
// name lookup failed or every address was unreachable (code 15); false for
// every other failure (code 16). `too_large`: the answer came but passed the
// answer cap (a failure of code 16 all the same).
struct ServiceFailure {
  bool offline = false;
  bool too_large = false;
};
using ServiceAnswer = std::expected<ServiceReply, ServiceFailure>;

struct RequestOptions {
  // Sent as Accept, and as Content-Type when there is a body. Absent:
  // "application/json".
  std::optional<std::string> media_type;
  // Sent as "Authorization: Bearer <token>" when present.
  std::optional<SecretBuffer> bearer;
  // An answer past the cap comes back cut (`ServiceReply::cut`) instead of
  // failing, for a reader that can use the lines that came whole.
  bool keep_cut_answer = false;
};

// One extra header line. Only `x-brusk-session`, `x-brusk-renew` and
// "x-post-" followed by letters a-z pass; values must not hold CR, LF or NUL.
struct RequestHeader {
  std::string name;
  SecretBuffer value;
};

class ServiceTransport {
 public:
  virtual ~ServiceTransport() = default;
  // POST /v1/world-login/grant with exactly the given header lines.
  virtual ServiceAnswer world_login_post(std::string_view body,
                                         std::span<const RequestHeader> headers) = 0;
  // POST of a JSON body to a path, default options.
  virtual ServiceAnswer post(std::string_view path, std::string_view body) = 0;
  // GET of the notice address; fails at once without one.
  virtual ServiceAnswer get_notice() = 0;
  // Any method, an optional body, the given options; no extra headers.
  virtual ServiceAnswer request_with(std::string_view method, std::string_view path,
                                     std::optional<std::string_view> body,
                                     const RequestOptions& options) = 0;
};

// ---- request records (fields written in this order) ------------------------

struct WorldGrantBody {
  std::string_view start;
  std::string_view service_id;
};
struct SessionStartBody {
  std::string_view store;  // "account", "steam-returning" or "steam"
  std::string_view proof;
  std::string_view start;
  std::string_view version;
  std::string_view link;  // left out when empty
};
struct SessionPassBody {
  std::string_view session;
  std::string_view renew;
  std::string_view start;
  std::string_view version;
};
struct LobbyPassBody {
  std::string_view session;
  std::string_view renew;
  std::string_view start;
  std::string_view lobby;
  std::string_view role;
};
struct TradeSessionBody {
  std::string_view session;
  std::string_view renew;
  std::string_view start;
  std::string_view install;
};
struct SessionEndBody {
  std::string_view session;
  std::string_view renew;
};
struct SignUpBody {
  std::string_view email;
  std::string_view password;
  std::string_view version;
  std::string_view invite;        // left out when empty
  std::string_view display_name;  // left out when empty
  bool adult = false;
};
struct SignInBody {
  std::string_view email;
  std::string_view password;
  std::string_view version;
};
struct NewPasswordBody {
  std::string_view code;
  std::string_view password;
};
struct IconBody {
  std::string_view key;
  std::string_view icon;
};
struct TradePassBody {
  std::string_view key;
  std::string_view install;
};
struct UnlocksBody {
  std::string_view key;
  std::span<const std::string> ids;
};

// ---- answers ----------------------------------------------------------------

struct WorldLoginGrantAnswer {
  SecretBuffer grant;
  std::optional<std::string> lobby_code;
};
struct StartAnswer {
  SecretBuffer pass;
  SecretBuffer session;
  SecretBuffer renew;
  std::uint64_t renew_every = 0;
  SecretBuffer returning;  // may be empty
  bool link_refused = false;
};
struct AccessPassAnswer {
  SecretBuffer pass;
  std::uint64_t expires_at = 0;
};
struct SignInAnswer {
  SecretBuffer key;
  bool verified = false;
  std::optional<std::string> display_name;
  std::optional<std::string> icon;
  std::vector<std::string> unlocks;
};

// Why `session_access` gave no pass: 403 is `refused`, everything else
// `unavailable`.
enum class AccessRefusal : std::uint8_t { refused, unavailable };

// ---- the interface ----------------------------------------------------------

class AccountApi {
 public:
  virtual ~AccountApi() = default;

  // 1. POST /v1/world-login/grant with x-brusk-session and x-brusk-renew.
  //    Every failure without an error word is 16.
  virtual ServiceResult<WorldLoginGrantAnswer> world_login_grant(std::string_view session,
                                                                 std::string_view renew,
                                                                 const WorldGrantBody& body) = 0;
  // 2 to 6: the running game's pass session.
  virtual ServiceResult<StartAnswer> session_start(const SessionStartBody& body) = 0;
  virtual ServiceResult<SecretBuffer> session_renew(const SessionPassBody& body) = 0;
  virtual ServiceResult<SecretBuffer> lobby_pass(const LobbyPassBody& body) = 0;
  virtual ServiceResult<SecretBuffer> trade_session_pass(const TradeSessionBody& body) = 0;
  virtual std::expected<AccessPassAnswer, AccessRefusal> session_access(
      const SessionPassBody& body) = 0;
  // 7. The outcome is dropped.
  virtual void session_end(const SessionEndBody& body) = 0;
  // 8 to 10: nothing on any failure.
  virtual std::optional<Board> features() = 0;
  virtual std::optional<NewsFeed> news() = 0;
  virtual std::optional<std::string> service_notice() = 0;
  // 11 to 21: the player's account.
  virtual ServiceResult<bool> sign_up(const SignUpBody& body) = 0;  // mail_sent
  virtual ServiceResult<SignInAnswer> sign_in(const SignInBody& body) = 0;
  virtual ServiceResult<void> sign_out_all(std::string_view key) = 0;
  virtual ServiceResult<void> ask_reset(std::string_view email) = 0;
  virtual ServiceResult<void> verify_mail(std::string_view code) = 0;
  virtual ServiceResult<void> ask_verify_mail(std::string_view email) = 0;
  virtual ServiceResult<void> set_password(const NewPasswordBody& body) = 0;
  virtual ServiceResult<SecretBuffer> social_pass(std::string_view key) = 0;
  virtual ServiceResult<void> set_icon(const IconBody& body) = 0;
  virtual ServiceResult<SecretBuffer> trade_pass(const TradePassBody& body) = 0;
  virtual ServiceResult<void> report_unlocks(const UnlocksBody& body) = 0;
};

// A client that is both: every real client is.
class AccountClient : public AccountApi, public ServiceTransport {};

// ---- construction -----------------------------------------------------------

// A checked https service address. `base_path` is empty or begins with "/"
// and does not end with "/".
struct ServiceEndpoint {
  std::string host;
  std::string base_path;
  std::uint16_t port = 443;
  bool operator==(const ServiceEndpoint&) const = default;
};

// Checks and splits an "https://" address; the message on refusal.
std::expected<ServiceEndpoint, std::string> parse_service_address(std::string_view address);

// "http://" + loopback socket address: the plain client for a service on
// this PC; anything else: the HTTPS client. The notice text is the notice
// address (https) or, for the plain client, a path beginning with "/".
std::expected<std::unique_ptr<AccountClient>, std::string> new_account_client(
    std::string_view service_address, std::optional<std::string_view> notice);

// The HTTPS client for an endpoint (the chat rooms build one directly).
std::unique_ptr<AccountClient> new_https_client(ServiceEndpoint service,
                                                std::optional<ServiceEndpoint> notice);

// The plain client for a loopback socket address ("127.0.0.1:8787",
// "[::1]:8787"), or "plain HTTP is only for a service on this PC (127.0.0.1)".
std::expected<std::unique_ptr<AccountClient>, std::string> local_plain_client(
    std::string_view socket_address, std::optional<std::string> notice_path);

// A client that sends nothing and answers every operation as if no usable
// answer came (a preview run's account).
std::unique_ptr<AccountClient> new_silent_client();

}  // namespace brusk::account
