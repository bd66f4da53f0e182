// Steam's binary shortcut list: reading entries and their byte ranges, every
// refusal with its text, and the byte-exact edit that adds the launcher's
// entry or points the game's old entry at it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/steam_shortcuts.h"

namespace brusk::app {
namespace {

using namespace std::string_literals;

// Builds list bytes by hand, independent of the writer under test.
struct Vdf {
  std::string bytes;
  // Appends the 11-byte list header: a 0x00 byte, the nine letters of "shortcuts" and a 0x00,
  // which is why the first entry starts at offset 11 in the reading test.
  Vdf& header() {
    bytes += "\x00shortcuts\x00"s;
    return *this;
  }
  // A map starts with type byte 0x00, then its name ending in 0x00; entries in the list are maps
  // named by their decimal index.
  Vdf& open(std::string_view name) {
    bytes += '\x00';
    bytes += name;
    bytes += '\x00';
    return *this;
  }
  // Each 0x08 ends the innermost open map; a whole list needs two of them after the last entry,
  // one for the "shortcuts" map and one for the outer map.
  Vdf& close() {
    bytes += '\x08';
    return *this;
  }
  // Type 0x01 is a text field; another type byte can be passed to build a field the reader must
  // refuse, such as 0x09.
  Vdf& text(std::string_view name, std::string_view value, char type = '\x01') {
    bytes += type;
    bytes += name;
    bytes += '\x00';
    bytes += value;
    bytes += '\x00';
    return *this;
  }
  // Writes type 0x02, the name, then the value little-endian: for 7 the bytes 07 00 00 00, lowest
  // byte first.
  Vdf& i32(std::string_view name, std::uint32_t v) {
    bytes += '\x02';
    bytes += name;
    bytes += '\x00';
    for (int s = 0; s < 32; s += 8) bytes += static_cast<char>((v >> s) & 0xFF);
    return *this;
  }
  // Appends bytes as given, for field kinds the builder has no method for.
  Vdf& raw(std::string_view b) {
    bytes += b;
    return *this;
  }
};

// CRC-32 bit by bit, as ZIP and PNG define it.
std::uint32_t crc32_of(std::string_view data) {
  // Reflected CRC-32: start with all ones, shift right once per bit, and invert at the end.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial
    // is XORed in only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The program, start folder and icon of the launcher copy; every expected entry below is built
// from these three texts.
const SteamEntryTarget kTarget{"/home/pat/.local/share/KalumBruskThandrels/Launcher/brusk-launcher.exe",
                               "/home/pat/.local/share/KalumBruskThandrels/Launcher",
                               "/games/KBT/KalumBruskThandrels.ico"};
constexpr std::string_view kScript = "/games/KBT/launcher.ps1";

// The launcher's entry for kTarget, written out field by field.
std::string expected_entry(std::string_view index) {
  // Exe and StartDir are stored inside double quotes, and the app id is the CRC of the quoted
  // program followed by the name "KBT", with bit 31 set.
  const std::string exe = "\"" + kTarget.program + "\"";
  Vdf v;
  // Field order, names and values must match what the writer emits byte for byte, since the tests
  // compare whole strings.
  v.open(index)
      .i32("appid", crc32_of(exe + "KBT") | 0x80000000u)
      .text("AppName", "KBT")
      .text("Exe", exe)
      .text("StartDir", "\"" + kTarget.start_folder + "\"")
      .text("icon", kTarget.icon)
      .text("ShortcutPath", "")
      .text("LaunchOptions", "")
      .i32("IsHidden", 0)
      .i32("AllowDesktopConfig", 1)
      .i32("AllowOverlay", 1)
      .i32("OpenVR", 0)
      .i32("Devkit", 0)
      .text("DevkitGameID", "")
      .i32("LastPlayTime", 0)
      .open("tags")
      .close()
      .close();
  return v.bytes;
}

// An entry of another program with fields of every kind the reader skips,
// a nested map and texts that are not UTF-8.
std::string foreign_entry(std::string_view index) {
  // The raw fields carry the payload sizes the reader has to skip: four bytes for types 0x03, 0x04
  // and 0x06, eight for 0x07 and 0x0a, and a wide text ending in two zero bytes for 0x05.
  Vdf v;
  v.open(index)
      .i32("appid", 0xDEADBEEF)
      .text("appname", "Other \xff\xfe game")
      .text("exe", "\"/opt/other/run\"")
      .raw("\x03"s + "f" + "\x00"s + "abcd")
      .raw("\x04"s + "c" + "\x00"s + "\x01\x02\x03\x04"s)
      .raw("\x06"s + "p" + "\x00"s + "wxyz")
      .raw("\x07"s + "u64" + "\x00"s + "12345678")
      .raw("\x0a"s + "i64" + "\x00"s + "87654321")
      .raw("\x05"s + "wide" + "\x00"s + "h\x00i\x00\x00\x00"s)
      .open("tags")
      .text("0", "favourite")
      .open("deeper")
      .i32("x", 7)
      .close()
      .close()
      .close();
  return v.bytes;
}

// The shape an older script-based entry takes: name "KBT" and launch options naming the script in
// double quotes, which is what is_old_launch_entry looks for.
std::string old_entry(std::string_view index, std::string_view script = kScript) {
  Vdf v;
  v.open(index)
      .i32("appid", 1)
      .text("AppName", "KBT")
      .text("Exe", "\"powershell.exe\"")
      .text("LaunchOptions", "-ExecutionPolicy Bypass -File \"" + std::string(script) + "\"")
      .close();
  return v.bytes;
}

TEST(SteamShortcuts, ReadsEntriesWithTheirRangesAndTexts) {
  const std::string first = foreign_entry("0");
  // Key names match in any letter case ("EXE", "appNAME"), the index "007" reads as 7, and a text
  // repeated under the same key keeps its last value.
  const std::string second = Vdf()
                                 .open("007")
                                 .text("EXE", "\"a\"")
                                 .text("AppName", "first")
                                 .i32("LaunchOptions", 3)  // not a text: skipped
                                 .text("appNAME", "second")  // the later one counts
                                 .close()
                                 .bytes;
  // "-0" is accepted and reads as index 0, while "-1" is refused below.
  const std::string third = Vdf().open("-0").close().bytes;
  // Three ends: the first closes "shortcuts", the second the outer map, and the third is an extra
  // end byte the reader tolerates.
  const std::string list = Vdf().header().raw(first).raw(second).raw(third).close().close().close().bytes;
  auto parsed = parse_steam_shortcuts(list);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed->entries.size(), 3u);
  const ShortcutEntry& a = parsed->entries[0];
  EXPECT_EQ(a.index, 0);
  EXPECT_EQ(a.start, 11u);
  EXPECT_EQ(a.end, 11 + first.size());
  EXPECT_EQ(a.app_name, "Other \xff\xfe game");
  EXPECT_EQ(a.exe, "\"/opt/other/run\"");
  const ShortcutEntry& b = parsed->entries[1];
  EXPECT_EQ(b.index, 7);
  EXPECT_EQ(b.start, a.end);
  EXPECT_EQ(b.exe, "\"a\"");
  EXPECT_EQ(b.app_name, "second");
  EXPECT_EQ(b.launch_options, "");
  EXPECT_EQ(parsed->entries[2].index, 0);
  // end_offset is the position of the 0x08 that closes "shortcuts", right after the last entry;
  // that is where a new entry is inserted.
  EXPECT_EQ(parsed->end_offset, parsed->entries[2].end);
  EXPECT_EQ(list[parsed->end_offset], '\x08');

  // Empty input reads as a list with no entries and end_offset 0.
  const auto empty = parse_steam_shortcuts("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
  EXPECT_EQ(empty->end_offset, 0u);
  const auto bare = parse_steam_shortcuts(Vdf().header().close().bytes);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->entries.empty());
  // With no entries, end_offset is 11: the byte right after the header.
  EXPECT_EQ(bare->end_offset, 11u);
}

TEST(SteamShortcuts, RefusesWhatItDoesNotUnderstandWithItsText) {
  const std::string bad_header = "Invalid Steam shortcut header";
  const std::string bad_index = "Invalid shortcut index";
  const std::string unrecognized = "Unrecognized Steam shortcut format; file left unchanged";
  const std::string too_deep = "Shortcut nesting too deep";
  const std::string trailing = "Unexpected Steam shortcut trailing data";
  // Wraps one entry in the header and the two closing ends.
  const auto list_of = [](const std::string& entry) { return Vdf().header().raw(entry).close().close().bytes; };
  // Maps nested inside one entry; the innermost holds `inner`.
  const auto nested = [&](int maps, std::string_view inner) {
    Vdf v;
    v.header().open("0");
    for (int i = 0; i < maps; ++i) v.open("m");
    v.raw(inner);
    for (int i = 0; i < maps; ++i) v.close();
    return v.close().close().bytes;
  };
  struct Case {
    std::string name;
    std::string bytes;
    std::string error;  // empty: accepted
  };
  // The index must be decimal digits with an optional sign and must fit in a signed 32-bit value
  // (2147483647 passes, 2147483648 fails); a nested map may be 33 deep only while it is empty.
  const Case cases[] = {
      {"first byte not 0x00", "\x01shortcuts\x00\x08"s, bad_header},
      {"another first name", "\x00Shortcuts\x00\x08"s, bad_header},
      {"header name without its end", "\x00shortcuts"s, unrecognized},
      {"list without its end", Vdf().header().raw(Vdf().open("0").close().bytes).bytes, unrecognized},
      {"negative index", list_of(Vdf().open("-1").close().bytes), bad_index},
      {"empty index", list_of(Vdf().open("").close().bytes), bad_index},
      {"index with a letter", list_of(Vdf().open("1a").close().bytes), bad_index},
      {"index with a blank", list_of(Vdf().open(" 1").close().bytes), bad_index},
      {"index past 32 bits", list_of(Vdf().open("2147483648").close().bytes), bad_index},
      {"a text in the list", list_of(Vdf().text("0", "x").bytes), bad_index},
      {"largest index", list_of(Vdf().open("+2147483647").close().bytes), ""},
      {"field of type 0x09", list_of(Vdf().open("0").text("x", "y", '\x09').close().bytes), unrecognized},
      {"wide text without its end", list_of(Vdf().open("0").raw("\x05w\x00h\x00i\x00"s).close().bytes) + "",
       unrecognized},
      {"integer cut short", Vdf().header().open("0").raw("\x02n\x00\x01\x02"s).bytes, unrecognized},
      {"entry without its end", Vdf().header().open("0").text("AppName", "KBT").bytes, unrecognized},
      {"33 maps, innermost empty", nested(33, ""), ""},
      {"an item 33 maps deep", nested(33, Vdf().i32("x", 1).bytes), too_deep},
      {"34 maps", nested(34, ""), too_deep},
      {"four ends after the list", Vdf().header().close().close().close().close().bytes, ""},
      {"another byte after the list", Vdf().header().close().close().raw("\x00"s).bytes, trailing},
  };
  // An empty expected error means the bytes must parse; otherwise parsing must fail with exactly
  // that text.
  for (const Case& c : cases) {
    const auto parsed = parse_steam_shortcuts(c.bytes);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed) << c.name << ": " << parsed.error();
    } else {
      ASSERT_FALSE(parsed) << c.name;
      EXPECT_EQ(parsed.error(), c.error) << c.name;
    }
  }
}

