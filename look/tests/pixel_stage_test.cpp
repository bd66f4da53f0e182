// A clip's frames written into a stage the window's store keeps mapped:
// the texture then shows exactly the region written, and the region goes
// back to the decoder only once the driver has read it.
#include <gtest/gtest.h>

#include <imgui.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "look/window.h"

namespace brusk::look {
namespace {

constexpr std::uint32_t kStageSide = 384;  // a class clip frame's size in bytes, large enough to be staged

Color32 stage_pattern(std::uint32_t x, std::uint32_t y, std::uint8_t run) {
  return Color32::rgb(std::uint8_t(x), std::uint8_t(y), std::uint8_t(run * 40 + (x ^ y) % 7));
}

std::vector<Color32> pattern(std::uint8_t run) {
  std::vector<Color32> pixels(std::size_t(kStageSide) * kStageSide);
  for (std::uint32_t y = 0; y < kStageSide; ++y)
    for (std::uint32_t x = 0; x < kStageSide; ++x) pixels[std::size_t(y) * kStageSide + x] = stage_pattern(x, y, run);
  return pixels;
}

class PixelStages : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowOptions o;
    o.title = "stages";
    o.width = 320;
    o.height = 270;
    o.vsync = false;
    auto opened = UiWindow::open(o);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    window = std::move(*opened);
    window->frame([](UiContext&) {});
  }
  TextureStore& store() { return window->ctx().textures(); }

  // The window with `texture` drawn at its upper left, one texel a pixel.
  RgbaPicture shown(const Texture& texture) {
    auto shot = window->frame(
        [&](UiContext&) {
          ImGui::GetBackgroundDrawList()->AddImage(texture->imgui_id(), {0, 0}, texture->size());
        },
        true);
    EXPECT_TRUE(shot);
    return shot ? std::move(*shot) : RgbaPicture{};
  }
  static std::size_t differing(const RgbaPicture& shot, std::uint8_t run) {
    std::size_t n = 0;
    for (std::uint32_t y = 0; y < kStageSide && y < shot.height; ++y)
      for (std::uint32_t x = 0; x < kStageSide && x < shot.width; ++x) {
        const std::uint8_t* p = &shot.pixels[(std::size_t(y) * shot.width + x) * 4];
        const Color32 want = stage_pattern(x, y, run);
        if (p[0] != want.r || p[1] != want.g || p[2] != want.b) ++n;
      }
    return n;
  }
  // Every region the stage can hand out within a few frames.
  std::set<unsigned> free_after_frames(PixelStage& stage) {
    std::set<unsigned> got;
    for (int frame = 0; frame < 10 && got.size() < stage.region_count(); ++frame) {
      window->frame([](UiContext&) {});
      while (auto r = stage.take_free()) got.insert(*r);
      for (unsigned r : got) stage.give_back(r);
    }
    return got;
  }

  std::unique_ptr<UiWindow> window;
};

TEST_F(PixelStages, TheTextureShowsTheRegionWrittenAndTheRegionComesBackOnceRead) {
  ColorImage grey;
  grey.width = grey.height = kStageSide;
  grey.pixels.assign(std::size_t(kStageSide) * kStageSide, Color32::rgb(90, 90, 90));
  const std::size_t before = store().live_count();
  Texture texture = store().upload("staged", grey, kLinearPlain);
  std::shared_ptr<PixelStage> stage = store().make_pixel_stage(kStageSide, kStageSide);
  ASSERT_TRUE(stage) << "the window's store offers no stage for a clip frame";
  ASSERT_EQ(stage->region_count(), 2u);

  // Four runs: each region is written, shown and handed back twice.
  for (std::uint8_t run = 0; run < 4; ++run) {
    const std::optional<unsigned> region = stage->take_free();
    ASSERT_TRUE(region) << "run " << int(run);
    ASSERT_TRUE(stage->write(*region, pattern(run)));
    store().replace_from_stage(texture, stage, *region);
    // Until the driver has read it, the region is not the decoder's.
    const std::optional<unsigned> other = stage->take_free();
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *region);
    EXPECT_FALSE(stage->take_free());
    stage->give_back(*other);
    EXPECT_EQ(differing(shown(texture), run), 0u) << "run " << int(run);
    EXPECT_EQ(free_after_frames(*stage), (std::set<unsigned>{0, 1})) << "run " << int(run);
  }

  // A stage and texture let go while an upload is under way are freed
  // with the frames that follow.
  const std::optional<unsigned> region = stage->take_free();
  ASSERT_TRUE(region);
  store().replace_from_stage(texture, stage, *region);
  stage.reset();
  texture.reset();
  for (int i = 0; i < 3; ++i) window->frame([](UiContext&) {});
  EXPECT_EQ(store().live_count(), before);
}

TEST_F(PixelStages, AStageOutlivingItsWindowTakesNoMorePictures) {
  std::shared_ptr<PixelStage> stage = store().make_pixel_stage(kStageSide, kStageSide);
  ASSERT_TRUE(stage);
  const std::optional<unsigned> region = stage->take_free();
  ASSERT_TRUE(region);
  ASSERT_TRUE(stage->write(*region, pattern(0)));
  window.reset();  // a decoder thread may still hold the stage
  EXPECT_FALSE(stage->write(*region, pattern(1)));
}

TEST_F(PixelStages, SmallPicturesAndATextureOfAnotherSizeAreCopiedAtOnce) {
  // A small frame costs less to copy than a stage's memory.
  EXPECT_FALSE(store().make_pixel_stage(64, 64));

  std::shared_ptr<PixelStage> stage = store().make_pixel_stage(kStageSide, kStageSide);
  ASSERT_TRUE(stage);
  ColorImage wide;
  wide.width = kStageSide * 2;
  wide.height = kStageSide / 2;
  wide.pixels.assign(std::size_t(wide.width) * wide.height, Color32::rgb(1, 2, 3));
  Texture texture = store().upload("other-size", wide, kLinearPlain);
  const std::optional<unsigned> region = stage->take_free();
  ASSERT_TRUE(region);
  ASSERT_TRUE(stage->write(*region, pattern(0)));
  EXPECT_FALSE(stage->write(*region, std::vector<Color32>(stage->texels() - 1)));  // a picture of another size
  store().replace_from_stage(texture, stage, *region);
  // The texture takes the stage's size and pixels; the region is free at once.
  EXPECT_EQ(texture->width, kStageSide);
  EXPECT_EQ(texture->height, kStageSide);
  EXPECT_EQ(differing(shown(texture), 0), 0u);
  std::set<unsigned> got;
  while (auto r = stage->take_free()) got.insert(*r);
  EXPECT_EQ(got, (std::set<unsigned>{0, 1}));
}

}  // namespace
}  // namespace brusk::look
