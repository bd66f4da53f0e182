// The account keeper against a scripted stand-in for the account service,
// with a hand-driven clock and keys made for the test.
#include <filesystem>
#include <fstream>
#include <deque>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/keeper.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-pass/folder.h"
#include "brusk-pass/tests/signing.h"

namespace fs = std::filesystem;
using namespace brusk::account;
using brusk::pass::KeeperNote;
using brusk::pass::PlayPassOutcome;
using brusk::pass::StartNumber;
using brusk::pass::testing::TestSigner;
using Kind = PlayPassOutcome::Kind;

namespace {

// The wall-clock time the tests run at. Made, ends, issued_at and expires_at are all set relative
// to it.
constexpr std::uint64_t kNow = 1'700'000'000;
const std::string kStartA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kStartB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string kAccountId = "0123456789abcdef0123456789abcdef";
// Both keys are 64 digits so that key-text checks accept them. They differ so a test can tell
// which proof was sent.
const std::string kSignInKey(64, '1');
const std::string kReturningKey(64, '2');

// One recorded service call: its name and the request fields the test later compares.
struct Call {
  std::string op;
  std::vector<std::string> fields;
};

template <class T>
using Script = std::deque<T>;

// Each scripted method records its call, then answers with the front of its script. An empty
// script falls back to a fixed error, to AccessRefusal::unavailable, or to no notice.
class FakeService final : public AccountClient {
 public:
  std::vector<Call> calls;
  Script<ServiceResult<StartAnswer>> starts;
  Script<ServiceResult<SecretBuffer>> renews, lobbies, trades;
  Script<std::expected<AccessPassAnswer, AccessRefusal>> accesses;
  Script<ServiceResult<WorldLoginGrantAnswer>> grants;
  Script<std::optional<std::string>> notices;

  // Counts the recorded calls with this name, so a test can assert how many requests the keeper
  // sent.
  int count(std::string_view op) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.op == op; }));
  }
  // Returns the most recent call with this name, or null when there is none.
  const Call* last(std::string_view op) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->op == op) return &*it;
    return nullptr;
  }

  ServiceResult<WorldLoginGrantAnswer> world_login_grant(std::string_view session, std::string_view renew,
                                                         const WorldGrantBody& b) override {
    calls.push_back({"grant", {std::string(session), std::string(renew), std::string(b.start), std::string(b.service_id)}});
    return take(grants, std::unexpected(ServiceErrorCode{16}));
  }
  ServiceResult<StartAnswer> session_start(const SessionStartBody& b) override {
    calls.push_back({"start", {std::string(b.store), std::string(b.proof), std::string(b.start), std::string(b.version)}});
    return take(starts, std::unexpected(ServiceErrorCode{16}));
  }
  ServiceResult<SecretBuffer> session_renew(const SessionPassBody& b) override {
    calls.push_back({"renew", {std::string(b.session), std::string(b.renew), std::string(b.start), std::string(b.version)}});
    return take(renews, std::unexpected(ServiceErrorCode{16}));
  }
  ServiceResult<SecretBuffer> lobby_pass(const LobbyPassBody& b) override {
    calls.push_back({"lobby", {std::string(b.lobby), std::string(b.role)}});
    return take(lobbies, std::unexpected(ServiceErrorCode{16}));
  }
  ServiceResult<SecretBuffer> trade_session_pass(const TradeSessionBody& b) override {
    calls.push_back({"trade", {std::string(b.install)}});
    return take(trades, std::unexpected(ServiceErrorCode{16}));
  }
  std::expected<AccessPassAnswer, AccessRefusal> session_access(const SessionPassBody&) override {
    calls.push_back({"access", {}});
    return take(accesses, std::unexpected(AccessRefusal::unavailable));
  }
  void session_end(const SessionEndBody& b) override {
    calls.push_back({"end", {std::string(b.session), std::string(b.renew)}});
  }
  // The board and news are never scripted here and always come back empty.
  std::optional<Board> features() override { return std::nullopt; }
  std::optional<NewsFeed> news() override { return std::nullopt; }
  std::optional<std::string> service_notice() override {
    calls.push_back({"notice", {}});
    return take(notices, std::optional<std::string>{});
  }
  // Calls the keeper tests do not script always fail.
  ServiceResult<bool> sign_up(const SignUpBody&) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<SignInAnswer> sign_in(const SignInBody&) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<void> sign_out_all(std::string_view) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<void> ask_reset(std::string_view) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<void> verify_mail(std::string_view) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<void> ask_verify_mail(std::string_view) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<void> set_password(const NewPasswordBody&) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<SecretBuffer> social_pass(std::string_view) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<void> set_icon(const IconBody&) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<SecretBuffer> trade_pass(const TradePassBody&) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceResult<void> report_unlocks(const UnlocksBody&) override { return std::unexpected(ServiceErrorCode{16}); }
  ServiceAnswer world_login_post(std::string_view, std::span<const RequestHeader>) override {
    return std::unexpected(ServiceFailure{});
  }
  ServiceAnswer post(std::string_view, std::string_view) override { return std::unexpected(ServiceFailure{}); }
  ServiceAnswer get_notice() override { return std::unexpected(ServiceFailure{}); }
  ServiceAnswer request_with(std::string_view, std::string_view, std::optional<std::string_view>,
                             const RequestOptions&) override {
    return std::unexpected(ServiceFailure{});
  }

 private:
  // type_identity_t keeps the fallback out of template deduction. T then comes from the script
  // alone, and a std::unexpected fallback converts to it.
  template <class T>
  static T take(Script<T>& script, std::type_identity_t<T> fallback) {
    if (script.empty()) return fallback;
    T out = std::move(script.front());
    script.pop_front();
    return out;
  }
};

