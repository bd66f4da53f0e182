// Record FPS and its frame-rate report: the hardware summary's text, the log
// lines and graphics settings it picks, the ZIP's entries in order with the
// journal byte for byte, and the run itself on fake game folders with a fake
// launcher copy that records how it was started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/program_run.h"
#include "app/tests/tools_test_support.h"
#include "app/tools_fps.h"
#include "app/tools_fps_report.h"
#include "app/tools_hardware.h"
#include "brusk-basics/testing/temp_folder.h"
#include "crash/report_zip.h"

namespace brusk::app {
namespace {

namespace fs = std::filesystem;
using basics::testing::ScopedEnv;
using basics::testing::TempDir;
using testing_support::entry_named;
using testing_support::make_game_folder;
using testing_support::names_of;
using testing_support::ProgramRun;
using testing_support::read_bytes;
using testing_support::read_zip;
using testing_support::run_program;
using testing_support::RunningProgram;
using testing_support::tool_env;
using testing_support::write_bytes;

// ---------------------------------------------------------------- hardware summary

TEST(HardwareSummary, AdaptersProcessorAndMemory) {
  using Gpus = std::vector<GpuEntry>;
  // Each pair is an adapter text and the entries expected from it. Adapters are separated by "; ",
  // and each is split at its last " (driver " marker, so "Odd (driver x) card (driver 3)" keeps
  // its first marker in the name. A piece with no marker is dropped, and "Unavailable" yields no
  // entries at all.
  const std::pair<std::string, Gpus> gpus[] = {
      {"Unavailable", {}},
      {"llvmpipe (LLVM 15.0.6, 256 bits) (driver 4.5 (Core Profile) Mesa 22.3.6)",
       {{"llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6"}}},
      {"A (driver 1.0); B (driver 2.0))", {{"A", "1.0"}, {"B", "2.0"}}},
      {"Odd (driver x) card (driver 3)", {{"Odd (driver x) card", "3"}}},
      {"Bare (driver )", {{"Bare", ""}}},
      {"no marker; C (driver 9)", {{"C", "9"}}},
  };
  for (const auto& [text, entries] : gpus) EXPECT_EQ(parse_gpu_entries(text), entries) << text;

  // Cores are counted as distinct (physical id, core id) pairs: (0,0), (0,1) and (1,0) give 3,
  // since processor 1 repeats (0,0). The name comes from the first "model name" line with its
  // spaces trimmed, so the later "other" is ignored.
  const std::string two_sockets =
      "processor\t: 0\nmodel name\t:  Zen Test CPU 8-Core  \nphysical id\t: 0\ncore id\t\t: 0\n\n"
      "processor\t: 1\nmodel name\t: other\nphysical id\t: 0\ncore id\t\t: 0\n\n"
      "processor\t: 2\nphysical id\t: 0\ncore id\t\t: 1\n\n"
      "processor\t: 3\nphysical id\t: 1\ncore id\t\t: 0\n";
  const CpuInfoText cpu = parse_cpuinfo(two_sockets);
  EXPECT_EQ(cpu.name, "Zen Test CPU 8-Core");
  EXPECT_EQ(cpu.cores, 3u);
  // With no model name and no physical or core ids, both fields stay empty rather than becoming
  // zero or blank.
  const CpuInfoText arm = parse_cpuinfo("processor\t: 0\nBogoMIPS\t: 50.00\n");
  EXPECT_FALSE(arm.name);
  EXPECT_FALSE(arm.cores);

  // Bytes are divided by 2^30 and rounded to one decimal. For example, 17045651456 is exactly
  // 15.875 GiB and gives 15.9, while 8482271232 is about 7.8997 and gives 7.9.
  const std::pair<std::uint64_t, double> memory[] = {
      {17045651456ull, 15.9}, {17179869184ull, 16.0}, {8482271232ull, 7.9}, {0, 0.0}};
  for (const auto& [bytes, gib] : memory) EXPECT_EQ(memory_gib(bytes), gib) << bytes;
}

// The summary lists its keys in a fixed order (windows, cpu, ram_gb, gpu, display). The quotes in
// the processor name come out escaped, the missing clock speed becomes null, 16 GiB prints with
// one decimal as 16.0, and the adapter text is split into one object per adapter.
TEST(HardwareSummary, TextInKeyOrderWithItsFallbacks) {
  HardwareFacts facts;
  facts.system = "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)";
  facts.cpu = CpuFacts{"Zen \"Test\"", 8, 16, std::nullopt};
  facts.memory_bytes = 17179869184ull;
  facts.gpu = "A (driver 1.0); B (driver 2.0)";
  facts.display = DisplayFacts{1920, 1080, 60};
  EXPECT_EQ(hardware_summary_text(facts),
            "{\n"
            "  \"windows\": \"Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)\",\n"
            "  \"cpu\": [\n"
            "    {\n"
            "      \"Name\": \"Zen \\\"Test\\\"\",\n"
            "      \"NumberOfCores\": 8,\n"
            "      \"NumberOfLogicalProcessors\": 16,\n"
            "      \"MaxClockSpeed\": null\n"
            "    }\n"
            "  ],\n"
            "  \"ram_gb\": 16.0,\n"
            "  \"gpu\": [\n"
            "    {\n"
            "      \"Name\": \"A\",\n"
            "      \"DriverVersion\": \"1.0\"\n"
            "    },\n"
            "    {\n"
            "      \"Name\": \"B\",\n"
            "      \"DriverVersion\": \"2.0\"\n"
            "    }\n"
            "  ],\n"
            "  \"display\": {\n"
            "    \"CurrentHorizontalResolution\": 1920,\n"
            "    \"CurrentVerticalResolution\": 1080,\n"
            "    \"CurrentRefreshRate\": 60\n"
            "  }\n"
            "}");
  // Each fact that is missing is written as the string "Unavailable" in place of its object or
  // array. This covers the cpu, memory and display left unset here.
  HardwareFacts none;
  none.system = "Unavailable";
  none.gpu = "Unavailable";
  EXPECT_EQ(hardware_summary_text(none),
            "{\n  \"windows\": \"Unavailable\",\n  \"cpu\": \"Unavailable\",\n  \"ram_gb\": \"Unavailable\",\n"
            "  \"gpu\": \"Unavailable\",\n  \"display\": \"Unavailable\"\n}");
}

// On the dummy video driver no display mode can be read and the adapter is reported as
// "Unavailable". Memory and the system text are still filled in.
TEST(HardwareSummary, WithoutADisplayTheAdapterAndModeAreUnavailable) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  const HardwareFacts facts = read_hardware_facts();
  EXPECT_FALSE(facts.display);
  EXPECT_EQ(facts.gpu, "Unavailable");
  ASSERT_TRUE(facts.memory_bytes);
  EXPECT_GT(*facts.memory_bytes, 0u);
  EXPECT_FALSE(facts.system.empty());
}

// Software GL is forced and the video driver variable is removed, so the real X driver is used.
// The adapter text must then parse into exactly one entry with both a name and a driver version.
TEST(HardwareSummary, OnADisplayTheAdapterComesFromAHiddenContext) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", "1");
  ScopedEnv driver("SDL_VIDEODRIVER", std::nullopt);
  const HardwareFacts facts = read_hardware_facts();
  ASSERT_TRUE(facts.display);
  EXPECT_GT(facts.display->width, 0u);
  EXPECT_GT(facts.display->height, 0u);
  const auto gpus = parse_gpu_entries(facts.gpu);
  ASSERT_EQ(gpus.size(), 1u) << facts.gpu;
  EXPECT_FALSE(gpus[0].name.empty());
  EXPECT_FALSE(gpus[0].driver_version.empty());
}

