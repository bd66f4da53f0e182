// The request worker: its error table and stores against a scripted client,
// and whole requests through the form against the stand-in service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

#include "account/key_store.h"
#include "brusk-basics/hex.h"
#include "gatehouse/form.h"
#include "gatehouse/worker.h"
#include "tools/stand-in/stand_in_process.h"
#include "brusk-basics/testing/free_port.h"

namespace brusk::gatehouse {
namespace {

using account::ServiceResult;
using namespace std::chrono_literals;

// Tests sign_in_worker in two ways. It is run directly on the calling thread with a ScriptedClient
// whose answers and error the test sets, checking result codes and what lands in the account
// session. It also runs end to end through a SignInForm whose account talks over HTTP to a
// separately started service process. WorkerTest builds a fresh Account around a memory key store
// through SetUp, once per test and again for each error-table cell. StandInWorkerTest starts one
// service process for the whole suite, resets it before each test and gives each form a key file
// in a per-process temporary folder.
constexpr std::string_view kWorkerEmail = "demo@example.com";
constexpr std::string_view kWorkerPassword = "correct horse battery";
// A key of 64 lowercase characters that the worker accepts; one uppercase character in it makes
// sign-in fail with 14.
const std::string kKey(64, 'a');

// A client whose account operations answer as the test sets them.
struct ScriptedClient : account::AccountClient {
  // When set, every scripted account call returns this error after counting the call.
  std::optional<account::ServiceErrorCode> error;
  std::string key = kKey;
  std::optional<std::string> display_name;
  std::optional<std::string> icon;
  bool mail_sent = true;
  // Counts every scripted call, failing ones included; the local-checks test expects it to stay 0.
  int calls = 0;
  std::string last_invite, last_email, last_code;

  template <class T>
  ServiceResult<T> fail_or(T value) {
    ++calls;
    if (error) return std::unexpected(*error);
    return value;
  }
  ServiceResult<void> fail_or_done() {
    ++calls;
    if (error) return std::unexpected(*error);
    return {};
  }
  // The e-mail is recorded and the full answer is built before the error check, so last_email is
  // set even when the call fails.
  ServiceResult<account::SignInAnswer> sign_in(const account::SignInBody& b) override {
    last_email = std::string(b.email);
    account::SignInAnswer a;
    a.key = SecretBuffer(key);
    a.verified = true;
    a.display_name = display_name;
    a.icon = icon;
    a.unlocks = {"boss_ashfield"};
    return fail_or(std::move(a));
  }
  ServiceResult<bool> sign_up(const account::SignUpBody& b) override {
    // Records the invite as the worker passed it, after any trimming.
    last_invite = std::string(b.invite);
    return fail_or(mail_sent);
  }
  ServiceResult<void> ask_reset(std::string_view) override { return fail_or_done(); }
  ServiceResult<void> verify_mail(std::string_view code) override {
    last_code = std::string(code);
    return fail_or_done();
  }
  ServiceResult<void> ask_verify_mail(std::string_view) override { return fail_or_done(); }
  ServiceResult<void> set_password(const account::NewPasswordBody& b) override {
    last_code = std::string(b.code);
    return fail_or_done();
  }
  // Not used by the sign-in worker.
  ServiceResult<account::WorldLoginGrantAnswer> world_login_grant(std::string_view, std::string_view,
                                                                  const account::WorldGrantBody&) override {
    return std::unexpected(16);
  }
  ServiceResult<account::StartAnswer> session_start(const account::SessionStartBody&) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> session_renew(const account::SessionPassBody&) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> lobby_pass(const account::LobbyPassBody&) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> trade_session_pass(const account::TradeSessionBody&) override { return std::unexpected(16); }
  std::expected<account::AccessPassAnswer, account::AccessRefusal> session_access(const account::SessionPassBody&) override {
    return std::unexpected(account::AccessRefusal::unavailable);
  }
  void session_end(const account::SessionEndBody&) override {}
  std::optional<account::Board> features() override { return std::nullopt; }
  std::optional<account::NewsFeed> news() override { return std::nullopt; }
  std::optional<std::string> service_notice() override { return std::nullopt; }
  ServiceResult<void> sign_out_all(std::string_view) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> social_pass(std::string_view) override { return std::unexpected(16); }
  ServiceResult<void> set_icon(const account::IconBody&) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> trade_pass(const account::TradePassBody&) override { return std::unexpected(16); }
  ServiceResult<void> report_unlocks(const account::UnlocksBody&) override { return std::unexpected(16); }
  account::ServiceAnswer world_login_post(std::string_view, std::span<const account::RequestHeader>) override {
    return std::unexpected(account::ServiceFailure{});
  }
  account::ServiceAnswer post(std::string_view, std::string_view) override { return std::unexpected(account::ServiceFailure{}); }
  account::ServiceAnswer get_notice() override { return std::unexpected(account::ServiceFailure{}); }
  account::ServiceAnswer request_with(std::string_view, std::string_view, std::optional<std::string_view>,
                                      const account::RequestOptions&) override {
    return std::unexpected(account::ServiceFailure{});
  }
};

struct WorkerTest : ::testing::Test {
  ScriptedClient* client = nullptr;
  account::AccountHandle account;