// A returning-key file in memory whose saves can be made to fail.
class FakeKeySource final : public KeySource {
 public:
  std::optional<std::string> key;
  bool fail_saves = false;
  // Each load hands out a fresh SecretBuffer copy of the held key.
  std::optional<SecretBuffer> load() override {
    if (!key) return std::nullopt;
    return SecretBuffer(*key);
  }
  std::expected<void, IoError> save(std::string_view k) override {
    // A failed save leaves the held key untouched.
    if (fail_saves) return std::unexpected(IoError::own("disk full"));
    key = std::string(k);
    return {};
  }
};

// Converts a pass::ServiceError to the numeric code the scripts return.
ServiceErrorCode code(brusk::pass::ServiceError e) { return static_cast<ServiceErrorCode>(e); }
using SE = brusk::pass::ServiceError;

// The tests move the monotonic clock and the wall seconds by hand. The clock lambdas read these
// fields on every call, and an empty seconds acts as an unavailable wall clock.
struct KeeperTest : ::testing::Test {
  brusk::basics::testing::TempDir scratch{"brusk-keeper"};
  fs::path folder;
  TestSigner signer;
  FakeService* service = nullptr;
  FakeKeySource* returning = nullptr;
  MonoClock::time_point mono = MonoClock::time_point(std::chrono::hours(1000));
  std::optional<std::uint64_t> seconds = kNow;
  std::shared_ptr<SharedSession> shared;
  AccountHandle account;
  std::unique_ptr<AccountKeeper> keeper;

  void SetUp() override {
    ASSERT_FALSE(scratch.path.empty()) << "no temporary folder";
    folder = scratch.path / "pass";
    shared = std::make_shared<SharedSession>(memory_key_store());
    // The account gets its own FakeService, which no test scripts. The keeper talks to the one
    // made in make_keeper.
    account = std::make_shared<Account>("0.2.0", shared, std::make_unique<FakeService>());
    make_keeper(true);
  }

  // Builds a new keeper and repoints service and returning at its fresh objects. The shared
  // session and the pass folder carry over. Without an account, only the returning-key proof is
  // open to the keeper.
  void make_keeper(bool with_account, std::vector<brusk::pass::TokenKey> notice_keys = {}) {
    auto svc = std::make_unique<FakeService>();
    service = svc.get();
    auto src = std::make_unique<FakeKeySource>();
    returning = src.get();
    KeeperSetup setup;
    setup.pass_folder = folder;
    setup.notice_keys = std::move(notice_keys);
    setup.service = std::move(svc);
    setup.steam = no_steam_proof();
    setup.returning_keys = std::move(src);
    if (with_account) setup.account = account;
    setup.clocks = KeeperClocks{[this] { return mono; }, [this] { return seconds; }};
    // Only the "live-1" key is trusted, so passes and grants signed by another signer fail the
    // keeper's checks.
    setup.token_keys = [this] { return std::vector<brusk::pass::TokenKey>{signer.key("live-1")}; };
    keeper = std::make_unique<AccountKeeper>(std::move(setup));
    // The host is given in mixed case. OnlineGrants shows that the grant's tls_name is compared
    // with it ignoring case.
    keeper->set_account_service_host("Accounts.Example.Test");
  }

  // The lock is taken here because store_sign_in_key does not lock by itself. Keep-signed-in is
  // on, so the key also goes to the memory key store.
  void sign_in() {
    std::lock_guard g(shared->lock);
    store_sign_in_key(shared->session, kSignInKey, true, true);
  }
  bool signed_in() {
    std::lock_guard g(shared->lock);
    return shared->session.sign_in_key.has_value();
  }

  // A play pass signed with "live-1" for the given start, valid from kNow for one hour.
  std::string play_pass(const std::string& start, const std::string& account_id = kAccountId) const {
    return signer.signed_pass(fmt::format(
        "format=1\nkind=play\ngame=kalum-brusk-thandrels\nkey=live-1\naccount={}\ntier=full\n"
        "session=cccccccccccccccccccccccccccccccc\nstart={}\nmade={}\nends={}\nminver=0.2.0\n",
        account_id, start, kNow, kNow + 3600));
  }
  // The session and renew tokens are fixed, so the end and grant assertions can expect exactly
  // "sess-token" and "renew-token".
  ServiceResult<StartAnswer> start_answer(const std::string& pass, std::uint64_t renew_every = 60,
                                          std::string returning_text = "") const {
    StartAnswer a;
    a.pass = SecretBuffer(pass);
    a.session = SecretBuffer("sess-token");
    a.renew = SecretBuffer("renew-token");
    a.renew_every = renew_every;
    a.returning = SecretBuffer(returning_text);
    return a;
  }