// ---------------------------------------------------------------- report pieces

TEST(FpsReport, GraphicsSettingsLinesAsTheyStand) {
  // A setting line is kept as it stands, leading white space included. The output is joined with
  // CRLF and has no trailing newline. The section header, the commented line, volume and
  // farclipDistance (a fixed name that goes on) are dropped, while GXAPI in capitals is kept.
  const std::string config =
      "[graphics]\r\n"
      "  ShadowQuality = 2\r\n"
      "farclip=900\n"
      "farclipDistance = 900\n"
      "# gxApi = vulkan\n"
      "GXAPI\t= d3d11\n"
      "maxFPS = 144\n"
      "uiScale=1.1\n"
      "volume = 3\n";
  EXPECT_EQ(extract_graphics_settings(config), "  ShadowQuality = 2\r\nfarclip=900\r\nGXAPI\t= d3d11\r\nmaxFPS = 144\r\nuiScale=1.1");
  // When no line matches, the result is an empty string.
  EXPECT_EQ(extract_graphics_settings("volume = 3\n"), "");
  // Unicode white space leads a line and stands around "="; a name goes on
  // with any letter; "gx" alone, or a fixed name going on, is no setting.
  const std::string unicode =
      "\vgxApi = vulkan\n"                  // vertical tab
      "\xC2\xA0shadowQuality=2\n"           // no-break space
      "\xE3\x80\x80lodBias\xE2\x80\x83= 1\n"  // ideographic space, em space
      "gx\xC3\x84nderung = 1\n"             // gxÄnderung
      "terrain\xC3\x9F = 2\n"               // terrainß
      "gx = 1\n"
      "farclipX = 1\n"
      "uiScale\xC2\x85=1\n";               // next line
  // Every line except "gx = 1" and "farclipX = 1" survives unchanged, including the one where a
  // next-line character stands before "=".
  EXPECT_EQ(extract_graphics_settings(unicode),
            "\vgxApi = vulkan\r\n\xC2\xA0shadowQuality=2\r\n\xE3\x80\x80lodBias\xE2\x80\x83= 1\r\ngx\xC3\x84nderung = "
            "1\r\nterrain\xC3\x9F = 2\r\nuiScale\xC2\x85=1");
}

