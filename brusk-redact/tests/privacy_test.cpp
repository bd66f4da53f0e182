#include "brusk-redact/privacy.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <re2/re2.h>

#include "brusk-redact/machine_names.h"

namespace brusk::redact {
namespace {

struct Case {
  std::string text;
  std::string log;     // the result in log mode
  std::string report;  // the result in report mode
};

void expect_cases(const std::vector<Case>& cases, std::span<const PrivacyRule> names = {}) {
  for (const auto& c : cases) {
    EXPECT_EQ(redact_text(c.text, true, names), c.log) << "log mode: " << c.text;
    EXPECT_EQ(redact_text(c.text, false, names), c.report) << "report mode: " << c.text;
  }
}

TEST(RedactText, PlainTextMarksAndControlCharacters) {
  expect_cases({
      {"", "", ""},
      {"nothing to see here", "nothing to see here", "nothing to see here"},
      {"Grüße aus Köln, 東京 ünd Ωmega", "Grüße aus Köln, 東京 ünd Ωmega", "Grüße aus Köln, 東京 ünd Ωmega"},
      {"a\x01" "b\x7f" "c\x0b" "d\te\r\nf", "abcd\te\r\nf", "abcd\te\r\nf"},
      {"x\uE000" "y\uE001" "z", "xyz", "xyz"},
      // A mark cannot fake a saved source reference.
      {"\uE000" "0\uE001 src/a.rs:1", "0 src/a.rs:1", "0 src/a.rs:1"},
      {"bad \xFF\xFE bytes", "bad \uFFFD\uFFFD bytes", "bad \uFFFD\uFFFD bytes"},
  });
}

TEST(RedactText, ChatLinesGoWholeInBothModes) {
  expect_cases({
      {"Opened the chat window", "[CHAT REMOVED]", "[CHAT REMOVED]"},
      {"WHISPER from a friend", "[CHAT REMOVED]", "[CHAT REMOVED]"},
      {"line one\nGuild: hallo zusammen\r\nline three\n", "line one\n[CHAT REMOVED]\nline three\n",
       "line one\n[CHAT REMOVED]\nline three\n"},
      {"Ärger im Channel: grün", "[CHAT REMOVED]", "[CHAT REMOVED]"},
      {"say nothing", "say nothing", "say nothing"},
  });
}

TEST(RedactText, Ipv6AddressesButNotTimesOrScopes) {
  expect_cases({
      {"12:34:56", "12:34:56", "12:34:56"},
      {"fe80::1%eth0 is up", "[redacted IP] is up", "[redacted IP] is up"},
      {"::1", "[redacted IP]", "[redacted IP]"},
      {"peer 2001:db8::8a2e:370:7334. done", "peer [redacted IP] done", "peer [redacted IP] done"},
      {"fe80::1x", "fe80::1x", "fe80::1x"},
      {"fe80::1ü", "fe80::1ü", "fe80::1ü"},
      {"std::vector", "std::vector", "std::vector"},
  });
}

TEST(RedactText, PathsDifferByMode) {
  expect_cases({
      {"C:\\Games\\play.log opened", "[redacted path]", "[redacted path]"},
      {"see /home/anna/notes", "see [redacted path]", "see [redacted path]"},
      {"Datei: /home/jürgen/spiel\nnext", "Datei: [redacted path]\nnext", "Datei: [redacted path]\nnext"},
      {"open ./data/x.txt", "open .[redacted path]", "open [redacted path]"},
      {"ratio 3/4", "ratio 3/4", "ratio [redacted path]"},
      {"panic at src/launch/start.rs:88:5", "panic at src/launch/start.rs:88:5",
       "panic at src/launch/start.rs:88:5"},
      {"at src/a.rs:1 and crates/net/src/link.rs:412:9", "at src/a.rs:1 and crates/net/src/link.rs:412:9",
       "at src/a.rs:1 and crates/net/src/link.rs:412:9"},
      {"panic at src/launch/start.rs:88:5 in C:\\Games", "panic at src/launch/start.rs:88:5 in [redacted path]",
       "[redacted path]"},
  });
}

TEST(RedactText, CredentialsAndAddresses) {
  expect_cases({
      {"-----BEGIN RSA PRIVATE KEY-----\nMIIabc\n-----END RSA PRIVATE KEY-----\nafter",
       "[redacted credential]\nafter", "[redacted credential]\nafter"},
      {"-----BEGIN PRIVATE KEY-----\nMIIabc", "[redacted credential]", "[redacted credential]"},
      {"key sk-abcdef123456 used", "key [redacted credential] used", "key [redacted credential] used"},
      {"ghp_abcdefghijkl0123", "[redacted credential]", "[redacted credential]"},
      {"Authorization: Bearer abc.def", "[redacted credential]", "[redacted credential]"},
      {"PASSWORD=hunter2", "[redacted credential]", "[redacted credential]"},
      // The PASS rule keeps the key, then the credential rule without a word
      // boundary takes "PASSWORD=..." once more.
      {"SERVICE_PASSWORD=hunter2", "SERVICE_[CREDENTIAL]", "SERVICE_[CREDENTIAL]"},
      {"DB_PASS: <SECRET VALUE>", "DB_PASS: [PASS REDACTED]", "DB_PASS: [PASS REDACTED]"},
      {"HERO_PASS = geheim", "HERO_PASS = [PASS REDACTED]", "HERO_PASS = [PASS REDACTED]"},
      {"HEROPASS = geheim", "HEROPASS = geheim", "HEROPASS = geheim"},
      {"jwt eyJhbGciOi.eyJzdWIi.c2ln", "jwt [redacted credential]", "jwt [redacted credential]"},
      {"see https://example.com/x?y=1 now", "see [redacted address] now", "see [redacted address] now"},
      {"mail anna@example.com", "mail [redacted email]", "mail [redacted email]"},
      {"mail jürgen@例え.jp now", "mail [EMAIL REDACTED] now", "mail [EMAIL REDACTED] now"},
      {"connect 10.0.0.5:8080 ok", "connect [redacted IP] ok", "connect [redacted IP] ok"},
      {"nic aa:bb:cc:dd:ee:ff and 0011.2233.4455", "nic [redacted MAC] and [redacted MAC]",
       "nic [redacted MAC] and [redacted MAC]"},
      {"use KBT^GM^OVERRIDE^abc123 now", "use [GM PASS REDACTED] now", "use [GM PASS REDACTED] now"},
  });
}

// The launcher's own secret forms go, their keys stay.
TEST(RedactText, LauncherSecretForms) {
  const std::string key(64, 'c');
  expect_cases({
      {"session 0123456789abcdef0123456789abcdef renewed", "session [redacted credential] renewed",
       "session [redacted credential] renewed"},
      {"session ended", "session ended", "session ended"},
      {R"({"session": "c2Vzc2lvbg", "renew":"cmVuZXc"})",
       R"({"session": "[redacted credential]", "renew":"[redacted credential]"})",
       R"({"session": "[redacted credential]", "renew":"[redacted credential]"})"},
      {"key=" + key, "key=[redacted credential]", "key=[redacted credential]"},
      {"key=" + key + "d", "key=" + key + "d", "key=" + key + "d"},
      {"proof 0123456789abcdef0123", "proof [redacted credential]", "proof [redacted credential]"},
      {"x-brusk-session: c2Vzc2lvbg", "x-brusk-session: [redacted credential]", "x-brusk-session: [redacted credential]"},
      {"password hunter2 typed", "password [redacted credential] typed", "password [redacted credential] typed"},
  });
}

TEST(RedactText, UnicodeClassesOfTheLaterRules) {
  expect_cases({
      // Arabic-Indic digits are digits to the later IP rule, with a Unicode word boundary.
      {"addr ١٢٣.١.١.١ end", "addr [IP REDACTED] end", "addr [IP REDACTED] end"},
      {"x١٢٣.١.١.١", "x١٢٣.١.١.١", "x١٢٣.١.١.١"},
      {"é١.١.١.١", "é١.١.١.١", "é١.١.١.١"},
      // A no-break space separates a credential for the first rules; a next
      // line character (U+0085) only for the later ones.
      {"password\u00A0=\u00A0secret", "[redacted credential]", "[redacted credential]"},
      {"token\uFEFF:x", "[redacted credential]", "[redacted credential]"},
      {"token\u0085:x", "[CREDENTIAL REDACTED]", "[CREDENTIAL REDACTED]"},
  });
}

TEST(RedactText, NameRulesComeLast) {
  const std::vector<PrivacyRule> anna = {name_rule({"Anna"}, kAccountLabel)};
  expect_cases(
      {
          {"user Anna signed in", "user [redacted account] signed in", "user [redacted account] signed in"},
          {"Anna,Anna", "[redacted account],[redacted account]", "[redacted account],[redacted account]"},
          {"ANNA_2", "[redacted account]_2", "[redacted account]_2"},
          {"Annabel and Anna2", "Annabel and Anna2", "Annabel and Anna2"},
          {"Anna.Anna.Anna", "[redacted account].[redacted account].[redacted account]",
           "[redacted account].[redacted account].[redacted account]"},
      },
      anna);
  expect_cases({{"user Anna signed in", "user Anna signed in", "user Anna signed in"}});

  const std::vector<PrivacyRule> zoe = {name_rule(clean_name_list({"Zoë", "Jürgen"}), kAccountLabel)};
  expect_cases(
      {
          {"ZOË's file", "[redacted account]'s file", "[redacted account]'s file"},
          {"Zoëlle und jürgen2", "Zoëlle und jürgen2", "Zoëlle und jürgen2"},
          {"«Jürgen»", "«[redacted account]»", "«[redacted account]»"},
      },
      zoe);
}

TEST(RedactText, NamesThatAreWordsOfTheLabelsStillEnd) {
  const std::vector<PrivacyRule> rules = {name_rule({"host"}, kHostLabel), name_rule({"redacted"}, kAccountLabel)};
  expect_cases({{"my host is redacted", "my [redacted host] is [redacted account]",
                 "my [redacted host] is [redacted account]"}},
               rules);
}

TEST(RedactText, SameResultOnManyThreadsFromFirstUse) {
  const std::string text = "C:\\Users\\anna\\log 10.1.2.3\nsrc/a.rs:3 ok";
  std::vector<std::string> results(6);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
      threads.emplace_back([&, i] { results[i] = redact_text(text, i % 2 == 0, {}); });
    }
  }
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i], redact_text(text, i % 2 == 0, {}));
  }
  EXPECT_EQ(results[0], "[redacted path]\nsrc/a.rs:3 ok");
}

