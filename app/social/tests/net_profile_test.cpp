// The profile page and editor drawn headless: the other player's buttons,
// the own page's Edit and the editor's Save, text in the narrow talk column
// and the editor's showcase order. Where the page's texts stand at the
// Brusk Net window's sizes: net_profile_text_test.cpp.
#include <gtest/gtest.h>

#include "app/social/tests/drawn_text.h"
#include "app/social/tests/net_profile_fixture.h"
#include "brusk-net-ui/layout.h"

namespace brusk::app {
namespace {

using net_ui::ProfileAction;
using social::testing::ProfilePage;
using social::testing::smallest_text_drawn;

TEST_F(ProfilePage, OtherPlayerButtonsNeedTheLink) {
  sources.connected = true;
  frame(std::string("ZZ99"));
  EXPECT_EQ(buttons(), (std::vector<std::string>{"Add friend", "Invite to guild", "Block", "Report"}));
  auto actions = click(std::string("ZZ99"), "Block");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::Block);
  EXPECT_EQ(actions[0].name, "ZZ99");
  EXPECT_TRUE(click(std::string("ZZ99"), "Invite to guild").empty());
  sources.connected = false;
  EXPECT_TRUE(click(std::string("ZZ99"), "Block").empty());
  // A target that is not cached shows no profile even with the own one known.
  sources.own = &own;
  frame(std::string("QQ00"));
  EXPECT_TRUE(buttons().empty());
}

TEST_F(ProfilePage, OwnTargetShowsEditAndTheEditorSaves) {
  sources.connected = true;
  sources.own = &own;
  auto actions = click(std::string("AB12"), "Edit profile");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::EditProfile);
  sources.editor_open = true;
  actions = click(std::nullopt, "Save");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::CloseEditor) << "nothing changed";
  // A change survives Save until the service answers.
  frame(std::nullopt);
  ASSERT_TRUE(state.draft);
  state.draft->look.motto = "Hold the gate.";
  actions = click(std::nullopt, "Save");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::SaveLook);
  ASSERT_TRUE(state.draft);
  EXPECT_EQ(state.draft->look.motto, "Hold the gate.");
  sources.connected = false;
  EXPECT_TRUE(click(std::nullopt, "Save").empty()) << "Save waits for the link";
}

// A page in the Brusk Net window's narrow talk column (scale about 0.44)
// keeps its layout but draws no text below a readable size.
TEST_F(ProfilePage, NarrowPageTextStaysReadable) {
  sources.connected = true;
  sources.own = &own;
  protocol::ProfileCard& c = own.card;
  c.nameplate = social::testing::nameplate(3, 12, 202503);
  c.nameplate->third_text = "the Veteran";
  c.motto = "Hold the gate.";
  protocol::HeroRecord hero;
  hero.recording = true;
  protocol::RecordedMoment moment;
  moment.land = "ashfield";
  moment.moment_kind = "longshot";
  moment.value = 40;
  moment.first_flag = true;
  hero.moments = {moment};
  c.hero = hero;
  c.trophies = protocol::TrophyShelf{{}, 1, 20};
  c.classes = std::vector<protocol::ClassEntry>{{3, 12, "Hunter", 0, 0}};
  c.records = protocol::RunRecords{};
  c.guilds = std::vector<protocol::ProfileGuild>{{"Emberwatch", {}, "Officer", 0, 0, true, true}};
  c.standing = std::optional<protocol::TraderStanding>{};
  const look::Rect narrow{{0, 0}, {430, 1400}};
  draw(narrow, std::nullopt);
  const float smallest = smallest_text_drawn();
  ASSERT_LT(smallest, 1e8f) << "no text drawn";
  EXPECT_GE(smallest, net_ui::kLeastProfileText - 0.05f);
}

TEST(ProfileEditor, ShowcaseOrder) {
  net_ui::ProfileLook look;
  toggle_profile_block(look, 3);
  EXPECT_EQ(look.block_order, (std::vector<std::uint8_t>{0, 1, 2, 4, 5}));
  toggle_profile_block(look, 3);
  EXPECT_EQ(look.block_order, (std::vector<std::uint8_t>{0, 1, 2, 4, 5, 3}));
  look.block_order.clear();
  move_profile_block(look, 0, true);
  EXPECT_EQ(look.block_order, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5})) << "stored in full";
  look.block_order = {3, 3, 1};
  move_profile_block(look, 1, true);
  EXPECT_EQ(look.block_order, (std::vector<std::uint8_t>{1, 3}));
  look.block_order = {4};
  toggle_profile_block(look, 4);
  EXPECT_TRUE(look.block_order.empty()) << "reads as the default order";
}

}  // namespace
}  // namespace brusk::app
