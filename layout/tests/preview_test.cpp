// Preview screen names and Trading Post tab words.
#include <gtest/gtest.h>

#include "layout/preview.h"
#include "layout/trading_post_tab.h"

namespace brusk::layout {
namespace {

// Tab names match in any letter case but only at their exact length, with no trimming, so a
// leading space fails.
TEST(Preview, TradingPostTabs) {
  EXPECT_EQ(parse_trading_post_tab("shopping"), 0);
  EXPECT_EQ(parse_trading_post_tab("SELLING"), 1);
  EXPECT_EQ(parse_trading_post_tab("Cancelling"), 2);
  EXPECT_EQ(parse_trading_post_tab("ledger"), 3);
  EXPECT_EQ(parse_trading_post_tab(""), std::nullopt);
  EXPECT_EQ(parse_trading_post_tab(" ledger"), std::nullopt);
}

// "post" alone means tab 0 with no sub-screen, the tab name ignores case, and anything after the
// third part is dropped.
TEST(Preview, PostScreens) {
  EXPECT_EQ(parse_post_screen("post"), (PostScreen{0, std::nullopt}));
  EXPECT_EQ(parse_post_screen("post:LEDGER"), (PostScreen{3, std::nullopt}));
  EXPECT_EQ(parse_post_screen("post:selling:buy"), (PostScreen{1, 0}));
  EXPECT_EQ(parse_post_screen("post:selling:buy:x"), (PostScreen{1, 0}));
  EXPECT_EQ(parse_post_screen("post:shopping:history"), (PostScreen{0, 2}));
  // Empty parts, an unknown tab and a wrong prefix all fail, and unlike the tab, the sub-screen
  // name must be lower case ("History" fails).
  for (const char* none : {"post:", "post:ledger:", "post:ledger:History", "post:nothing", "Post", "posts"})
    EXPECT_EQ(parse_post_screen(none), std::nullopt) << none;
  EXPECT_EQ(parse_post_screen(std::nullopt), std::nullopt);
}

TEST(Preview, SignUpScreens) {
  EXPECT_EQ(parse_sign_up_screen("sign-up").kind, SignUpKind::Plain);
  const auto half = parse_sign_up_screen("sign-up:0.5");
  EXPECT_EQ(half.kind, SignUpKind::WithNumber);
  EXPECT_EQ(half.number, 0.5f);
  // Spaces around the number are accepted.
  EXPECT_EQ(parse_sign_up_screen("sign-up: 2 ").number, 2.0f);
  // An empty number, or text that is not a finite number (inf and nan included), means it is not a
  // sign-up screen.
  for (const char* none : {"sign-up:x", "sign-up:", "sign-up:inf", "sign-up:nan", "sign-in:1", "Sign-up"})
    EXPECT_EQ(parse_sign_up_screen(none).kind, SignUpKind::NotSignUp) << none;
  EXPECT_EQ(parse_sign_up_screen(std::nullopt).kind, SignUpKind::NotSignUp);
}

TEST(Preview, KnownScreens) {
  for (const char* known : {"home", "home:signed-in", "sign-in", "sign-in-knock", "sign-up", "sign-up:1", "window",
                            "window:theme", "window:music", "window:mail", "window:friends", "window:settings",
                            "window:guild-records", "updating", "test-window", "post", "post:ledger:more"})
    EXPECT_TRUE(is_known_screen(known)) << known;
  // A colon with nothing after it makes a screen unknown, and screen names are case-sensitive.
  for (const char* unknown : {"Home", "window:", "sign-in:", "sign-up:inf", "sign-up:x", "", "post:x"})
    EXPECT_FALSE(is_known_screen(unknown)) << unknown;
  EXPECT_FALSE(is_known_screen(std::nullopt));
}

}  // namespace
}  // namespace brusk::layout