TEST(SteamShortcuts, TheSizeLimitIsSixteenMebibytes) {
  std::string list = Vdf().header().close().bytes;
  // Padding with end bytes keeps the list valid, since extra 0x08 bytes after it are accepted, so
  // only the size can cause a refusal.
  list.resize(kShortcutListLimit, '\x08');
  EXPECT_TRUE(parse_steam_shortcuts(list));
  list += '\x08';
  const auto refused = parse_steam_shortcuts(list);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Steam shortcut file too large");
  // The add path refuses an oversized list with the same text, before any edit.
  EXPECT_EQ(add_or_repoint_steam_entry(list, kTarget, kScript).error(), "Steam shortcut file too large");
}

TEST(SteamShortcuts, TheAppIdIsTheCrcOfTheQuotedProgramAndTheNameWithTheTopBitSet) {
  EXPECT_EQ(crc32_of("123456789"), 0xCBF43926u);  // the check value of this CRC
  const std::string exe = "\"" + kTarget.program + "\"";
  // steam_app_id is given only the quoted program; the test shows "KBT" is appended inside it
  // before the CRC.
  EXPECT_EQ(steam_app_id(exe), crc32_of(exe + "KBT") | 0x80000000u);
  std::string entry;
  // Index 12 is written as the map name "12".
  put_steam_entry(entry, 12, kTarget);
  EXPECT_EQ(entry, expected_entry("12"));
}

