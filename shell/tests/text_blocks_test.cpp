// The Patch Notes lines and the opened post's header row and body, drawn in a
// headless toolkit context: the gaps they leave and the Back button's two
// ways of closing the post.
#include <gtest/gtest.h>

#include <functional>

#include "look/fonts.h"
#include "look/kit.h"
#include "shell/text_blocks.h"

namespace brusk::shell {
namespace {

class TextBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = look::UiContext::headless({800, 600});
    look::install_fonts(*ctx);
  }
  // Draws once and gives the height used (up to the last item's bottom).
  float height_of(const std::function<void(look::Area&)>& draw, ImVec2 mouse = {-1, -1}, bool down = false) {
    ctx->begin_headless_frame(time += 1.0 / 60, mouse, down);
    look::Area area(*ctx);
    const float top = ImGui::GetCursorScreenPos().y;
    draw(area);
    const float bottom = ImGui::GetItemRectMax().y;
    ctx->end_frame();
    return bottom - top;
  }
  float line_height(float size) {
    return look::layout_text(*ctx, "Ag", look::FontId::proportional(size), {})->size.y;
  }
  const look::WidgetRecord* widget(std::string_view label) const {
    for (const auto& r : ctx->widgets())
      if (r.label == label) return &r;
    return nullptr;
  }

  std::unique_ptr<look::UiContext> ctx;
  double time = 0;
};

TEST_F(TextBlocks, PatchNoteLinesLeaveTheLineGapAndTheHeadingGap) {
  const std::vector<news::PatchNoteLine> plain_then_heading = {{"Fixed a crash", 0}, {"0.2.0", 1}};
  // A heading gets its gap on top of the line gap, once.
  EXPECT_NEAR(height_of([&](look::Area& a) { draw_patch_note_lines(a, plain_then_heading, 2, 4); }),
              line_height(14) + 2 + 4 + line_height(16), 0.01f);
  // The very first line, a heading, still gets its gap; gaps are taken in 32nds.
  const std::vector<news::PatchNoteLine> heading = {{"0.2.0", 1}};
  EXPECT_NEAR(height_of([&](look::Area& a) { draw_patch_note_lines(a, heading, 2, 4.01f); }), 4 + line_height(16), 0.01f);
  EXPECT_FLOAT_EQ(gap_in_32nds(4.01f), 4.0f);
  EXPECT_FLOAT_EQ(gap_in_32nds(1.02f), 1.03125f);
}

TEST_F(TextBlocks, PostBodyStartsWithItsLeadOrItsLines) {
  news::NewsItem post;
  post.body = "- Fixed a crash\r\nsecond\r\n";
  const float lines = line_height(14) + 2 + line_height(14);
  EXPECT_NEAR(height_of([&](look::Area& a) { draw_post_body(a, 2, post, 4); }), lines, 0.01f);
  post.text = "The spring update";
  EXPECT_NEAR(height_of([&](look::Area& a) { draw_post_body(a, 2, post, 4); }), line_height(16) + 2 + 4 + lines,
              0.01f);
}

TEST_F(TextBlocks, BackClosesThePostAtOnceOrAfterTheFrame) {
  const look::LookKit kit{};
  news::NewsItem post;
  post.tag = "Update";
  post.date = "2026-04-02";
  std::optional<std::string> open = "spring";
  bool back = false;
  ImVec2 at{-1, -1};
  for (int i = 0; i < 2; ++i) height_of([&](look::Area& a) { draw_post_header(a, kit, open, post); });
  ASSERT_NE(widget("Back"), nullptr);
  ASSERT_NE(widget("Update"), nullptr);  // the tag's badge
  at = widget("Back")->rect.center();
  for (bool down : {false, true, false}) height_of([&](look::Area& a) { draw_post_header(a, kit, open, post); }, at, down);
  EXPECT_FALSE(open.has_value());
  for (bool down : {false, true, false})
    height_of([&](look::Area& a) { draw_post_header_deferred(a, kit, back, post); }, at, down);
  EXPECT_TRUE(back);
}

}  // namespace
}  // namespace brusk::shell
