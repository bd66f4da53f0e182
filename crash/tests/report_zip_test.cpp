/*
 * Builds crash packages with make_crash_zip in a temporary folder and checks the zip entries:
 * their order and redaction, their fixed metadata, the JSON envelope written beside the zip, the
 * tail kept from a large log, the refusal of a linked Crash Reports folder, and how pass values
 * are gathered. SetUp points BRUSK_PASS_DIR at a pass folder inside the temporary folder and sets
 * USERPROFILE, so the packer reads only the files each test writes. TearDown removes both
 * variables so later tests do not see them.
 */
#include "crash/report_zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "crash/machine.h"
#include "crash/testing/zip_entries.h"
#include "crash/tests/fixture.h"

namespace brusk::crash {
namespace {

using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

using testing::read_zip;

class ReportZip : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("BRUSK_PASS_DIR", (t.path / "pass").c_str(), 1);
    ::setenv("USERPROFILE", "/home/zoë", 1);
  }
  void TearDown() override {
    ::unsetenv("BRUSK_PASS_DIR");
    ::unsetenv("USERPROFILE");
  }
  // Each test gets its own folder, and the environment set in SetUp points into it.
  TempFolder t;
};

TEST_F(ReportZip, EntriesOrderAndRedactedText) {
  const fs::path game = t.path / "Game";
  // Three kinds of value to hide: the game folder with a path after it, an email address, and a
  // path under USERPROFILE.
  write_file(game / "game" / "KalumBruskThandrels-log.txt",
             fmt::format("open {}/GAME/data.pak\nuser mail anna@example.com\nsaved /home/zoë/x\n", game.string()));
  // The login matches login.txt and the 20-letter value matches play-pass.txt, so both come out as
  // markers.
  write_file(game / "game" / "launcher-log.txt", "login as anna.secret.login here\npass " + std::string(20, 'P') + "\n");
  // login.txt itself is not packed: it is not among the entry names checked below.
  write_file(game / "login.txt", "anna.secret.login\n\n");
  write_file(game / "brusk-settings" / "Diagnostics" / "crash-1.txt", "panic:     boom\nbacktrace:\n  0: f\n");
  write_file(game / "version.txt", "42\n");
  // Only the 20-letter value is hidden. The 15-letter one is below the 16-character floor shown in
  // the PassValues test, and notice.txt is not a *-pass.txt file.
  write_file(t.path / "pass" / "play-pass.txt", "pass=" + std::string(20, 'P') + "\nshort=" + std::string(15, 'S') + "\n");
  write_file(t.path / "pass" / "notice.txt", std::string(15, 'S') + "\n");

  // The second argument matches the subfolder the logs were written to.
  const auto made = make_crash_zip(game, "game", "Game exited unexpectedly", -1073741819);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(made->parent_path(), game / "Crash Reports");
  EXPECT_TRUE(made->filename().string().starts_with("KalumBruskThandrels-crash-"));

  const auto entries = read_zip(*made);
  // 1980-01-01 00:00:00 as libzip reads a DOS time: in local time.
  std::tm dos_epoch{};
  // tm_year counts from 1900, so 80 is 1980, and tm_mon stays 0 for January.
  dos_epoch.tm_year = 80;
  dos_epoch.tm_mday = 1;
  // -1 lets mktime work out whether daylight saving applies on that date.
  dos_epoch.tm_isdst = -1;
  const time_t fixed_entry_time = std::mktime(&dos_epoch);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // The logs come first and REPORT.txt comes last, with no entry for login.txt or the pass files.
  EXPECT_EQ(names, (std::vector<std::string>{"KalumBruskThandrels-log.txt", "launcher-log.txt", "crash-1.txt",
                                             "version.txt", "REPORT.txt"}));
  // <GAME> replaces the game folder, the path after it becomes one marker, and <USER> replaces the
  // USERPROFILE prefix.
  EXPECT_EQ(entries[0].content, "open <GAME>[redacted path]\nuser mail [redacted email]\nsaved <USER>/x\n");
  EXPECT_EQ(entries[1].content, "login as <LOGIN REDACTED> here\npass <PASS REDACTED>\n");
  EXPECT_EQ(entries[3].content, "42\n");
  const std::string& report = entries.back().content;
  // The summary uses CRLF line ends throughout.
  EXPECT_TRUE(report.starts_with("Kalum Brusk Thandrels crash report\r\nTime UTC: ")) << report;
  EXPECT_NE(report.find("\r\nReason: Game exited unexpectedly\r\nExit code: -1073741819\r\nSystem: "),
            std::string::npos);
  // The line names the system that runs (on this machine, not Windows).
  EXPECT_NE(report.find("\r\nSystem: " + system_version_text() + "\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Windows"), std::string::npos) << report;
  EXPECT_NE(report.find("\r\n64-bit OS: true\r\nGPU: "), std::string::npos);
  EXPECT_TRUE(report.ends_with("and whether it repeats.\r\n"));
  for (const auto& e : entries) {
    EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
    EXPECT_EQ(e.mtime, fixed_entry_time) << e.name;
    EXPECT_EQ(e.opsys, ZIP_OPSYS_UNIX) << e.name;
    // The upper 16 bits of the external attributes carry the Unix mode, and 0100644 is a regular
    // file with rw-r--r--.
    EXPECT_EQ(e.attributes >> 16, 0100644u) << e.name;
    // The pass value is absent from every entry, not only from the launcher log.
    EXPECT_EQ(e.content.find(std::string(20, 'P')), std::string::npos);
  }

  fs::path json = *made;
  json.replace_extension(".json");
  // The envelope sits beside the zip, with the same stem and a .json extension.
  const auto envelope = read_report_envelope(testing::read_file(json));
  ASSERT_TRUE(envelope) << envelope.error();
  EXPECT_EQ(envelope->source, ReportSource::Game);
  // The message is the text after "panic:" in crash-1.txt with its spaces trimmed, and the version
  // is version.txt without its newline.
  EXPECT_EQ(envelope->message, "boom");
  EXPECT_EQ(envelope->version, "42");
  EXPECT_EQ(envelope->incident.size(), 32u);
  // The envelope is what the player sees and what is sent: it hides the same
  // values as the entries beside it.
  const std::string json_text = testing::read_file(json);
  EXPECT_EQ(json_text.find(std::string(20, 'P')), std::string::npos) << json_text;
  EXPECT_EQ(json_text.find("anna.secret.login"), std::string::npos) << json_text;
  EXPECT_NE(json_text.find("pass <PASS REDACTED>"), std::string::npos) << json_text;
  EXPECT_NE(json_text.find("login as <LOGIN REDACTED> here"), std::string::npos) << json_text;
}

