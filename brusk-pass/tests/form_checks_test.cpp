/*
 * Exercises the form rules for player names, e-mail addresses and passwords through their public
 * checks. Each check returns either a cleaned value or a FormProblem code. Tables of rows pair a
 * bad input with the one problem it must produce. Limits are probed on both sides, one byte or one
 * character past each edge.
 */
#include <gtest/gtest.h>

#include "brusk-pass/form_checks.h"

using namespace brusk::pass;

TEST(InputRules, PlayerNames) {
  std::string four_byte_24;
  // Twenty-four copies of a four-byte character make 96 bytes, yet the name is accepted, so the
  // limit counts characters rather than bytes; one more character is refused.
  for (int i = 0; i < 24; ++i) four_byte_24 += "\U0001F600";
  EXPECT_EQ(player_name_shape(four_byte_24), four_byte_24);
  EXPECT_FALSE(player_name_shape(four_byte_24 + "a"));
  EXPECT_EQ(player_name_shape(std::string(24, 'n')), std::string(24, 'n'));
  EXPECT_FALSE(player_name_shape(std::string(25, 'n')));
  // Leading blanks and a trailing no-break space are trimmed, while the inner space is kept.
  EXPECT_EQ(player_name_shape("  Ana Bel\u00a0"), "Ana Bel");
  // Empty or blank names, an at sign, a tab and the U+0085 control are each refused.
  for (auto bad : {"", "   ", "a@b", "an\ta", "x\u0085y"}) EXPECT_FALSE(player_name_shape(bad)) << bad;
  EXPECT_TRUE(is_exact_player_name("Ana Bel"));
  // The exact check refuses a name that trimming would still change, so it only passes text
  // already in its cleaned shape.
  EXPECT_FALSE(is_exact_player_name(" Ana"));
}

TEST(InputRules, Email) {
  using P = FormProblem;
  // Surrounding blanks and tabs are trimmed and the whole address is lower-cased, including
  // non-ASCII letters, as the next check shows with an accented capital.
  EXPECT_EQ(check_email("  Ana.B+x@Example.COM \t"), "ana.b+x@example.com");
  EXPECT_EQ(check_email("\u00c9LO@x.io"), "\u00e9lo@x.io");
  struct Row {
    std::string text;
    P want;
  };
  // With six local bytes the address reaches 255 bytes and is refused; with five it is 254 and
  // passes, so 254 is the largest accepted length.
  const std::string domain = std::string("@").append(245, 'd').append(".io");  // 249 bytes
  const Row rows[] = {
      {"", P::EmailMissing},
      {"   ", P::EmailMissing},
      {std::string(6, 'a') + domain, P::EmailTooLong},  // 255 bytes
      {"ab.example.com", P::EmailMalformed},
      {"a@b@c.com", P::EmailMalformed},
      {"a@bcom", P::EmailMalformed},
      {"a@.b.com", P::EmailMalformed},
      {"a@b.com.", P::EmailMalformed},
      {"a@b..com", P::EmailMalformed},
      {"@b.com", P::EmailMalformed},
      {std::string(65, 'a') + "@b.com", P::EmailMalformed},
      {"a b@c.com", P::EmailMalformed},
      {"a\x01@c.com", P::EmailMalformed},
  };
  for (const auto& r : rows) {
    auto got = check_email(r.text);
    ASSERT_FALSE(got) << r.text;
    EXPECT_EQ(got.error(), r.want) << r.text;
  }
  EXPECT_TRUE(check_email(std::string(5, 'a') + domain));  // 254 bytes
  // A 64-byte local part passes while the 65-byte row above is Malformed, so 64 is the local-part
  // limit.
  EXPECT_TRUE(check_email(std::string(64, 'a') + "@b.com"));
  EXPECT_EQ(input_problem_text(P::EmailTooLong), "That e-mail is too long.");
}

TEST(InputRules, Passwords) {
  using P = FormProblem;
  const std::string email = "ana@example.com";
  EXPECT_TRUE(check_password("0123456789", email));
  EXPECT_TRUE(check_password(" spaces ok ", email));
  struct Row {
    std::string password;
    P want;
  };
  // The over-long row also holds a tab, yet it reports TooLong, so length is judged before the
  // characters are; the e-mail match ignores case and surrounding blanks.
  const Row rows[] = {
      {"012345678", P::PasswordTooShort},
      {std::string(128, 'a') + "\t", P::PasswordTooLong},
      {"0123456789\t", P::PasswordUntypeable},
      {"01234\n56789", P::PasswordUntypeable},
      {"ANA@Example.com", P::PasswordIsEmail},
      {"  ana@example.com ", P::PasswordIsEmail},
  };
  for (const auto& r : rows) {
    auto got = check_password(r.password, email);
    ASSERT_FALSE(got) << r.password;
    EXPECT_EQ(got.error(), r.want) << r.password;
  }
  EXPECT_TRUE(check_password(std::string(128, 'a'), email));
  EXPECT_TRUE(check_password("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", email));
  EXPECT_TRUE(check_password(std::string(10, ' '), ""));
}
