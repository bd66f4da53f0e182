/*
 * Tests the small text codecs shared by passes and tokens: lower-case hex, unpadded base64url,
 * version and number parsing, and random 32-digit ids. It also tests the tables that turn service
 * error words and online reasons into codes, launcher status lines and user messages. Each decoder
 * accepts one spelling of a value only, and any other form of the same value is refused.
 */
#include <gtest/gtest.h>

#include <set>

#include "brusk-pass/online.h"
#include "brusk-pass/text.h"

using namespace brusk::pass;
using Bytes = std::vector<std::uint8_t>;

TEST(TextCodecs, LowerHexAcceptsOneForm) {
  EXPECT_EQ(decode_lower_hex("0a"), Bytes{10});
  EXPECT_EQ(decode_lower_hex(""), Bytes{});
  EXPECT_EQ(decode_lower_hex("00ff7f"), (Bytes{0, 255, 127}));
  // Capitals, an odd count of digits, a non-hex digit, a leading blank and a 0x prefix are each
  // refused.
  for (auto bad : {"0A", "abc", "0g", " 0a", "0x"}) EXPECT_FALSE(decode_lower_hex(bad)) << bad;

  const std::string ok(32, 'a');
  EXPECT_TRUE(is_hex32(ok));
  EXPECT_TRUE(is_hex32("0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(is_hex32("0123456789abcdef0123456789abcdeF"));
  EXPECT_FALSE(is_hex32(std::string(31, 'a')));
  EXPECT_FALSE(is_hex32(std::string(33, 'a')));
}

TEST(TextCodecs, Base64urlRoundTripAndStrictness) {
  // The byte 0xff encodes to "_w" with no padding, since base64url uses "_" where plain base64
  // uses "/".
  EXPECT_EQ(base64url_encode(std::string_view("\xff", 1)), "_w");
  EXPECT_EQ(base64url_encode("abc"), "YWJj");
  EXPECT_EQ(base64url_encode(""), "");
  EXPECT_EQ(base64url_encode("ab"), "YWI");
  EXPECT_EQ(base64url_decode("_w"), Bytes{0xff});
  EXPECT_EQ(base64url_decode("YWJj"), (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(base64url_decode("YWI"), (Bytes{'a', 'b'}));
  EXPECT_EQ(base64url_decode(""), Bytes{});
  // "_x" and "YWK" leave non-zero bits in the unused tail of their last character, so they are
  // refused even though they could decode; "Y" has length 4k+1, which no byte count produces.
  for (auto bad : {"_x", "YWJj=", "Y", "YWJ=", "YW+j", "YW/j", "YW j", "YWK"})
    EXPECT_FALSE(base64url_decode(bad)) << bad;

  // Every length round-trips through every byte value.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Dropping 0 to 9 leading bytes gives lengths 256 down to 247, which cover every remainder
  // modulo 3 and so every tail shape.
  for (std::size_t n = 0; n < 10; ++n) {
    auto back = base64url_decode(base64url_encode(all.substr(n)));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), all.substr(n));
  }
}

TEST(TextCodecs, RandomHex32IsFreshLowerHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto t = random_hex32();
    EXPECT_TRUE(is_hex32(t));
    seen.insert(t);
  }
  // All fifty draws must differ.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(TextCodecs, VersionPartsAndPassNumbers) {
  using V = std::vector<std::uint32_t>;
  EXPECT_EQ(parse_version_parts("0.2.0"), (V{0, 2, 0}));
  EXPECT_EQ(parse_version_parts("1.2.3.4"), (V{1, 2, 3, 4}));
  EXPECT_EQ(parse_version_parts("999999999"), (V{999999999}));
  // A ten-digit part is refused even though it fits in 32 bits. More than four parts, empty parts,
  // signs and blanks are refused too.
  for (auto bad : {"1234567890", "1.2.3.4.5", ".1", "1.", "1..2", "", "1.a", "+1", " 1"})
    EXPECT_FALSE(parse_version_parts(bad)) << bad;
  EXPECT_EQ(version_text(V{0, 9, 1}), "0.9.1");

  // The largest 64-bit value is read, and one more is refused rather than wrapping.
  EXPECT_EQ(parse_pass_number("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parse_pass_number("0"), 0u);
  EXPECT_EQ(parse_pass_number("00000000000000000007"), 7u);
  // Leading zeros are allowed up to 20 digits, but a 21-digit text is refused even when its value
  // is small.
  for (auto bad : {"18446744073709551616", "99999999999999999999", "+1", "-1", "", "1 ",
                   "000000000000000000001"})
    EXPECT_FALSE(parse_pass_number(bad)) << bad;
}

TEST(ServiceErrors, WordsMapToCodes) {
  EXPECT_EQ(service_error_code("signed-in-elsewhere"), ServiceError::SignedInElsewhere);
  EXPECT_EQ(service_error_code("sign-in-again"), ServiceError::SignInAgain);
  EXPECT_EQ(service_error_code("bad-request"), ServiceError::BadRequest);
  // Unknown words, and known words in another case, fall back to Internal.
  for (auto other : {"SIGNED-IN-ELSEWHERE", "", "internal", "not-entitled", "teapot"})
    EXPECT_EQ(service_error_code(other), ServiceError::Internal) << other;
  EXPECT_EQ(service_error_word(ServiceError::SignInAgain), "sign-in-again");
  // NoConnection has no word.
  EXPECT_EQ(service_error_word(ServiceError::NoConnection), "");
  for (int c = 0; c <= 13; ++c)
    EXPECT_EQ(service_error_code(service_error_word(static_cast<ServiceError>(c))),
              static_cast<ServiceError>(c));
}

TEST(ServiceErrors, OnlineReasonsAndLauncherStatus) {
  EXPECT_EQ(online_reason_code("too-many-tries"), OnlineReason::TooManyTries);
  EXPECT_EQ(online_reason_code("other"), OnlineReason::Other);
  EXPECT_EQ(online_reason_code("busy"), OnlineReason::Other);
  EXPECT_EQ(online_reason_text(OnlineReason::WorldFull),
            "The online world is full right now. Try again in a minute.");

  struct Row {
    ServiceError error;
    LauncherStatus status;
  };
  // Busy, WorldDown and NoUsableAnswer all share ServiceDown, while errors without a status of
  // their own map to Other.
  const Row rows[] = {
      {ServiceError::SessionEnded, LauncherStatus::Other},
      {ServiceError::NoUsableAnswer, LauncherStatus::ServiceDown},
      {ServiceError::NoConnection, LauncherStatus::Offline},
      {ServiceError::SignedInElsewhere, LauncherStatus::SignedInElsewhere},
      {ServiceError::UpdateNeeded, LauncherStatus::UpdateNeeded},
      {ServiceError::Banned, LauncherStatus::Banned},
      {ServiceError::Busy, LauncherStatus::ServiceDown},
      {ServiceError::WorldDown, LauncherStatus::ServiceDown},
      {ServiceError::BadProof, LauncherStatus::Other},
      {ServiceError::SignInAgain, LauncherStatus::Other},
  };
  for (const auto& r : rows) EXPECT_EQ(launcher_status_for(r.error), r.status);
  // The launcher line takes the form "reason=<word>\n".
  EXPECT_EQ(launcher_status_line(launcher_status_for(ServiceError::SessionEnded)), "reason=other\n");
}

TEST(ServiceErrors, OnlineStatusLine) {
  using K = OnlineState::Kind;
  // An online state yields no line at all.
  EXPECT_FALSE(online_status_line({K::Online, 0, {}}));
  EXPECT_EQ(online_status_line({K::Lost, 0, {}}), "Connection lost.");
  EXPECT_EQ(online_status_line({K::Reconnecting, 3, {}}),
            "Connection lost. Reconnecting\u2026 (try 3 of 6)");
  // Six is the last try shown.
  EXPECT_TRUE(online_status_line({K::Reconnecting, 6, {}})->ends_with("(try 6 of 6)"));
  EXPECT_EQ(online_status_line({K::GaveUp, 0, OnlineReason::Banned}), "This account cannot play.");
}
