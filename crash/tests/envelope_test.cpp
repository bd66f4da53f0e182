/*
 * Tests the report envelope: the exact JSON that write_report_json lays out, the strict reader
 * that parses it back, and shrinking an oversized report. Further tests cover line splitting, tail
 * reads and the ordered list of crash logs. Others build an envelope from a folder's version,
 * release, crash, pending and log files, and check the time stamps and the machine description
 * texts. Each test works in its own TempFolder and uses age_file to place files in time relative
 * to now.
 */
#include "crash/envelope.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fmt/format.h>

#include "brusk-redact/crash_log.h"
#include "crash/machine.h"
#include "crash/report_zip.h"
#include "crash/tests/fixture.h"

namespace brusk::crash {
namespace {

using testing::age_file;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

// The message holds a quote, a backslash and a tab so escaping is exercised; the 32-character
// incident is one the writer accepts.
Report sample() {
  Report r;
  r.incident = "0123456789abcdef0123456789abcdef";
  r.version = "1234";
  r.build = "b7";
  r.source = ReportSource::Interface;
  r.message = "quote \" back \\ tab\tend";
  r.stack = "";
  r.logs = {"one", "two"};
  r.os = "Linux";
  r.gpu = "llvmpipe (driver 4.5)";
  return r;
}

TEST(ReportJson, LayoutEscapesAndReadBack) {
  const auto written = write_report_json(sample());
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->incident, "0123456789abcdef0123456789abcdef");
  // The layout is byte-exact: two-space indent, fields in fixed order, no final line feed. Any
  // change to the writer's spacing fails here, and it also changes the bytes the intake receives.
  EXPECT_EQ(written->json,
            "{\n"
            "  \"incident\": \"0123456789abcdef0123456789abcdef\",\n"
            "  \"version\": \"1234\",\n"
            "  \"build\": \"b7\",\n"
            "  \"source\": \"interface\",\n"
            "  \"message\": \"quote \\\" back \\\\ tab\\tend\",\n"
            "  \"stack\": \"\",\n"
            "  \"logs\": [\n"
            "    \"one\",\n"
            "    \"two\"\n"
            "  ],\n"
            "  \"os\": \"Linux\",\n"
            "  \"gpu\": \"llvmpipe (driver 4.5)\"\n"
            "}");
  const auto back = read_report_envelope(written->json);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, sample());

  Report empty_logs = sample();
  empty_logs.logs.clear();
  // An empty list is written as "[]" on the key's own line, not as an opened and closed bracket
  // pair.
  EXPECT_NE(write_report_json(empty_logs)->json.find("\"logs\": [],\n"), std::string::npos);

  Report bad_id = sample();
  bad_id.incident = "abc";
  // A three-character incident fails the whole write, not just the field.
  EXPECT_EQ(write_report_json(bad_id).error(), "Invalid report id.");
}

TEST(ReportJson, StrictReader) {
  const std::string good = write_report_json(sample())->json;
  // Strips the outer braces so that extra fields can be spliced in before a new closing brace.
  const std::string body = good.substr(1, good.size() - 2);
  // These are rejected in turn: an unknown field, a repeated field, missing fields, trailing text
  // after the object, and an unknown source name.
  for (const std::string& bad : {
           std::string("{") + body + ",\n  \"extra\": \"x\"\n}",
           std::string("{") + body + ",\n  \"os\": \"again\"\n}",
           std::string("{\"incident\": \"a\"}"),
           good + " x",
           fmt::format("{{{}}}", body.substr(0, body.find("\"source\"")) + "\"source\": \"server\"" +
                                     body.substr(body.find(",\n  \"message\""))),
       }) {
    EXPECT_FALSE(read_report_envelope(bad)) << bad;
  }
  // The source may also be an object with a single key whose value is null; the key "launcher"
  // reads as ReportSource::Launcher.
  const std::string object_form = fmt::format(
      "{{{}}}", body.substr(0, body.find("\"source\"")) + "\"source\": {\"launcher\": null}" +
                    body.substr(body.find(",\n  \"message\"")));
  ASSERT_TRUE(read_report_envelope(object_form));
  EXPECT_EQ(read_report_envelope(object_form)->source, ReportSource::Launcher);
  // An empty object fails on the first missing field, and the error names it.
  EXPECT_NE(read_report_envelope("{}").error().find("missing field `incident`"), std::string::npos);
}

