/*
 * Tests the reading of signed passes: a body of "name=value" lines, each ending in a newline, then
 * a "sig=" line holding the signature of the body in lower hex. TestSigner makes a fresh key per
 * test and signs bodies built by play_body and notice_body. read_play_pass and read_service_notice
 * check a pass against a TokenKey list and give either its fields or a PassError code.
 * check_notice_times then judges a notice against a given time.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "brusk-pass/pass.h"
#include "signing.h"

using namespace brusk::pass;
using brusk::pass::testing::TestSigner;

namespace {

const std::string kAccount = "0123456789abcdef0123456789abcdef";
const std::string kSession = "11111111111111111111111111111111";
const std::string kStart = "22222222222222222222222222222222";

// Each field of a play body can be swapped, so a row changes one value and keeps the rest valid;
// session, start, ends and minver stay fixed.
std::string play_body(std::string_view key = "test-1", std::string_view kind = "play",
                      std::string_view game = "kalum-brusk-thandrels", std::string_view tier = "full",
                      std::string_view account = kAccount, std::string_view made = "1700000000",
                      std::string_view format = "1") {
  return fmt::format(
      "format={}\nkind={}\ngame={}\nkey={}\naccount={}\ntier={}\nsession={}\nstart={}\nmade={}\n"
      "ends=1700003600\nminver=0.2.0\n",
      format, kind, game, key, account, tier, kSession, kStart, made);
}

std::string notice_body(std::uint64_t made, std::uint64_t since, std::uint64_t until,
                        std::string_view key = "test-1") {
  return fmt::format("format=1\nkind=notice\ngame=kalum-brusk-thandrels\nkey={}\nmade={}\nsince={}\nuntil={}\n",
                     key, made, since, until);
}

}  // namespace

TEST(SignedPass, GoodPlayPassReads) {
  TestSigner s;
  // Two ids are listed for the same public key, and the pass names test-1.
  const std::vector<TokenKey> keys = {s.key("other"), s.key("test-1")};
  auto pass = read_play_pass(s.signed_pass(play_body()), keys);
  ASSERT_TRUE(pass) << int(pass.error());
  EXPECT_EQ(pass->account, kAccount);
  EXPECT_EQ(pass->tier, PassTier::Full);
  EXPECT_EQ(pass->session, kSession);
  EXPECT_EQ(pass->start, kStart);
  EXPECT_EQ(pass->made, 1700000000u);
  EXPECT_EQ(pass->ends, 1700003600u);
  // The minver text "0.2.0" is read into its numeric parts.
  EXPECT_EQ(pass->minver, (std::vector<std::uint32_t>{0, 2, 0}));
}

TEST(SignedPass, RefusalsCarryTheirCode) {
  TestSigner s, other;
  const std::vector<TokenKey> keys = {s.key("test-1")};
  const std::string good = s.signed_pass(play_body());
  std::string upper_sig = good;
  // Upper-cases every character after "sig=" except the last one, which is the closing newline, so
  // only the digits change case.
  for (std::size_t i = upper_sig.find("sig=") + 4; i + 1 < upper_sig.size(); ++i)
    upper_sig[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper_sig[i])));
  std::string tampered = good;
  tampered[tampered.find("tier=full") + 5] = 'x';  // "xull" breaks nothing before the signature
  std::string changed = good;
  // The signature still covers the old made value, so this digit change has to surface as
  // BadSignature.
  changed[changed.find("made=") + 5] = '2';

  struct Row {
    std::string name;
    std::string text;
    PassError want;
  };
  const std::string body = play_body();
  std::string crlf = body;
  // Only the tier line gets a CR before its newline; the ten characters replaced are exactly
  // "tier=full\n".
  crlf.replace(crlf.find("tier=full\n"), 10, "tier=full\r\n");
  // The tier changed after signing fails on its signature, while a correctly signed bad tier is
  // Malformed, so the tier value is only judged once the signature matches. Signatures must be
  // exactly 128 lower hex digits, and the pass must end with a newline.
  const Row rows[] = {
      {"upper-case signature", upper_sig, PassError::Malformed},
      {"126 digits", body + "sig=" + std::string(126, 'a') + "\n", PassError::Malformed},
      {"130 digits", body + "sig=" + std::string(130, 'a') + "\n", PassError::Malformed},
      {"signature line only", "sig=" + std::string(128, 'a') + "\n", PassError::Malformed},
      {"no final newline", good.substr(0, good.size() - 1), PassError::Malformed},
      {"notice kind", s.signed_pass(notice_body(1, 1, 2)), PassError::Kind},
      {"format 2", s.signed_pass(play_body("test-1", "play", "kalum-brusk-thandrels", "full", kAccount,
                                           "1700000000", "2")),
       PassError::Format},
      {"no format line", s.signed_pass("kind=play\n" + body.substr(body.find("game="))), PassError::Malformed},
      {"other game, good signature", s.signed_pass(play_body("test-1", "play", "other-game")), PassError::Game},
      {"unknown key", s.signed_pass(play_body("nobody")), PassError::UnknownKey},
      {"signed by another key", other.signed_pass(play_body()), PassError::BadSignature},
      {"one byte changed", changed, PassError::BadSignature},
      {"tier changed after signing", tampered, PassError::BadSignature},
      {"bad tier", s.signed_pass(play_body("test-1", "play", "kalum-brusk-thandrels", "gold")), PassError::Malformed},
      {"account of 31", s.signed_pass(play_body("test-1", "play", "kalum-brusk-thandrels", "free", kAccount.substr(1))),
       PassError::Malformed},
      {"made with a sign", s.signed_pass(play_body("test-1", "play", "kalum-brusk-thandrels", "free", kAccount, "+17")),
       PassError::Malformed},
      {"CR LF", s.signed_pass(crlf), PassError::Malformed},
  };
  for (const auto& r : rows) {
    auto got = read_play_pass(r.text, keys);
    ASSERT_FALSE(got) << r.name;
    EXPECT_EQ(got.error(), r.want) << r.name;
  }
}

TEST(SignedPass, KeyListFromTheSetting) {
  TestSigner s;
  EXPECT_TRUE(key_list_from_hex("live-1", std::string(64, '0')).empty());
  // Keys of the wrong length or with non-hex digits give an empty list rather than an error.
  EXPECT_TRUE(key_list_from_hex("live-1", "abcd").empty());
  EXPECT_TRUE(key_list_from_hex("live-1", std::string(64, 'G')).empty());
  // The signer's public key written as 64 lower hex digits gives one key, which verifies passes
  // signed by the same signer.
  auto one = key_list_from_hex("test-1", s.public_hex());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(read_play_pass(s.signed_pass(play_body()), one));

  // The default build trusts no key: every pass is UnknownKey.
  const auto builtin = token_key_list();
  if (builtin.empty()) {
    auto got = read_play_pass(s.signed_pass(play_body("live-1")), builtin);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), PassError::UnknownKey);
  } else {
    // When a key is built in, its id is expected to be live-1.
    EXPECT_EQ(builtin.front().id, "live-1");
  }
}

TEST(SignedPass, NoticeTimes) {
  TestSigner s;
  const std::vector<TokenKey> keys = {s.key("test-1")};
  const std::uint64_t now = 1'700'000'000;
  struct Row {
    std::uint64_t made, since, until;
    bool current;
  };
  // The rows bracket each bound. until may be at most 259200 seconds after now, and since at most
  // 259200 seconds before it and not after it. made may be at most 120 seconds after now, and an
  // until equal to now is no longer current.
  const Row rows[] = {
      {now, now, now + 259200, true},
      {now, now, now + 259201, false},
      {now + 120, now, now + 200, true},
      {now + 121, now, now + 200, false},
      {now - 10, now - 10, now, false},
      {now, now - 259201, now + 10, false},
      {now, now - 259200, now + 10, true},
      {now, now + 1, now + 10, false},
  };
  for (const auto& r : rows) {
    auto notice = read_service_notice(s.signed_pass(notice_body(r.made, r.since, r.until)), keys);
    ASSERT_TRUE(notice);
    EXPECT_EQ(check_notice_times(*notice, now), r.current) << r.made << " " << r.since << " " << r.until;
  }
  // An empty key list refuses even a correctly signed notice, and a play pass is not read as a
  // notice.
  EXPECT_FALSE(read_service_notice(s.signed_pass(notice_body(now, now, now + 1)), {}));
  EXPECT_FALSE(read_service_notice(s.signed_pass(play_body()), keys));
  // Times near the top of the range do not wrap around.
  auto high = read_service_notice(s.signed_pass(notice_body(UINT64_MAX, UINT64_MAX - 5, UINT64_MAX)), keys);
  ASSERT_TRUE(high);
  // With all three times near the top of the range, the notice lies far ahead of now and is not
  // current.
  EXPECT_FALSE(check_notice_times(*high, now));
}