  // gtest calls this before each test, and ServiceErrorsMapByKind calls it again for each cell.
  // That replaces the client and account, so no session state carries over. client points into the
  // client that the account now owns.
  void SetUp() override {
    auto c = std::make_unique<ScriptedClient>();
    client = c.get();
    account = std::make_shared<account::Account>("0.2.0", account::new_account_session(account::memory_key_store()),
                                                 std::move(c));
  }
  // Runs one request on this thread; its result code.
  std::uint8_t run(SignInRequest request) {
    // The worker runs on this thread, so its result must already be waiting when try_take is
    // called. A missing result fails the expectation and yields code 0.
    ResultReceiver receiver;
    const RequestKind kind = kind_of(request);
    sign_in_worker(std::move(request), account, SendSignInResult(receiver, kind), std::nullopt);
    auto m = receiver.try_take();
    EXPECT_TRUE(m);
    EXPECT_EQ(m->kind, kind);
    return m ? m->code : 0;
  }
  SignInRequest request_of(RequestKind kind) {
    switch (kind) {
      case RequestKind::SignIn: return SignInReq{std::string(kWorkerEmail), SecretBuffer(kWorkerPassword), true};
      case RequestKind::SignUp:
        // The invite carries spaces around it; the sign-up test expects them trimmed.
        return SignUpReq{std::string(kWorkerEmail), SecretBuffer(kWorkerPassword), SecretBuffer(kWorkerPassword), SecretBuffer(" inv "),
                         "Thandrel", true};
      case RequestKind::AskReset: return AskResetReq{std::string(kWorkerEmail)};
      case RequestKind::Verify: return VerifyReq{SecretBuffer(std::string(64, 'b'))};
      case RequestKind::AskVerify: return AskVerifyReq{std::string(kWorkerEmail)};
      case RequestKind::SetPassword:
        return SetPasswordReq{std::string(kWorkerEmail), SecretBuffer(std::string(64, 'b')), SecretBuffer(kWorkerPassword),
                              SecretBuffer(kWorkerPassword)};
    }
    // Reached by no RequestKind value, since every case above returns.
    return AskResetReq{};
  }
  bool invite_only() {
    // The flag is read under the session's lock.
    std::lock_guard g(account->session()->lock);
    return account->session()->session.refused_not_supported;
  }
  bool signed_in() { return account::session_key(*account->session()).has_value(); }
};

TEST_F(WorkerTest, ServiceErrorsMapByKind) {
  // Columns: SignIn, SignUp, AskReset, Verify, AskVerify, SetPassword.
  const std::vector<std::pair<std::uint8_t, std::array<std::uint8_t, 6>>> table = {
      {0, {28, 28, 28, 19, 28, 24}}, {1, {8, 8, 8, 18, 8, 18}},       {2, {28, 28, 28, 28, 28, 28}},
      {3, {11, 11, 12, 11, 22, 23}}, {4, {28, 28, 28, 28, 28, 28}},   {6, {16, 16, 16, 16, 16, 16}},
      {7, {15, 15, 15, 15, 15, 15}}, {8, {10, 10, 21, 20, 21, 21}},   {9, {14, 14, 14, 14, 14, 14}},
      {12, {28, 28, 28, 28, 28, 28}}, {15, {13, 13, 13, 13, 13, 13}}, {16, {14, 14, 14, 14, 14, 14}},
  };
  for (const auto& [error, codes] : table) {
    for (std::uint8_t k = 0; k < 6; ++k) {
      SCOPED_TRACE(testing::Message() << "error " << int(error) << " kind " << int(k));
      // Every cell starts from a fresh client and account.
      SetUp();
      client->error = error;
      const auto kind = static_cast<RequestKind>(k);
      EXPECT_EQ(run(request_of(kind)), codes[k]);
      // Only error 3 on SignIn, SignUp or Verify may set refused_not_supported; every other cell
      // must leave it false.
      const bool marks = error == 3 && (kind == RequestKind::SignIn || kind == RequestKind::SignUp ||
                                        kind == RequestKind::Verify);
      EXPECT_EQ(invite_only(), marks);
    }
  }
}

TEST_F(WorkerTest, SignInStoresKeyNameIconAndUnlocks) {
  // The surrounding spaces must be trimmed to "Thandrel", and the "icon:" prefix must be taken off
  // to leave the item id.
  client->display_name = "  Thandrel ";
  client->icon = "icon:boss_ashfield";
  EXPECT_EQ(run(request_of(RequestKind::SignIn)), kDone);
  EXPECT_TRUE(signed_in());
  auto& s = account->session()->session;
  EXPECT_EQ(s.display_name, "Thandrel");
  ASSERT_TRUE(s.icon);
  EXPECT_EQ(s.icon->item_id, "boss_ashfield");
  EXPECT_EQ(s.unlocked_items, std::vector<std::string>{"boss_ashfield"});
}

TEST_F(WorkerTest, MalformedKeyOrNameIsHandled) {
  client->key = std::string(63, 'a') + "A";
  EXPECT_EQ(run(request_of(RequestKind::SignIn)), 14);
  EXPECT_FALSE(signed_in());
  client->key = kKey;
  // A name holding '@' still signs in, but it leaves the display name unset.
  client->display_name = "bad@name";
  EXPECT_EQ(run(request_of(RequestKind::SignIn)), kDone);
  EXPECT_TRUE(signed_in());
  EXPECT_FALSE(account->session()->session.display_name);
}

TEST_F(WorkerTest, LocalProblemsNeverReachTheService) {
  // Each request fails one local check and gets its own code: a malformed e-mail 1, a short
  // password 3, a differing repeat 7, the last flag false 27, a name with '@' 25, and a code of
  // "#" or "zz" 19.
  EXPECT_EQ(run(SignInReq{"not-an-email", SecretBuffer(kWorkerPassword), true}), 1);
  EXPECT_EQ(run(SignUpReq{std::string(kWorkerEmail), SecretBuffer("short"), SecretBuffer("short"), {}, "Thandrel", true}), 3);
  EXPECT_EQ(run(SignUpReq{std::string(kWorkerEmail), SecretBuffer(kWorkerPassword), SecretBuffer("other password!"), {}, "T", true}), 7);
  EXPECT_EQ(run(SignUpReq{std::string(kWorkerEmail), SecretBuffer(kWorkerPassword), SecretBuffer(kWorkerPassword), {}, "T", false}), 27);
  EXPECT_EQ(run(SignUpReq{std::string(kWorkerEmail), SecretBuffer(kWorkerPassword), SecretBuffer(kWorkerPassword), {}, "a@b", true}), 25);
  EXPECT_EQ(run(VerifyReq{SecretBuffer("#")}), 19);
  EXPECT_EQ(run(SetPasswordReq{"", SecretBuffer("zz"), SecretBuffer(kWorkerPassword), SecretBuffer(kWorkerPassword)}), 19);
  // No request reached the client.
  EXPECT_EQ(client->calls, 0);
}

TEST_F(WorkerTest, SignUpTrimsTheInviteAndStoresMailSent) {
  client->mail_sent = true;
  EXPECT_EQ(run(request_of(RequestKind::SignUp)), kDone);
  EXPECT_EQ(client->last_invite, "inv");
  // exchange(false) reads the flag and clears it.
  EXPECT_TRUE(account->check_mail_sent.exchange(false));
}

TEST_F(WorkerTest, VerifyAndSetPassword) {
  // Verify takes the code out of a pasted link, and marks a held key checked.
  EXPECT_EQ(run(request_of(RequestKind::SignIn)), kDone);
  // The scripted sign-in answers verified, so the flag is cleared here to see Verify set it again.
  account->session()->session.mail_verified = false;
  // The code is taken from after the '#' and lowered: 64 'B' go out as 64 'b'.
  EXPECT_EQ(run(VerifyReq{SecretBuffer("https://x/#" + std::string(64, 'B'))}), kDone);
  EXPECT_EQ(client->last_code, std::string(64, 'b'));
  EXPECT_TRUE(account->session()->session.mail_verified);
  // SetPassword with an e-mail that fails its check still goes, and signs
  // this PC out.
  EXPECT_EQ(run(SetPasswordReq{"nope", SecretBuffer(std::string(64, 'c')), SecretBuffer(kWorkerPassword),
                               SecretBuffer(kWorkerPassword)}),
            kDone);
  EXPECT_FALSE(signed_in());
  // The password is still checked against an empty e-mail.
  EXPECT_EQ(run(SetPasswordReq{"nope", SecretBuffer(std::string(64, 'c')), SecretBuffer("short"), SecretBuffer("short")}),
            3);
}

// ---- against the stand-in -------------------------------------------------

class StandInWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One process for the whole suite, given a demo account as e-mail, password and display name
    // joined by ':'.
    service_ = new stand_in::StandInProcess(
        BRUSK_STAND_IN, {"--demo-account", std::string(kWorkerEmail) + ":" + std::string(kWorkerPassword) + ":Demo"});
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override {
    // Each test fails at once if the service process is not running.
    ASSERT_TRUE(service_->running());
    // Resets the service's state through its control endpoint before each test.
    service_->request("POST", "/control/reset");
    // The folder name holds the process id, so separate test processes do not share key files.
    folder_ = std::filesystem::temp_directory_path() / ("gatehouse-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    make_form("http://127.0.0.1:" + std::to_string(service_->http_port));
  }
  void TearDown() override {
    form_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(folder_, ec);
  }
  void make_form(const std::string& address) {
    auto client = account::new_account_client(address, std::nullopt);
    // An ASSERT here returns only from make_form; the test goes on with the old form.
    ASSERT_TRUE(client);
    auto session = account::new_account_session(account::key_file_store(folder_ / "account-key.dat", folder_ / "protect"));
    account_ = std::make_shared<account::Account>("0.2.0", session, std::move(*client));
    // The new form replaces any earlier one; NoConnectionSaysSo calls this twice within one test.
    form_ = new_sign_in_form(account_);
  }
  // Submits and polls until the answer is applied (at most 10 s).
  void run(RequestKind kind) {
    ASSERT_TRUE(submit_request(*form_, kind));
    const auto until = std::chrono::steady_clock::now() + 10s;
    // Polls every 5 ms. poll_sign_in_results applies an arrived answer on this thread and ends the
    // form's busy state. The assert after the loop fails if the form is still busy after 10 s.
    while (form_busy(*form_) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
      poll_sign_in_results(*form_);
    }
    ASSERT_FALSE(form_busy(*form_));
  }
  // An empty string when the form shows no message.
  std::string message() const { return form_->message ? std::string(form_->message->text) : std::string(); }
  // Builds a whole raw HTTP reply, with "X" as the reason and Content-Length equal to the JSON
  // body's size. For 409 and "signed-in-elsewhere" the body {"error":"signed-in-elsewhere"} is 31
  // bytes. The reply is sent hex-encoded to the service's script control endpoint.
  void script_error(int status, std::string_view word) {
    const std::string body = "{\"error\":\"" + std::string(word) + "\"}";
    const std::string raw = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    nlohmann::json j;
    j["raw_hex"] = basics::hex_lower(raw);
    service_->request("POST", "/control/script", j.dump());
  }

  static stand_in::StandInProcess* service_;
  std::filesystem::path folder_;
  account::AccountHandle account_;
  std::unique_ptr<SignInForm> form_;
};
stand_in::StandInProcess* StandInWorkerTest::service_ = nullptr;

TEST_F(StandInWorkerTest, SigningInClosesTheScreenAndSavesTheKey) {
  form_->email.set(kWorkerEmail);
  form_->password.set(kWorkerPassword);
  run(RequestKind::SignIn);
  EXPECT_EQ(message(), "");
  EXPECT_EQ(form_frame_step(*form_), FrameStep::Done);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "account-key.dat"));
  // A second store on the same two paths must load the very key the session holds.
  auto saved = account::key_file_store(folder_ / "account-key.dat", folder_ / "protect")->load();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->view(), account::session_key(*account_->session())->view());
  EXPECT_EQ(account_->session()->session.display_name, "Demo");
}

