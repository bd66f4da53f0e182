/*
 * Tests unpack_download against ZIP files built by zip_bytes and one written by libzip. It also
 * tests the small download helpers. The refusal cases show a check pass that reads every entry and
 * writes nothing when it refuses. The fault cases show a write pass in which files already written
 * stay on disk when a later entry fails. Progress is reported in entries, not in bytes.
 */
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "package/testing/fixture.h"
#include "package/archive.h"

namespace brusk::package {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::ZipEntry;

const std::string top = "KalumBruskThandrelsClient";

std::string unpack(const TempFolder& tmp, const std::vector<ZipEntry>& entries,
                   std::vector<std::pair<std::uint64_t, std::uint64_t>>* calls = nullptr) {
  // Each call writes the archive as download.zip and unpacks it into the folder named unpack. An
  // error is turned into one string, with a "local" or "download" prefix, so each case compares a
  // single value.
  testing::write_file(tmp.path() / "download.zip", testing::zip_bytes(entries));
  auto result = unpack_download(tmp.path() / "download.zip", tmp.path() / "unpack",
                                [&](std::uint64_t done, std::uint64_t total) {
                                  if (calls) calls->emplace_back(done, total);
                                });
  if (result) return "ok";
  return fmt::format("{}: {}", result.error().local ? "local" : "download", result.error().message);
}

// The entry is stored uncompressed, with the Unix mode of a plain file.
ZipEntry file(std::string name, std::string data = "x") {
  ZipEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  return e;
}

ZipEntry folder(std::string name) {
  ZipEntry e = file(std::move(name), "");
  // The Unix mode bits mark a folder with mode 0755.
  e.external_attributes = 040755u << 16;
  return e;
}

TEST(UnpackDownload, WritesEveryEntry) {
  TempFolder tmp;
  ZipEntry program = file(top + "/bin/game.exe", "program");
  // Owner, group and other execute bits are set, and the test expects them to survive unpacking.
  program.external_attributes = 0100755u << 16;
  ZipEntry dos = file(top + "\\game\\a.dat", "data");
  dos.made_by_system = 0;
  dos.external_attributes = 0120777u << 16;  // never a link on MS-DOS
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  // There are four entries, fewer than 50, so the only progress call is the final one.
  ASSERT_EQ(unpack(tmp, {folder(top + "/"), program, dos, file(top + "/empty", "")}, &calls), "ok");
  const fs::path root = tmp.path() / "unpack" / top;
  EXPECT_EQ(testing::read_file(root / "bin/game.exe"), "program");
  EXPECT_EQ(testing::read_file(root / "game/a.dat"), "data");
  EXPECT_TRUE(fs::is_regular_file(root / "empty"));
  struct stat st {};
  ASSERT_EQ(::stat((root / "bin/game.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0111u);
  ASSERT_EQ(::stat((root / "game/a.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  // Backslashes in the MS-DOS entry became folder separators. Its link-like mode was ignored, so
  // it was written as a plain file without execute bits.
  EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, 4}}));
}

TEST(UnpackDownload, DeflatedEntriesFromARealWriter) {
  TempFolder tmp;
  const fs::path archive_path = tmp.path() / "deflated.zip";
  int error = 0;
  zip_t* zip = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  const std::string big(300000, 'k');
  // A freep of 0 means libzip does not own big. big stays alive until zip_close has written the
  // archive.
  zip_source_t* source = zip_source_buffer(zip, big.data(), big.size(), 0);
  const zip_int64_t index = zip_file_add(zip, (top + "/game/big.pak").c_str(), source, 0);
  ASSERT_GE(index, 0);
  zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
  ASSERT_EQ(zip_close(zip), 0);
  auto result = unpack_download(archive_path, tmp.path() / "out", nullptr);
  ASSERT_TRUE(result) << result.error().message;
  // The answer is the path of the package folder inside the output folder, so the entry is read
  // relative to it.
  EXPECT_EQ(testing::read_file(*result / "game/big.pak"), big);
}

TEST(UnpackDownload, CheckPassRefusals) {
  ZipEntry link = file(top + "/bin/l", "target");
  link.external_attributes = 0120777u << 16;
  ZipEntry huge = file(top + "/a");
  // A single entry claiming more than 2 GiB is refused on its own.
  huge.declared_size = 2147483649u;
  std::vector<ZipEntry> eight_gib;
  for (int i = 0; i < 4; ++i) {
    ZipEntry e = file(top + fmt::format("/{}", i));
    e.declared_size = 2147483648u;
    eight_gib.push_back(e);
  }
  std::vector<ZipEntry> over = eight_gib;
  // The extra entry pushes the total past the 8 GiB that eight_gib reaches exactly.
  over.push_back(file(top + "/z"));
  const std::pair<std::vector<ZipEntry>, std::string> cases[] = {
      {{}, "download: the download has no entries or too many"},
      {{file("Other/a.dat")}, "download: the download has an unexpected top folder"},
      {{file("/")}, "download: the download has an unexpected top folder"},
      {{file(top + "X/a.dat")}, "download: the download has an unexpected top folder"},
      {{folder("kalumbruskthandrelsclient/")}, "download: the download has an unexpected top folder"},
      {{file(top + "/../x")}, "download: ambiguous package path '" + top + "/../x'"},
      {{file(top + "/a:b")}, "download: invalid package path '" + top + "/a:b'"},
      {{link}, "download: the download holds a link: " + top + "/bin/l"},
      {{file(top + "/A.txt"), file(top + "/a.TXT")}, "download: the download names " + top + "/a.TXT twice"},
      {{folder(top + "/game/"), file(top + "/game")}, "download: the download names " + top + "/game twice"},
      {{huge}, "download: the download is larger than a package may be"},
      {over, "download: the download is larger than a package may be"},
  };
  for (const auto& [entries, message] : cases) {
    TempFolder tmp;
    // A good entry first: a refusal in the check pass writes nothing at all.
    std::vector<ZipEntry> with_good = entries;
    if (!entries.empty()) with_good.insert(with_good.begin(), file(top + "/first.txt"));
    EXPECT_EQ(unpack(tmp, with_good), message);
    // The folder may exist but stays empty, which shows the refusal came before any write.
    EXPECT_TRUE(!fs::exists(tmp.path() / "unpack") || fs::is_empty(tmp.path() / "unpack")) << message;
  }
  // Exactly 8 GiB passes the check pass (and fails later, the data being short).
  TempFolder tmp;
  EXPECT_EQ(unpack(tmp, eight_gib), "download: an entry is cut short");
  TempFolder lower;
  // When the only top folder differs in case, the expected message is about a missing package
  // folder rather than an unexpected top folder.
  EXPECT_EQ(unpack(lower, {file("kalumbruskthandrelsclient/game/a.dat")}), "download: the download has no package folder");
}

TEST(UnpackDownload, WritePassFaults) {
  ZipEntry longer = file(top + "/long", "0123456789");
  // Ten real bytes against a claim of 5 fails while unpacking, not in the check pass.
  longer.declared_size = 5;
  ZipEntry shorter = file(top + "/short", "01234");
  shorter.declared_size = 10;
  ZipEntry encrypted = file(top + "/secret");
  encrypted.flags = 1;
  ZipEntry bzip = file(top + "/bz");
  // Method 12 is outside stored and deflate, so it reaches the reader as a method it cannot
  // unpack.
  bzip.method = 12;
  ZipEntry bad_crc = file(top + "/crc", "abc");
  bad_crc.crc = 1;
  ZipEntry bad_header = file(top + "/h");
  bad_header.bad_local_header = true;

  const std::pair<ZipEntry, std::string> cases[] = {
      {longer, "download: an entry unpacks beyond its declared size"},
      {shorter, "download: an entry is cut short"},
      {encrypted, "download: the download is damaged ("},
      {bzip, "download: the download is damaged ("},
      {bad_crc, "download: the download is damaged at " + top + "/crc ("},
      {bad_header, "download: the download is damaged ("},
  };
  for (const auto& [entry, message] : cases) {
    TempFolder tmp;
    const std::string got = unpack(tmp, {file(top + "/before.txt", "kept"), entry});
    // Only a prefix is compared, because the rest of each message carries the reader's own fault
    // text.
    EXPECT_TRUE(got.starts_with(message)) << got << " / " << message;
    if (!entry.bad_local_header) {
      EXPECT_EQ(testing::read_file(tmp.path() / "unpack" / top / "before.txt"), "kept") << message;
    } else {
      EXPECT_FALSE(fs::exists(tmp.path() / "unpack" / top)) << "a bad header is met before anything is written";
    }
  }

  TempFolder only;
  // A lone file named like the top folder is written, but it does not count as a package folder.
  EXPECT_EQ(unpack(only, {file(top)}), "download: the download has no package folder");
  EXPECT_TRUE(fs::is_regular_file(only.path() / "unpack" / top));

  TempFolder tmp;
  testing::write_file(tmp.path() / "unpack" / top / "a.txt", "there");
  // A file already at the target path makes the write fail. This is reported as a local fault, not
  // as a fault in the download.
  EXPECT_TRUE(unpack(tmp, {file(top + "/a.txt")}).starts_with("local: could not write " + top + "/a.txt ("));
}

TEST(UnpackDownload, DownloadFaultsAndProgress) {
  TempFolder tmp;
  auto run = [&](const fs::path& download) {
    auto r = unpack_download(download, tmp.path() / "u", nullptr);
    return r ? "ok" : fmt::format("{}: {}", r.error().local ? "local" : "download", r.error().message);
  };
  EXPECT_TRUE(run(tmp.path() / "missing.zip").starts_with("local: could not open the download ("));
  testing::write_file(tmp.path() / "text.zip", "not a zip at all");
  EXPECT_TRUE(run(tmp.path() / "text.zip").starts_with("download: the download is not a package ("));
  fs::create_directory(tmp.path() / "dir.zip");
  EXPECT_EQ(run(tmp.path() / "dir.zip"), "local: could not read the download (Is a directory (os error 21))");

  std::vector<ZipEntry> many;
  for (int i = 0; i < 120; ++i) many.push_back(file(top + fmt::format("/f{}", i)));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  TempFolder other;
  ASSERT_EQ(unpack(other, many, &calls), "ok");
  // Progress is reported after every 50 entries and once at the end.
  EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{50, 120}, {100, 120}, {120, 120}}));
}