// The game folder is replaced first because it lies inside the user folder; replacing the user
// folder first would turn it into <USER>/Games/Demo. Matching is case-sensitive, so the upper-case
// path is left alone.
TEST(FpsReport, RedactsTheGameFolderFirstThenTheUserFolder) {
  const ReportFolders folders{"/home/pat/Games/Demo", "/home/pat"};
  EXPECT_EQ(redact_report_text(folders, "/home/pat/Games/Demo/game/shot.png /home/pat/x /HOME/PAT/Games/Demo"),
            "<GAME>/game/shot.png <USER>/x /HOME/PAT/Games/Demo");
  // Without a user folder, only the game folder is replaced.
  EXPECT_EQ(redact_report_text({"/g", std::nullopt}, "/g/a /home/pat"), "<GAME>/a /home/pat");
  // With USERPROFILE empty, the user folder comes from HOME.
  ScopedEnv profile("USERPROFILE", "");
  ScopedEnv home("HOME", "/home/pat");
  EXPECT_EQ(report_folders("/g/Demo").user, "/home/pat");
  EXPECT_EQ(report_folders("/g/Demo").game, "/g/Demo");
}

// Only the timing lines are kept from each log ("start" and "nothing here" are dropped). Each file
// found gets a "--- relative path ---" header, and the text is redacted and joined with CRLF.
TEST(FpsReport, UiTimingLinesFromTheFourLogs) {
  TempDir t;
  const fs::path game = t.path / "Demo";
  const ReportFolders folders{game.string(), std::string("/home/pat")};
  write_bytes(game / "game/KalumBruskThandrels-log.txt",
              "start\r\n[UI-COST] menu 4ms at " + game.string() + "/ui\r\nFrame Hitch: 41ms\nnothing here\n");
  // A log that cannot be read keeps only its header.
  write_bytes(t.path / "elsewhere.txt", "[ui-cost] never read\n");
  // The log is a link that points outside the game folder, and its line never appears.
  fs::create_symlink(t.path / "elsewhere.txt", game / "game/pellock-log.txt");
  write_bytes(game / "game/pellock-errors.txt", "fps journal: /home/pat/j.csv\n[ui-handlers] 3");
  EXPECT_EQ(collect_ui_performance(game, folders),
            "--- game/KalumBruskThandrels-log.txt ---\r\n"
            "[UI-COST] menu 4ms at <GAME>/ui\r\n"
            "Frame Hitch: 41ms\r\n"
            "--- game/pellock-log.txt ---\r\n"
            "--- game/pellock-errors.txt ---\r\n"
            "fps journal: <USER>/j.csv\r\n"
            "[ui-handlers] 3");
  // A folder with none of the logs gives an empty string with no headers.
  EXPECT_EQ(collect_ui_performance(t.path / "none", folders), "");
}

