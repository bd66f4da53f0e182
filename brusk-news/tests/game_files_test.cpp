/*
 * Tests the capped file reader, the text reader built on it, the splitter that turns a content
 * name into folder parts, and the search that maps such a name onto the first add-on or game
 * folder holding it. A name is split by content_path_parts before join_content_path looks in each
 * root in turn. A found path is then read with read_file_bytes, which refuses links even when the
 * search followed one.
 */
#include "brusk-news/game_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace brusk::news {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The cap is inclusive: the 5-byte file passes with a cap of 5 and is refused with 4, and an empty
// file passes with a cap of 0.
TEST(ReadFileBytes, TakesPlainFilesWithinTheCapOnly) {
  TempFolder dir;
  const fs::path file = dir.write("a.bin", std::string("ab\0cd", 5));
  EXPECT_EQ(read_file_bytes(file, 5), std::string("ab\0cd", 5));
  EXPECT_EQ(read_file_bytes(file, 4), std::nullopt);  // one byte over
  EXPECT_EQ(read_file_bytes(dir.write("empty", ""), 0), "");

  // Missing files, folders, links and pipes all read as nothing rather than raising an error.
  EXPECT_EQ(read_file_bytes(dir.path() / "missing", 100), std::nullopt);
  fs::create_directory(dir.path() / "folder");
  EXPECT_EQ(read_file_bytes(dir.path() / "folder", 100), std::nullopt);
  fs::create_symlink(file, dir.path() / "link");
  EXPECT_EQ(read_file_bytes(dir.path() / "link", 100), std::nullopt);
  // A pipe never blocks the reader.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  // Opening a FIFO for reading waits for a writer, so this test would hang if the reader opened
  // the pipe.
  EXPECT_EQ(read_file_bytes(dir.path() / "pipe", 100), std::nullopt);
}

TEST(ReadTextFile, ReplacesBadBytesDropsOneMarkAndJoinsCrLf) {
  TempFolder dir;
  // The text is two marks, a CR LF, a lone CR, an invalid 0xFF byte, and a 0xC3 lead byte cut
  // short by '('.
  const fs::path file = dir.write("t.txt", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\r\nb\rc\xFF\xC3(\r\n");
  // The second mark is text; a lone CR stays; each bad sequence is one U+FFFD.
  EXPECT_EQ(read_text_file(file, 100), "\xEF\xBB\xBF" "a\nb\rc\xEF\xBF\xBD\xEF\xBF\xBD(\n");
  // A cap smaller than the file gives nothing, not a cut-off text.
  EXPECT_EQ(read_text_file(file, 5), std::nullopt);
}

TEST(ContentPathParts, RefusesNamesThatCouldLeaveTheContentFolders) {
  using Parts = std::vector<std::string>;
  // Both separators split a name, and the empty parts left by doubled or trailing separators are
  // dropped.
  EXPECT_EQ(content_path_parts("BruskMenu\\Catalogs\\x.json"), (Parts{"BruskMenu", "Catalogs", "x.json"}));
  EXPECT_EQ(content_path_parts("BruskMenu/Catalogs//x.json"), (Parts{"BruskMenu", "Catalogs", "x.json"}));
  EXPECT_EQ(content_path_parts("BruskMenu/x.json/"), (Parts{"BruskMenu", "x.json"}));
  // Only a part that is exactly '..' is refused, so dots inside a part are kept.
  EXPECT_EQ(content_path_parts("a..b/c.d"), (Parts{"a..b", "c.d"}));
  // Each of these is refused: an empty name, a leading separator, a drive letter, or a '.' or '..'
  // part anywhere in the name.
  for (std::string_view refused : {"", "/", "\\\\", "/etc/passwd", "\\BruskMenu\\x", "C:\\x", "c:", "BruskMenu/../x",
                                   "..", "./BruskMenu/x", "BruskMenu\\.\\x", "BruskMenu\\.."}) {
    EXPECT_EQ(content_path_parts(refused), std::nullopt) << refused;
  }
  // An embedded NUL byte refuses the whole name.
  EXPECT_EQ(content_path_parts(std::string_view("a\0b", 3)), std::nullopt);
}

TEST(JoinContentPath, SearchesTheAddOnFoldersInOrder) {
  TempFolder game;
  // The same name exists under two roots, and the root that comes first in the search order,
  // addons, wins.
  const fs::path in_addons = game.write("addons/BruskMenu/Catalogs/x.json", "1");
  game.write("brusk-settings/AddOns/BruskMenu/Catalogs/x.json", "2");
  const fs::path only_second = game.write("brusk-settings/AddOns/BruskMenu/Catalogs/y.json", "3");
  // A file beside a folder without BruskMenu does not count.
  game.write("pellock-config/AddOns/Other/z.json", "4");
  // A folder that carries the wanted name is not a file, so it is not returned.
  fs::create_directories(game.path() / "addons/BruskMenu/Folder.json");

  EXPECT_EQ(join_content_path(game.path(), "BruskMenu\\Catalogs\\x.json"), in_addons);
  EXPECT_EQ(join_content_path(game.path(), "BruskMenu/Catalogs/y.json"), only_second);
  EXPECT_EQ(join_content_path(game.path(), "BruskMenu\\Folder.json"), std::nullopt);
  EXPECT_EQ(join_content_path(game.path(), "Other/z.json"), std::nullopt);
  // The name is checked with the part rules before any folder is searched, so a '..' still gives
  // nothing even when it would lead back to a real file.
  EXPECT_EQ(join_content_path(game.path(), "BruskMenu/../BruskMenu/Catalogs/x.json"), std::nullopt);

  // The game folder itself is the last root.
  const fs::path in_game = game.write("BruskMenu/w.txt", "5");
  // The game root is written as '.', so the returned path keeps that part and is not normalised.
  EXPECT_EQ(join_content_path(game.path(), "BruskMenu/w.txt"), game.path() / "." / "BruskMenu" / "w.txt");
  EXPECT_EQ(read_file_bytes(*join_content_path(game.path(), "BruskMenu/w.txt"), 10), "5");

  // A file behind a link is found, and then refused by the capped reader.
  fs::create_symlink(in_game, game.path() / "addons/BruskMenu/linked.txt");
  auto linked = join_content_path(game.path(), "BruskMenu/linked.txt");
  ASSERT_TRUE(linked);
  // join_content_path follows the link to see that the file exists, and read_file_bytes then
  // refuses the link itself.
  EXPECT_EQ(read_file_bytes(*linked, 10), std::nullopt);
}

TEST(NextContentRoot, StepsThroughTheCandidates) {
  TempFolder game;
  fs::create_directories(game.path() / "AddOns/BruskMenu");
  fs::create_directories(game.path() / "addons/BruskMenu");
  // rest starts as the whole candidate list. Each call drops the candidates it has looked at, so
  // repeated calls walk the list once.
  std::span<const std::string_view> rest(kContentRootCandidates);
  // Only candidates that hold a BruskMenu folder are returned. addons comes before AddOns, and the
  // two spellings are separate folders on this file system.
  EXPECT_EQ(next_content_root(rest, game.path()), game.path() / "addons");
  EXPECT_EQ(next_content_root(rest, game.path()), game.path() / "AddOns");
  // Once no candidate is left, the result is none and the span is empty.
  EXPECT_EQ(next_content_root(rest, game.path()), std::nullopt);
  EXPECT_TRUE(rest.empty());
}

}  // namespace
}  // namespace brusk::news