TEST_F(StandInWorkerTest, RefusalsShowTheirTexts) {
  struct Case {
    const char* name;
    std::string_view email, password;
    std::function<void()> before;
    std::string_view text;
  };
  // A wrong password and an unknown account must show the same text.
  const std::vector<Case> cases = {
      {"wrong password", kWorkerEmail, "not the password at all", {}, "Wrong e-mail or password."},
      {"unknown account", "nobody@example.com", kWorkerPassword, {}, "Wrong e-mail or password."},
      {"signed in elsewhere", kWorkerEmail, kWorkerPassword, [&] { script_error(409, "signed-in-elsewhere"); },
       "That didn't work. Try again soon."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Scripted errors are set before the form is filled and submitted.
    if (c.before) c.before();
    form_->email.set(c.email);
    form_->password.set(c.password);
    run(RequestKind::SignIn);
    EXPECT_EQ(message(), c.text);
    // After a refusal the form focuses the password field and stays on its main page.
    EXPECT_TRUE(form_->focus_password);
    EXPECT_EQ(form_frame_step(*form_), FrameStep::DrawMain);
  }
}

TEST_F(StandInWorkerTest, NoConnectionSaysSo) {
  // A service whose name cannot be found: no connection can be made.
  make_form("https://no-such-service.invalid");
  form_->email.set(kWorkerEmail);
  form_->password.set(kWorkerPassword);
  run(RequestKind::SignIn);
  EXPECT_EQ(message(), "You need to be online to play.");
  // The local plain client reports a refused connection as no usable answer.
  const int port = basics::testing::free_loopback_port();
  make_form("http://127.0.0.1:" + std::to_string(port));
  form_->email.set(kWorkerEmail);
  form_->password.set(kWorkerPassword);
  run(RequestKind::SignIn);
  EXPECT_EQ(message(), "The game service is not answering. Try again soon.");
}

TEST_F(StandInWorkerTest, SignUpResetAndMailCheck) {
  press_create_account(*form_);
  form_->email.set("new@example.com");
  form_->password.set("a brand new password");
  form_->repeat.set("a brand new password");
  form_->player_name.set("Newcomer");
  form_->adult = true;
  form_->terms_agreed = true;
  // Every field is filled so the form reports ready before submitting.
  ASSERT_TRUE(form_ready(*form_));
  run(RequestKind::SignUp);
  EXPECT_EQ(message(), "Account made. Now sign in. We also sent a mail to check your address.");
  // A made account takes the form out of create mode.
  EXPECT_FALSE(form_->create_mode);

  // The new account is not checked yet: signing in opens the CheckMail page.
  form_->password.set("a brand new password");
  run(RequestKind::SignIn);
  EXPECT_EQ(form_->page, FormPage::CheckMail);
  EXPECT_EQ(form_frame_step(*form_), FrameStep::DrawCheckMail);
  run(RequestKind::AskVerify);
  EXPECT_EQ(message(), "If that address has an account waiting to be checked, a new mail is on its way.");
  // The service knows no such code, so the form shows the wrong-code text.
  form_->mail_code.set(std::string(64, 'e'));
  run(RequestKind::Verify);
  EXPECT_EQ(message(), "That code is wrong, used or too old. Ask for a new one.");
  press_leave_check_mail(*form_);
  // Leaving the page with the key still held ends the form.
  EXPECT_EQ(form_frame_step(*form_), FrameStep::Done);

  // Reset: the form moves to the NewPassword page.
  host_sign_out(*form_);
  form_->email.set(kWorkerEmail);
  run(RequestKind::AskReset);
  EXPECT_EQ(form_->page, FormPage::NewPassword);
  EXPECT_EQ(message(), "If that address has an account, a mail with a code is on its way. The code works for 1 hour.");
  form_->mail_code.set(std::string(64, 'f'));
  form_->password.set("another good password");
  form_->repeat.set("another good password");
  run(RequestKind::SetPassword);
  EXPECT_EQ(message(), "That code is wrong, used or too old. Ask for a new one.");
  // A refused code leaves the form on the NewPassword page.
  EXPECT_EQ(form_->page, FormPage::NewPassword);
}

}  // namespace
}  // namespace brusk::gatehouse