  std::string read(std::string_view name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool has(std::string_view name) const { return fs::exists(folder / name); }
  void put(std::string_view name, std::string_view text) const {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << text;
  }
  // The start-number file as the game writes it. Its version differs from the one used in the
  // direct issue calls.
  void write_start_number(const std::string& start) const { put("start-number.txt", "start=" + start + "\nversion=0.9.1\n"); }

  // Issues a play pass for start A with a renewal every 60 s.
  void issue_ok(const std::string& start = kStartA) {
    sign_in();
    service->starts.push_back(start_answer(play_pass(start)));
    ASSERT_EQ(keeper->issue_play_pass(StartNumber{start, {0, 9, 1}}).kind, Kind::Issued);
  }

  // merge_patch replaces only the keys it names. {"service":{"service_id":"us-2"}} changes that
  // one inner key and keeps the rest of the service object. The token is valid from kNow-5 to
  // kNow+55.
  std::string grant_token(const nlohmann::json& changes = {}) const {
    nlohmann::json g = {{"v", 1},
                        {"audience", "brusk-world-login"},
                        {"account", kAccountId},
                        {"start", kStartA},
                        {"service",
                         {{"service_id", "eu-1"},
                          {"tls_name", "accounts.example.test"},
                          {"realmd_endpoint", "realm.test:3724"},
                          {"world_endpoint", "world.test:8085"}}},
                        {"nonce", std::string(64, 'd')},
                        {"issued_at", kNow - 5},
                        {"expires_at", kNow + 55}};
    if (!changes.is_null()) g.merge_patch(changes);
    return signer.token(brusk::pass::kWorldLoginScheme, "live-1", g.dump());
  }
  ServiceResult<WorldLoginGrantAnswer> grant_answer(std::string token, std::optional<std::string> lobby = "AB12") {
    WorldLoginGrantAnswer a;
    a.grant = SecretBuffer(token);
    a.lobby_code = std::move(lobby);
    return a;
  }
};

}  // namespace

TEST_F(KeeperTest, IssueWithoutAnyProof) {
  // Signed out but with an account present: refused without any service call, and the status file
  // gets reason "other". Without an account the refusal names Steam instead.
  auto out = keeper->issue_play_pass(StartNumber{kStartA, {0, 9, 1}});
  EXPECT_EQ(out, (PlayPassOutcome{Kind::Refused, "Sign in first, or start the game from Steam."}));
  EXPECT_TRUE(service->calls.empty());
  EXPECT_EQ(read("launcher-status.txt"), "reason=other\n");

  make_keeper(false);
  EXPECT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).text,
            "Steam is not answering. Make sure Steam is running, or try again soon.");
}

TEST_F(KeeperTest, IssueWritesThePassAndKeepsTheSession) {
  issue_ok();
  ASSERT_EQ(service->count("start"), 1);
  // The request carries the proof kind "account", the sign-in key, the start number and the game
  // version {0,9,1} written as "0.9.1".
  EXPECT_EQ(service->last("start")->fields,
            (std::vector<std::string>{"account", kSignInKey, kStartA, "0.9.1"}));
  EXPECT_EQ(read("play-pass.txt"), play_pass(kStartA));
  // The pass and the folder it is in are the user's alone.
  EXPECT_EQ(fs::status(folder / "play-pass.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  if (has("access-pass.txt")) {
    EXPECT_EQ(fs::status(folder / "access-pass.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
  // A successful issue leaves no status file behind.
  EXPECT_FALSE(has("launcher-status.txt"));
  EXPECT_EQ(service->count("access"), 1);
  // The same start again sends nothing; a new start ends the old session first.
  EXPECT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {0, 9, 1}}).kind, Kind::Issued);
  EXPECT_EQ(service->count("start"), 1);
  service->starts.push_back(start_answer(play_pass(kStartB)));
  // Moving to start B first ends A's session at the service with the tokens from the start answer.
  EXPECT_EQ(keeper->issue_play_pass(StartNumber{kStartB, {0, 9, 1}}).kind, Kind::Issued);
  EXPECT_EQ(service->count("end"), 1);
  EXPECT_EQ(service->last("end")->fields, (std::vector<std::string>{"sess-token", "renew-token"}));
}

TEST_F(KeeperTest, IssueRefusalsByProof) {
  // Not supported for the account, no returning key: invite only.
  sign_in();
  // A NotSupported answer with no returning key yields the invite-only introduction text and marks
  // the session refused_not_supported.
  service->starts.push_back(std::unexpected(code(SE::NotSupported)));
  EXPECT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).text,
            "Invite only for now: use the invite code you were given.");
  {
    std::lock_guard g(shared->lock);
    EXPECT_TRUE(shared->session.refused_not_supported);
  }
  // With a returning key the next proof is tried; bad-proof there.
  returning->key = kReturningKey;
  service->starts.push_back(std::unexpected(code(SE::NotSupported)));
  // With a returning key there are two start calls for this issue: the account proof is tried
  // first, then "steam-returning". That makes three start calls in total.
  service->starts.push_back(std::unexpected(code(SE::BadProof)));
  EXPECT_EQ(keeper->issue_play_pass(StartNumber{kStartB, {1}}).text,
            "Steam is not answering. Make sure Steam is running, or try again soon.");
  ASSERT_EQ(service->count("start"), 3);
  EXPECT_EQ(service->last("start")->fields[0], "steam-returning");
  EXPECT_EQ(service->last("start")->fields[1], kReturningKey);

  // Bad proof of the account signs it out.
  service->starts.push_back(std::unexpected(code(SE::BadProof)));
  EXPECT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).text, "Your sign-in has ended. Sign in again.");
  EXPECT_FALSE(signed_in());
  EXPECT_EQ(read("launcher-status.txt"), "reason=other\n");
}

