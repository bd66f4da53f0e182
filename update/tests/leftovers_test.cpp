/*
 * Exercises retire_leftovers against a package written from a release, and a game folder holding
 * old paths, a path the release still ships, a link to a folder outside the game folder, and an
 * old shipped Backgrounds folder. The test expects old paths gone, shipped and player files kept,
 * the outside file untouched, and one note per path in a fixed order.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fixture.h"
#include "update/leftovers.h"

namespace brusk::update {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(Leftovers, RemovesOldPathsKeepsShippedAndForeignOnesAndNotesEach) {
  TempFolder t;
  // Both folders sit in one temporary folder, so "outside" is a sibling of the game folder.
  const fs::path game = t.path() / "game", package = t.path() / "package";
  // The new release ships something under game/vmaps, so that stays.
  Release release = legacy_release("1.3.0", "103", {{"game/vmaps/keep.toml", "kept"},
                                                    {"game/content/Backgrounds-shipped.pak", "x"}});
  write_package(package, release);
  // Three files under game/maps make the expected note read "(3 files)".
  for (int i = 0; i < 3; ++i) write_file(game / fmt::format("game/maps/{}.map", i), "map");
  write_file(game / "game/vmaps/keep.toml", "kept");
  write_file(game / "build-pathing.ps1", "script");
  // A link to a folder elsewhere: nothing outside the game folder goes.
  write_file(t.path() / "outside/precious.txt", "precious");
  fs::create_directories(game / "bin");
  // The link is expected to stay for now and get its own note, while the file it leads to keeps
  // its content.
  fs::create_symlink(t.path() / "outside", game / "bin/maptools");
  const std::string old_sha = sha256_hex("old image");
  // old.png is written with the content this hash is taken from, while mine.png holds other bytes,
  // so only old.png is expected to go.
  const OldShippedFile old{"brusk/Files/Interface/RogueKalum/Backgrounds", 9, old_sha};
  write_file(game / "brusk/Files/Interface/RogueKalum/Backgrounds/old.png", "old image");
  write_file(game / "brusk/Files/Interface/RogueKalum/Backgrounds/mine.png", "the player's picture");

  std::vector<std::string> notes;
  retire_leftovers(package, game, notes, old);
  EXPECT_FALSE(fs::exists(game / "game/maps"));
  EXPECT_TRUE(fs::exists(game / "game/vmaps/keep.toml"));
  EXPECT_FALSE(fs::exists(game / "build-pathing.ps1"));
  EXPECT_EQ(read_file(t.path() / "outside/precious.txt"), "precious");
  EXPECT_FALSE(fs::exists(game / "brusk/Files/Interface/RogueKalum/Backgrounds/old.png"));
  EXPECT_TRUE(fs::exists(game / "brusk/Files/Interface/RogueKalum/Backgrounds/mine.png"));
  // The order checked is game/maps, bin/maptools, build-pathing.ps1, then old.png.
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0], "Removed old game/maps (3 files)");
  EXPECT_TRUE(notes[1].starts_with("Could not remove old bin/maptools yet (")) << notes[1];
  EXPECT_TRUE(notes[1].ends_with("); will try again next time"));
  EXPECT_EQ(notes[2], "Removed old build-pathing.ps1");
  EXPECT_EQ(notes[3], "Removed old brusk/Files/Interface/RogueKalum/Backgrounds/old.png");
}

}  // namespace
}  // namespace brusk::update