TEST_F(ReportZip, EmptyFolderGivesOnlyTheSummaryAndLargeLogsTheirTail) {
  const fs::path game = t.path / "Empty";
  // The Empty folder is never created, yet a package is still made holding only the summary.
  const auto made = make_crash_zip(game, "game", "Manual report", 0);
  ASSERT_TRUE(made);
  const auto entries = read_zip(*made);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "REPORT.txt");
  fs::path json = *made;
  // replace_extension changes json in place, so the check is on the envelope path.
  EXPECT_TRUE(fs::exists(json.replace_extension(".json")));

  std::string big(2'000'000, 'a');
  // Every 100th byte becomes a newline, starting at index 0, so the text is lines of 99 letters.
  for (std::size_t i = 0; i < big.size(); i += 100) big[i] = '\n';
  // The last line carries an IPv4 address, to check that redaction still runs on the kept tail.
  big += "last line 10.0.0.1\n";
  write_file(game / "game" / "server-log.txt", big);
  const auto again = make_crash_zip(game, "game", "Manual report", 0);
  ASSERT_TRUE(again);
  const auto tail = read_zip(*again);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_TRUE(tail[0].content.ends_with("last line [redacted IP]\n"));
  // The last 524,288 bytes, each line of 99 letters kept as it was.
  EXPECT_LT(tail[0].content.size(), 524288u + 16);
  // The bounds leave slack around 524,288 bytes, because the IP marker is 5 bytes longer than the
  // address it replaces.
  EXPECT_GT(tail[0].content.size(), 524000u);
  // A whole 99-letter line between two newlines shows that lines inside the tail are not altered.
  EXPECT_NE(tail[0].content.find("\n" + std::string(99, 'a') + "\n"), std::string::npos);
}

TEST_F(ReportZip, LinkedCrashReportsFolderIsRefused) {
  const fs::path game = t.path / "Linked";
  fs::create_directories(game);
  fs::create_directories(t.path / "elsewhere");
  // Crash Reports is a directory link that points outside the game folder.
  fs::create_directory_symlink(t.path / "elsewhere", game / "Crash Reports");
  const auto made = make_crash_zip(game, "game", "Manual report", 0);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "the Crash Reports folder is a link");
  // Nothing is written through the link.
  EXPECT_TRUE(fs::is_empty(t.path / "elsewhere"));
}

TEST(PassValues, LongEnoughOnceLongestFirst) {
  TempFolder t;
  // Only *-pass.txt files count. A line's value is the text after its first '=', or the whole line
  // when it has none, so "a=b=" followed by 16 x gives "b=" and 16 x.
  write_file(t.path / "play-pass.txt", "a=b=" + std::string(16, 'x') + "\n" + std::string(15, 'y') + "\n");
  write_file(t.path / "lobby-pass.txt", std::string(16, 'x') + "\n" + std::string(18, 'z') + "\n");
  write_file(t.path / "unrelated.txt", std::string(30, 'u'));
  // The 15-letter line is dropped, the 30-letter value in unrelated.txt is ignored, and the values
  // are ordered longest first.
  EXPECT_EQ(gather_pass_values(t.path),
            (std::vector<std::string>{"b=" + std::string(16, 'x'), std::string(18, 'z'), std::string(16, 'x')}));
}

}  // namespace
}  // namespace brusk::crash
