#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "account/account_api.h"
#include "account/transport.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/process_flags.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::account {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kEmail = "demo@example.com";
constexpr std::string_view kPassword = "correct horse battery";

class StandInTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The demo account is given as email, password and display name joined by colons, which is why
    // sign-in later reports the display name "Demo".
    service_ = new stand_in::StandInProcess(BRUSK_STAND_IN, {"--demo-account", std::string(kEmail) + ":" + std::string(kPassword) + ":Demo"});
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(service_->running());
    // Reset clears scripted answers and the request log left by an earlier test, so requests()
    // sees only this test's traffic.
    service_->request("POST", "/control/reset");
    // The notice address is a bare path; RequestsAreExact shows it sent as GET /notice to the same
    // host.
    auto made = new_account_client(address(), "/notice");
    ASSERT_TRUE(made);
    client_ = std::move(*made);
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(service_->http_port); }
  void script(std::string_view raw, nlohmann::json extra = nlohmann::json::object()) {
    extra["raw_hex"] = basics::hex_lower(raw);
    service_->request("POST", "/control/script", extra.dump());
  }
  // Builds a minimal answer whose Content-Length matches the body; for example, status 401 with a
  // 21-byte body gives a head ending in Content-Length: 21.
  void answer(int status, std::string_view body) {
    script("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           std::string(body));
  }
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    for (const auto& h : nlohmann::json::parse(service_->body_of("GET", "/control/requests"))) {
      auto bytes = basics::hex_decode(h.get<std::string>());
      out.emplace_back(bytes->begin(), bytes->end());
    }
    return out;
  }
  // Keeps what follows the first blank line, that is, the request body.
  static std::string body_of(const std::string& raw) { return raw.substr(raw.find("\r\n\r\n") + 4); }

  static stand_in::StandInProcess* service_;
  std::unique_ptr<AccountClient> client_;
};
stand_in::StandInProcess* StandInTest::service_ = nullptr;

TEST_F(StandInTest, EveryOperationRoundTrips) {
  AccountClient& c = *client_;
  // The third field is the version text, which also appears in the sign-up body checked in
  // RequestsAreExact.
  auto signed_in = c.sign_in({kEmail, kPassword, "0.2.0"});
  ASSERT_TRUE(signed_in) << int(signed_in.error());
  EXPECT_EQ(signed_in->key.size(), 64u);
  EXPECT_TRUE(signed_in->verified);
  EXPECT_EQ(signed_in->display_name, "Demo");
  // The key is copied out of its secret buffer so later calls can take it as plain text.
  std::string key(signed_in->key.view());

  EXPECT_TRUE(c.social_pass(key));
  EXPECT_TRUE(c.trade_pass({key, "install-1"}));
  EXPECT_TRUE(c.set_icon({key, "icon:boss_ashfield"}));
  // The ids are deliberately unsorted; the next sign-in must return exactly this order.
  std::vector<std::string> ids{"b", "a"};
  EXPECT_TRUE(c.report_unlocks({key, ids}));
  // An empty unlock list is still a valid report.
  EXPECT_TRUE(c.report_unlocks({key, {}}));
  auto again = c.sign_in({kEmail, kPassword, "0.2.0"});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->unlocks, ids);

  EXPECT_TRUE(c.sign_up({"new@example.com", "long enough password", "0.2.0", "", "", true}));
  EXPECT_TRUE(c.ask_reset("new@example.com"));
  EXPECT_TRUE(c.ask_verify_mail("new@example.com"));
  EXPECT_EQ(c.verify_mail(std::string(64, 'a')).error(), 1);  // bad-proof
  EXPECT_EQ(c.set_password({std::string(64, 'a'), "another password"}).error(), 1);
  EXPECT_EQ(c.sign_in({kEmail, "wrong", "0.2.0"}).error(), 1);

  // The fields fill store, proof, start and version (here the proof is the account key);
  // RequestsAreExact shows the trailing empty field left out of the body.
  auto started = c.session_start({"account", key, "17", "0.2.0", ""});
  ASSERT_TRUE(started);
  std::string session(started->session.view()), renew(started->renew.view());
  EXPECT_TRUE(c.session_renew({session, renew, "17", "0.2.0"}));
  EXPECT_TRUE(c.lobby_pass({session, renew, "17", "lobby", "host"}));
  EXPECT_TRUE(c.trade_session_pass({session, renew, "17", "install-1"}));
  EXPECT_TRUE(c.session_access({session, renew, "17", "0.2.0"}));
  // session_end returns nothing to check; its effect shows in the next two calls.
  c.session_end({session, renew});
  EXPECT_EQ(c.session_renew({session, renew, "17", "0.2.0"}).error(), 5);  // session-ended
  // session_access reports its own refusal type instead of a numeric code.
  EXPECT_EQ(c.session_access({session, renew, "17", "0.2.0"}).error(), AccessRefusal::refused);

  auto board = c.features();
  ASSERT_TRUE(board);
  EXPECT_TRUE(board->sign_up_open);
  auto news = c.news();
  ASSERT_TRUE(news);
  EXPECT_EQ(news->items.at(0).id, "stand-in");
  EXPECT_EQ(c.service_notice(), "stand-in notice");
  // Signing out everywhere invalidates the key, so the next social pass is refused with code 1.
  EXPECT_TRUE(c.sign_out_all(key));
  EXPECT_EQ(c.social_pass(key).error(), 1);

  // World sign-in needs the service on the internet: nothing is sent.
  service_->request("POST", "/control/reset");
  // Over plain http the world grant fails with 16 on the client side; the reset just before means
  // the empty log proves no byte was sent.
  EXPECT_EQ(c.world_login_grant("session", "renew", {"17", "world-1"}).error(), 16);
  EXPECT_TRUE(requests().empty());
}

