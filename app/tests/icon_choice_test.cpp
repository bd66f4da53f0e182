// The account icons: their pictures from the embedded atlas and boss faces,
// their names, and the row of choices that offers unlockable icons only when
// their key is unlocked.
#include <gtest/gtest.h>

#include "app/icon_choice.h"
#include "look/fonts.h"

namespace brusk::app {
namespace {

using pass::AccountIcon;

TEST(AccountIcons, PicturesAndNames) {
  auto ctx = look::UiContext::headless({800, 600});
  const auto icons = load_account_icons(*ctx);
  ASSERT_EQ(icons.size(), 12u);  // five classes, seven boss faces
  std::vector<std::string> names;
  for (const auto& [icon, texture] : icons) {
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->name, "account-icon-" + pass::account_icon_text(icon));
    names.push_back(account_icon_name(icon));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Warrior", "Hunter", "Rogue", "Priest", "Mage", "Hollowmere Boss",
                                             "Ashfield Boss", "Gloamwood Boss", "Tanglewater Boss", "Cairnmoor Boss",
                                             "Brinehook Cove Boss", "Cinderhollow Boss"}));
  EXPECT_EQ(icons[0].second->width * 4, 256u);  // a quarter of the atlas
  // An icon the collection does not name is shown by its id.
  EXPECT_EQ(account_icon_name(AccountIcon{AccountIcon::Kind::Icon, 0, "boss_nowhere"}), "boss_nowhere");
}

TEST(AccountIcons, TheRowOffersUnlockedIconsAndGivesTheClickedOne) {
  auto ctx = look::UiContext::headless({800, 600});
  look::install_fonts(*ctx);
  const auto icons = load_account_icons(*ctx);
  const look::LookKit kit{};
  const std::set<std::string> unlocked = {"icon:boss_ashfield", "title:veteran", "boss_gloamwood"};
  std::optional<AccountIcon> current = AccountIcon{AccountIcon::Kind::Class, 3, {}};
  std::optional<AccountIcon> clicked;
  double t = 0;
  auto frame = [&](ImVec2 mouse, bool down) {
    ctx->begin_headless_frame(t += 1.0 / 60, mouse, down);
    look::Area area(*ctx);
    clicked = icon_choice_row(icons, area, kit, current, unlocked);
    ctx->end_frame();
  };
  frame({-1, -1}, false);
  std::vector<std::string> shown;
  for (const auto& w : ctx->widgets())
    if (w.label.starts_with("Use the ")) shown.push_back(w.label);
  // Bare ids are not keys: only the Ashfield face is unlocked.
  EXPECT_EQ(shown, (std::vector<std::string>{"Use the Warrior icon", "Use the Hunter icon", "Use the Rogue icon",
                                             "Use the Priest icon", "Use the Mage icon", "Use the Ashfield Boss icon"}));
  look::Rect ashfield;
  for (const auto& w : ctx->widgets())
    if (w.label == "Use the Ashfield Boss icon") ashfield = w.rect;
  EXPECT_FLOAT_EQ(ashfield.width(), 72);
  for (bool down : {false, true}) frame(ashfield.center(), down);
  EXPECT_FALSE(clicked);
  frame(ashfield.center(), false);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(pass::account_icon_text(*clicked), "icon:boss_ashfield");
}

}  // namespace
}  // namespace brusk::app