TEST_F(KeeperTest, IssueFailuresByCode) {
  struct Row {
    SE error;
    Kind kind;
    std::string text;
    std::string status;
  };
  const Row rows[] = {
      {SE::Busy, Kind::Trouble, "The game service is not answering. Try again soon.", "service-down"},
      {SE::NoConnection, Kind::Trouble, "You need to be online to play.", "offline"},
      {SE::NoUsableAnswer, Kind::Trouble, "The game service is not answering. Try again soon.", "service-down"},
      {SE::SignedInElsewhere, Kind::Refused, "Your account started the game on another PC.", "signed-in-elsewhere"},
      {SE::UpdateNeeded, Kind::Refused, "Please update the game to keep playing.", "update-needed"},
      {SE::SessionEnded, Kind::Refused, "The game could not get a play pass.", "other"},
      {SE::Banned, Kind::Refused, "This account cannot play.", "banned"},
  };
  int n = 0;
  for (const auto& r : rows) {
    // The test signs in again on each row in case the previous row signed the account out. Each
    // row also gets its own start number, formatted as 32 hex digits, so the keeper never treats
    // it as the start it already has.
    sign_in();
    service->starts.push_back(std::unexpected(code(r.error)));
    const std::string start = fmt::format("{:032x}", ++n);
    EXPECT_EQ(keeper->issue_play_pass(StartNumber{start, {1}}), (PlayPassOutcome{r.kind, r.text}));
    EXPECT_EQ(read("launcher-status.txt"), "reason=" + r.status + "\n");
  }
  EXPECT_FALSE(signed_in());  // banned signed the account out
  EXPECT_EQ(service->count("notice"), 1);  // notices are a minute apart
}

TEST_F(KeeperTest, UnusablePassLeavesNoSession) {
  // The two unusable passes are one over 4096 bytes and one holding a zero byte. Each one is
  // refused, writes no file and leaves no session a world grant could use.
  for (std::string bad : {std::string(4097, 'p'), std::string("pass\0with zero\n", 15)}) {
    sign_in();
    service->starts.push_back(start_answer(bad));
    EXPECT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}),
              (PlayPassOutcome{Kind::Refused, "The game could not get a play pass."}));
    EXPECT_FALSE(has("play-pass.txt"));
    EXPECT_EQ(keeper->request_world_grant().error(), "Choose an approved world sign-in service before pressing Play.");
    keeper->set_world_service("eu-1");
    EXPECT_EQ(keeper->request_world_grant().error(), "World sign-in has no validated session.");
    keeper->set_world_service(std::nullopt);
    keeper->issue_play_pass(StartNumber{kStartB, {1}});  // next round starts afresh
  }
  // The sessions the service opened for those passes were ended there.
  EXPECT_GE(service->count("end"), 2);
}

TEST_F(KeeperTest, RenewalIntervalIsHeldBetween30And180Seconds) {
  // The asked interval is clamped: 5 s is held at 30, 600 s at 180, and 90 s is kept as 90. No
  // renewal is sent one second before the held time, and one is sent exactly at it.
  for (auto [asked, held] : {std::pair{5, 30}, {600, 180}, {90, 90}}) {
    make_keeper(true);
    sign_in();
    service->starts.push_back(start_answer(play_pass(kStartA), static_cast<std::uint64_t>(asked)));
    ASSERT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).kind, Kind::Issued);
    const auto issued = mono;
    mono = issued + std::chrono::seconds(held - 1);
    keeper->serve_game_requests();
    EXPECT_EQ(service->count("renew"), 0) << asked;
    mono = issued + std::chrono::seconds(held);
    service->renews.push_back(SecretBuffer(play_pass(kStartA)));
    // A renewal that succeeds while nothing is failing yields no note.
    EXPECT_FALSE(keeper->serve_game_requests());
    EXPECT_EQ(service->count("renew"), 1) << asked;
  }
}