// The limit is named kLogTailLimit and is sixteen mebibytes. The marker line, the x padding and
// the final newline make up exactly kLogTailLimit bytes, so the file is read whole.
TEST(FpsReport, ALongLogIsReadFromItsLastSixteenMebibytes) {
  TempDir t;
  const fs::path log = t.path / "game/KalumBruskThandrels-log.txt";
  const std::string marker_line = "frame hitch: first line\n";
  // Exactly 16 MiB: read whole, its first line counts.
  std::string exact = marker_line;
  exact.resize(kLogTailLimit - 1, 'x');
  exact += '\n';
  write_bytes(log, exact);
  EXPECT_EQ(collect_ui_performance(t.path, {"/nowhere", std::nullopt}),
            "--- game/KalumBruskThandrels-log.txt ---\r\nframe hitch: first line");
  // 20 MiB: the tail starts inside a line, which is dropped.
  std::string big(4 * 1048576, 'y');
  big += "frame hitch: cut in half by the tail";
  big += std::string(kLogTailLimit - 20, 'z');
  big += "\nframe hitch: last\n";
  write_bytes(log, big);
  EXPECT_EQ(collect_ui_performance(t.path, {"/nowhere", std::nullopt}),
            "--- game/KalumBruskThandrels-log.txt ---\r\nframe hitch: last");
}

// The capture folder sits inside the reports folder, as the tool makes it. make() passes a fixed
// stamp and start time, and a hardware callback whose JSON contains the game path, so redaction of
// hardware.json can be checked.
class FpsReportZip : public ::testing::Test {
 protected:
  void SetUp() override {
    game = t.path / "Demo";
    reports = game / "Performance Reports";
    capture = reports / "capture-20260102-030405-006";
    fs::create_directories(capture);
  }
  std::expected<fs::path, basics::IoError> make() {
    return make_fps_report(game, reports, capture, "20260102-030405-006", started,
                           [&] { return "{\n  \"windows\": \"" + game.string() + "\"\n}"; });
  }
  TempDir t;
  ScopedEnv profile{"USERPROFILE", "/home/pat"};
  fs::path game, reports, capture;
  const crash::SystemTime started = crash::system_time_from_unix(1767323045, 6000000);
};