TEST_F(StandInTest, RequestsAreExact) {
  const std::string host = "127.0.0.1:" + std::to_string(service_->http_port);
  (void)client_->sign_up({"a@b.c", "pass\"word\n", "0.2.0", "", "", false});
  (void)client_->session_start({"steam", "proof", "9", "0.2.0", ""});
  (void)client_->report_unlocks({"k", {}});
  (void)client_->service_notice();
  // The options replace the Accept value and add a bearer token, both written into the request
  // head.
  RequestOptions options;
  options.media_type = "text/plain";
  options.bearer = SecretBuffer("token-1");
  (void)client_->request_with("GET", "/rooms", std::nullopt, options);
  auto sent = requests();
  // Each of the five calls sends exactly one request.
  ASSERT_EQ(sent.size(), 5u);
  // Content-Type and Content-Length appear only when there is a body; 75 is the byte length of the
  // JSON shown, where the password's quote and newline are escaped. The two empty sign-up fields
  // are absent from the body.
  EXPECT_EQ(sent[0], "POST /v1/account/sign-up HTTP/1.1\r\nHost: " + host +
                         "\r\nUser-Agent: kalum-brusk-launcher\r\nAccept: application/json\r\nConnection: close\r\n"
                         "Content-Type: application/json\r\nContent-Length: 75\r\n\r\n"
                         R"({"email":"a@b.c","password":"pass\"word\n","version":"0.2.0","adult":false})");
  EXPECT_EQ(body_of(sent[1]), R"({"store":"steam","proof":"proof","start":"9","version":"0.2.0"})");
  EXPECT_EQ(body_of(sent[2]), R"({"key":"k","ids":[]})");
  // A bodiless GET ends its head right after Connection.
  EXPECT_EQ(sent[3], "GET /notice HTTP/1.1\r\nHost: " + host +
                         "\r\nUser-Agent: kalum-brusk-launcher\r\nAccept: application/json\r\nConnection: close\r\n\r\n");
  // Authorization follows Connection and carries the token after "Bearer ".
  EXPECT_EQ(sent[4], "GET /rooms HTTP/1.1\r\nHost: " + host +
                         "\r\nUser-Agent: kalum-brusk-launcher\r\nAccept: text/plain\r\nConnection: close\r\n"
                         "Authorization: Bearer token-1\r\n\r\n");

  // A bearer token that could split the head fails before anything is sent.
  service_->request("POST", "/control/reset");
  // A newline in the token, or CR LF in the media type, would start a new header line, so
  // request_with refuses both and the log stays empty.
  options.bearer = SecretBuffer("a\nb");
  EXPECT_FALSE(client_->request_with("GET", "/rooms", std::nullopt, options));
  options.media_type = "text/plain\r\nX: y";
  options.bearer.reset();
  EXPECT_FALSE(client_->request_with("GET", "/rooms", std::nullopt, options));
  EXPECT_TRUE(requests().empty());
}

