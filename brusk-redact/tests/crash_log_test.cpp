#include "brusk-redact/crash_log.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <vector>

#include "brusk-basics/text.h"

namespace brusk::redact {
namespace {

CrashRedaction context_for(std::string_view game, std::string_view user) {
  CrashRedaction c;
  c.game_folder_rule = folder_pattern(game);
  c.user_folder_rule = folder_pattern(user);
  return c;
}

TEST(FolderPattern, AnyCaseEitherSeparatorAndTrailingSeparators) {
  const auto rule = folder_pattern("D:\\Games\\Play");
  ASSERT_TRUE(rule);
  const auto with_slash = folder_pattern("C:\\Users\\Anna\\");
  const auto without = folder_pattern("C:\\Users\\Anna");
  ASSERT_TRUE(with_slash && without);
  EXPECT_EQ(with_slash->pattern->pattern(), without->pattern->pattern());
  EXPECT_FALSE(folder_pattern("\\/\\"));
  EXPECT_FALSE(folder_pattern(""));
  // Pattern characters stand for themselves.
  CrashRedaction c;
  c.game_folder_rule = folder_pattern("/srv/j.doe+1 (x)/[a]~b");
  EXPECT_EQ(redact_crash_log(c, "at /SRV/J.DOE+1 (X)\\[A]~b done"), "at <GAME> done");
  EXPECT_EQ(redact_crash_log(c, "at /srv/jxdoe+1 (x)/[a]~b done"), "at [redacted path]");
}

TEST(RedactCrashLog, FoldersLoginsAndPassValues) {
  CrashRedaction c = context_for("D:\\Games\\Play", "C:\\Users\\Anna");
  EXPECT_EQ(redact_crash_log(c, "load d:/games/PLAY/data/pack.dat"), "load <GAME>[redacted path]");
  EXPECT_EQ(redact_crash_log(c, "C:\\Users\\Anna\\Games"), "<USER>\\Games");
  // A game folder inside the profile folder shows as the game folder.
  CrashRedaction nested = context_for("/home/anna/Spiele/Brusk", "/home/anna");
  EXPECT_EQ(redact_crash_log(nested, "open /home/anna/Spiele/Brusk"), "open <GAME>");

  c.login_texts = {"Zoë Example", "s3cr3t-Wört"};
  EXPECT_EQ(redact_crash_log(c, "hello Zoë Example and xs3cr3t-Wörtx and zoë example"),
            "hello <LOGIN REDACTED> and x<LOGIN REDACTED>x and zoë example");

  c.pass_values = {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP"};
  EXPECT_EQ(redact_crash_log(c, "pass ABCDEFGHIJKLMNOPQRS then ABCDEFGHIJKLMNOPZ"),
            "pass <PASS REDACTED> then <PASS REDACTED>Z");
}

// A character that the cleaning drops anyway must not split a secret from
// its match and then vanish, joining the secret again: in the crash log, in
// a report field, and in every text of a report.
TEST(RedactCrashLog, DroppedCharactersCannotSplitASecret) {
  CrashRedaction c;
  c.login_texts = {"Scrt99ab"};
  c.pass_values = {"PassValue0123456789"};
  const std::vector<std::string> splitters = {std::string(1, '\0'), "\x01", "\x1b", "\x7f", "\uE000", "\uE001"};
  for (const std::string& cut : splitters) {
    const std::string text = "a Scrt99abScrt9" + cut + "9ab b PassValue01" + cut + "23456789";
    const std::string log = redact_crash_log(c, text);
    EXPECT_EQ(log, "a <LOGIN REDACTED><LOGIN REDACTED> b <PASS REDACTED>") << testing::PrintToString(cut);
  }
  // The chat marker is looked for once the controls are gone, too.
  EXPECT_EQ(redact_crash_log(c, "Guild\x01: hallo"), "[CHAT REMOVED]");

  // Report fields also drop the C1 controls, so those split nothing either.
  EXPECT_EQ(clean_report_text("pass\u0085word=hunter2", 100), "[redacted credential]");
  Report r;
  r.message = "a Scrt9\u0085" "9ab";
  r.logs = {"PassValue01\u009f23456789 x", "Scrt99ab"};
  r.stack = "at Scrt9\x01" "9ab";
  const Report s = redact_report(c, r);
  EXPECT_EQ(s.message, "a <LOGIN REDACTED>");
  EXPECT_EQ(s.stack, "at <LOGIN REDACTED>");
  EXPECT_EQ(s.logs, (std::vector<std::string>{"<PASS REDACTED> x", "<LOGIN REDACTED>"}));
}

TEST(RedactCrashLog, MachineNamesInNonAsciiText) {
  CrashRedaction c;
  c.machine_names.name_rules = {name_rule({"Jürgen"}, kAccountLabel), };
  EXPECT_EQ(redact_crash_log(c, "Benutzer JÜRGEN meldete sich an; Jürgens blieb"),
            "Benutzer [redacted account] meldete sich an; Jürgens blieb");
}

TEST(CleanReportText, LinesControlsCapsAndWhiteSpace) {
  EXPECT_EQ(clean_report_text("line one\r\nline two\r\n", 100), "line one\nline two");
  EXPECT_EQ(clean_report_text("", 100), "");
  EXPECT_EQ(clean_report_text("\x01\x02\u0085\u009f", 100), "");
  EXPECT_EQ(clean_report_text(" \t \u3000\u00a0 ", 100), "");
  EXPECT_EQ(clean_report_text("a\tb\x07" "c", 100), "a\tbc");

  std::string accented;
  for (int i = 0; i < 5000; ++i) accented += "é";
  const std::string cut = clean_report_text(accented, 2048);
  EXPECT_EQ(basics::char_count(cut), 2048u);
  EXPECT_EQ(cut.size(), 4096u);
  EXPECT_EQ(basics::char_count(clean_report_text(accented.substr(0, 81 * 2), 80)), 80u);
  // The cap counts the line feeds between lines; the last one is trimmed.
  EXPECT_EQ(clean_report_text("ab\ncd\nef", 5), "ab\ncd");
  // Report mode keeps source references and redacts the rest.
  EXPECT_EQ(clean_report_text("panic at src/launch/start.rs:88:5\nmail anna@example.com", 200),
            "panic at src/launch/start.rs:88:5\nmail [redacted email]");
}

TEST(SanitizeReport, EveryFieldAndTheLogWindow) {
  Report r;
  r.incident = "0f3a-9B7c-XYZ-" + std::string(40, 'a');
  r.version = std::string(90, '7');
  r.build = "build\r\n";
  r.source = ReportSource::Launcher;
  r.message = "token=abc123 at 10.1.2.3";
  r.stack = "backtrace:\n  0: C:\\Users\\Anna\\x.exe";
  for (int i = 1; i <= 250; ++i) r.logs.push_back("line " + std::to_string(i) + "\x01");
  r.os = "Debian\n";
  r.gpu = "llvmpipe";
  const Report original = r;
  const Report s = sanitize_report(r);
  EXPECT_EQ(r, original);  // the input is untouched
  EXPECT_EQ(s.incident, "0f3a9B7c" + std::string(24, 'a'));
  EXPECT_EQ(s.version, std::string(80, '7'));
  EXPECT_EQ(s.build, "build");
  EXPECT_EQ(s.source, ReportSource::Launcher);
  EXPECT_EQ(s.message, "[redacted credential]");
  EXPECT_EQ(s.stack, "backtrace:\n  0: [redacted path]");
  ASSERT_EQ(s.logs.size(), 200u);
  EXPECT_EQ(s.logs.front(), "line 51");
  EXPECT_EQ(s.logs.back(), "line 250");
  EXPECT_EQ(s.os, "Debian");

  Report ghij;
  ghij.incident = "ghij";
  EXPECT_EQ(sanitize_report(ghij).incident, "");
}

// One table of the cases that must not leak: after redaction, in both the
// log cleaner and the report cleaner, the secret text is gone.
TEST(NothingLeaks, SecretsMailsFoldersAndNamesInAsciiAndNonAscii) {
  struct Leak {
    std::string text;
    std::string secret;
  };
  const std::vector<Leak> cases = {
      {"Authorization: Bearer eyJhbGciOi.eyJzdWIi.c2ln", "eyJhbGciOi"},
      {"SERVICE_PASSWORD=hunter2", "hunter2"},
      {"SERVICE_PASSWORD=<LOGIN REDACTED>", "LOGIN REDACTED>"},
      {"db_pass: Grüße-Geheimnis", "Geheimnis"},
      {"api_key = \"sk-live-ÄÖÜ-123456789\"", "123456789"},
      {"ключ token: секрет-значение", "секрет"},
      {"mail anna.müller@example.de now", "müller"},
      {"写信给 zoë@例子.cn 了", "zoë"},
      {"Datei C:\\Users\\Jürgen\\AppData\\x.log", "Jürgen"},
      {"fichier /home/élodie/jeu/x.log", "élodie"},
      {"peer fe80::1ff:fe23:4567:890a%eth0 up", "890a"},
      {"peer 192.168.17.4:5000 up", "192.168"},
      {"KBT^GM^OVERRIDE^zz9", "zz9"},
      {"https://discord.com/api/webhooks/123/abc", "webhooks"},
      {"-----BEGIN EC PRIVATE KEY-----\nMHcCAQEE\n-----END EC PRIVATE KEY-----", "MHcCAQEE"},
      {"Guild: geheime Nachricht", "geheime"},
      // The launcher's own secret forms.
      {"renewed session 0123456789abcdef0123456789abcdef ok", "0123456789abcdef"},
      {R"({"pass":"p","session":"c2Vzc2lvbi10b2tlbg","renew":"cmVuZXctdG9rZW4"})", "c2Vzc2lvbi10b2tlbg"},
      {R"({"pass":"p","session":"c2Vzc2lvbi10b2tlbg","renew":"cmVuZXctdG9rZW4"})", "cmVuZXctdG9rZW4"},
      {"key=" + std::string(32, 'a') + std::string(32, '7'), "aaaa7777"},
      {"account proof 00ff00ff00ff00ff00ff00ff sent", "00ff00ff00ff"},
      {"x-brusk-session: c2Vzc2lvbi10b2tlbg", "c2Vzc2lvbi10b2tlbg"},
      {"x-brusk-renew: cmVuZXctdG9rZW4\r\n", "cmVuZXctdG9rZW4"},
      {"password hunter2 was typed", "hunter2"},
  };
  CrashRedaction c;
  c.machine_names.name_rules = {name_rule({"Brüx-PC"}, kHostLabel), name_rule({"Jürgen", "anna"}, kAccountLabel)};
  for (const Leak& leak : cases) {
    const std::string log = redact_crash_log(c, leak.text);
    const std::string report = redact_text(leak.text, false, c.machine_names.name_rules);
    EXPECT_EQ(log.find(leak.secret), std::string::npos) << leak.text << " -> " << log;
    EXPECT_EQ(report.find(leak.secret), std::string::npos) << leak.text << " -> " << report;
  }
  EXPECT_EQ(redact_crash_log(c, "Host BRÜX-PC, Nutzer Jürgen"), "Host [redacted host], Nutzer [redacted account]");
}

}  // namespace
}  // namespace brusk::redact