TEST_F(FpsReportZip, EntriesInOrderWithTheJournalAsItWas) {
  std::string journal = "frame,ms\r\n";
  for (int i = 0; i < 20000; ++i) journal += std::to_string(i) + "," + std::to_string(i % 17) + "\r\n";
  // The explicit length of 14 keeps the embedded NUL and the 0xff byte, so the journal has to
  // survive packing byte for byte.
  journal += std::string("\0\xff binary tail", 14);
  write_bytes(capture / "fps-journal.csv", journal);
  write_bytes(game / "release.txt", "  stable \n");
  write_bytes(game / "version.txt", "1.4.2\r\n");
  write_bytes(game / "brusk-settings/config.toml", "shadowMode = 1\nother = 2\n");
  write_bytes(game / "game/pellock-log.txt", "[ui-cost] in " + game.string() + "\n");

  auto zip = make();
  ASSERT_TRUE(zip) << zip.error().message();
  EXPECT_EQ(*zip, reports / "KalumBruskThandrels-FPS-20260102-030405-006.zip");
  const auto entries = read_zip(*zip);
  // The entries come in a fixed order with REPORT.txt last. release.txt and version.txt are
  // trimmed of white space, and the graphics entry keeps only the shadowMode line.
  EXPECT_EQ(names_of(entries), (std::vector<std::string>{"fps-journal.csv", "ui-performance.txt", "hardware.json",
                                                         "release.txt", "version.txt", "graphics-settings.txt",
                                                         "REPORT.txt"}));
  for (const auto& e : entries) EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
  EXPECT_EQ(entries[0].content, journal);
  EXPECT_EQ(entries[1].content, "--- game/pellock-log.txt ---\r\n[ui-cost] in <GAME>");
  EXPECT_EQ(entries[2].content, "{\n  \"windows\": \"<GAME>\"\n}");
  EXPECT_EQ(entries[3].content, "stable");
  EXPECT_EQ(entries[4].content, "1.4.2");
  EXPECT_EQ(entries[5].content, "shadowMode = 1");
  const std::string& report = entries[6].content;
  EXPECT_TRUE(report.starts_with("Kalum Brusk Thandrels FPS report\r\nStarted UTC: 2026-01-02T03:04:05.006Z\r\n"
                                 "Finished UTC: "))
      << report;
  EXPECT_NE(report.find("Z\r\nFrame timings captured.\r\n\r\nSend this ZIP back to the person who gave you the "
                        "diagnostic.\r\nPlease mention kalum, class, approximate wave/enemy count, usual FPS and FPS "
                        "during the slowdown.\r\n"),
            std::string::npos)
      << report;
  EXPECT_TRUE(report.ends_with("\r\nNothing is uploaded automatically. Run the normal Play button afterward; "
                               "profiling is only enabled for this launch."))
      << report;
  // After packing, the capture folder is removed, which leaves the ZIP as the only thing in the
  // reports folder.
  EXPECT_FALSE(fs::exists(capture));
  EXPECT_EQ(std::distance(fs::directory_iterator(reports), {}), 1);

  // The same stamp again replaces the ZIP.
  fs::create_directories(capture);
  // With the same stamp the ZIP is overwritten. The new capture folder is empty, so the first
  // entry is now ui-performance.txt instead of the journal.
  ASSERT_TRUE(make());
  EXPECT_EQ(names_of(read_zip(*zip)).front(), "ui-performance.txt");
}

