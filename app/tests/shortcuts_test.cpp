/*
 * Checks how the launcher's start shortcuts are built and placed. It covers the binary shell link
 * for a Windows target, byte for byte and across padding and UTF-16 cases, and the quoting in a
 * desktop entry. It also covers which folders shortcuts go to under BRUSK_USER_ROOT or HOME, and
 * the change-over that keeps a desktop shortcut the user removed from coming back. Link offsets
 * are read with the little-endian helpers u32 and u16. The folder tests set their environment with
 * ScopedEnv values held in nested blocks.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "brusk-basics/testing/temp_folder.h"

#include "app/shortcuts.h"
#include "brusk-basics/activity_log.h"

namespace fs = std::filesystem;
using namespace brusk::app;

using brusk::basics::testing::ScopedEnv;
using brusk::basics::testing::TempDir;

namespace {

// The bytes are little-endian. The top byte is cast to 32 bits before its shift, because a byte
// promoted to int and shifted by 24 could reach the int's sign bit.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ShellLink, ByteExactForAShortAsciiTarget) {
  const auto b = build_shell_link("C:\\L\\a.exe", "C:\\L");
  // A 10-character target with the folder "C:\\L" gives 256 bytes: 76 before LinkInfo at li, 90 of
  // LinkInfo, then counted strings of 26, 4 and 10 units taking 54, 10 and 22 bytes, and a 4-byte
  // zero end at 252.
  ASSERT_EQ(b.size(), 256u);
  // Header.
  EXPECT_EQ(u32(b, 0), 0x4Cu);
  const std::vector<std::uint8_t> clsid{0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 4, b.begin() + 20), clsid);
  EXPECT_EQ(u32(b, 20), 0xD6u);
  EXPECT_EQ(u32(b, 24), 0x20u);
  for (std::size_t at = 28; at < 60; ++at) EXPECT_EQ(b[at], 0) << at;
  EXPECT_EQ(u32(b, 60), 1u);
  for (std::size_t at = 64; at < 76; ++at) EXPECT_EQ(b[at], 0) << at;
  // LinkInfo: n = 11, p = 12, u = 22.
  const std::size_t li = 76;
  // With n = 11 (ten path bytes and a terminator), p = 12 (n rounded up to even) and u = 22
  // (eleven two-byte UTF-16 units), the size is 56 + p + u = 90. The offsets 64, 66 and 88 are 53
  // + n, 54 + p and 54 + p + u.
  const std::uint32_t want[] = {90, 36, 1, 36, 53, 0, 64, 66, 88, 17, 3, 0, 16};
  for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(u32(b, li + 4 * i), want[i]) << i;
  EXPECT_EQ(b[li + 52], 0);  // empty volume label
  EXPECT_EQ(std::string(b.begin() + li + 53, b.begin() + li + 63), "C:\\L\\a.exe");
  EXPECT_EQ(b[li + 63], 0);  // end of the path
  EXPECT_EQ(b[li + 64], 0);  // empty suffix
  EXPECT_EQ(b[li + 65], 0);  // padding
  // The Unicode path starts at li + 66 with 'C', and its tenth unit, 'e', sits 18 bytes in.
  EXPECT_EQ(u16(b, li + 66), 'C');
  EXPECT_EQ(u16(b, li + 66 + 18), 'e');
  EXPECT_EQ(u16(b, li + 86), 0);
  EXPECT_EQ(u16(b, li + 88), 0);
  // StringData.
  std::size_t at = li + 90;
  EXPECT_EQ(u16(b, at), 26);
  EXPECT_EQ(u16(b, at + 2), 'P');
  at += 2 + 52;
  EXPECT_EQ(u16(b, at), 4);
  EXPECT_EQ(u16(b, at + 2 + 6), 'L');
  at += 2 + 8;
  EXPECT_EQ(u16(b, at), 10);
  at += 2 + 20;
  EXPECT_EQ(at, 252u);
  EXPECT_EQ(u32(b, at), 0u);
}

TEST(ShellLink, PaddingAndNonAsciiTargets) {
  struct Case {
    std::string target;
    std::uint32_t n, p, u;
  };
  // n counts one byte per character plus a terminator, so it follows characters, not UTF-8 bytes,
  // and p is n rounded up to even. u counts UTF-16 units plus a terminator, times two, so a
  // character above U+FFFF costs two units. Eight characters give n = 9 and u = 18, or u = 20 with
  // the pair.
  const Case cases[] = {
      {"C:\\ab.exe", 10, 10, 20},                 // even n: no padding
      {"C:\\\xC3\xA9.exe", 9, 10, 18},             // é: one character, one unit
      {"C:\\\xF0\x9F\x8E\xAE.exe", 9, 10, 20},     // above U+FFFF: a surrogate pair
      {"C:\\\xFF.exe", 9, 10, 18},                 // a bad byte becomes U+FFFD
  };
  for (const auto& c : cases) {
    const auto b = build_shell_link(c.target, "C:\\");
    const std::size_t li = 76;
    EXPECT_EQ(u32(b, li), 56 + c.p + c.u) << c.target;
    EXPECT_EQ(u32(b, li + 24), 53 + c.n) << c.target;
    EXPECT_EQ(u32(b, li + 28), 54 + c.p) << c.target;
    EXPECT_EQ(u32(b, li + 32), 54 + c.p + c.u) << c.target;
    // One byte per character in the ANSI path: non-ASCII shows as "?".
    EXPECT_EQ(b[li + 53 + 3], c.target[3] & 0x80 ? '?' : c.target[3]) << c.target;
    // After LinkInfo come the 54-byte first string, the 8-byte string for "C:\\", and the icon
    // location holding the target, u - 2 bytes plus its 2-byte count, then the 4-byte end.
    EXPECT_EQ(b.size(), 76 + 56 + c.p + c.u + 54 + 8 + (2 + c.u - 2) + 4) << c.target;
  }
  // The letter itself is in the Unicode path and in the icon location.
  const auto b = build_shell_link("C:\\\xC3\xA9.exe", "C:\\");
  // Here the Unicode path begins at 76 + 64 (54 + p with p = 10), and its fourth character is 6
  // bytes in; the icon location is the last 18-byte string before the 4-byte end.
  EXPECT_EQ(u16(b, 76 + 64 + 6), 0xE9);
  EXPECT_EQ(u16(b, b.size() - 4 - 18 + 8), 0xE9);

  std::vector<std::uint8_t> counted;
  append_counted_text(counted, "a\xF0\x9F\x8E\xAE");
  // The count is of UTF-16 units, not characters: "a" and one character above U+FFFF make 3,
  // written as a little-endian 16-bit count before the units.
  EXPECT_EQ(counted, (std::vector<std::uint8_t>{3, 0, 'a', 0, 0x3C, 0xD8, 0xAE, 0xDF}));
}

TEST(DesktopEntry, QuotesTheProgram) {
  // The expected Exec line doubles "%" and puts a backslash before "$", the double quote and the
  // backslash inside the quotes. Every backslash is then doubled once more, so "$" reads \\$ and
  // one backslash becomes four; Path keeps the folder unquoted.
  const std::string entry = build_desktop_entry("/home/a b/100%/$x\"q\\.exe", "/home/a b");
  EXPECT_NE(entry.find("Exec=\"/home/a b/100%%/\\\\$x\\\\\"q\\\\\\\\.exe\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Path=/home/a b\n"), std::string::npos);
  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n"));
  EXPECT_NE(entry.find("Comment=Play Kalum Brusk Thandrels\n"), std::string::npos);
}

TEST(StartShortcuts, Folders) {
  TempDir t;
  {
    ScopedEnv root("BRUSK_USER_ROOT", "relative/root");
    // A relative BRUSK_USER_ROOT gives no shortcut folders at all.
    EXPECT_TRUE(shortcut_folders().empty());
  }
  ScopedEnv home("HOME", (t.path / "home").string());
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv cfg("XDG_CONFIG_HOME", (t.path / "home/.config").string());
  {
    // An empty BRUSK_USER_ROOT falls back to the folders under HOME. With neither a desktop nor an
    // applications folder, writing fails with an error rather than a count of zero.
    ScopedEnv root("BRUSK_USER_ROOT", "");
    fs::create_directories(t.path / "home");
    auto r = write_start_shortcuts("/opt/l/brusk-launcher.exe");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "no desktop or applications menu folder was found");
    // Only the applications menu's folder exists: one shortcut.
    fs::create_directories(t.path / "home/.local/share/applications");
    EXPECT_EQ(write_start_shortcuts("/opt/l/brusk-launcher.exe"), 1);
    EXPECT_TRUE(fs::exists(t.path / "home/.local/share/applications/Kalum Brusk Thandrels.desktop"));
  }
  // An absolute root sends shortcuts to its own Shortcuts folders, made when they are needed; the
  // desktop entry is written with the owner's execute bit.
  ScopedEnv root("BRUSK_USER_ROOT", (t.path / "root").string());
  const auto folders = shortcut_folders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], t.path / "root/Shortcuts/Desktop");
  EXPECT_EQ(folders[1], t.path / "root/Shortcuts/Start Menu");
  EXPECT_TRUE(fs::is_directory(folders[0]) && fs::is_directory(folders[1]));
  EXPECT_EQ(write_start_shortcuts("/opt/l/brusk-launcher.exe"), 2);
  const fs::path desktop = folders[0] / "Kalum Brusk Thandrels.desktop";
  EXPECT_EQ(slurp(desktop), build_desktop_entry("/opt/l/brusk-launcher.exe", "/opt/l"));
  EXPECT_EQ(fs::status(desktop).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  // A link in a shortcut's place is refused, never followed.
  fs::remove(desktop);
  // The link points at a path that does not exist, and afterwards it still does not, so nothing
  // was written through it.
  fs::create_symlink(t.path / "target", desktop);
  auto r = write_start_shortcuts("/opt/l/brusk-launcher.exe");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "could not write a shortcut (a link is in the shortcut's place)");
  EXPECT_FALSE(fs::exists(t.path / "target"));
}

TEST(StartShortcuts, ChangeOverKeepsARemovedDesktopShortcutRemoved) {
  TempDir t;
  ScopedEnv root("BRUSK_USER_ROOT", (t.path / "root").string());
  const fs::path game = t.path / "game";
  fs::create_directories(game);
  const fs::path desktop = t.path / "root/Shortcuts/Desktop/Kalum Brusk Thandrels.desktop";
  const fs::path menu = t.path / "root/Shortcuts/Start Menu/Kalum Brusk Thandrels.desktop";
  // The first change-over makes both shortcuts and leaves the marker file in the game folder.
  write_changeover_shortcuts("/l/one.exe", game);
  EXPECT_TRUE(fs::exists(desktop));
  EXPECT_TRUE(fs::exists(menu));
  EXPECT_EQ(slurp(game / "desktop-shortcut.txt"), "made\r\n");

  // With the marker present, a desktop shortcut the user deleted is not made again, while the menu
  // entry moves to the new copy.
  fs::remove(desktop);
  write_changeover_shortcuts("/l/two.exe", game);
  EXPECT_FALSE(fs::exists(desktop));
  EXPECT_NE(slurp(menu).find("/l/two.exe"), std::string::npos);

  // A desktop shortcut still there is pointed at the current copy.
  write_start_shortcuts("/l/one.exe");
  write_changeover_shortcuts("/l/three.exe", game);
  EXPECT_NE(slurp(desktop).find("/l/three.exe"), std::string::npos);

  // A failed write is logged and the next folder is still written.
  fs::remove(desktop);
  fs::create_symlink(t.path / "nowhere", desktop);
  // For another game folder the change-over tries the desktop shortcut and meets the link. It logs
  // the error to the user root's activity log and still writes the menu entry.
  write_changeover_shortcuts("/l/four.exe", t.path / "other-game");
  EXPECT_NE(slurp(menu).find("/l/four.exe"), std::string::npos);
  EXPECT_NE(slurp(t.path / "root/Launcher/launcher-activity.txt")
                .find("Change-over: a shortcut could not be written (a link is in the shortcut's place)"),
            std::string::npos);
}

}  // namespace