TEST(DownloadHelpers, SmallFilesAndSpaceNeeded) {
  TempFolder tmp;
  testing::write_file(tmp.path() / "limit", std::string(10, 'a'));
  // A file exactly at the limit is read, while one byte over the limit is refused as a download
  // fault.
  EXPECT_EQ(*read_download_small_file(tmp.path() / "limit", 10), std::string(10, 'a'));
  const std::string path = (tmp.path() / "limit").string();
  EXPECT_EQ(read_download_small_file(tmp.path() / "limit", 9).error(),
            (UnpackError{false, "the download's '" + path + "' is not a small file"}));
  EXPECT_EQ(read_download_small_file(tmp.path() / "none", 9).error().message,
            "the download has no '" + (tmp.path() / "none").string() + "'");

  const fs::path package = tmp.path() / "pkg";
  const fs::path game = tmp.path() / "game";
  testing::write_file(package / "game/a.dat", "new");
  testing::write_file(game / "game/a.dat", "12345");
  testing::write_file(game / "old.dat", "1234567");
  testing::write_file(game / "package-manifest.json", "12");
  const std::vector<format::RawEntry> new_files{{"game/a.dat", 3, ""}, {"not/carried.dat", 100, ""}};
  const std::vector<format::RawEntry> old_files{{"Game/A.DAT", 5, ""}, {"old.dat", 7, ""}};
  // 3 + 5 (present) + 100 (listed only) + 7 (old, gone from the list) + 2 (list)
  EXPECT_EQ(*update_bytes_needed(package, game, new_files, old_files), 117u);
  // A folder at the asked path counts as size zero.
  EXPECT_EQ(*existing_package_file_size(game, "game"), 0u);
  EXPECT_EQ(existing_package_file_size(game, "../x").error(), (UnpackError{true, "ambiguous package path '../x'"}));
  EXPECT_EQ(copy_error("a\nb", "boom"), (UnpackError{true, "could not copy a\\u{a}b (boom)"}));
  EXPECT_EQ(folder_error("boom").message, "could not make a folder (boom)");
  // A publication refusal counts as a fault in the download, not a local one.
  EXPECT_FALSE(publication_refused_error().local);
}

}  // namespace
}  // namespace brusk::package