TEST_F(FpsReportZip, WithoutAJournalTheReportSaysSo) {
  // A folder at the journal's path counts as no journal. Only three entries are packed, because
  // release, version and config files are absent too.
  fs::create_directories(capture / "fps-journal.csv");  // a folder is no journal
  auto zip = make();
  ASSERT_TRUE(zip) << zip.error().message();
  const auto entries = read_zip(*zip);
  EXPECT_EQ(names_of(entries), (std::vector<std::string>{"ui-performance.txt", "hardware.json", "REPORT.txt"}));
  EXPECT_EQ(entries[0].content, "");
  EXPECT_NE(entries[2].content.find(
                "\r\nNo frame timings were saved. Send this report anyway; updating the game may fix it.\r\n"),
            std::string::npos);

  // An empty journal is still a journal; a capture folder elsewhere stays.
  capture = t.path / "elsewhere" / "capture-x";
  write_bytes(capture / "fps-journal.csv", "");
  auto again = make();
  ASSERT_TRUE(again);
  const auto packed = read_zip(*again);
  EXPECT_EQ(packed.front().name, "fps-journal.csv");
  EXPECT_NE(packed.back().content.find("\r\nFrame timings captured.\r\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(capture));
}

TEST_F(FpsReportZip, AJournalThatCannotBeReadLeavesNoZip) {
  // Its size says 0, but reading it fails.
  fs::create_symlink("/proc/self/mem", capture / "fps-journal.csv");
  auto zip = make();
  ASSERT_FALSE(zip);
  EXPECT_FALSE(zip.error().message().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(reports), {}), 1);  // only the capture folder
  EXPECT_TRUE(fs::exists(capture));
}

// ---------------------------------------------------------------- the run

struct Shown {
  MessageLevel level;
  std::string caption, text;
};

// A game folder, a user root with a fake launcher copy that records its
// arguments, folder and environment and writes the journal, and a
// recording of what the run showed, printed and opened.
class RecordFps : public ::testing::Test {
 protected:
  // The fake launcher writes each of its arguments in brackets, then its working folder and the
  // three variables, to started.txt. It then writes a two-row journal to the path in
  // BRUSK_FPS_JOURNAL, as the game would.
  void SetUp() override {
    game = t.path / "Demo Game";
    make_game_folder(game);
    copy = t.path / "root/Launcher/brusk-launcher.exe";
    write_bytes(copy,
                "#!/bin/sh\n"
                "{ for a in \"$@\"; do echo \"[$a]\"; done; pwd; echo \"$BRUSK_FPS_JOURNAL\"; echo \"$BRUSK_UI_HANDLERS\";"
                " echo \"$BRUSK_UI_COST\"; } > '" + (t.path / "started.txt").string() + "'\n"
                "printf 'frame,ms\\n1,16.6\\n' > \"$BRUSK_FPS_JOURNAL\"\n");
    ::chmod(copy.c_str(), 0755);
    io.show = [this](MessageLevel level, std::string_view caption, std::string_view text) {
      shown.push_back({level, std::string(caption), std::string(text)});
    };
    io.print = [this](std::string_view line) { printed.emplace_back(line); };
    // Any call to reveal fails the test, since this tool only opens the reports folder.
    io.reveal = [](const fs::path&) { FAIL() << "Record FPS reveals no file"; };
    io.open_folder = [this](const fs::path& folder) { opened.push_back(folder); };
  }
  int run(bool no_open = false, bool collect_only = false) {
    ToolOptions options;
    options.no_open = no_open;
    options.collect_only = collect_only;
    return record_fps(game, options, io);
  }
  // The error_code overload lets a missing reports folder give an empty list instead of throwing.
  std::vector<fs::path> zips() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(game / "Performance Reports", ec)) out.push_back(e.path());
    return out;
  }

  TempDir t;
  // The tool finds its launcher copy under this root, at Launcher/brusk-launcher.exe.
  ScopedEnv root{"BRUSK_USER_ROOT", (t.path / "root").string()};
  ScopedEnv no_display{"SDL_VIDEODRIVER", "dummy"};
  fs::path game, copy;
  ToolIo io;
  std::vector<Shown> shown;
  std::vector<std::string> printed;
  std::vector<fs::path> opened;
};