TEST_F(KeeperTest, ReturningKeys) {
  // After an account proof a valid returning key becomes the new sign-in key.
  sign_in();
  const std::string rotated(64, '9');
  // After an account proof, a well-formed returning key from the service replaces the sign-in key.
  service->starts.push_back(start_answer(play_pass(kStartA), 60, rotated));
  ASSERT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).kind, Kind::Issued);
  {
    std::lock_guard g(shared->lock);
    EXPECT_EQ(shared->session.sign_in_key->view(), rotated);
  }
  // Malformed returning keys change nothing.
  for (std::string bad : {std::string(63, '8'), std::string(64, 'A')}) {
    returning->key = kReturningKey;
    make_keeper(false);
    returning->key = kReturningKey;
    service->starts.push_back(start_answer(play_pass(kStartA), 60, bad));
    ASSERT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).kind, Kind::Issued);
    EXPECT_EQ(returning->key, kReturningKey);
  }
  // After a returning-key proof the new key is saved, and kept for this run
  // when the file cannot take it.
  make_keeper(false);
  returning->key = kReturningKey;
  // The rotated key cannot be saved, yet the next start still sends it. Clearing the file first
  // shows the key comes from the keeper's memory.
  returning->fail_saves = true;
  service->starts.push_back(start_answer(play_pass(kStartA), 60, rotated));
  ASSERT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).kind, Kind::Issued);
  returning->key.reset();
  service->starts.push_back(start_answer(play_pass(kStartB)));
  ASSERT_EQ(keeper->issue_play_pass(StartNumber{kStartB, {1}}).kind, Kind::Issued);
  EXPECT_EQ(service->last("start")->fields[1], rotated);
}

TEST_F(KeeperTest, ServingIssuesForANewStartNumber) {
  // While serving is paused, a new start number sends nothing.
  keeper->set_serving_paused(true);
  write_start_number(kStartA);
  sign_in();
  EXPECT_FALSE(keeper->serve_game_requests());
  EXPECT_TRUE(service->calls.empty());
  keeper->set_serving_paused(false);

  service->starts.push_back(start_answer(play_pass(kStartA)));
  // Once unpaused, the start number on disk is issued, and the note reported is RenewedAgain.
  auto note = keeper->serve_game_requests();
  ASSERT_TRUE(note);
  EXPECT_TRUE(std::holds_alternative<brusk::pass::RenewedAgain>(*note));
  EXPECT_EQ(read("play-pass.txt"), play_pass(kStartA));
  keeper->end_pass_session();
  EXPECT_EQ(service->count("end"), 1);
  // No session and the same start number: nothing is sent.
  EXPECT_FALSE(keeper->serve_game_requests());
  EXPECT_EQ(service->count("start"), 1);
  keeper->end_pass_session();
  EXPECT_EQ(service->count("end"), 1);
}

TEST_F(KeeperTest, RenewalFailsThenRecovers) {
  issue_ok();
  mono += std::chrono::seconds(60);
  // The first failed renewal at +60 s returns RenewalFailing and writes reason "offline".
  service->renews.push_back(std::unexpected(code(SE::NoConnection)));
  auto first = keeper->serve_game_requests();
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::holds_alternative<brusk::pass::RenewalFailing>(*first));
  EXPECT_EQ(read("launcher-status.txt"), "reason=offline\n");

  // While failing, retries come 10 s apart: nothing is sent at +9 s, and a second call goes out at
  // +10 s without a new note.
  mono += std::chrono::seconds(9);
  EXPECT_FALSE(keeper->serve_game_requests());
  EXPECT_EQ(service->count("renew"), 1);
  mono += std::chrono::seconds(1);
  service->renews.push_back(std::unexpected(code(SE::NoConnection)));
  EXPECT_FALSE(keeper->serve_game_requests());
  EXPECT_EQ(service->count("renew"), 2);

  mono += std::chrono::seconds(10);
  // A later success returns RenewedAgain and removes the status file.
  service->renews.push_back(SecretBuffer(play_pass(kStartA) + ""));
  auto back = keeper->serve_game_requests();
  ASSERT_TRUE(back);
  EXPECT_TRUE(std::holds_alternative<brusk::pass::RenewedAgain>(*back));
  EXPECT_FALSE(has("launcher-status.txt"));
  EXPECT_EQ(service->count("renew"), 3);
}

TEST_F(KeeperTest, SessionEndedStopsServing) {
  issue_ok();
  mono += std::chrono::seconds(60);
  service->renews.push_back(SecretBuffer(play_pass(kStartA)));
  EXPECT_FALSE(keeper->serve_game_requests());
  mono += std::chrono::seconds(60);
  // SessionEnded during renewal yields an Ended note. No end call is sent for it.
  service->renews.push_back(std::unexpected(code(SE::SessionEnded)));
  auto note = keeper->serve_game_requests();
  ASSERT_TRUE(note);
  EXPECT_EQ(std::get<brusk::pass::Ended>(*note).text, "The game could not get a play pass.");
  EXPECT_EQ(read("launcher-status.txt"), "reason=other\n");
  EXPECT_EQ(service->count("end"), 0);  // the service ended it already
  // After the stop, even a new start number and a 600 s wait send nothing.
  write_start_number(kStartB);
  mono += std::chrono::seconds(600);
  EXPECT_FALSE(keeper->serve_game_requests());
  EXPECT_EQ(service->count("start"), 1);
  // The next issue clears the stop; the same start number asks again, as its
  // session is gone.
  service->starts.push_back(start_answer(play_pass(kStartA)));
  // The next direct issue clears the stop and asks again for the same start, since its session is
  // gone.
  EXPECT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).kind, Kind::Issued);
  EXPECT_EQ(service->count("start"), 2);
  mono += std::chrono::seconds(60);
  // A Banned answer to a renewal ends the still-open session at the service.
  service->renews.push_back(std::unexpected(code(SE::Banned)));
  note = keeper->serve_game_requests();
  ASSERT_TRUE(note);
  EXPECT_EQ(std::get<brusk::pass::Ended>(*note).text, "This account cannot play.");
  EXPECT_EQ(service->count("end"), 1);  // a refused, still open session is ended there
}