TEST_F(StandInTest, AnswerToCodeTable) {
  struct Case {
    int status;
    std::string body;
    int code;  // -1: done
  };
  // Only a 200 whose body is exactly one JSON value succeeds; an empty body or trailing text gives
  // 16. 201 and 204 give 10. A readable error word gives its index in words (bad-proof 1, busy 8).
  // An error body with an extra key, or an unknown word, gives 10, except under 503, where it
  // gives 16.
  const std::vector<Case> cases = {
      {200, "", 16},     {200, "{}", -1},   {200, "null", -1},   {200, " true ", -1},
      {200, "{} x", 16}, {204, "", 10},     {201, "{}", 10},     {401, R"({"error":"bad-proof"})", 1},
      {409, R"({"error":"busy","detail":1})", 10},                {503, R"({"error":"busy","detail":1})", 16},
      {503, "", 16},     {500, R"({"error":"busy"})", 8},         {400, R"({"error":"no-such-word"})", 10},
      {401, R"({"other":1})", 10},
  };
  for (const auto& c : cases) {
    answer(c.status, c.body);
    auto got = client_->sign_out_all("k");
    if (c.code < 0) {
      EXPECT_TRUE(got) << c.status << " " << c.body;
    } else {
      ASSERT_FALSE(got) << c.status << " " << c.body;
      EXPECT_EQ(got.error(), c.code) << c.status << " " << c.body;
    }
  }
  const char* words[] = {"bad-request", "bad-proof", "proof-reused", "not-supported", "signed-in-elsewhere",
                         "session-ended", "update-needed", "banned", "busy", "store-unavailable", "internal",
                         "world-full", "world-down", "sign-in-again"};
  // With status 400 each word maps to its position in the list, 0 through 13.
  for (int i = 0; i < 14; ++i) {
    answer(400, std::string(R"({"error":")") + words[i] + "\"}");
    EXPECT_EQ(client_->social_pass("k").error(), i) << words[i];
  }
  // A 200 pass answer carrying an unknown key is refused as unreadable, 16.
  answer(200, R"({"pass":"p","extra":1})");
  EXPECT_EQ(client_->social_pass("k").error(), 16);
  // session_access turns a 404 into AccessRefusal::unavailable rather than a numeric code.
  answer(404, "{}");
  EXPECT_EQ(client_->session_access({"s", "r", "1", "v"}).error(), AccessRefusal::unavailable);
  // features refuses a board whose v is not 1, and also a valid board under status 500.
  answer(200, R"({"v":2})");
  EXPECT_FALSE(client_->features());
  answer(200, R"({"revision":3,"v":1,"sign_up_open":false,"sign_up_open":true})");
  auto last_wins = client_->features();
  ASSERT_TRUE(last_wins);
  EXPECT_TRUE(last_wins->sign_up_open);
  answer(500, R"({"v":1})");
  EXPECT_FALSE(client_->features());
  // The service notice is capped at 4096 bytes: exactly 4096 comes back whole, 4097 fails.
  answer(200, std::string(4096, 'n'));
  EXPECT_EQ(client_->service_notice()->size(), 4096u);
  answer(200, std::string(4097, 'n'));
  EXPECT_FALSE(client_->service_notice());
}

