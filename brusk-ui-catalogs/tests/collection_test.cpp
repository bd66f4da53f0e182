/*
 * Checks the collection table's shape, key lookup, the unlocks file path rules and the reading of
 * an account's unlocks, first from text and then from real files. The table test counts rows by
 * kind and pins a few positions. The path and reading tests run case tables through unlocks_path
 * and unlocks_from_text, then write files under a temporary folder named as the user root through
 * an environment variable.
 */
#include "brusk-ui-catalogs/collection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "brusk-basics/testing/temp_folder.h"
#include "brusk-pass/icon.h"

namespace brusk::ui_catalogs {
namespace {

namespace fs = std::filesystem;

TEST(Collection, TableShape) {
  const auto items = collection_items();
  // 75 table rows; with the pioneer title there are 76 keys in all.
  ASSERT_EQ(items.size(), 75u);
  std::map<CollectionKind, int> counts;
  std::set<std::string> keys;
  for (const auto& item : items) {
    ++counts[item.kind];
    keys.insert(collection_key(item));
    // The check runs both ways: decorations have an empty name, and every other row has a
    // non-empty one.
    EXPECT_EQ(item.name.empty(), item.kind == CollectionKind::Decor) << item.id;
  }
  ++counts[pioneer_title().kind];
  keys.insert(collection_key(pioneer_title()));
  // A set smaller than 76 would mean two rows share a key, which would make key lookup return only
  // the first.
  EXPECT_EQ(keys.size(), 76u);  // every key distinct
  // The seven counts sum to 76; the 23 titles include the pioneer title, so the table itself holds
  // 22.
  EXPECT_EQ(counts[CollectionKind::Decor], 27);
  EXPECT_EQ(counts[CollectionKind::Title], 23);
  EXPECT_EQ(counts[CollectionKind::Icon], 7);
  EXPECT_EQ(counts[CollectionKind::Glow], 7);
  EXPECT_EQ(counts[CollectionKind::Pet], 2);
  EXPECT_EQ(counts[CollectionKind::Emote], 7);
  EXPECT_EQ(counts[CollectionKind::Yard], 3);
  // count() rather than [] keeps the check from adding entries; zero means the banner and screen
  // kinds have no rows.
  EXPECT_EQ(counts.count(CollectionKind::Banner) + counts.count(CollectionKind::Screen), 0u);
  EXPECT_EQ(collection_key(items[34]), "title:veteran");
  EXPECT_EQ(items[49].name, "Hollowmere Boss");
  EXPECT_EQ(collection_key(items[74]), "yard:3");
}

TEST(Collection, AccountIconsAreTheIconRows) {
  // brusk-pass keeps its own list of icon ids; it must be the icon rows in order.
  std::vector<std::string_view> rows;
  for (const auto& item : collection_items())
    if (item.kind == CollectionKind::Icon) rows.push_back(item.id);
  const auto pass_ids = pass::icon_item_ids();
  // The vectors compare element by element, so the same ids in another order fail.
  EXPECT_EQ(std::vector<std::string_view>(pass_ids.begin(), pass_ids.end()), rows);
}

TEST(Collection, LookupByKey) {
  struct Case {
    std::string_view key;
    std::optional<std::string_view> name;
  };
  // Lookup is exact: changed case, a space anywhere or an empty id all miss, and the banner and
  // screen kinds match nothing.
  const Case cases[] = {
      {"title:veteran", "the Veteran"},
      {"icon:boss_brinehook", "Brinehook Cove Boss"},
      {"yard:1", "Bigger Yard I"},
      {"decor:well", ""},
      {"title:pioneer", "Pioneer"},
      {"TITLE:veteran", std::nullopt},
      {"title :veteran", std::nullopt},
      {" title:veteran", std::nullopt},
      {"title:", std::nullopt},
      {"banner:hollowmere", std::nullopt},
      {"screen:1", std::nullopt},
      {"glow:ember", "Ember"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const CollectionItem* item = find_collection_item(c.key);
    ASSERT_EQ(item != nullptr, c.name.has_value()) << c.key;
    if (item) {
      EXPECT_EQ(item->name, *c.name) << c.key;
    }
  }
  // The pioneer title is returned by address, found after the table.
  EXPECT_EQ(find_collection_item("title:pioneer"), &pioneer_title());
  EXPECT_EQ(find_collection_item(CollectionKind::Icon, "boss_ashfield")->name, "Ashfield Boss");
  // The same id under another kind misses, because kind and id must both match.
  EXPECT_EQ(find_collection_item(CollectionKind::Title, "boss_ashfield"), nullptr);
}

TEST(Unlocks, FilePath) {
  const fs::path root = "/users/root";
  struct Case {
    std::string account;
    std::optional<std::string> file;
  };
  const std::string sixty_four(64, 'a'), sixty_five(65, 'a');
  // " ab-C_9 " trims to "ab-C_9" and upper-cases to "AB-C_9.txt"; 64 bytes is the longest name
  // accepted, 65 gives none.
  const Case cases[] = {
      {" ab-C_9 ", "AB-C_9.txt"},
      {"Thandrel", "THANDREL.txt"},
      {sixty_four, std::string(64, 'A') + ".txt"},
      {sixty_five, std::nullopt},
      {"two words", std::nullopt},
      {"dot.name", std::nullopt},
      {"caf\xC3\xA9", std::nullopt},
      {"../up", std::nullopt},
      {"  ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto path = unlocks_path(c.account, root);
    ASSERT_EQ(path.has_value(), c.file.has_value()) << c.account;
    if (path) {
      EXPECT_EQ(*path, root / "unlocks" / *c.file);
    }
  }
  // Without a user root there is no path, even for a valid name.
  EXPECT_EQ(unlocks_path("Thandrel", std::nullopt), std::nullopt);
}

TEST(Unlocks, Reading) {
  // Lines are trimmed, a trailing CR is dropped, and the three copies collapse to one key.
  EXPECT_EQ(unlocks_from_text("title:veteran\n  title:veteran  \ntitle:veteran\r\n"), AccountUnlocks{"title:veteran"});
  EXPECT_TRUE(unlocks_from_text("").empty());
  EXPECT_TRUE(unlocks_from_text("\n\n\r\n").empty());
  EXPECT_TRUE(unlocks_from_text("TITLE:veteran\ntitle :veteran\nbanner:x\nscreen:1\nnothing").empty());
  // One byte that is not UTF-8 empties the whole set, including the valid line before it.
  EXPECT_TRUE(unlocks_from_text("title:veteran\n\xFF").empty());  // not UTF-8
  // Byte order: emotes before glows, yards last; the last line needs no line feed.
  const AccountUnlocks keys = unlocks_from_text("yard:2\nglow:ember\nemote:wave\ntitle:pioneer\ndecor:well");
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
            (std::vector<std::string>{"decor:well", "emote:wave", "glow:ember", "title:pioneer", "yard:2"}));

  basics::testing::TempDir temp;
  const fs::path root = temp.path;
  // The one-argument reading is expected to take this folder as the user root for the rest of the
  // test.
  basics::testing::ScopedEnv env("BRUSK_USER_ROOT", root.string());
  EXPECT_TRUE(read_account_unlocks("Thandrel").empty());  // no file
  fs::create_directories(root / "unlocks");
  std::ofstream(root / "unlocks/THANDREL.txt") << "icon:boss_ashfield\nicon:nothing\n";
  // " thandrel " trims and upper-cases to THANDREL.txt; "icon:nothing" is not a catalog row, so it
  // is dropped.
  EXPECT_EQ(read_account_unlocks(" thandrel "), AccountUnlocks{"icon:boss_ashfield"});
  EXPECT_TRUE(read_account_unlocks("than drel").empty());
  // Over the cap: empty.
  std::ofstream(root / "unlocks/BIG.txt") << std::string(kUnlocksFileCap + 1, '\n');
  EXPECT_TRUE(read_account_unlocks("big").empty());
}

}  // namespace
}  // namespace brusk::ui_catalogs