TEST_F(KeeperTest, SessionEndedWhileFailingReadsAsServiceDown) {
  issue_ok();
  mono += std::chrono::seconds(60);
  // Because a Busy failure came first, the SessionEnded that follows is reported as the service
  // being down, not as reason "other".
  service->renews.push_back(std::unexpected(code(SE::Busy)));
  keeper->serve_game_requests();
  mono += std::chrono::seconds(10);
  service->renews.push_back(std::unexpected(code(SE::SessionEnded)));
  auto note = keeper->serve_game_requests();
  ASSERT_TRUE(note);
  EXPECT_EQ(std::get<brusk::pass::Ended>(*note).text, "The game service is not answering. Try again soon.");
  EXPECT_EQ(read("launcher-status.txt"), "reason=service-down\n");
}

TEST_F(KeeperTest, LobbyAndTradeRequests) {
  issue_ok();
  put("lobby-request.txt", "id=5\nlobby=ABCD\nrole=host\n");
  // The request with id 5 is served once. Serving again with the same id sends nothing more.
  service->lobbies.push_back(SecretBuffer("lobby-pass-1\n"));
  keeper->serve_game_requests();
  ASSERT_EQ(service->count("lobby"), 1);
  EXPECT_EQ(service->last("lobby")->fields, (std::vector<std::string>{"ABCD", "host"}));
  EXPECT_EQ(read("lobby-pass.txt"), "lobby-pass-1\n");
  keeper->serve_game_requests();
  EXPECT_EQ(service->count("lobby"), 1);
  put("lobby-request.txt", "id=6\nlobby=ABCD\nrole=guest\n");
  // A 5000-byte lobby pass is not written, and the earlier pass file stays as it was.
  service->lobbies.push_back(SecretBuffer(std::string(5000, 'L')));
  keeper->serve_game_requests();
  EXPECT_EQ(service->count("lobby"), 2);
  EXPECT_EQ(read("lobby-pass.txt"), "lobby-pass-1\n");  // too long to hand on
  // A lower-case lobby code or an unknown role is refused without any service call.
  for (auto bad : {"id=7\nlobby=abcd\nrole=host\n", "id=8\nlobby=ABCD\nrole=owner\n"}) {
    put("lobby-request.txt", bad);
    keeper->serve_game_requests();
  }
  EXPECT_EQ(service->count("lobby"), 2);

  // An install id in upper-case hex is refused. The same id in lower case is sent.
  put("trade-request.txt", "id=1\ninstall=" + std::string(64, 'F') + "\n");
  keeper->serve_game_requests();
  EXPECT_EQ(service->count("trade"), 0);
  put("trade-request.txt", "id=1\ninstall=" + std::string(64, 'f') + "\n");
  service->trades.push_back(SecretBuffer("trade-pass\n"));
  keeper->serve_game_requests();
  EXPECT_EQ(service->count("trade"), 1);
  EXPECT_EQ(read("trade-pass.txt"), "trade-pass\n");
  // Successful requests queue no keeper events.
  EXPECT_TRUE(keeper->take_keeper_events().empty());
}

TEST_F(KeeperTest, LobbyFailuresBecomeEventsCappedAt32) {
  EXPECT_TRUE(keeper->take_keeper_events().empty());
  issue_ok();
  // Thirty-three failed lobby requests with distinct ids leave only 32 events. Taking the events
  // empties the queue.
  for (int id = 1; id <= 33; ++id) {
    put("lobby-request.txt", fmt::format("id={}\nlobby=ABCD\nrole=host\n", id));
    service->lobbies.push_back(std::unexpected(code(id == 1 ? SE::NoConnection : id == 2 ? SE::NoUsableAnswer : SE::Busy)));
    keeper->serve_game_requests();
  }
  auto events = keeper->take_keeper_events();
  ASSERT_EQ(events.size(), 32u);
  EXPECT_EQ(events.front(), "lobby pass: no answer from the account service");
  EXPECT_EQ(events.back(), "lobby pass refused by the account service: busy");
  EXPECT_TRUE(keeper->take_keeper_events().empty());
}