TEST_F(StandInTest, SizeCapEncodingsAndBrokenAnswers) {
  const std::string head = "HTTP/1.1 200 OK\r\n\r\n{}";
  // head is 21 bytes, so 65515 spaces make the whole answer exactly 65536 bytes, the largest that
  // passes; one byte more fails with 16.
  script(head + std::string(65536 - head.size(), ' '));
  EXPECT_TRUE(client_->sign_out_all("k"));
  script(head + std::string(65537 - head.size(), ' '));
  EXPECT_EQ(client_->sign_out_all("k").error(), 16);
  // Transfer-Encoding is refused even beside a valid Content-Length.
  script("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(client_->sign_out_all("k").error(), 16);

  // The transport tells an answer past the cap from other failures.
  const auto found = net::net_connect("127.0.0.1", static_cast<std::uint16_t>(service_->http_port));
  ASSERT_TRUE(found && !found->empty());
  script(head + std::string(65536 - head.size(), ' '));
  EXPECT_TRUE(plain_request(found->front(), 5s, "GET", "/v1/x", std::nullopt, {}));
  script(head + std::string(65537 - head.size(), ' '));
  const auto over = plain_request(found->front(), 5s, "GET", "/v1/x", std::nullopt, {});
  ASSERT_FALSE(over);
  // too_large set with offline clear is how a size overflow is told apart from a network failure.
  EXPECT_TRUE(over.error().too_large);
  EXPECT_FALSE(over.error().offline);
  // Asked for, an answer past the cap comes back cut, after its last whole
  // character (here an emoji whose first byte is the cap's last).
  const std::string long_head = "HTTP/1.1 200 OK\r\nContent-Length: 100004\r\n\r\n";
  const std::string before(65535 - long_head.size(), 'a');
  script(long_head + before + "\xF0\x9F\x98\x80" + std::string(100000 - before.size(), 'b'));
  RequestOptions keep_cut;
  keep_cut.keep_cut_answer = true;
  const auto cut = plain_request(found->front(), 5s, "GET", "/v1/x", std::nullopt, keep_cut);
  ASSERT_TRUE(cut) << cut.error().too_large;
  EXPECT_EQ(cut->status, 200);
  EXPECT_TRUE(cut->cut);
  // The body is exactly before, 65535 minus the head's size in a characters, with no emoji byte.
  EXPECT_EQ(cut->body.view(), before);
  // A whole answer is not marked; a head past the cap still fails.
  script(head + std::string(65536 - head.size(), ' '));
  const auto whole = plain_request(found->front(), 5s, "GET", "/v1/x", std::nullopt, keep_cut);
  ASSERT_TRUE(whole);
  EXPECT_FALSE(whole->cut);
  script("HTTP/1.1 200 OK\r\nX-Long: " + std::string(70000, 'x') + "\r\n\r\n{}");
  const auto long_head_answer = plain_request(found->front(), 5s, "GET", "/v1/x", std::nullopt, keep_cut);
  ASSERT_FALSE(long_head_answer);
  EXPECT_TRUE(long_head_answer.error().too_large);
  script("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}");
  // A chunked answer fails without too_large, so it counts as a broken answer rather than an
  // oversized one.
  const auto broken = plain_request(found->front(), 5s, "GET", "/v1/x", std::nullopt, {});
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().too_large);
  script("");  // accepted, then closed without a byte
  EXPECT_EQ(client_->sign_out_all("k").error(), 16);
  // A body that is not valid UTF-8 is refused as unreadable, 16.
  script("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n\xFF}");
  EXPECT_EQ(client_->sign_out_all("k").error(), 16);
}

TEST_F(StandInTest, KeptOpenAndStalledAnswersEndAtTheDeadline) {
  net::SocketAddress to;
  {
    // The address is looked up once in its own scope and reused for every call below.
    auto found = net::net_connect("127.0.0.1", static_cast<std::uint16_t>(service_->http_port));
    ASSERT_TRUE(found && !found->empty());
    to = found->front();
  }
  script("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", {{"then", "hold"}});
  auto start = Clock::now();
  // With Content-Length the answer is complete, yet plain_request returns only after the 1 s
  // deadline, hence at least 950 ms; it still succeeds.
  auto with_length = plain_request(to, 1s, "POST", "/v1/x", "{}", {});
  EXPECT_TRUE(with_length);
  EXPECT_GE(Clock::now() - start, 950ms);
  script("HTTP/1.1 200 OK\r\n\r\n{}", {{"then", "hold"}});
  // Without Content-Length the body ends only when the connection closes; held open past the
  // deadline, the request fails.
  EXPECT_FALSE(plain_request(to, 1s, "POST", "/v1/x", "{}", {}));
  // Only a status line is sent before the hold, so the head never completes.
  script("HTTP/1.1 200 OK\r\n", {{"then", "hold"}, {"delay_ms", 0}});
  start = Clock::now();
  auto stalled = plain_request(to, 1s, "POST", "/v1/x", "{}", {});
  EXPECT_FALSE(stalled);
  // The stalled request must give up near the 1 s deadline; 1300 ms leaves slack for scheduling.
  EXPECT_LT(Clock::now() - start, 1300ms);
}

