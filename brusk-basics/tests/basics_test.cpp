/*
 * Tests for the basics library: hex encoding and decoding, SHA-256 of bytes and of files,
 * conversions between civil dates and day numbers, thousands grouping, the file helpers (temporary
 * paths, removal, atomic writes, capped reads), ASCII lowering and decimal parsing. Every test
 * that touches the disk makes its own `TempDir`, which removes the folder and all it holds when
 * the test ends, so tests share no files.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "brusk-basics/testing/temp_folder.h"
#include "brusk-basics/civil.h"
#include "brusk-basics/files.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/sha256.h"
#include "brusk-basics/text.h"

namespace fs = std::filesystem;
using namespace brusk::basics;

namespace {

using brusk::basics::testing::TempDir;

// Reads the whole file in binary mode, so comparisons see the exact bytes written with no newline
// translation.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Hex, LowerAndDecode) {
  const std::vector<std::uint8_t> bytes{0x00, 0xAB, 0xFF};
  EXPECT_EQ(hex_lower(bytes), "00abff");
  EXPECT_EQ(hex_decode("00abFF"), bytes);
  EXPECT_EQ(hex_decode(""), std::vector<std::uint8_t>{});
  // Each of these is refused: odd length, a non-hex digit, a `0x` prefix, a leading space, and
  // bytes outside ASCII.
  for (const char* bad : {"abc", "0g", "0x1f", " 0a1", "\xc3\xa9"}) {
    EXPECT_FALSE(hex_decode(bad).has_value()) << bad;
  }
}

TEST(Sha256, BytesAndFiles) {
  // The standard SHA-256 digest of "abc"; the file check below expects the standard digest of
  // empty input.
  EXPECT_EQ(hex_lower(sha256_of(std::string_view("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  TempDir dir;
  std::ofstream(dir.path / "empty").close();
  EXPECT_EQ(sha256_file(dir.path / "empty").value(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Larger than one read buffer, so the loop feeds several pieces.
  std::string big(200000, 'x');
  std::ofstream(dir.path / "big", std::ios::binary) << big;
  EXPECT_EQ(sha256_file(dir.path / "big").value(), hex_lower(sha256_of(big)));
  // The error of a missing file carries the system's wording and its error number.
  EXPECT_EQ(sha256_file(dir.path / "missing").error(),
            "could not read the download (No such file or directory (os error 2))");
}

TEST(Civil, DayNumbers) {
  struct Case { std::int64_t y; std::uint32_t m, d; std::int64_t want; };
  // Day 0 is 1970-01-01. Out-of-range days roll over, so 2024-02-30 and 2024-03-01 are both 19783,
  // and day 0 of January is the last day of the year before. For 2000-03-01: 30 years of 365 days
  // (10950), plus 7 leap days (1972 to 1996), plus 60 days of January and February 2000, gives
  // 11017. Years 0 and -1 check dates before the common era.
  for (const Case& c : {Case{1970, 1, 1, 0}, {1969, 12, 31, -1}, {2000, 3, 1, 11017},
                        {2026, 11, 12, 20769}, {2024, 2, 30, 19783}, {2024, 3, 1, 19783},
                        {2024, 1, 0, 19722}, {2023, 12, 31, 19722}, {0, 3, 1, -719468},
                        {-1, 12, 31, -719529}}) {
    EXPECT_EQ(days_from_civil(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(Civil, DatesFromDayNumbers) {
  struct Case { std::int64_t days; CivilDate want; };
  // 11016 landing on 2000-02-29 confirms 2000 as a leap year; each case is also converted back to
  // its day number.
  for (const Case& c : {Case{0, {1970, 1, 1}}, {-1, {1969, 12, 31}}, {11016, {2000, 2, 29}}, {11017, {2000, 3, 1}},
                        {20772, {2026, 11, 15}}, {-719468, {0, 3, 1}}, {-719529, {-1, 12, 31}}}) {
    EXPECT_EQ(civil_from_days(c.days), c.want) << c.days;
    EXPECT_EQ(days_from_civil(c.want.year, c.want.month, c.want.day), c.days);
  }
}

TEST(Civil, GroupThousands) {
  EXPECT_EQ(group_thousands(0), "0");
  EXPECT_EQ(group_thousands(999), "999");
  EXPECT_EQ(group_thousands(1000), "1,000");
  EXPECT_EQ(group_thousands(1234567), "1,234,567");
  // The largest 64-bit unsigned value.
  EXPECT_EQ(group_thousands(18446744073709551615ull), "18,446,744,073,709,551,615");
}

TEST(Files, UpdateTempPath) {
  // The update suffix is added to the whole file name, while the sibling path replaces the
  // extension with `.tmp`.
  EXPECT_EQ(update_temp_path("/g/data.pak"), fs::path("/g/data.pak.kbt-update.tmp"));
  EXPECT_EQ(sibling_tmp_path("/l/launcher-settings.json"), fs::path("/l/launcher-settings.tmp"));
}

TEST(Files, RemoveFileIfPresent) {
  TempDir dir;
  EXPECT_TRUE(remove_file_if_present(dir.path / "missing").has_value());
  fs::create_directory(dir.path / "folder");
  // A folder is left where it is, yet the call still reports success.
  EXPECT_TRUE(remove_file_if_present(dir.path / "folder").has_value());
  EXPECT_TRUE(fs::is_directory(dir.path / "folder"));
  std::ofstream(dir.path / "file") << "x";
  EXPECT_TRUE(remove_file_if_present(dir.path / "file").has_value());
  EXPECT_FALSE(fs::exists(dir.path / "file"));
  // A link to a folder is removed as a link, never followed.
  fs::create_directory_symlink(dir.path / "folder", dir.path / "link");
  EXPECT_TRUE(remove_file_if_present(dir.path / "link").has_value());
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "link")));
  EXPECT_TRUE(fs::is_directory(dir.path / "folder"));
}

TEST(Files, WriteFileAtomically) {
  TempDir dir;
  const fs::path target = dir.path / "state.json";
  const fs::path tmp = dir.path / "state.tmp";
  // Empty content still creates an empty target and leaves no temporary file behind.
  ASSERT_TRUE(write_file_atomically(target, tmp, "").has_value());
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_FALSE(fs::exists(tmp));

  // A left-over temporary file is replaced.
  std::ofstream(tmp) << "stale";
  ASSERT_TRUE(write_file_atomically(target, tmp, "new").has_value());
  EXPECT_EQ(slurp(target), "new");
  EXPECT_FALSE(fs::exists(tmp));

  // A folder at the temporary path: creation fails, both stay untouched.
  fs::create_directory(tmp);
  auto r = write_file_atomically(target, tmp, "other");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(fs::is_directory(tmp));
  EXPECT_EQ(slurp(target), "new");
  fs::remove(tmp);

  // A rename that fails (target is a non-empty folder): no temporary left.
  const fs::path folder_target = dir.path / "busy";
  fs::create_directories(folder_target / "inside");
  r = write_file_atomically(folder_target, dir.path / "busy.tmp", "x");
  ASSERT_FALSE(r.has_value());
  // The failure carries a nonzero system error code.
  EXPECT_NE(r.error().code, 0);
  EXPECT_FALSE(fs::exists(dir.path / "busy.tmp"));
  EXPECT_TRUE(fs::is_directory(folder_target / "inside"));

  // Without the flush to disk the replacement is the same, and so is a
  // failure (no temporary left, the target as it was).
  ASSERT_TRUE(write_file_atomically(target, tmp, "shot", 0600, Flush::NotNeeded).has_value());
  EXPECT_EQ(slurp(target), "shot");
  // Mode 0600 reaches the target: only the owner may read and write.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(tmp));
  r = write_file_atomically(folder_target, dir.path / "busy.tmp", "x", 0644, Flush::NotNeeded);
  ASSERT_FALSE(r.has_value());
  EXPECT_FALSE(fs::exists(dir.path / "busy.tmp"));
}

TEST(Files, ReadFileCapped) {
  TempDir dir;
  std::ofstream(dir.path / "f") << "hello";
  EXPECT_EQ(read_file_capped(dir.path / "f", 5).value(), "hello");
  // The cap includes its own value: a 5-byte file passes a cap of 5 and fails a cap of 4.
  EXPECT_EQ(read_file_capped(dir.path / "f", 4).error().message(), "the file is larger than 4 bytes");
  fs::create_symlink(dir.path / "f", dir.path / "l");
  // A symbolic link is refused by default; passing false as the third argument reads through it.
  EXPECT_FALSE(read_file_capped(dir.path / "l", 100).has_value());
  EXPECT_EQ(read_file_capped(dir.path / "l", 100, false).value(), "hello");
}

TEST(Text, AsciiLowerAndDecimalNumbers) {
  EXPECT_EQ(ascii_lower("Add-To-STEAM \xc3\x84"), "add-to-steam \xc3\x84");
  // `+` and leading zeros are accepted and `-0` is 0, while empty text, a lone sign, a leading
  // space, trailing letters and a doubled sign are refused. The smallest value is written as
  // -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  const std::pair<std::string_view, std::optional<std::int32_t>> numbers[] = {
      {"7", 7},           {"+7", 7},  {"007", 7}, {"-0", 0}, {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1}, {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"", std::nullopt}, {"+", std::nullopt}, {" 1", std::nullopt}, {"1a", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& [text, value] : numbers) EXPECT_EQ(parse_decimal_i32(text), value) << text;
}

}  // namespace