TEST_F(RecordFps, AFullRunStartsTheCopyAndPacksWhatTheGameWrote) {
  ASSERT_EQ(run(), 0);
  const std::string started = read_bytes(t.path / "started.txt");
  const auto zip = zips();
  ASSERT_EQ(zip.size(), 1u);
  // The ZIP name is a 24-character prefix followed by the 19-character stamp, which is also the
  // capture folder's suffix.
  const std::string stamp = zip[0].filename().string().substr(24, 19);
  const fs::path capture = game / "Performance Reports" / ("capture-" + stamp);
  // The copy was started with -handoff and -root set to the game, in the game folder, with the
  // journal path inside the capture folder and the two UI variables set.
  EXPECT_EQ(started, "[-handoff]\n[-root]\n[" + game.string() + "]\n" + game.string() + "\n" +
                         (capture / "fps-journal.csv").string() + "\n2\n1\n");
  const auto entries = read_zip(zip[0]);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].name, "fps-journal.csv");
  EXPECT_EQ(entries[0].content, "frame,ms\n1,16.6\n");
  EXPECT_EQ(entries.back().name, "REPORT.txt");
  EXPECT_FALSE(fs::exists(capture));
  // The three variables were the child's only.
  EXPECT_EQ(std::getenv("BRUSK_FPS_JOURNAL"), nullptr);

  const std::string ready = "Report ready: " + zip[0].string();
  const std::string told =
      "FPS recording enabled for this launch.\nPlay for 1-2 minutes. Include a quiet moment and the crowded wave "
      "where FPS drops.\nClose the game normally when finished. Your report ZIP will then appear here.";
  // The same text is printed and shown twice: once before the game starts and once with the ZIP's
  // path. The reports folder is then opened once.
  EXPECT_EQ(printed, (std::vector<std::string>{told, ready}));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].level, MessageLevel::Information);
  EXPECT_EQ(shown[0].caption, "Record FPS");
  EXPECT_EQ(shown[0].text, told);
  EXPECT_EQ(shown[1].text, ready);
  EXPECT_EQ(opened, (std::vector<fs::path>{game / "Performance Reports"}));
}

TEST_F(RecordFps, RefusalsAndFailuresWithTheirCodes) {
  // Not a game folder: only the message, nothing made.
  const fs::path real_game = game;
  game = t.path / "not a game";
  fs::create_directories(game);
  // A folder that is not a game folder gives code 1 with a warning, and no reports folder is made.
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(printed.back(), "Run Record FPS.bat from your game folder, beside Play Kalum Brusk Thandrels.bat.");
  EXPECT_EQ(shown.back().level, MessageLevel::Warning);
  EXPECT_FALSE(fs::exists(game / "Performance Reports"));

  // Collect-only there still makes a report, starts nothing, says nothing
  // of recording.
  printed.clear();
  // Collect-only skips the check and the start. It prints just the ready line, and no_open keeps
  // the folder shut.
  EXPECT_EQ(run(/*no_open=*/true, /*collect_only=*/true), 0);
  EXPECT_EQ(zips().size(), 1u);
  EXPECT_FALSE(fs::exists(t.path / "started.txt"));
  EXPECT_EQ(printed.size(), 1u);
  EXPECT_TRUE(printed[0].starts_with("Report ready: ")) << printed[0];

  // A file where the reports folder belongs.
  game = real_game;
  // A plain file at the reports path makes folder creation fail. The OS error text is passed
  // through and the code is 1.
  write_bytes(game / "Performance Reports", "x");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(printed.back(), "The Performance Reports folder could not be made (Not a directory (os error 20)).");
  EXPECT_EQ(shown.back().level, MessageLevel::Error);
  fs::remove(game / "Performance Reports");

  // The launcher copy cannot be run: said, and the report is made anyway.
  ::chmod(copy.c_str(), 0644);
  shown.clear();
  EXPECT_EQ(run(/*no_open=*/true), 0);
  EXPECT_TRUE(shown.empty());
  ASSERT_GE(printed.size(), 3u);
  EXPECT_EQ(printed[printed.size() - 2], "The game could not be started (Permission denied (os error 13)).");
  EXPECT_TRUE(opened.empty());

  // No launcher copy and none can be made: the capture folder goes again.
  fs::remove(copy);
  // The user root is now a file, so the copy cannot be recreated. The run ends with code 1 after
  // the capture folder has been removed again, leaving an empty reports folder.
  ScopedEnv blocked("BRUSK_USER_ROOT", (t.path / "root-file").string());
  write_bytes(t.path / "root-file", "x");
  fs::remove_all(game / "Performance Reports");
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(printed.back().starts_with("The launcher could not be copied to your user folder (")) << printed.back();
  EXPECT_TRUE(fs::is_empty(game / "Performance Reports"));
}