TEST_F(StandInTest, NetworkBlockFailsAtOnce) {
  // EXPECT_EXIT runs the block in a child process, so set_network_blocked never affects the
  // parent. The exit code folds both checks into one result: the plain client must fail with 16
  // and the https client, aimed at port 1, with 15.
  EXPECT_EXIT(
      {
        basics::set_network_blocked();
        auto plain = client_->sign_out_all("k");
        auto https = new_account_client("https://localhost:1", std::nullopt);
        auto secure = (*https)->sign_out_all("k");
        std::exit(!plain && plain.error() == 16 && !secure && secure.error() == 15 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(requests().empty());
}

// Runs once per authority: "right" is made for localhost, "wrong" for another host name, so the
// TLS host check decides the outcome. The authority-making processes are scoped so each is gone
// before the servers start.
TEST(AccountHttps, TestAuthorityRightAndWrongHost) {
  auto folder = fs::temp_directory_path() / ("account-tls-" + std::to_string(::getpid()));
  fs::create_directories(folder / "right");
  fs::create_directories(folder / "wrong");
  { stand_in::StandInProcess m(BRUSK_STAND_IN, {"--make-test-authority", (folder / "right").string(), "localhost"}); }
  { stand_in::StandInProcess m(BRUSK_STAND_IN, {"--make-test-authority", (folder / "wrong").string(), "other.invalid"}); }
  for (const char* sub : {"right", "wrong"}) {
    // SSL_CERT_FILE is pointed at the matching CA file on each pass and cleared after the loop.
    auto dir = folder / sub;
    ::setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
    stand_in::StandInProcess server(BRUSK_STAND_IN, {"--tls-port", "0", "--cert", (dir / "server.pem").string(), "--key",
                                                     (dir / "server.key").string(), "--demo-account",
                                                     std::string(kEmail) + ":" + std::string(kPassword)});
    ASSERT_GT(server.https_port, 0);
    std::string base = "https://localhost:" + std::to_string(server.https_port);
    // The /api/ prefix is put before every service path, as the sign-in request line checked below
    // shows.
    auto client = new_account_client(base + "/api/", base + "/notice");
    ASSERT_TRUE(client);
    auto signed_in = (*client)->sign_in({kEmail, kPassword, "0.2.0"});
    if (std::string(sub) == "wrong") {
      ASSERT_FALSE(signed_in);
      // A certificate for the wrong host fails like a broken connection, 16.
      EXPECT_EQ(signed_in.error(), 16);
      continue;
    }
    ASSERT_TRUE(signed_in) << int(signed_in.error());
    EXPECT_EQ((*client)->service_notice(), "stand-in notice");
    auto grant = (*client)->world_login_grant("session-token", "renew-token", {"17", "world-1"});
    ASSERT_TRUE(grant) << int(grant.error());
    EXPECT_FALSE(grant->lobby_code);
    // Extra header names: only the three kinds pass.
    std::vector<RequestHeader> headers;
    // x-post- followed by lower-case letters passes; an empty suffix, an upper-case letter, a
    // digit, or a wrong-case session header name is refused.
    headers.push_back({"x-post-abc", SecretBuffer("v")});
    EXPECT_TRUE((*client)->world_login_post("{}", headers));
    for (const char* bad : {"x-post-", "x-post-Abc", "x-post-a1", "X-Brusk-Session"}) {
      headers[0].name = bad;
      EXPECT_FALSE((*client)->world_login_post("{}", headers)) << bad;
    }
    // A value containing CR LF is refused even under an allowed name.
    headers[0] = {"x-brusk-session", SecretBuffer("a\r\nb")};
    EXPECT_FALSE((*client)->world_login_post("{}", headers));

    auto body = server.body_of("GET", "/control/requests");
    auto list = nlohmann::json::parse(body);
    // Four requests reached the server: sign-in, notice, grant and the one accepted post; the
    // refused posts sent nothing.
    ASSERT_EQ(list.size(), 4u);
    auto first = basics::hex_decode(list[0].get<std::string>());
    std::string raw(first->begin(), first->end());
    EXPECT_TRUE(raw.starts_with("POST /api/v1/account/sign-in HTTP/1.1\r\nHost: localhost:" +
                                std::to_string(server.https_port) + "\r\n"));
    // The grant is the third request. Its session and renew headers must carry exactly the values
    // shown, and its body holds the start and service id.
    auto third = basics::hex_decode(list[2].get<std::string>());
    std::string grant_raw(third->begin(), third->end());
    EXPECT_NE(grant_raw.find("\r\nx-brusk-session: c2Vzc2lvbi10b2tlbg\r\nx-brusk-renew: cmVuZXctdG9rZW4\r\n"),
              std::string::npos);
    EXPECT_TRUE(grant_raw.ends_with(R"({"start":"17","service_id":"world-1"})"));
  }
  ::unsetenv("SSL_CERT_FILE");
  // Removes both authority folders.
  fs::remove_all(folder);
}

}  // namespace
}  // namespace brusk::account