TEST(RuleLists, TwentySevenRulesDifferingInThePathRule) {
  const auto log = build_privacy_rules(true);
  const auto report = build_privacy_rules(false);
  ASSERT_EQ(log.size(), 27u);
  ASSERT_EQ(report.size(), 27u);
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].replacement, report[i].replacement) << i;
    EXPECT_EQ(log[i].pattern->pattern() == report[i].pattern->pattern(), i != 10) << i;
  }
}

TEST(Ipv6Address, TextFormsOfRfc4291) {
  for (const char* good : {"::", "::1", "1::", "fe80::1", "1:2:3:4:5:6:7:8", "ABCD:ef01::9", "1:2:3:4:5:6:7::",
                           "1:2:3:4:5:6:1.2.3.4", "::ffff:192.168.0.1", "2001:db8::8a2e:370:7334"}) {
    EXPECT_TRUE(is_ipv6_address(good)) << good;
  }
  for (const char* bad : {"", "1", "1:2:3", "12:34:56", "1:2:3:4:5:6:7:8:9", "1::2::3", ":::", ":1::2",
                          "1:2:3:4:5:6:7:8::", "12345::", "::1.2.3", "::01.2.3.4", "::1.2.3.256", "1.2.3.4::",
                          "g::1", "1:2:3:4:5:6:7:1.2.3.4", "fe80::1%eth0", "1.2.3.4"}) {
    EXPECT_FALSE(is_ipv6_address(bad)) << bad;
  }
}

}  // namespace
}  // namespace brusk::redact