TEST(ReportJson, ShrinksFromTheOldestLogLine) {
  Report big = sample();
  big.logs.clear();
  // Each line is a three-digit index, a space and 396 letters: 400 characters. The index shows
  // which lines survive the shrinking.
  for (int i = 0; i < 200; ++i) big.logs.push_back(fmt::format("{:03} {}", i, std::string(396, 'x')));
  // 200 lines of 400 characters fit (about 81 KB); make each byte count more.
  for (auto& line : big.logs) {
    std::string wide;
    for (int i = 0; i < 400; ++i) wide += "\xE6\x9D\xB1";  // three bytes each
    // Each line becomes its index plus 397 three-byte characters, 3 + 1191 = 1194 bytes. Two
    // hundred such lines are about 239 KB before escaping, which forces the writer to drop lines.
    line = line.substr(0, 3) + wide.substr(0, 397 * 3);
  }
  const auto written = write_report_json(big);
  ASSERT_TRUE(written);
  EXPECT_LE(written->json.size(), kMaxReportJsonBytes);
  const auto back = read_report_envelope(written->json);
  ASSERT_TRUE(back);
  EXPECT_LT(back->logs.size(), 200u);
  // Lines are dropped from the front, so fewer than 200 remain but the newest, index 199, is still
  // last.
  EXPECT_EQ(back->logs.back().substr(0, 3), "199");

  Report huge = sample();
  huge.logs.clear();
  // The control bytes are removed by the cleaning before the size is measured, so an 8192-byte
  // stack does not push the report over the cap.
  huge.stack = std::string(8192, '\x01');  // cleaned away: fits
  EXPECT_TRUE(write_report_json(huge));
}

