// A Hero block drawn headless: the Watch disc of a moment that can be
// watched here gives WatchMoment; one that plays only in the game gives
// nothing.
#include "brusk-net-ui/profile_blocks.h"

#include <gtest/gtest.h>

#include "look/fonts.h"

namespace brusk::net_ui {
namespace {

TEST(ProfileBlocks, WatchDiscOnlyActsWhenTheSceneCanPlayHere) {
  auto ctx = look::UiContext::headless({1000, 800});
  look::install_fonts(*ctx);
  const look::LookKit kit{};
  ProfilePictures pictures;
  ProfileBlock hero;
  hero.kind = BlockKind::Hero;
  hero.moments.push_back({"d", "p", "content/ui/kalum-backgrounds/ashfield.png", "Longshot!", 77, kGold, true, 0});
  hero.moments.push_back({"d", "p", "content/ui/kalum-backgrounds/nowhere.png", "Hero moment", 78, kGold, false, 1});
  const look::Rect rect{{0, 0}, {600, 270}};
  const float s = 1;
  // The cards' picture areas: card k at cx + k (cw3 + 8), from ct + 62.
  const float cx = 12, cw = 576, cw3 = (cw - 16) / 3, ct = 26;
  const float card_h = 270 - 98;
  std::vector<ProfileAction> actions;
  double t = 0;
  const auto frame = [&](ImVec2 mouse, bool down) {
    ctx->begin_headless_frame(t += 1.0 / 60, mouse, down);
    look::Area area(*ctx);
    look::Painter painter = area.painter();
    draw_profile_block(area, painter, kit, pictures, hero, rect, std::nullopt, 0, s, actions);
    ctx->end_frame();
  };
  for (int k = 0; k < 2; ++k) {
    const ImVec2 centre{cx + k * (cw3 + 8) + cw3 / 2, ct + 62 + 0.55f * card_h / 2};
    frame(centre, false);
    frame(centre, true);
    frame(centre, false);
  }
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::WatchMoment);
  EXPECT_EQ(actions[0].moment, 77u);
  EXPECT_EQ(pictures.kalums.decoded, 2u) << "ashfield, and cairnmoor for the unknown kalum";
  EXPECT_FLOAT_EQ(block_height(hero), 270);
}

TEST(ProfileBlocks, GameIconsAreReadOncePerCode) {
  auto ctx = look::UiContext::headless({800, 600});
  ProfilePictures pictures;
  int reads = 0;
  pictures.read_game_icon = [&](std::string_view code) -> std::optional<std::vector<std::uint8_t>> {
    ++reads;
    if (code != "Cup") return std::nullopt;
    // An 1 x 1 uncompressed true-colour TGA with alpha.
    std::vector<std::uint8_t> tga(18 + 4, 0);
    tga[2] = 2;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 32;
    tga[17] = 8;
    tga[18] = 10, tga[19] = 20, tga[20] = 30, tga[21] = 255;
    return tga;
  };
  const auto cup = game_icon_texture(pictures, *ctx, "Cup");
  ASSERT_TRUE(cup);
  EXPECT_EQ(cup->name, "profile-trophy-Cup");
  EXPECT_EQ(game_icon_texture(pictures, *ctx, "Cup"), cup);
  EXPECT_FALSE(game_icon_texture(pictures, *ctx, "Gone"));
  EXPECT_FALSE(game_icon_texture(pictures, *ctx, "Gone"));
  EXPECT_EQ(reads, 2) << "a missing file is not looked up again";
}

}  // namespace
}  // namespace brusk::net_ui