TEST(SteamShortcuts, AddsTheLauncherEntryAfterTheLastOne) {
  // No list yet: the header, entry 0 and two ends.
  auto fresh = add_or_repoint_steam_entry("", kTarget, kScript);
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(*fresh, Vdf().header().raw(expected_entry("0")).close().close().bytes);
  // Four end bytes: the tags map, the entry, then the list's two ends.
  EXPECT_TRUE(fresh->ends_with("\x00tags\x00\x08\x08\x08\x08"s));

  // A list with one end byte keeps one end byte after the new entry.
  auto bare = add_or_repoint_steam_entry(Vdf().header().close().bytes, kTarget, kScript);
  ASSERT_TRUE(bare);
  // The new entry goes in at end_offset, so a list with a single end byte still has a single end
  // byte after it.
  EXPECT_EQ(*bare, Vdf().header().raw(expected_entry("0")).close().bytes);

  // Indexes 0, 5 and 2: the new one is 6; gaps stay; other programs'
  // entries and the extra end bytes stay byte for byte.
  const std::string before =
      Vdf().header().raw(foreign_entry("0")).raw(foreign_entry("5")).raw(foreign_entry("2")).bytes;
  const std::string after = "\x08\x08\x08"s;
  // The new index is one more than the largest present (5 + 1 = 6), not the entry count of 3; the
  // entry goes in just before the first end byte.
  auto added = add_or_repoint_steam_entry(before + after, kTarget, kScript);
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, before + expected_entry("6") + after);

  // The same program again: nothing changes, whatever the letter case.
  EXPECT_EQ(add_or_repoint_steam_entry(*added, kTarget, kScript), *added);
  SteamEntryTarget shouting = kTarget;
  // An upper-cased program path still counts as the launcher's entry, so the program is compared
  // without regard to letter case.
  for (char& c : shouting.program) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(add_or_repoint_steam_entry(*added, shouting, kScript), *added);

  const std::string full = Vdf().header().raw(foreign_entry("2147483647")).close().close().bytes;
  // The largest index 2147483647 leaves no next index, so adding is refused.
  EXPECT_EQ(add_or_repoint_steam_entry(full, kTarget, kScript).error(), "Too many Steam shortcuts");
}

