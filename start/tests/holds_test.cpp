/*
 * Tests the helpers that hold game paths open. pin_game_folders must hold every folder from the
 * root down to the game folder. It must refuse relative, empty, ambiguous, linked, absent and
 * wrongly typed paths, each with its own message. hold_path_open and join_refusing_links are
 * checked on files, folders and links.
 */
#include <gtest/gtest.h>

#include "start/holds.h"
#include "start/tests/fixture.h"

using namespace brusk::start;
using namespace start_test;

TEST(Holds, PinRefusesUnclearLinkedAndRelativeFolders) {
  GameFolder g;
  fs::create_symlink(g.game, g.root / "linked");
  HeldHandles held;
  // The only link in this fresh tree points away from g.game, so the pin of the real folder
  // succeeds.
  ASSERT_TRUE(pin_game_folders(held, g.game));
  // "/" and every folder down to the game folder.
  EXPECT_EQ(held.size(), static_cast<std::size_t>(std::distance(g.game.begin(), g.game.end())));

  const std::vector<std::pair<fs::path, std::string>> refused = {
      {"relative/game", "the game folder must be a normal local folder"},
      {"", "the game folder must be a normal local folder"},
      {g.root / "a." / "game", "the game folder's path is ambiguous"},
      {g.root / "a " / "game", "the game folder's path is ambiguous"},
      {g.root / ".." / "game", "the game folder's path is ambiguous"},
      {g.root / "linked", "linked game folders are refused"},
      {g.root / "missing", "a game folder could not be held open"},
      {g.game / "bin/KalumBruskThandrels.exe", "a game path has the wrong type"},
  };
  // A fresh HeldHandles for each case keeps handles from an earlier path out of the next result.
  for (const auto& [path, text] : refused) {
    HeldHandles h;
    auto r = pin_game_folders(h, path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error(), text) << path;
  }
}

TEST(Holds, HoldFileAndJoin) {
  GameFolder g;
  auto fd = hold_path_open(g.game / "bin/brusk-server.exe", HoldAs::File);
  ASSERT_TRUE(fd);
  ::close(*fd);
  EXPECT_EQ(hold_path_open(g.game / "bin", HoldAs::File).error(), "a game path has the wrong type");
  fs::create_symlink(g.game / "bin/brusk-server.exe", g.game / "bin/link.exe");
  EXPECT_EQ(hold_path_open(g.game / "bin/link.exe", HoldAs::File).error(), "linked game folders are refused");

  // Joining through the link made inside bin is refused, and the message quotes the package path
  // as given.
  EXPECT_EQ(join_refusing_links(g.game, "bin/link.exe").error(), "linked package paths are not supported ('bin/link.exe')");
  // The package path rule's own message comes back unchanged.
  auto bad = join_refusing_links(g.game, "../outside.txt");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), brusk::format::check_package_path("../outside.txt").error());
  // Folders that do not exist yet are still joined, so the join does not need the target to be
  // present.
  EXPECT_EQ(join_refusing_links(g.game, "bin/new/file.txt").value(), g.game / "bin/new/file.txt");
}