// Each row starts a new keeper whose issue writes the good access pass. The renewal's access
// answer then either replaces that pass, keeps it, or removes it.
TEST_F(KeeperTest, AccessPassFile) {
  // The issue hands the game a good pass; what the renewal's answer then
  // does to it.
  const std::string good = "kbt-access-v1" + std::string(20, 'x');
  const std::string newer = "kbt-access-v1" + std::string(20, 'y');
  struct Row {
    const char* what;
    std::expected<AccessPassAnswer, AccessRefusal> answer;
    std::optional<std::string> file_after;  // none: the file is gone
  };
  // Only the well-formed newer pass replaces the file. An outright refusal removes it. Unavailable
  // answers and malformed passes (a blank, a short or different prefix, a zero byte, excess
  // length) keep the good pass.
  const Row rows[] = {
      {"a good pass", AccessPassAnswer{SecretBuffer(newer), 0}, newer},
      {"a blank inside", AccessPassAnswer{SecretBuffer("kbt-access-v1 " + std::string(20, 'y')), 0}, good},
      {"12 bytes", AccessPassAnswer{SecretBuffer("kbt-access-v"), 0}, good},
      {"another prefix", AccessPassAnswer{SecretBuffer("kbt-access-v2" + std::string(20, 'y')), 0}, good},
      {"a zero inside", AccessPassAnswer{SecretBuffer(std::string("kbt-access-v1\0yy", 16)), 0}, good},
      {"too long to write", AccessPassAnswer{SecretBuffer("kbt-access-v1" + std::string(5000, 'y')), 0}, good},
      {"refused", std::unexpected(AccessRefusal::refused), std::nullopt},
      {"unavailable", std::unexpected(AccessRefusal::unavailable), good},
  };
  for (const auto& r : rows) {
    make_keeper(true);
    service->accesses.push_back(AccessPassAnswer{SecretBuffer(good), 0});
    issue_ok();
    ASSERT_EQ(read("access-pass.txt"), good) << r.what;
    mono += std::chrono::seconds(60);
    service->renews.push_back(SecretBuffer(play_pass(kStartA)));
    service->accesses.push_back(r.answer);
    EXPECT_FALSE(keeper->serve_game_requests()) << r.what;
    EXPECT_EQ(service->count("renew"), 1) << r.what;
    if (r.file_after) {
      EXPECT_EQ(read("access-pass.txt"), *r.file_after) << r.what;
    } else {
      EXPECT_FALSE(has("access-pass.txt")) << r.what;
    }
  }
}

TEST_F(KeeperTest, StatusFileAndNotice) {
  make_keeper(true, {signer.key("n1")});
  KeeperState scratch;
  // The status file is written only when the status changes. A second Offline writes nothing even
  // after the file has been removed.
  keeper->note_online_status(scratch, brusk::pass::LauncherStatus::Offline);
  EXPECT_EQ(read("launcher-status.txt"), "reason=offline\n");
  fs::remove(folder / "launcher-status.txt");
  keeper->note_online_status(scratch, brusk::pass::LauncherStatus::Offline);
  EXPECT_FALSE(has("launcher-status.txt"));
  keeper->note_online_status(scratch, brusk::pass::LauncherStatus::ServiceDown);
  EXPECT_EQ(read("launcher-status.txt"), "reason=service-down\n");

  auto notice = [&](std::uint64_t made, std::uint64_t until) {
    return signer.signed_pass(fmt::format(
        "format=1\nkind=notice\ngame=kalum-brusk-thandrels\nkey=n1\nmade={}\nsince={}\nuntil={}\n", made, made, until));
  };
  KeeperState st;
  st.service = std::make_unique<FakeService>();
  auto* svc = static_cast<FakeService*>(st.service.get());
  // A notice made 121 s ahead of the clock is not written, though the status text is still
  // returned.
  svc->notices.push_back(notice(kNow + 121, kNow + 200));
  EXPECT_EQ(keeper->write_online_notice(st, brusk::pass::LauncherStatus::Offline), "You need to be online to play.");
  EXPECT_FALSE(has("notice.txt"));
  // Thirty seconds later no new notice fetch is made: the count stays at 1.
  mono += std::chrono::seconds(30);
  EXPECT_EQ(keeper->write_online_notice(st, brusk::pass::LauncherStatus::ServiceDown),
            "The game service is not answering. Try again soon.");
  EXPECT_EQ(svc->count("notice"), 1);
  EXPECT_EQ(read("launcher-status.txt"), "reason=service-down\n");
  mono += std::chrono::seconds(30);
  // A notice lasting far longer is not written. A notice lasting 600 s is written exactly as
  // signed.
  svc->notices.push_back(notice(kNow, kNow + 259201));
  keeper->write_online_notice(st, brusk::pass::LauncherStatus::Offline);
  EXPECT_FALSE(has("notice.txt"));
  mono += std::chrono::seconds(60);
  svc->notices.push_back(notice(kNow, kNow + 600));
  keeper->write_online_notice(st, brusk::pass::LauncherStatus::Offline);
  EXPECT_EQ(read("notice.txt"), notice(kNow, kNow + 600));
  EXPECT_EQ(svc->count("notice"), 3);
}

