// A Hero block drawn headless: the Watch disc of a moment that can be
// watched here gives WatchMoment; one that plays only in the game gives
// nothing.
#include "brusk-net-ui/profile_blocks.h"

#include <gtest/gtest.h>

#include "look/fonts.h"

namespace brusk::net_ui {
namespace {

// Returns a block with only its kind set, so each list in it starts empty and its height comes
// from the fields a case fills in afterwards.
ProfileBlock block_of(BlockKind kind) {
  ProfileBlock b;
  b.kind = kind;
  return b;
}

TEST(ProfileBlocks, WatchDiscOnlyActsWhenTheSceneCanPlayHere) {
  auto ctx = look::UiContext::headless({1000, 800});
  look::install_fonts(*ctx);
  const look::LookKit kit{};
  ProfilePictures pictures;
  ProfileBlock hero;
  hero.kind = BlockKind::Hero;
  // The two moments differ in background, title, id and their last two fields; only moment 77
  // should raise an action when its Watch disc is clicked.
  hero.moments.push_back({"d", "p", "content/ui/kalum-backgrounds/ashfield.png", "Longshot!", 77, kGold, true, 0});
  hero.moments.push_back({"d", "p", "content/ui/kalum-backgrounds/nowhere.png", "Hero moment", 78, kGold, false, 1});
  const ProfileScale scale{1};
  // At width 600 the cards sit 12 in from the left and share 576 points: three cards with two
  // 8-point gaps, so each is (576 − 16) / 3 ≈ 186.67 wide.
  const ProfileBlockLayout layout = lay_out_profile_block(*ctx, hero, std::nullopt, {0, 0}, 600, scale);
  EXPECT_FLOAT_EQ(layout.rect.height(), 270) << "the Part's height at the page scale 1";
  ASSERT_EQ(layout.cards.size(), 2u);
  // The cards' picture areas: card k at cx + k (cw3 + 8), from ct + 62.
  const float cx = 12, cw = 576, cw3 = (cw - 16) / 3, ct = 26;
  // Card height is the 270-point block less 98 points above and below it, so 172.
  const float card_h = 270 - 98;
  std::vector<ProfileAction> actions;
  double t = 0;
  // Each call moves the clock on by 1/60 s and draws the block once with the given mouse, so
  // draw_profile_block sees a fresh frame; actions build up across all frames.
  const auto frame = [&](ImVec2 mouse, bool down) {
    ctx->begin_headless_frame(t += 1.0 / 60, mouse, down);
    look::Area area(*ctx);
    look::Painter painter = area.painter();
    draw_profile_block(area, painter, kit, pictures, hero, layout, 0, scale, actions);
    ctx->end_frame();
  };
  // Up, down, up over a picture centre makes one click. For k = 1 the centre x is 12 + 194.67 +
  // 93.33 = 300, and y is 26 + 62 + 0.55 × 172 / 2 ≈ 135.3 for both cards.
  for (int k = 0; k < 2; ++k) {
    const ImVec2 centre{cx + k * (cw3 + 8) + cw3 / 2, ct + 62 + 0.55f * card_h / 2};
    EXPECT_NEAR(layout.cards[k].picture.center().x, centre.x, 0.01f);
    EXPECT_NEAR(layout.cards[k].picture.center().y, centre.y, 0.01f);
    frame(centre, false);
    frame(centre, true);
    frame(centre, false);
  }
  // Two clicks leave a single action, so the click on the second card adds nothing.
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::WatchMoment);
  EXPECT_EQ(actions[0].moment, 77u);
  // Both backgrounds are decoded while drawing, including the one whose land has no picture of its
  // own.
  EXPECT_EQ(pictures.kalums.decoded, 2u) << "ashfield, and cairnmoor for the unknown kalum";
}

// Where the page scale draws every text at 11 points or more, each block
// is as tall as its kind and rows make it; where it does not, a block grows
// with the raised text and never gets shorter.
TEST(ProfileBlocks, HeightsFollowThePageScaleUntilTextIsRaised) {
  auto ctx = look::UiContext::headless({1000, 800});
  look::install_fonts(*ctx);
  ProfileBlock classes = block_of(BlockKind::Classes);
  classes.classes = {{"30", "", "Mage", kGold, 0.5f, true, 8}, {"not played", "", "Warrior", kGold, 0, false, 1}};
  ProfileBlock records = block_of(BlockKind::Records);
  records.records = {{"Runs finished", "31"}, {"Highest wave", "42"}, {"Lands won", "3 of 7"}};
  ProfileBlock guilds = block_of(BlockKind::Guilds);
  guilds.guilds = {{"Emberwatch", "", "Officer", "EM", "Main guild · Officer", kGold, true}};
  ProfileBlock no_records = block_of(BlockKind::Records);
  no_records.empty_text = "No runs finished yet.";
  ProfileBlock trophies = block_of(BlockKind::Trophies);
  trophies.summary = "3 of 40 earned";
  ProfileBlock standing = block_of(BlockKind::Standing);
  standing.standing = std::pair<std::string, std::string>{"Fair trader", "50+ fair trades at the Trading Post"};
  ProfileBlock no_standing = block_of(BlockKind::Standing);
  no_standing.empty_text = "No standing yet: fair trades at the Trading Post earn it.";
  ProfileBlock hero = block_of(BlockKind::Hero);
  hero.empty_text = "No Hero moments yet.";
  // Heights before scaling: 38 for the heading plus 32 per class row, 22 per record row, 46 per
  // guild, or 22 for a line of empty text; trophies, standing and hero have fixed heights.
  const struct {
    const ProfileBlock& block;
    float part;  // the height before scaling
  } cases[] = {{classes, 38 + 32 * 2}, {records, 38 + 22 * 3}, {guilds, 38 + 46}, {no_records, 38 + 22},
               {trophies, 96},        {standing, 60},         {no_standing, 60}, {hero, 270}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(block_heading(c.block.kind)));
    for (const float s : {1.0f, 1.25f}) {
      // The width grows with s, so only the scale can change the height, which must be the
      // unscaled height times 1.0 or 1.25.
      const auto l = lay_out_profile_block(*ctx, c.block, std::nullopt, {0, 0}, 980 * 0.64f * s, ProfileScale{s});
      EXPECT_NEAR(l.rect.height(), c.part * s, 0.01f) << "scale " << s;
    }
    // of_width picks a page scale for a 430-wide page; unlike the loop above, this layout also
    // carries a visibility label.
    const ProfileScale narrow = ProfileScale::of_width(430);
    const auto l = lay_out_profile_block(*ctx, c.block, std::string("Seen by: Friends & guild"), {0, 0}, 430, narrow);
    EXPECT_GT(l.rect.height(), c.part * narrow.page) << "the raised text takes room";
    // Every laid-out text has to be at least kLeastProfileText points, which is what pushes the
    // height above the plain scaled value.
    for (const auto& text : l.texts) EXPECT_GE(text.galley->font.size, kLeastProfileText);
  }
}

TEST(ProfileBlocks, GameIconsAreReadOncePerCode) {
  auto ctx = look::UiContext::headless({800, 600});
  ProfilePictures pictures;
  int reads = 0;
  // Counts every read of an icon file; only the code "Cup" returns bytes, and any other code reads
  // as missing.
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
  // A second request for Cup returns the same texture and does not read the file again.
  EXPECT_EQ(game_icon_texture(pictures, *ctx, "Cup"), cup);
  EXPECT_FALSE(game_icon_texture(pictures, *ctx, "Gone"));
  // A missing code is remembered too, so two lookups of "Gone" cost one read and the total is 2.
  EXPECT_FALSE(game_icon_texture(pictures, *ctx, "Gone"));
  EXPECT_EQ(reads, 2) << "a missing file is not looked up again";
}

}  // namespace
}  // namespace brusk::net_ui
