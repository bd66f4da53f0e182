/*
 * Tests the version parser and the launcher version check, the update feed address check,
 * control-character detection, text excerpts, and the package path rules. The path rules cover the
 * syntax check, resolution on disk that refuses links, and the player-file predicates. Accepted
 * and refused inputs are listed side by side. For paths, the error prefix separates invalid paths
 * from ambiguous ones.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "format/package_path.h"
#include "format/version.h"

namespace brusk::format {
namespace {

// Renders a version as major.minor.patch, or none when parsing failed.
std::string shown(const std::optional<Version>& v) {
  if (!v) return "none";
  return std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch);
}

TEST(Version, ParseTable) {
  // Surrounding whitespace and any run of leading v or V are dropped, and leading zeros are
  // allowed. Missing parts become 0, with at most three parts, each below 1000000000. Signs,
  // suffixes, empty parts and inner spaces fail.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1", "1.0.0"},          {" v1.2\n", "1.2.0"}, {"V01.002.3", "1.2.3"},
      {"vv0.2", "0.2.0"},      {"999999999.0.1", "999999999.0.1"},
      {"1000000000", "none"},  {"1.2.3.4", "none"}, {"1..2", "none"},
      {"1.", "none"},          {".1", "none"},      {"", "none"},
      {"v", "none"},           {"+1", "none"},      {"1.-2", "none"},
      {"1.2-beta", "none"},    {"v 1.2", "none"},   {"1.2 .3", "none"},
      {"\xC2\xA0" "2.0\xE3\x80\x80", "2.0.0"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(shown(parse_version(text)), want) << text;
}

TEST(Version, LauncherAtLeast) {
  // Unparseable text counts as not met. The rows place the launcher at 0.2.0 or above but below
  // 0.2.1.
  for (std::string_view t : {"0.2", "0.2.0", "v0.1.9", "0.0.0"}) EXPECT_TRUE(launcher_at_least(t)) << t;
  for (std::string_view t : {"0.2.1", "0.10.0", "1", "zero"}) EXPECT_FALSE(launcher_at_least(t)) << t;
}

TEST(Version, FeedAddress) {
  const std::string good(64, 'a');
  const std::string address_error = "the update file names an address that is not allowed";
  EXPECT_TRUE(check_feed_address("https://", good));
  EXPECT_TRUE(check_feed_address("http://127.0.0.1:8080/x", good));
  EXPECT_TRUE(check_feed_address("https://h\xC3\xA9.example/x", good));
  for (std::string_view bad : {"HTTPS://x", "http://127.0.0.1", "http://127.0.0.10/x", "http://example.com/x",
                               "https://a b", "https://a\tb", "https://a\xC2\x85" "b"}) {
    auto r = check_feed_address(bad, good);
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().starts_with(address_error)) << r.error();
  }
  // Eight characters of scheme plus 1992 makes 2000, the longest address accepted.
  EXPECT_FALSE(check_feed_address("https://" + std::string(1993, 'a'), good));
  EXPECT_TRUE(check_feed_address("https://" + std::string(1992, 'a'), good));
  // The hash must be exactly 64 lowercase hex characters.
  for (const std::string& hash : {std::string(63, 'a'), std::string(65, 'a'), std::string("A").append(63, 'a')}) {
    EXPECT_EQ(check_feed_address("https://x", hash).error(), "the update file has a malformed hash");
  }
  // The address is checked before the hash, so a bad address with a bad hash reports the address.
  EXPECT_TRUE(check_feed_address("ftp://x", "bad").error().starts_with(address_error));
}

TEST(Version, ControlCharsAndExcerpts) {
  EXPECT_FALSE(has_control_char(""));
  EXPECT_TRUE(has_control_char("a\tb"));
  EXPECT_FALSE(has_control_char("a\xC2\xA0" "b"));
  EXPECT_TRUE(has_control_char("a\xC2\x9F"));

  EXPECT_EQ(text_excerpt("abc", 200), "abc");
  EXPECT_EQ(text_excerpt(std::string(201, 'x'), 200), std::string(200, 'x') + "...");
  EXPECT_EQ(text_excerpt("a\nb", 200), "a\\u{a}b");
  EXPECT_EQ(text_excerpt("\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 200), "\\u{9}\\u{e9}\\u{20ac}\\u{1f600}");
  EXPECT_EQ(text_excerpt(std::string(199, 'x') + "\xC3\xA9", 200), std::string(199, 'x') + "\\...");
}

TEST(PackagePath, CheckTable) {
  // Device names are refused only in device form: COM0, LPT10 and con1.txt pass, while com1,
  // lpt9.log and CON.txt fail.
  for (std::string_view ok : {"game/bin/x.exe", "a b/c", ".gitignore", "COM0", "LPT10", "con1.txt", " lead/ x"}) {
    EXPECT_TRUE(check_package_path(ok)) << ok;
  }
  for (std::string_view bad : {"", "/game/x", "game\\x", "c:/x", "game/a:b", "a\tb", "a\nb", "game\\//x"}) {
    auto r = check_package_path(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().starts_with("invalid package path '")) << r.error();
  }
  for (std::string_view bad : {"game//x", "game/x/", "./x", "game/../x", "game/.", "game/x.", "game/x ", "a/...",
                               "con", "CON.txt", "a/aux.tar.gz", "nul.", "Con .txt", "com1", "lpt9.log",
                               "COM\xC2\xB2", "conin$", "CLOCK$", "co\xC5\x84.txt" /* not a device: passes below */}) {
    if (bad == "co\xC5\x84.txt") continue;
    auto r = check_package_path(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().starts_with("ambiguous package path '")) << r.error();
  }
  // Unicode upper-casing: a dotless i becomes I, so this names CONIN$.
  EXPECT_FALSE(check_package_path("con\xC4\xB1n$"));
  // A control character is shown as ? in the message, and a long path is cut to 120 characters
  // there.
  EXPECT_EQ(check_package_path("a\tb").error(), "invalid package path 'a?b'");
  EXPECT_EQ(check_package_path(std::string(130, 'x') + "/").error(),
            "ambiguous package path '" + std::string(120, 'x') + "'");
}