TEST_F(KeeperTest, WorldGrants) {
  // Service ids of 65 characters or containing a dot are refused before any service call.
  keeper->set_world_service(std::string(65, 'w'));
  EXPECT_EQ(keeper->request_world_grant().error(), "Choose an approved world sign-in service before pressing Play.");
  keeper->set_world_service("eu.1");
  EXPECT_EQ(keeper->request_world_grant().error(), "Choose an approved world sign-in service before pressing Play.");
  EXPECT_TRUE(service->calls.empty());

  keeper->set_world_service("eu-1");
  issue_ok();
  service->grants.push_back(grant_answer(grant_token()));
  auto ok = keeper->request_world_grant();
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->view(), grant_token());
  // The grant request carries both session tokens, the current start and the chosen service id.
  EXPECT_EQ(service->last("grant")->fields, (std::vector<std::string>{"sess-token", "renew-token", kStartA, "eu-1"}));

  // A grant naming another start or another service id reads as a changed target. An expired grant
  // is refused. A WorldFull error reads as refused or unavailable. With no wall clock, the grant
  // cannot be checked at all.
  service->grants.push_back(grant_answer(grant_token({{"start", kStartB}})));
  EXPECT_EQ(keeper->request_world_grant().error(), "World sign-in target changed.");
  service->grants.push_back(grant_answer(grant_token({{"service", {{"service_id", "us-2"}}}})));
  EXPECT_EQ(keeper->request_world_grant().error(), "World sign-in target changed.");
  service->grants.push_back(grant_answer(grant_token({{"expires_at", kNow - 1}})));
  EXPECT_EQ(keeper->request_world_grant().error(), "World sign-in was refused.");
  service->grants.push_back(std::unexpected(code(SE::WorldFull)));
  EXPECT_EQ(keeper->request_world_grant().error(), "World sign-in was refused or unavailable.");
  seconds.reset();
  service->grants.push_back(grant_answer(grant_token()));
  EXPECT_EQ(keeper->request_world_grant().error(), "World sign-in clock unavailable.");
}

TEST_F(KeeperTest, OnlineGrants) {
  EXPECT_EQ(keeper->request_online_grant().error(), "Online sign-in has no validated session.");
  issue_ok();
  service->grants.push_back(grant_answer(grant_token({{"service", {{"tls_name", "ACCOUNTS.example.TEST"}}}})));
  auto ok = keeper->request_online_grant();
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->lobby_code, "AB12");
  EXPECT_EQ(ok->checked.account, kAccountId);
  // An online grant sends empty start and service id fields.
  EXPECT_EQ(service->last("grant")->fields, (std::vector<std::string>{"sess-token", "renew-token", "", ""}));

  const std::string refused = "Online sign-in was refused. Try again in a moment.";
  // A missing or lower-case lobby code is refused, and so are a grant for another account and one
  // for another TLS name.
  service->grants.push_back(grant_answer(grant_token(), std::nullopt));
  EXPECT_EQ(keeper->request_online_grant().error(), refused);
  service->grants.push_back(grant_answer(grant_token(), "ab12"));
  EXPECT_EQ(keeper->request_online_grant().error(), refused);
  service->grants.push_back(grant_answer(grant_token({{"account", "someone-else"}})));
  EXPECT_EQ(keeper->request_online_grant().error(), refused);
  service->grants.push_back(grant_answer(grant_token({{"service", {{"tls_name", "other.example.test"}}}})));
  EXPECT_EQ(keeper->request_online_grant().error(), refused);

  struct Row {
    SE error;
    std::string text;
  };
  const Row rows[] = {
      {SE::WorldFull, "The online world is full right now. Try again in a minute."},
      {SE::WorldDown, "The online world is not answering. Try again soon."},
      {SE::NoConnection, "You need to be online to play."},
      {SE::Internal, "The game service is not answering. Try again soon."},
      {SE::SessionEnded, "The game could not get a play pass."},
      {SE::Banned, "This account cannot play."},
  };
  for (const auto& r : rows) {
    service->grants.push_back(std::unexpected(code(r.error)));
    EXPECT_EQ(keeper->request_online_grant().error(), r.text);
  }

  // With no account service host set, online grants are refused outright.
  keeper->set_account_service_host(std::nullopt);
  EXPECT_EQ(keeper->request_online_grant().error(), "Online play needs the online account service.");
}

TEST_F(KeeperTest, OnlineGrantNeedsACheckedPlayPass) {
  sign_in();
  TestSigner stranger;
  const std::string forged = stranger.signed_pass(play_pass(kStartA).substr(0, play_pass(kStartA).find("sig=")));
  service->starts.push_back(start_answer(forged));
  ASSERT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).kind, Kind::Issued);
  // A pass signed by an unknown key is still written for the game, but the online grant is refused
  // without any service call.
  EXPECT_EQ(read("play-pass.txt"), forged);  // the game checks the pass itself
  const auto before = service->calls.size();
  EXPECT_EQ(keeper->request_online_grant().error(), "Online sign-in was refused. Try again in a moment.");
  EXPECT_EQ(service->calls.size(), before);
}

TEST_F(KeeperTest, LinkedPassFolderIsRefused) {
  const fs::path real = folder.parent_path() / "elsewhere";
  fs::create_directories(real);
  fs::create_directory_symlink(real, folder);
  sign_in();
  service->starts.push_back(start_answer(play_pass(kStartA)));
  // A pass folder that is a directory link is refused, and nothing is written in the folder it
  // points to.
  EXPECT_EQ(keeper->issue_play_pass(StartNumber{kStartA, {1}}).kind, Kind::Refused);
  EXPECT_TRUE(fs::is_empty(real));
}
