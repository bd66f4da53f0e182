// The role-display step: the nonce sent must come back, a new sign-in drops
// the claim, requests come at most every 30 seconds.
#include <gtest/gtest.h>

#include "account/key_store.h"
#include "app/role_display.h"

namespace brusk::app {
namespace {

using namespace std::chrono_literals;

// Keeps each request instead of running it, so a test can answer through the request's answer side
// or drop it unanswered.
struct Worker final : RoleDisplayWorker {
  std::vector<RoleDisplayRequest> started;
  void start(RoleDisplayRequest r) override { started.push_back(std::move(r)); }
};

// The default window from 1000 to 1060 contains the fixture clock's unix time of 1010, so a claim
// with the right nonce stays live until unix time reaches 1060.
pass::RoleDisplayClaim claim(std::string nonce, std::uint64_t issued = 1000, std::uint64_t expires = 1060) {
  pass::RoleDisplayClaim c;
  c.v = 1;
  c.audience = std::string(pass::kRoleDisplayAudience);
  c.account = "thandrel";
  c.role = pass::DisplayRole::Dev;
  c.nonce = std::move(nonce);
  c.issued_at = issued;
  c.expires_at = expires;
  return c;
}

struct Fixture {
  account::SessionHandle session = account::new_account_session(account::memory_key_store());
  account::Account account{"0.2.0", session, nullptr};
  RoleDisplayState st;
  Worker worker;
  RoleDisplayClock clock{RoleDisplayState::Clock::time_point(100s), 1010};
  int nonces = 0;
  // Each nonce is 31 'a' and a digit cycling 0 to 9, so consecutive requests get different
  // 32-character nonces; the wrong answer below uses 32 'f', which never matches.
  std::function<std::string()> nonce = [this] {
    return std::string(31, 'a') + static_cast<char>('0' + nonces++ % 10);
  };
  // Stores a 64-character key under the session lock; each call counts as a fresh sign-in.
  void sign_in() {
    std::lock_guard g(session->lock);
    account::store_sign_in_key(session->session, std::string(64, 'b'), true, true);
  }
  bool step(std::string_view address = "https://accounts.example.com") {
    return refresh_role_display(st, &account, address, worker, clock, nullptr, nonce);
  }
};

TEST(RoleDisplay, SignedOutDoesNothing) {
  Fixture f;
  EXPECT_FALSE(f.step());
  EXPECT_TRUE(f.worker.started.empty());
  EXPECT_FALSE(refresh_role_display(f.st, nullptr, "https://a.example", f.worker, f.clock, nullptr, f.nonce));
}

TEST(RoleDisplay, TheAnswerMustCarryTheNonceThatWasSent) {
  Fixture f;
  f.sign_in();
  EXPECT_TRUE(f.step());
  ASSERT_EQ(f.worker.started.size(), 1u);
  const std::string sent = f.worker.started[0].nonce;
  EXPECT_EQ(f.worker.started[0].sign_in_key.view(), std::string(64, 'b'));
  f.worker.started[0].answer.send(claim(std::string(32, 'f')));  // another nonce
  // The claim is shaped right but carries another nonce, so the step drops it.
  f.step();
  EXPECT_FALSE(f.st.claim);

  // The retry waits a full 30 s from the first request; at exactly 30 s a second request goes out
  // with a new nonce.
  f.clock.now += 30s;
  f.step();
  ASSERT_EQ(f.worker.started.size(), 2u);
  f.worker.started[1].answer.send(claim(f.worker.started[1].nonce));
  f.step();
  ASSERT_TRUE(f.st.claim);
  EXPECT_EQ(current_role_display(f.st), std::optional<pass::DisplayRole>(pass::DisplayRole::Dev));
  EXPECT_NE(sent, f.worker.started[1].nonce);

  // It lapses when its time is up.
  f.clock.unix_now = 1060;
  // A unix_now equal to expires_at already counts as lapsed.
  f.step();
  EXPECT_FALSE(f.st.claim);
}

TEST(RoleDisplay, RequestsComeAtMostEvery30Seconds) {
  Fixture f;
  f.sign_in();
  f.step();
  // Dropping the request drops its answer side. The next step clears the dead channel but still
  // waits 30 s from the first request before asking again.
  f.worker.started.clear();  // the worker ends without an answer
  f.step();
  EXPECT_FALSE(f.st.channel);
  f.clock.now += 29s;
  f.step();
  EXPECT_TRUE(f.worker.started.empty());
  f.clock.now += 1s;
  f.step();
  EXPECT_EQ(f.worker.started.size(), 1u);
}

TEST(RoleDisplay, ANewSignInDropsTheClaim) {
  Fixture f;
  f.sign_in();
  f.step();
  f.worker.started[0].answer.send(claim(f.worker.started[0].nonce));
  f.step();
  ASSERT_TRUE(f.st.claim);
  f.sign_in();  // another sign-in: the change counter moves
  // The new sign-in drops the claim and starts a request at once, with the clock unchanged, so the
  // 30 s are not waited out.
  f.step();
  EXPECT_FALSE(f.st.claim);
  EXPECT_EQ(f.worker.started.size(), 2u);
}

TEST(RoleDisplay, RefusedAddressStartsNoWorker) {
  Fixture f;
  f.sign_in();
  // A plain http address is refused before any request is made.
  f.step("http://accounts.example.com");
  EXPECT_TRUE(f.worker.started.empty());
}

}  // namespace
}  // namespace brusk::app