// RunningProgram starts a sleeping process under the game's program name. Only a process inside
// this game folder blocks the run.
TEST_F(RecordFps, TheRunningGameOfThisFolderStopsTheRun) {
  {
    // A game running from another folder does not count.
    RunningProgram other(t.path / "other/bin", "KalumBruskThandrels.exe");
    EXPECT_EQ(run(true), 0);
  }
  fs::remove_all(game / "Performance Reports");
  RunningProgram running(game / "bin", "KalumBruskThandrels.exe");
  // The check runs after the reports folder is made, so the folder is left empty.
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(printed.back(), "Close the running game, then run Record FPS.bat again.");
  EXPECT_EQ(shown.back().level, MessageLevel::Warning);
  EXPECT_TRUE(fs::is_empty(game / "Performance Reports"));
}

TEST(RecordFpsProgram, EveryMessageIsPrintedAndNoOpenKeepsTheBoxesShut) {
  TempDir t;
  const fs::path game = t.path / "game";
  make_game_folder(game);
  const fs::path copy = t.path / "local/KalumBruskThandrels/Launcher/brusk-launcher.exe";
  write_bytes(copy, "#!/bin/sh\necho \"$@\" > \"$BRUSK_FPS_JOURNAL\"\n");
  ::chmod(copy.c_str(), 0755);
  // tool_env gives the program its own user folders under the temporary folder, which is where the
  // launcher copy was placed.
  const auto run = [&](const std::vector<std::string>& args) {
    return run_program(BRUSK_LAUNCHER_PROGRAM, args, tool_env(t.path),
                       {.cwd = t.path, .scratch = t.path, .time_limit = std::chrono::seconds(120)});
  };
  const ProgramRun quiet = run({"record-fps", "-no-open", "-root", game.string()});
  EXPECT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(quiet.out.starts_with("FPS recording enabled for this launch.\nPlay for 1-2 minutes."));
  const std::size_t at = quiet.out.find("Report ready: ");
  ASSERT_NE(at, std::string::npos) << quiet.out;
  // The path starts after the 14 characters of "Report ready: " and stops before the trailing
  // newline, hence the extra 1.
  const fs::path zip = quiet.out.substr(at + 14, quiet.out.size() - at - 15);
  const auto entries = read_zip(zip);
  ASSERT_FALSE(entries.empty());
  // The fake copy writes its arguments into the journal, so the first ZIP entry shows how it was
  // started.
  EXPECT_EQ(entries[0].content, "-handoff -root " + game.string() + "\n");
  EXPECT_FALSE(fs::exists(t.path / "opened.txt"));

  const ProgramRun refused = run({"record-fps", "-root", (t.path / "nowhere").string()});
  EXPECT_EQ(refused.code, 1);
  const std::string text = "Run Record FPS.bat from your game folder, beside Play Kalum Brusk Thandrels.bat.";
  // A refusal is printed plain on stdout and again on stderr with the "Record FPS: " prefix.
  EXPECT_EQ(refused.out, text + "\n");
  EXPECT_EQ(refused.err, "Record FPS: " + text + "\n");

  const ProgramRun collected = run({"record-fps", "-collect-only", "-root", game.string()});
  EXPECT_EQ(collected.code, 0);
  EXPECT_TRUE(collected.err.starts_with("Record FPS: Report ready: ")) << collected.err;
  // Without -no-open the reports folder is opened. opened.txt is polled for up to ten seconds
  // because it can appear after the program has returned.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(t.path / "opened.txt") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(read_bytes(t.path / "opened.txt"), (game / "Performance Reports").string() + "\n");
}

}  // namespace
}  // namespace brusk::app
