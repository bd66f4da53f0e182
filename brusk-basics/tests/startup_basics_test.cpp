// User folder, launch options, game folder, settings file, activity log,
// tab file and process-wide values.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "brusk-basics/testing/temp_folder.h"
#include "brusk-basics/text.h"

#include "brusk-basics/activity_log.h"
#include "brusk-basics/game_folder.h"
#include "brusk-basics/launch_options.h"
#include "brusk-basics/launcher_settings.h"
#include "brusk-basics/launcher_tab.h"
#include "brusk-basics/process_flags.h"
#include "brusk-basics/user_folder.h"

namespace fs = std::filesystem;
using namespace brusk::basics;

namespace {

using brusk::basics::testing::ScopedEnv;
using brusk::basics::testing::TempDir;

// Builds an EnvLookup from a fixed map, so the folder and log code can be tested without touching
// the real environment. The map is moved into the lambda, so the lookup owns its copy and outlives
// the argument. A name missing from the map gives nullopt, which is not the same as a present
// empty value; the first UserRoot case depends on that difference.
EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    // The map is keyed by std::string with the default ordering, so the view must be copied into a
    // string before the search.
    auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// Parent folders are made first, so tests can name deep paths directly. An existing file is
// truncated, which lets the version and tab loops reuse one file for every case.
void touch(const fs::path& p, std::string_view content = "") {
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // next line reads it.
  std::ofstream(p, std::ios::binary) << content;
}

// Reads in binary mode, so CR LF bytes come back unchanged. A missing file leaves the stream
// failed, the iterator range is empty, and the result is an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each case pairs an environment with the expected root, or none when no root can be chosen.
TEST(UserRoot, FromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> root;
  };
  const Case cases[] = {
      // An empty BRUSK_USER_ROOT is ignored.
      {{{"BRUSK_USER_ROOT", ""}, {"LOCALAPPDATA", "/home/ann/local"}}, "/home/ann/local/KalumBruskThandrels"},
      // A relative one gives no root, with no fallback.
      {{{"BRUSK_USER_ROOT", "runs/one"}, {"LOCALAPPDATA", "/home/ann/local"}}, std::nullopt},
      // Absolute values are kept unchanged, trailing separators included.
      {{{"BRUSK_USER_ROOT", "/games//root/"}}, "/games//root/"},
      {{{"BRUSK_USER_ROOT", "C:"}, {"HOME", "/home/ann"}}, std::nullopt},
      {{{"BRUSK_USER_ROOT", "\\\\server\\share"}}, std::nullopt},
      // A set LOCALAPPDATA decides alone.
      {{{"LOCALAPPDATA", "relative"}, {"HOME", "/home/ann"}}, std::nullopt},
      {{{"XDG_DATA_HOME", "/xdg/data"}, {"HOME", "/home/ann"}}, "/xdg/data/KalumBruskThandrels"},
      {{{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/ann"}}, "/home/ann/.local/share/KalumBruskThandrels"},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = user_root_folder(env_of(c.env));
    // Presence is compared first and as an ASSERT, so got is dereferenced below only when both
    // sides hold a value; the message shows the expected root or "none".
    ASSERT_EQ(got.has_value(), c.root.has_value()) << (c.root ? *c.root : "none");
    if (c.root) {
      EXPECT_EQ(got->string(), *c.root);
    }
  }
}

// launcher_folder reads BRUSK_USER_ROOT again on each call. A relative value gives no root (as in
// the table above), and the folder then falls back to the system temp folder.
TEST(UserRoot, LauncherFolderFollowsTheEnvironmentOnEveryCall) {
  TempDir t;
  {
    ScopedEnv root("BRUSK_USER_ROOT", t.path.string());
    EXPECT_EQ(launcher_folder(), t.path / "Launcher");
  }
  ScopedEnv root("BRUSK_USER_ROOT", "runs/one");
  EXPECT_EQ(launcher_folder(), fs::temp_directory_path() / "KalumBruskThandrels" / "Launcher");
  // Asking for the path does not create the folder.
  EXPECT_FALSE(fs::exists(t.path / "Launcher"));  // never made by asking
}

// The cases place the program's own version at 0.2.0, the version install_self_copy writes further
// down. Only a greater version counts as newer: "0.2.1" and "1" do, "0.2.0" and "0.1.9" do not.
// Surrounding whitespace and a leading v or V are accepted, and missing parts count as zero, so
// "0.2" equals 0.2.0. Four parts, a suffix such as "-beta", or empty text make the file count as
// not newer.
TEST(UserRoot, LauncherVersionFile) {
  const std::pair<const char*, bool> cases[] = {
      {" v0.10.0\n", true}, {"0.2", false}, {"0.2.0", false}, {"1", true}, {"0.1.9", false},
      {"1.0.0.0", false},   {"0.3.0-beta", false}, {"", false}, {"0.2.1", true}, {"V0.3", true},
  };
  TempDir t;
  ScopedEnv root("BRUSK_USER_ROOT", t.path.string());
  EXPECT_FALSE(user_folder_launcher_is_newer());  // no file
  // Every case overwrites the same file under the root set above.
  for (auto [text, newer] : cases) {
    touch(t.path / "Launcher" / "launcher-version.txt", text);
    EXPECT_EQ(user_folder_launcher_is_newer(), newer) << text;
  }
  // A part too large to hold is rejected, and so is an empty part between two dots.
  EXPECT_FALSE(parse_version("1.2345678901").has_value());
  EXPECT_FALSE(parse_version("1..2").has_value());
}

// The "." segment does not change the result, so the paths are compared after normalising rather
// than as plain text.
TEST(UserRoot, InstalledLauncherAndCaptureRun) {
  TempDir t;
  touch(t.path / "Launcher" / "brusk-launcher.exe");
  EXPECT_TRUE(is_installed_launcher(t.path / "Launcher" / "." / "brusk-launcher.exe", t.path / "Launcher"));
  EXPECT_FALSE(is_installed_launcher(t.path / "elsewhere.exe", t.path / "Launcher"));
  // The test program is not the launcher copy.
  EXPECT_FALSE(runs_from_launcher_folder());
}

// The first value set wins and a later set is ignored without error. These slots are process-wide,
// so the values stay for the rest of the test run.
TEST(ProcessValues, WriteOnceSlots) {
  set_crash_root_folder("/games/one");
  set_crash_root_folder("/games/two");
  EXPECT_EQ(crash_root_folder(), fs::path("/games/one"));
  set_process_pass_folder("/pass/one");
  set_process_pass_folder("/pass/two");
  EXPECT_EQ(process_pass_folder(), fs::path("/pass/one"));
}

// ---- launch options ------------------------------------------------------

LaunchEnvironment test_env() { return {"/work/cur", fs::path("/opt/game/brusk-launcher")}; }

// An empty error means the arguments must parse; check, when given, then tests the parsed options.
TEST(LaunchOptions, EdgeCases) {
  struct Case {
    std::vector<std::string> args;
    std::string error;                       // empty: must parse
    std::function<bool(const LaunchOptions&)> check = nullptr;
  };
  using P = std::pair<float, float>;
  // Option names are case-insensitive and the leading dashes are optional, so "root" is accepted
  // while "play" is reported as unknown. A relative root is resolved against the working folder in
  // test_env. With no -root, the root is the launcher program's own folder. For a repeated option
  // the last value wins, and a value that starts with a dash is still taken as a value, as with
  // -service.
  const Case cases[] = {
      {{"--ROOT", "/g"}, "", [](auto& o) { return o.root_folder == "/g"; }},
      {{"root", "/g"}, "", [](auto& o) { return o.root_folder == "/g"; }},
      {{"-root", "/g/./x/../"}, "", [](auto& o) { return o.root_folder == "/g"; }},
      {{"-root", "."}, "", [](auto& o) { return o.root_folder == "/work/cur"; }},
      {{"-root", "sub"}, "", [](auto& o) { return o.root_folder == "/work/cur/sub"; }},
      {{"-root", ""}, "cannot make an empty path absolute"},
      {{}, "", [](auto& o) { return o.root_folder == "/opt/game" && !o.is_capture_run(); }},
      {{"-at", "10, -20"}, "", [](auto& o) { return o.position == P{10, -20}; }},
      {{"-at", "10;20"}, "-at needs <x>,<y>, not 10;20"},
      {{"-at", "inf,0"}, "-at needs <x>,<y>, not inf,0"},
      {{"-at", "1e2,+.5"}, "", [](auto& o) { return o.position == P{100, 0.5f}; }},
      {{"-size", "1280x760"}, "", [](auto& o) { return o.size == P{1280, 760}; }},
      {{"-size", "1280X760"}, "-size needs <w>x<h>, not 1280X760"},
      {{"-size", "0x760"}, "-size needs <w>x<h>, not 0x760"},
      {{"-size", "-5x10"}, "-size needs <w>x<h>, not -5x10"},
      {{"-store", "STEAM"}, "", [](auto& o) { return o.store_steam; }},
      {{"-store", "Epic"}, "unknown store epic"},
      {{"-update-source", "http://example.org/feed"},
       "-update-source is an https address, or http://127.0.0.1:<port>/... on this PC"},
      {{"-update-source", "HTTPS://x"}, "-update-source is an https address, or http://127.0.0.1:<port>/... on this PC"},
      {{"-update-source", "http://127.0.0.1:8000/feed"}, "",
       [](auto& o) { return o.update_source == "http://127.0.0.1:8000/feed"; }},
      {{"-update-source", "https://feed"}, "", [](auto& o) { return o.update_source == "https://feed"; }},
      {{"-crash-intake", "http://127.0.0.1:"}, "", [](auto& o) { return o.crash_intake == "http://127.0.0.1:"; }},
      {{"-crash-intake", "http://127.0.0.1"},
       "-crash-intake works only with a pretend intake on this PC (http://127.0.0.1:<port>/<path>)"},
      {{"-world-login-service-id", "a"}, "unknown option -world-login-service-id"},
      {{"--world-login-service-id", std::string(65, 'a')}, "Invalid world sign-in service selection."},
      {{"--world-login-service-id", "a.b"}, "Invalid world sign-in service selection."},
      {{"--world-login-service-id"}, "--world-login-service-id needs a value"},
      {{"--world-login-service-id", "eu_1-B"}, "", [](auto& o) { return o.world_login_service_id == "eu_1-B"; }},
      {{"-service"}, "-service needs a value"},
      {{"-service", "-notice"}, "", [](auto& o) { return o.service == "-notice" && !o.notice; }},
      {{"-developer"}, "-developer works only in a developer's own launcher; this is a player build"},
      {{"-test-keys", "x"}, "-test-keys works only in a developer (dev-test-key) launcher"},
      {{"-test-keys"}, "-test-keys needs a value"},
      {{"-Root"}, "-Root needs a value"},
      {{"-"}, "unknown option -"},
      {{"play"}, "unknown option play"},
      {{"-handoff", "--HANDOFF", "-after-update"}, "", [](auto& o) { return o.handoff && o.after_update; }},
      {{"-preview", "home", "-preview", "shop"}, "", [](auto& o) { return o.preview == "shop" && o.is_capture_run(); }},
      {{"-screenshot", "out.png", "-pass-folder", " p "}, "",
       [](auto& o) { return o.screenshot == "out.png" && o.pass_folder == " p "; }},
  };
  // joined wraps each argument in brackets, so empty and space-padded arguments stay visible in
  // failure messages.
  for (const auto& c : cases) {
    auto r = parse_launch_options(c.args, test_env());
    std::string joined;
    for (auto& a : c.args) joined += "[" + a + "]";
    if (c.error.empty()) {
      // The ASSERT ends the test at the first unexpected failure, and r.error() shows the reason.
      ASSERT_TRUE(r.has_value()) << joined << ": " << r.error();
      if (c.check) {
        EXPECT_TRUE(c.check(*r)) << joined;
      }
    } else {
      ASSERT_FALSE(r.has_value()) << joined;
      EXPECT_EQ(r.error(), c.error) << joined;
    }
  }
  // With no known program path even an empty argument list fails, because the default root is
  // derived from that path.
  EXPECT_EQ(parse_launch_options({}, LaunchEnvironment{"/", std::nullopt}).error(),
            "the launcher's own folder is unknown");
}

// A .git folder alone does not move the root: it stays the folder holding the program. Once the
// dev tool manifest exists under tools/brusk-dev, the root becomes the checkout's top folder.
TEST(LaunchOptions, DeveloperCheckoutRoot) {
  TempDir t;
  const fs::path program = t.path / "launcher" / "target" / "Release" / "brusk-launcher";
  touch(program);
  fs::create_directories(t.path / ".git");
  EXPECT_EQ(parse_launch_options({}, {"/", program})->root_folder, program.parent_path());
  touch(t.path / "tools" / "brusk-dev" / kDevToolManifest);
  EXPECT_EQ(parse_launch_options({}, {"/", program})->root_folder, t.path);
}

// ---- game folder ---------------------------------------------------------

void make_game(const fs::path& g, bool game_exe = true, bool pellock = true, const char* marker = "version.txt") {
  // The flags leave out a part, so a test can find out which parts detection really needs. A null
  // marker writes no marker file.
  if (game_exe) touch(g / "bin/KalumBruskThandrels.exe");
  if (pellock) touch(g / "bin/pellock.exe");
  touch(g / "bin/brusk-server.exe");
  if (marker != nullptr) touch(g / marker);
}

// Case a shows the game executable is not needed, and d shows pellock is not needed. A marker,
// either version.txt or package-manifest.json, must be present as a file, and the server
// executable must resolve to an existing file.
TEST(GameFolder, Detection) {
  TempDir t;
  make_game(t.path / "a", false, true, "package-manifest.json");
  EXPECT_TRUE(is_game_folder(t.path / "a"));
  make_game(t.path / "b", true, true, nullptr);
  EXPECT_FALSE(is_game_folder(t.path / "b"));
  make_game(t.path / "c", true, false, nullptr);
  fs::create_directories(t.path / "c" / "version.txt");  // a folder is not the file
  EXPECT_FALSE(is_game_folder(t.path / "c"));
  make_game(t.path / "d", true, false, "version.txt");
  fs::remove(t.path / "d/bin/brusk-server.exe");
  touch(t.path / "real-server.exe");
  fs::create_symlink(t.path / "real-server.exe", t.path / "d/bin/brusk-server.exe");
  EXPECT_TRUE(is_game_folder(t.path / "d"));  // a link to a file counts
  fs::remove(t.path / "real-server.exe");
  EXPECT_FALSE(is_game_folder(t.path / "d"));  // a broken link does not
  EXPECT_FALSE(is_game_folder(t.path / "missing"));
}

// The spaced folder name is chosen over "Game". A game two levels down is not found. Once picked
// itself holds a game, it wins over all of its subfolders.
TEST(GameFolder, FindUnderAndFallback) {
  TempDir t;
  const fs::path picked = t.path / "picked";
  make_game(picked / "Kalum Brusk Thandrels");
  make_game(picked / "Game");
  make_game(picked / "deeper" / "KalumBruskThandrels" / "x");
  EXPECT_EQ(find_game_folder_under(picked), picked / "Kalum Brusk Thandrels");
  make_game(picked);
  make_game(picked / "KalumBruskThandrels");
  EXPECT_EQ(find_game_folder_under(picked), picked);
  EXPECT_FALSE(find_game_folder_under(picked / "deeper").has_value());

  const fs::path plain = t.path / "plain";
  make_game(plain / "Game");
  // A game that sits only under "Game" is not looked at, so the fallback is used when there is
  // one. When the first folder already holds a game, it wins over the fallback.
  EXPECT_FALSE(game_folder_or(plain, std::nullopt).has_value());
  EXPECT_EQ(game_folder_or(plain, picked), picked);
  EXPECT_EQ(game_folder_or(picked, plain), picked);
}

// ---- launcher settings ---------------------------------------------------

TEST(LauncherSettingsFile, Reading) {
  using S = LauncherSettings;
  // Whitespace around the object and unknown keys, even nested ones, are accepted. null means
  // absent, while an empty string is kept as an empty path. Key names are case-sensitive. A wrong
  // type, a repeated known key, trailing text, a byte-order mark, a non-object or a cut-off text
  // rejects the whole file. A repeated unknown key is ignored.
  const std::pair<std::string, std::optional<S>> cases[] = {
      {"{}", S{}},
      {" \r\n{\"gameFolder\": \"/g\", \"extra\": {\"a\": [1, {\"b\": null}]}}\t", S{"/g", std::nullopt}},
      {"{\"gameFolder\": null, \"installFolder\": \"\"}", S{std::nullopt, fs::path("")}},
      {"{\"gameFolder\": \"C:\\\\Games\\\\Play\", \"installFolder\": \"/\u00e9\"}", S{"C:\\Games\\Play", "/\u00e9"}},
      {"{\"GameFolder\": \"/g\"}", S{}},
      {"{\"gameFolder\": 5, \"installFolder\": \"/i\"}", std::nullopt},
      {"{\"gameFolder\": [\"/g\"]}", std::nullopt},
      {"{\"gameFolder\": {}}", std::nullopt},
      {"{\"installFolder\": \"/a\", \"installFolder\": \"/b\"}", std::nullopt},
      {"{\"gameFolder\": \"/g\"} {}", std::nullopt},
      {"\xEF\xBB\xBF{}", std::nullopt},
      {"[]", std::nullopt},
      {"\"/g\"", std::nullopt},
      {"{\"gameFolder\": \"/g\"", std::nullopt},
      {"", std::nullopt},
      {"{\"x\": 1, \"x\": 2}", S{}},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(parse_launcher_settings(text), want) << text;
  }
}

TEST(LauncherSettingsFile, WritingAndReadingBack) {
  // The output uses a two-space indent, escapes backslashes and writes an absent folder as null. A
  // path that is not valid UTF-8 cannot be written, so the result is empty.
  EXPECT_EQ(*serialize_launcher_settings({"C:\\Games\\Play", std::nullopt}),
            "{\n  \"gameFolder\": \"C:\\\\Games\\\\Play\",\n  \"installFolder\": null\n}");
  EXPECT_FALSE(serialize_launcher_settings({fs::path("/bad\xff"), std::nullopt}).has_value());

  // With no file present, reading gives the defaults. The quotes and the newline in the path
  // survive a full write and read-back.
  TempDir t;
  ScopedEnv root("BRUSK_USER_ROOT", (t.path / "root").string());
  EXPECT_EQ(read_launcher_settings(), LauncherSettings{});
  const LauncherSettings s{fs::path("/g/\"q\"\n"), fs::path("")};
  ASSERT_TRUE(write_launcher_settings(s).has_value());
  EXPECT_EQ(read_launcher_settings(), s);
  // The write goes through launcher-settings.tmp, as the failure below shows, and leaves no such
  // file behind when it succeeds.
  EXPECT_FALSE(fs::exists(t.path / "root/Launcher/launcher-settings.tmp"));
  // A write that fails keeps the previous file whole.
  fs::create_directories(t.path / "root/Launcher/launcher-settings.tmp/x");
  auto r = write_launcher_settings({"/other", std::nullopt});
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("could not save '" + (t.path / "root/Launcher/launcher-settings.json").string() +
                                    "' (")) << r.error();
  EXPECT_TRUE(r.error().ends_with("(os error 17))")) << r.error();
  EXPECT_EQ(read_launcher_settings(), s);
}

// The root is a regular file, so the Launcher folder cannot be made beneath it. The error is the
// bare OS text with code 20.
TEST(LauncherSettingsFile, FolderNotMakeable) {
  TempDir t;
  touch(t.path / "file");
  ScopedEnv root("BRUSK_USER_ROOT", (t.path / "file").string());
  auto r = write_launcher_settings({"/g", std::nullopt});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Not a directory (os error 20)");
}

// ---- activity log --------------------------------------------------------

TEST(ActivityLog, Redaction) {
  // The local app data value begins with the home value, yet the expected output shows the longer
  // value replaced as a whole. Matching ignores case. The user name is replaced as a word with
  // <user>, and CR and LF each become one space, which is why "one  two" has two spaces.
  const auto env = env_of({{"LOCALAPPDATA", "/home/ann/.local/share"},
                           {"APPDATA", "/home/ann/.config"},
                           {"HOME", "/home/ann"},
                           {"USER", "ann"},
                           {"USERNAME", "User"}});
  const std::pair<const char*, const char*> cases[] = {
      {"saved /home/ann/Games/x", "saved <user folder>/Games/x"},
      {"log at /home/ann/.local/share/KalumBruskThandrels", "log at <local app data>/KalumBruskThandrels"},
      {"/HOME/Ann/.CONFIG/k and /home/ann", "<app data>/k and <user folder>"},
      {"Launcher moved to its user folder", "Launcher moved to its <user> folder"},
      {"one\r\ntwo\nthree", "one  two three"},
  };
  const auto when = std::chrono::sys_days{std::chrono::year{2026} / 11 / 12} + std::chrono::hours{7} +
                    std::chrono::minutes{5} + std::chrono::seconds{9} + std::chrono::milliseconds{999};
  // The timestamp keeps whole seconds only and drops the milliseconds.
  for (auto [text, want] : cases) {
    EXPECT_EQ(activity_line(text, when, env), std::string("2026-11-12 07:05:09 UTC ") + want) << text;
  }
  // Two letters are too short to redact.
  EXPECT_EQ(activity_line("al pal", when, env_of({{"USER", "al"}})), "2026-11-12 07:05:09 UTC al pal");
  // A placeholder holding the value is never searched again.
  std::string line = "user";
  // "<user>" itself contains the searched value. The expected output shows the replacement is not
  // searched again, so it is neither nested nor endlessly repeated.
  redact_activity_line(line, "user", "<user>");
  EXPECT_EQ(line, "<user>");
  line = "ÄNN and änn";
  // Case is folded beyond ASCII as well: "ÄNN" matches "änn".
  redact_activity_line(line, "änn", "<x>");
  EXPECT_EQ(line, "<x> and <x>");
  // A time before the epoch is clamped to the epoch.
  EXPECT_EQ(activity_time_stamp(std::chrono::system_clock::time_point{} - std::chrono::hours{5}),
            "1970-01-01 00:00:00 UTC");
}

// Each call appends one line that ends in a newline.
TEST(ActivityLog, FileAndSizeLimit) {
  TempDir t;
  ScopedEnv root("BRUSK_USER_ROOT", (t.path / "root").string());
  const fs::path log = t.path / "root/Launcher/launcher-activity.txt";
  log_activity("first");
  log_activity("second");
  const std::string text = slurp(log);
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_TRUE(text.ends_with(" UTC second\n")) << text;

  // A file exactly at the limit is still appended to. Only a file over the limit is started fresh,
  // which leaves the file under 100 bytes.
  touch(log, std::string(kActivityLogLimit, 'a'));
  log_activity("kept");
  EXPECT_GT(fs::file_size(log), kActivityLogLimit);
  touch(log, std::string(kActivityLogLimit + 1, 'a'));
  log_activity("fresh");
  EXPECT_TRUE(slurp(log).ends_with(" UTC fresh\n"));
  EXPECT_LT(fs::file_size(log), 100u);

  // A link in the log's place is not followed.
  fs::remove(log);
  // The link's target does not exist afterwards, so the write neither follows the link nor creates
  // a file through it.
  fs::create_symlink(t.path / "elsewhere", log);
  log_activity("refused");
  EXPECT_FALSE(fs::exists(t.path / "elsewhere"));
}

// The folder cannot be made because the root is a file. log_activity swallows the failure, so
// logging can never break the caller.
TEST(ActivityLog, UnmakeableFolderIsSilent) {
  TempDir t;
  touch(t.path / "file");
  ScopedEnv root("BRUSK_USER_ROOT", (t.path / "file").string());
  log_activity("lost");  // returns, nothing thrown
  SUCCEED();
}

// ---- launcher tab --------------------------------------------------------

TEST(LauncherTab, ReadOnceAndDeleted) {
  TempDir t;
  const auto now = fs::file_time_type::clock::now();
  struct Case {
    std::string text;
    std::chrono::seconds age;
    std::optional<std::uint8_t> page;
  };
  const Case cases[] = {
      {"Trading Post\r\n", std::chrono::seconds(30), 4},
      {"Trading Post", std::chrono::seconds(121), std::nullopt},
      {"Trading Post", std::chrono::seconds(-60), std::nullopt},  // written in the future
      {"trading post", std::chrono::seconds(1), std::nullopt},
      {"Minigames", std::chrono::seconds(1), std::nullopt},
      {"  Meet Zarnet ", std::chrono::seconds(1), 6},
  };
  for (const auto& c : cases) {
    const fs::path file = t.path / kLauncherTabName;
    touch(file, c.text);
    // The age is set against the same now that is passed to take_launcher_tab, so each case's age
    // is exact.
    fs::last_write_time(file, now - c.age);
    EXPECT_EQ(take_launcher_tab(t.path, now), c.page) << c.text;
    EXPECT_FALSE(fs::exists(file));
  }
  EXPECT_FALSE(take_launcher_tab(t.path, now).has_value());
}

// Page 3 is written as "Mini-games", the spelling the reader accepts; "Minigames" was rejected
// above. The no-argument take_launcher_tab reads that same file from the user folder.
TEST(LauncherTab, SaveWritesTheShownPage) {
  TempDir t;
  ScopedEnv root("BRUSK_USER_ROOT", (t.path / "root").string());
  set_shown_page(3);
  save_launcher_tab();
  EXPECT_EQ(slurp(t.path / "root/Launcher/launcher-tab.txt"), "Mini-games");
  EXPECT_EQ(take_launcher_tab(), std::optional<std::uint8_t>(3));
  // The shown page is process-wide state, so it is reset here for the tests that follow.
  set_shown_page(0);
}

}  // namespace

// ---- launcher copy -------------------------------------------------------

#include "brusk-basics/launcher_copy.h"

namespace {

// install_self_copy copies the running program into the Launcher folder and writes the program's
// own version beside it.
TEST(LauncherCopy, NewerCopyKeptOtherwiseReplaced) {
  TempDir t;
  ScopedEnv root("BRUSK_USER_ROOT", (t.path / "root").string());
  const fs::path source = t.path / "source.exe";
  touch(source, "new program");
  const fs::path launcher = t.path / "root/Launcher";

  // First copy: the folder is made, the copy and its version appear.
  auto copy = install_self_copy(source);
  ASSERT_TRUE(copy.has_value()) << copy.error();
  EXPECT_EQ(*copy, launcher / "brusk-launcher.exe");
  EXPECT_EQ(slurp(*copy), "new program");
  EXPECT_EQ(slurp(launcher / "launcher-version.txt"), "0.2.0");
  // Checks only that the copy has some permission bits set.
  EXPECT_TRUE(fs::status(*copy).permissions() != fs::perms::none);

  // A newer copy that is a file stays and is used.
  touch(*copy, "newer program");
  touch(launcher / "launcher-version.txt", "0.3.0");
  EXPECT_EQ(install_self_copy(source), *copy);
  EXPECT_EQ(slurp(*copy), "newer program");
  EXPECT_EQ(slurp(launcher / "launcher-version.txt"), "0.3.0");

  // A newer version named but a folder in the copy's place: copied anew, the
  // old entry set aside.
  fs::remove(*copy);
  fs::create_directories(*copy);
  ASSERT_TRUE(install_self_copy(source).has_value());
  EXPECT_EQ(slurp(*copy), "new program");
  EXPECT_TRUE(fs::is_directory(launcher / "brusk-launcher.old.exe"));
  EXPECT_EQ(slurp(launcher / "launcher-version.txt"), "0.2.0");
  EXPECT_FALSE(fs::exists(launcher / "brusk-launcher.new.exe"));

  // A missing source fails with the OS text, and the installed copy stays as it was.
  auto missing = install_launcher_copy(launcher, t.path / "missing.exe");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "could not copy the launcher (No such file or directory (os error 2))");
  EXPECT_EQ(slurp(*copy), "new program");

  // The installed copy cannot be set aside (a folder holds the set-aside
  // name): it stays as it is, and the fresh copy waits beside it.
  touch(t.path / "newest.exe", "newest program");
  auto busy = install_launcher_copy(launcher, t.path / "newest.exe");
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error(), "the launcher in its folder is in use (Is a directory (os error 21))");
  EXPECT_EQ(slurp(*copy), "new program");
  EXPECT_EQ(slurp(launcher / "brusk-launcher.new.exe"), "newest program");
  // Once the way is clear the next try puts it in place.
  fs::remove(launcher / "brusk-launcher.old.exe");
  ASSERT_TRUE(install_launcher_copy(launcher, t.path / "newest.exe").has_value());
  EXPECT_EQ(slurp(*copy), "newest program");
  EXPECT_EQ(slurp(launcher / "brusk-launcher.old.exe"), "new program");
  EXPECT_FALSE(fs::exists(launcher / "brusk-launcher.new.exe"));
}

}  // namespace