TEST(SplitLines, CarriageReturnsAndFinalLineFeed) {
  // A CR LF pair is a single break, an empty middle line is kept, a final line feed adds no empty
  // line, and a lone carriage return is not a break.
  EXPECT_EQ(split_lines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
  EXPECT_EQ(split_lines("a\n"), (std::vector<std::string_view>{"a"}));
  EXPECT_TRUE(split_lines("").empty());
  EXPECT_EQ(split_lines("x\ry"), (std::vector<std::string_view>{"x\ry"}));
}

TEST(ReadFileTail, TailLinksAndCutCharacters) {
  TempFolder t;
  write_file(t.path / "a.txt", "0123456789");
  // The tail is the last n bytes; asking for more than the file holds returns the whole file.
  EXPECT_EQ(read_file_tail(t.path / "a.txt", 4), "6789");
  EXPECT_EQ(read_file_tail(t.path / "a.txt", 100), "0123456789");
  write_file(t.path / "b.txt", "x\xC3\xA9y");  // "xéy"
  // The last two bytes begin inside a two-byte character, so the orphaned byte is replaced by a
  // replacement character rather than kept.
  EXPECT_EQ(read_file_tail(t.path / "b.txt", 2), "\xEF\xBF\xBDy");
  fs::create_symlink(t.path / "a.txt", t.path / "link.txt");
  // A link, a folder and a missing file all give no tail.
  EXPECT_FALSE(read_file_tail(t.path / "link.txt", 100));
  EXPECT_FALSE(read_file_tail(t.path, 100));
  EXPECT_FALSE(read_file_tail(t.path / "missing.txt", 100));
}

TEST(ListCrashLogs, NineLogsThreeNewestCrashFilesThenVersionFiles) {
  TempFolder t;
  const fs::path diag = t.path / "brusk-settings" / "Diagnostics";
  for (int i = 0; i < 5; ++i) {
    write_file(diag / fmt::format("crash-{}.txt", i), "x");
    // Ages run from 100 seconds for crash-0 down to 60 seconds for crash-4, so crash-4 is the
    // newest.
    age_file(diag / fmt::format("crash-{}.txt", i), 100 - i * 10);
  }
  write_file(diag / "Native-Crash-9.TXT", "x");
  age_file(diag / "Native-Crash-9.TXT", 500);
  write_file(diag / "other.txt", "x");
  fs::create_directories(diag / "crash-folder.txt");
  // The capitalised "Native-Crash-9.TXT", "other.txt" and the folder named like a crash file do
  // not appear among the crash files listed.
  const auto files = list_crash_logs(t.path, "game");
  // The 14 entries are nine fixed log names (0 to 8), the three newest crash files, then
  // release.txt and version.txt. The fixed names are listed even though none of those files exist
  // here.
  ASSERT_EQ(files.size(), 14u);
  EXPECT_EQ(files[0].name, "KalumBruskThandrels-log.txt");
  EXPECT_EQ(files[0].path, t.path / "game" / "KalumBruskThandrels-log.txt");
  EXPECT_EQ(files[8].name, "launcher-log.txt");
  EXPECT_EQ(files[9].name, "crash-4.txt");
  EXPECT_EQ(files[10].name, "crash-3.txt");
  EXPECT_EQ(files[11].name, "crash-2.txt");
  EXPECT_EQ(files[12].name, "release.txt");
  EXPECT_EQ(files[13].name, "version.txt");
  // An absolute work folder stands by itself.
  EXPECT_EQ(list_crash_logs(t.path, "/elsewhere")[0].path, fs::path("/elsewhere/KalumBruskThandrels-log.txt"));
}

TEST(BuildReportEnvelope, VersionAndBuildFiles) {
  struct Case {
    std::string version_txt;
    std::string version;
  };
  // Cases: surrounding space and a line end are trimmed; a letter or an inner space gives
  // "unknown"; 21 digits are too many while 20 are kept; a three-byte prefix is stripped; an
  // invalid byte gives "unknown".
  for (const Case& c : std::vector<Case>{{" 1234\r\n", "1234"},
                                         {"12a4", "unknown"},
                                         {"12 34", "unknown"},
                                         {std::string(21, '1'), "unknown"},
                                         {std::string(20, '1'), std::string(20, '1')},
                                         {"\xEF\xBB\xBF" "77", "77"},
                                         {"\xFF" "1", "unknown"}}) {
    TempFolder t;
    write_file(t.path / "version.txt", c.version_txt);
    EXPECT_EQ(build_report_envelope(t.path, "game", "m", ReportSource::Game, std::nullopt, system_time_now()).version,
              c.version)
        << c.version_txt;
  }
  // With no version.txt at all, the version is "unknown".
  TempFolder t;
  EXPECT_EQ(build_report_envelope(t.path, "game", "m", ReportSource::Game, std::nullopt, system_time_now()).version,
            "unknown");
  write_file(t.path / "release.txt", "abc\n");
  const Report r = build_report_envelope(t.path, "game", "m", ReportSource::Game, std::nullopt, system_time_now());
  EXPECT_EQ(r.build, "abc");  // the line end goes with the cleaning of the field
  // Each build gets a fresh 32-character incident.
  EXPECT_EQ(r.incident.size(), 32u);
  write_file(t.path / "release.txt", std::string(150, 'r'));
  // A 150-character release text is cut to its first 100 characters.
  EXPECT_EQ(build_report_envelope(t.path, "game", "m", ReportSource::Game, std::nullopt, system_time_now()).build,
            std::string(100, 'r'));
}

TEST(BuildReportEnvelope, ExitCodesCrashFilesAndLogs) {
  TempFolder t;
  const auto now = [] { return system_time_now(); };
  // Exit code 0 adds nothing. Code -1 is shown in decimal and as a 32-bit hexadecimal value.
  EXPECT_EQ(build_report_envelope(t.path, "game", "Game exited", ReportSource::Game, 0, now()).message, "Game exited");
  EXPECT_EQ(build_report_envelope(t.path, "game", "Game exited", ReportSource::Game, -1, now()).message,
            "Game exited (exit code -1, 0xFFFFFFFF)");

  const fs::path diag = t.path / "brusk-settings" / "Diagnostics";
  std::string crash;
  for (int i = 1; i <= 9; ++i) crash += fmt::format("line {}\n", i);
  // The message is the text after "panic:" with its spaces trimmed. The stack starts at
  // "backtrace:" and is cut to 60 lines: that line plus frames 0 to 58 of the 90 written.
  crash += "panic:     the kalum broke\nbacktrace:\n";
  for (int i = 0; i < 90; ++i) crash += fmt::format("  {}: frame\n", i);
  write_file(diag / "crash-1.txt", crash);
  const Report r = build_report_envelope(t.path, "game", "Game exited", ReportSource::Game, 5, now());
  EXPECT_EQ(r.message, "the kalum broke");
  const auto stack_lines = split_lines(r.stack);
  ASSERT_EQ(stack_lines.size(), 60u);
  EXPECT_EQ(stack_lines[0], "backtrace:");

  // A crash file whose name starts with a capital gives no stack; neither
  // does an old one.
  fs::remove(diag / "crash-1.txt");
  write_file(diag / "Crash-2.txt", crash);
  EXPECT_EQ(build_report_envelope(t.path, "game", "m", ReportSource::Game, std::nullopt, now()).stack, "");
  fs::remove(diag / "Crash-2.txt");
  write_file(diag / "crash-3.txt", crash);
  // Aged 125 seconds, the crash file is no longer used for the stack.
  age_file(diag / "crash-3.txt", 125);
  EXPECT_EQ(build_report_envelope(t.path, "game", "m", ReportSource::Game, std::nullopt, now()).stack, "");

  std::string server_log;
  for (int i = 0; i < 1000; ++i) server_log += fmt::format("server {}\n", i);
  write_file(t.path / "game" / "server-log.txt", server_log);
  const Report logs = build_report_envelope(t.path, "game", "m", ReportSource::Game, std::nullopt, now());
  // Of 1000 server lines only the last 200 are kept, so the first kept is "server 800".
  ASSERT_EQ(logs.logs.size(), 200u);
  EXPECT_EQ(logs.logs.front(), "server 800");
  write_file(t.path / "game" / "launcher-log.txt", "launcher a\nlauncher b\n");
  const Report both = build_report_envelope(t.path, "game", "m", ReportSource::Game, std::nullopt, now());
  ASSERT_EQ(both.logs.size(), 200u);
  // The launcher log comes after the server log in the same 200-line window. Its two lines push
  // out two server lines, so "server 802" is first and "launcher b" last.
  EXPECT_EQ(both.logs.front(), "server 802");
  EXPECT_EQ(both.logs.back(), "launcher b");
}

TEST(BuildReportEnvelope, FreshPendingGameRecordWins) {
  TempFolder t;
  Report game = sample();
  game.source = ReportSource::Game;
  game.message = "from the game";
  const fs::path pending = t.path / "brusk-settings" / "Diagnostics" / "pending-crash.json";
  write_file(pending, write_report_json(game)->json);
  // At 119.5 seconds the game's record is fresh: a Game build takes its message, while a Launcher
  // build ignores it.
  age_file(pending, 119.5);
  const SystemTime now = system_time_now();
  EXPECT_EQ(build_report_envelope(t.path, "game", "fresh", ReportSource::Game, 1, now).message, "from the game");
  EXPECT_EQ(build_report_envelope(t.path, "game", "fresh", ReportSource::Launcher, std::nullopt, now).message, "fresh");
  // At 121 seconds the record is too old and the given message is used.
  age_file(pending, 121);
  EXPECT_EQ(build_report_envelope(t.path, "game", "fresh", ReportSource::Game, std::nullopt, system_time_now()).message,
            "fresh");
  // A record padded beyond kMaxReportJsonBytes is refused by size, even though its JSON is valid.
  write_file(pending, write_report_json(game)->json + std::string(kMaxReportJsonBytes, ' '));
  EXPECT_EQ(build_report_envelope(t.path, "game", "fresh", ReportSource::Game, std::nullopt, system_time_now()).message,
            "fresh");
}

TEST(Stamps, CompactAndIso) {
  // 2026-12-12 07:15:03.042 UTC
  const SystemTime t = system_time_from_unix(1797059703, 42'999'999);
  // Milliseconds are cut, not rounded: 42,999,999 nanoseconds give "042".
  EXPECT_EQ(compact_utc_stamp(t), "20261212-071503-042");
  EXPECT_EQ(iso_utc_stamp(t), "2026-12-12T07:15:03.042Z");
  EXPECT_EQ(compact_utc_stamp(0), "19700101-000000-000");
  // A time before the epoch is shown as the epoch itself.
  EXPECT_EQ(iso_utc_stamp(system_time_from_unix(-5, 0)), "1970-01-01T00:00:00.000Z");
  // Checks that a leap day is handled in the date calculation.
  EXPECT_EQ(iso_utc_stamp(system_time_from_unix(951782400, 0)), "2000-02-29T00:00:00.000Z");
}

TEST(MachineTexts, OsReleaseAndRenderer) {
  // The pretty name is preferred, with its quotes stripped and its slash turned into a space. The
  // kernel release and architecture are appended in parentheses when given.
  EXPECT_EQ(os_text_from("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "6.1.0", "x86_64"),
            "Debian GNU Linux 12 (bookworm) (Linux 6.1.0 x86_64)");
  // Without a pretty name, NAME and VERSION are joined; empty input gives "Unavailable".
  EXPECT_EQ(os_text_from("NAME=Arch\nVERSION=rolling\n", "", ""), "Arch rolling");
  EXPECT_EQ(os_text_from("", "", ""), "Unavailable");
  EXPECT_FALSE(system_version_text().empty());
  // The renderer is process-wide state; before any renderer is set the description is
  // "Unavailable", and an empty driver text reads "driver unknown".
  EXPECT_EQ(gpu_description(), "Unavailable");
  set_gpu_renderer("llvmpipe (LLVM 15.0.6, 256 bits)", "");
  EXPECT_EQ(gpu_description(), "llvmpipe (LLVM 15.0.6, 256 bits) (driver unknown)");
  // Slashes would read as a path to the report cleaner.
  set_gpu_renderer("GeForce GTX 1060/PCIe/SSE2", "4.6.0 NVIDIA 535");
  Report with_gpu;
  with_gpu.gpu = gpu_description();
  EXPECT_EQ(redact::sanitize_report(with_gpu).gpu,
            "GeForce GTX 1060 PCIe SSE2 (driver 4.6.0 NVIDIA 535)");
  // Clears the renderer so later tests in the process again see "Unavailable".
  set_gpu_renderer("", "");
}

}  // namespace
}  // namespace brusk::crash