TEST(SteamShortcuts, PointsTheFirstOldEntryAtTheLauncherInItsPlace) {
  const std::string head = Vdf().header().raw(foreign_entry("0")).bytes;
  const std::string tail = foreign_entry("3") + old_entry("4") + "\x08\x08"s;
  // Old entries sit at indexes 9 and 4; only index 9, the first in file order, is replaced in
  // place, and index 4 stays byte for byte.
  auto repointed = add_or_repoint_steam_entry(head + old_entry("9") + tail, kTarget, kScript);
  ASSERT_TRUE(repointed) << repointed.error();
  // Only the first old entry is replaced; it keeps its index and place.
  EXPECT_EQ(*repointed, head + expected_entry("9") + tail);

  // The script named in another letter case still counts (full Unicode
  // lower-casing); a lower-case app name, another script or a script
  // without its quotes does not.
  const std::string unicode_script = "/Spiele/ÄRGER/launcher.ps1";
  ShortcutEntry entry;
  entry.app_name = "KBT";
  // The quoted script may sit among other launch options, and it still matches when its letter
  // case differs, non-ASCII letters included.
  entry.launch_options = "-File \"/spiele/ärger/LAUNCHER.PS1\" -x";
  EXPECT_TRUE(is_old_launch_entry(entry, unicode_script));
  entry.app_name = "kbt";
  EXPECT_FALSE(is_old_launch_entry(entry, unicode_script));
  entry.app_name = "KBT";
  EXPECT_FALSE(is_old_launch_entry(entry, "/other/launcher.ps1"));
  entry.launch_options = "-File /spiele/ärger/launcher.ps1";
  EXPECT_FALSE(is_old_launch_entry(entry, unicode_script));

  // A lower-case "kbt" entry is neither the launcher's nor an old one.
  const std::string lower = Vdf()
                                .header()
                                .open("0")
                                .text("AppName", "kbt")
                                .text("Exe", "\"" + kTarget.program + "\"")
                                .text("LaunchOptions", "\"" + std::string(kScript) + "\"")
                                .close()
                                .close()
                                .bytes;
  auto beside = add_or_repoint_steam_entry(lower, kTarget, kScript);
  ASSERT_TRUE(beside);
  // The largest index is 0, so the new entry is 1, inserted before the list's single final end
  // byte.
  EXPECT_EQ(*beside, lower.substr(0, lower.size() - 1) + expected_entry("1") + "\x08");
}

}  // namespace
}  // namespace brusk::app
