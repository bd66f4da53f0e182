// The profile page and editor drawn headless: the no-profile lines, the
// other player's buttons, the editor's Save and its showcase order.
#include "app/social/net_profile.h"

#include <gtest/gtest.h>

#include "look/fonts.h"

namespace brusk::app {
namespace {

using net_ui::ProfileAction;

class ProfilePage : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = look::UiContext::headless({1000, 1500});
    look::install_fonts(*ctx);
    other.code = "ZZ99";
    other.name = "Bram";
    other.has_played = true;
    own.card.code = "AB12";
    own.card.name = "Mira";
    own.card.own = true;
    own.card.has_played = true;
    own.first_text = "class:mage";
    own.second_text = "ashfield";
    sources.cached = [this](std::string_view code) -> const protocol::ProfileCard* {
      return code == other.code ? &other : nullptr;
    };
  }
  std::vector<ProfileAction> frame(const std::optional<std::string>& target, ImVec2 mouse = {-1, -1},
                                   bool down = false) {
    ctx->begin_headless_frame(t += 1.0 / 60, mouse, down);
    look::Area area(*ctx);
    auto out = profile_page(area, page, kit, {}, sources, target, state);
    ctx->end_frame();
    return out;
  }
  std::vector<ProfileAction> click(const std::optional<std::string>& target, std::string_view label) {
    frame(target);
    std::optional<look::Rect> r;
    for (const auto& w : ctx->widgets())
      if (w.label == label) r = w.rect;
    if (!r) return {};
    frame(target, r->center(), false);
    frame(target, r->center(), true);
    return frame(target, r->center(), false);
  }
  std::vector<std::string> buttons() {
    std::vector<std::string> out;
    for (const auto& w : ctx->widgets())
      if (w.role == look::WidgetRole::Button && w.rect.min.y < 60) out.push_back(w.label);
    return out;
  }

  std::unique_ptr<look::UiContext> ctx;
  const look::LookKit kit{};
  const look::Rect page{{0, 0}, {980, 1400}};
  protocol::ProfileCard other;
  protocol::OwnProfileReply own;
  ProfileSources sources;
  ProfilePageState state;
  double t = 0;
};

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
