/*
 * Checks the two text forms of an account icon, "class:<name>" and "icon:<item>", which
 * parse_account_icon reads and account_icon_text writes. Parsing trims outer blanks and ignores
 * case, but refuses a blank after the colon, a misspelled prefix and an unknown name. Round trips
 * are checked for the class ids that have names and for every listed item id.
 */
#include <gtest/gtest.h>

#include "brusk-pass/icon.h"

using namespace brusk::pass;

TEST(AccountIcons, TextFormsRoundTrip) {
  using K = AccountIcon::Kind;
  EXPECT_EQ(parse_account_icon("  CLASS:Warrior \t"), (AccountIcon{K::Class, 1, {}}));
  EXPECT_EQ(account_icon_text({K::Class, 8, {}}), "class:mage");
  // These class ids still print with the class prefix, but the text they give does not parse back
  // into an icon.
  for (std::uint8_t id : {2, 7, 9, 11}) {
    const std::string text = account_icon_text({K::Class, id, {}});
    EXPECT_TRUE(text.starts_with("class:")) << text;
    EXPECT_FALSE(parse_account_icon(text)) << text;
  }
  for (auto bad : {"class: warrior", "classs:warrior", "class:", "warrior", "icon:", "icon:warrior",
                   "icon:boss_nowhere", "icon: boss_ashfield", ""})
    EXPECT_FALSE(parse_account_icon(bad)) << bad;
  auto up = parse_account_icon("ICON:BOSS_ASHFIELD");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->kind, K::Icon);
  // The item id is kept in lower case even when the text was upper case.
  EXPECT_EQ(up->item_id, "boss_ashfield");

  for (std::uint8_t id : {1, 3, 4, 5, 8}) {
    AccountIcon icon{K::Class, id, {}};
    EXPECT_EQ(parse_account_icon(account_icon_text(icon)), icon);
  }
  EXPECT_EQ(icon_item_ids().size(), 7u);
  for (std::string_view item : icon_item_ids()) {
    AccountIcon icon{K::Icon, 0, item};
    EXPECT_EQ(parse_account_icon(account_icon_text(icon)), icon) << item;
  }
}