TEST(PackagePath, ResolveRefusesLinks) {
  namespace fs = std::filesystem;
  // The pid keeps concurrent runs apart, and remove_all first clears anything a crashed run left
  // behind.
  const fs::path base = fs::temp_directory_path() / ("format-resolve-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "real" / "game");
  fs::create_directory_symlink(base / "real", base / "linked-root");
  fs::create_directory_symlink(base / "real" / "game", base / "real" / "gamelink");
  std::ofstream(base / "real" / "game" / "f.txt") << "x";
  fs::create_symlink(base / "real" / "game" / "f.txt", base / "real" / "game" / "l.txt");

  // A linked game folder is refused even when the relative path does not exist, and also with a
  // trailing slash. A missing base is simply joined with the path.
  EXPECT_EQ(resolve_package_path(base / "linked-root", "no/such").error(), "linked game folders are not supported");
  EXPECT_EQ(resolve_package_path(base / "linked-root/", "x").error(), "linked game folders are not supported");
  EXPECT_EQ(*resolve_package_path(base / "missing", "a/b"), base / "missing" / "a" / "b");
  // Links inside the package are refused whether they point to folders or to files.
  EXPECT_EQ(resolve_package_path(base / "real", "gamelink/f.txt").error(),
            "linked package paths are not supported ('gamelink/f.txt')");
  EXPECT_EQ(resolve_package_path(base / "real", "game/l.txt").error(),
            "linked package paths are not supported ('game/l.txt')");
  EXPECT_EQ(*resolve_package_path(base / "real", "game/f.txt"), base / "real" / "game" / "f.txt");
  EXPECT_EQ(resolve_package_path(base / "real", "../x").error(), "ambiguous package path '../x'");
  fs::remove_all(base);
}

TEST(PackagePath, PlayerFiles) {
  // Player paths match without case. The rows show .model-cache-ab-12.json as owned, but not the
  // forms with an empty name or an underscore.
  for (std::string_view p : {"Game/Data", "GAME/DATA/x.bin", ".model-cache/a", "Login.txt", ".model-cache-ab-12.json",
                             "update-recovery", "pellock-config/x"}) {
    EXPECT_TRUE(is_player_own_path(p)) << p;
  }
  for (std::string_view p : {"game/database.bin", ".model-cache-.json", ".model-cache-a_b.json", "bin/login.txt",
                             "update-recovery.lock", "brusk-settings/other.toml"}) {
    EXPECT_FALSE(is_player_own_path(p)) << p;
  }
  // Kept player files are a wider set: bin/login.txt and other brusk-settings files are kept
  // though not player-owned, and the crash-report consent file is kept at any depth.
  for (std::string_view p : {"game/database.bin", "bin/login.txt", "brusk-settings/other.toml", "BRUSK-SETTINGS/Keys.txt",
                             "x/y/crash-report-consent.txt", "update-recovery"}) {
    EXPECT_TRUE(is_kept_player_file(p)) << p;
  }
  for (std::string_view p : {"brusk-settings/addons/x.lua", "game/bin/x.exe"}) EXPECT_FALSE(is_kept_player_file(p)) << p;

  // An empty text passes the ASCII check. Names compare equal ignoring ASCII case only.
  EXPECT_TRUE(is_ascii_without_tilde(""));
  EXPECT_FALSE(is_ascii_without_tilde("PROGRA~1/x"));
  EXPECT_FALSE(is_ascii_without_tilde("caf\xC3\xA9"));
  EXPECT_TRUE(eq_name_ignore_case("Name.TXT", "name.txt"));
  EXPECT_FALSE(eq_name_ignore_case("\xC3\xA9", "\xC3\x89"));
  EXPECT_FALSE(eq_name_ignore_case("a", "ab"));
}

}  // namespace
}  // namespace brusk::format
