// Sprite strips: the description's rules, the sheet's checks (size, digest,
// PNG size before decoding, opaque pixels), the measurements and the atlas,
// and the program's own nine runners.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "brusk-start/runner.h"
#include "minigames/strip.h"
#include "minigames/tab.h"

namespace brusk::minigames {
namespace {

// Encodes the picture as PNG bytes in memory: stb's writer calls the lambda once per chunk of
// output, and each chunk is appended to the string passed as the context, with rows four bytes a
// pixel wide.
std::string png_of(const look::RgbaPicture& p) {
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* d, int n) { static_cast<std::string*>(ctx)->append(static_cast<char*>(d), std::size_t(n)); },
      &out, int(p.width), int(p.height), 4, p.pixels.data(), int(p.width * 4));
  return out;
}

// A strip of `frames` frames, each with an opaque block from row `top[i]`
// to `bottom[i]` (no block when top is negative).
look::RgbaPicture sheet(std::uint32_t frames, std::uint32_t fw, std::uint32_t fh, const std::vector<int>& top,
                        const std::vector<int>& bottom) {
  // Frames lie side by side in one row, so frame f starts at column f * fw; every byte starts at
  // zero, which leaves each pixel fully transparent.
  look::RgbaPicture p{frames * fw, fh, {}};
  p.pixels.assign(std::size_t(p.width) * fh * 4, 0);
  // Frames past the end of top get no block, so empty vectors give a sheet with no opaque pixel at
  // all.
  for (std::uint32_t f = 0; f < frames && f < top.size(); ++f) {
    if (top[f] < 0) continue;
    // Only the alpha byte is set, on rows top..bottom inclusive and columns 3 to 8 of the frame;
    // with top 4 and bottom 20, rows 4 through 20 become opaque.
    for (int y = top[f]; y <= bottom[f]; ++y)
      for (std::uint32_t x = f * fw + 3; x < f * fw + 9; ++x) p.pixels[(std::size_t(y) * p.width + x) * 4 + 3] = 255;
  }
  return p;
}

// Declares imageBytes and imageFnv1a64 from the given PNG, so the sheet's size and digest checks
// pass for exactly those bytes; extra is inserted before the closing brace, and the doubled braces
// are fmt's literal braces.
std::string description(std::string_view format, std::uint32_t frames, std::uint32_t fw, std::uint32_t fh,
                        const std::string& png, std::string_view extra = "") {
  return fmt::format(
      R"({{"format": "{}", "preset": "0123456789abcdef", "image": "runner.png", "frames": {}, "frameWidth": {},
 "frameHeight": {}, "fps": 16, "imageBytes": {}, "imageFnv1a64": "{}", "runFrames": 12, "knockdownStart": 12,
 "knockdownFrames": 60, "knockdownId": 121, "knockdownDuration": 3.5333333{}}})",
      format, frames, fw, fh, png.size(), start::fnv1a64_text(png), extra);
}

// A view of the string's bytes with no copy; the string has to outlive the span.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(StripDescription, FieldRules) {
  // A description is read without looking at the image, so 100 bytes that are not a PNG are
  // enough; 100 is also the imageBytes that the limits below are compared with.
  const std::string png(100, 'x');
  const std::string v4 = description("brusk-startup-runner/v4", 72, 32, 32, png);
  ASSERT_TRUE(read_sprite_strip(v4, 4194304));
  EXPECT_EQ(read_sprite_strip(v4, 4194304)->knockdown_frames, 60u);
  // Each from has to occur in v4: with no match, find returns npos and std::string::replace throws
  // out_of_range.
  auto with = [&](std::string_view from, std::string_view to) {
    std::string s = v4;
    s.replace(s.find(from), from.size(), to);
    return read_sprite_strip(s, 4194304).has_value();
  };
  struct Case {
    const char* from;
    const char* to;
    bool ok;
  };
  const Case cases[] = {
      {"brusk-startup-runner/v4", "brusk-startup-runner/v5", false},
      {"3.5333333", "12", false},
      {"3.5333333", "10", true},
      {"3.5333333", "0.1", true},
      {"0123456789abcdef", "0123456789ABCDEF", false},
      {"0123456789abcdef", "0123456789abcde", false},
      {"\"image\": \"runner.png\"", "\"image\": \".png\"", false},
      {"\"image\": \"runner.png\"", "\"image\": \"runner.PNG\"", false},
      {"\"image\": \"runner.png\"", "\"image\": \"run ner.png\"", false},
      {"\"image\": \"runner.png\"", "\"image\": \"../runner.png\"", false},
      {"\"image\": \"runner.png\"", "\"image\": \"my_hero-2.png\"", true},
      {"\"frameWidth\": 32", "\"frameWidth\": 15", false},
      {"\"fps\": 16", "\"fps\": 0", false},
      {"\"frameWidth\": 32", "\"frameWidth\": \"thirty\"", false},
      {"\"fps\": 16", "\"fps\": 16, \"tag\": \"Hero\"", false},  // a tag needs a name
      {"\"fps\": 16", "\"fps\": 16, \"tag\": \"Hero's 2-a\", \"name\": \"Ann\"", true},
      {"\"fps\": 16", "\"fps\": 16, \"tag\": \"ABCDEFGHIJKLMNOPQ\", \"name\": \"Ann\"", false},
      {"\"fps\": 16", "\"fps\": 16, \"tag\": \"   \", \"name\": \"Ann\"", false},
      {"\"knockdownId\": 121", "\"knockdownId\": 120", false},
  };
  for (const Case& c : cases) EXPECT_EQ(with(c.from, c.to), c.ok) << c.to;
  std::string s = description("brusk-startup-runner/v4", 72, 32, 32, png, R"(, "tagColor": "#aB12Cd")");
  EXPECT_EQ(read_sprite_strip(s, 4194304)->tag_colour, (std::array<std::uint8_t, 3>{0xAB, 0x12, 0xCD}));
  s = description("brusk-startup-runner/v4", 72, 32, 32, png, R"(, "tagColor": "#aB12C")");
  ASSERT_TRUE(read_sprite_strip(s, 4194304));
  EXPECT_FALSE(read_sprite_strip(s, 4194304)->tag_colour);
  // Declared sizes beyond the caller's limit; version 2 without run frames.
  EXPECT_FALSE(read_sprite_strip(v4, 99));
  // Without run frames or knockdown fields, frames 72.9 reads as 72, run frames fall back to all
  // frames and the knockdown lasts 0; the limit of 10 is above the declared 5 bytes.
  const std::string v2 = fmt::format(
      R"({{"format": "brusk-startup-runner/v2", "preset": "0123456789abcdef", "image": "a.png", "frames": 72.9,
 "frameWidth": 16, "frameHeight": 16, "fps": 8, "imageBytes": 5, "imageFnv1a64": "x"}})");
  const auto d2 = read_sprite_strip(v2, 10);
  ASSERT_TRUE(d2);
  EXPECT_EQ(d2->frames, 72u);
  EXPECT_EQ(d2->run_frames, 72u);
  EXPECT_EQ(d2->knockdown_duration, 0);
}

TEST(StripSheet, ChecksBeforeDecoding) {
  // 72 frames of 32: the first run frames empty, frame 5 the highest feet.
  std::vector<int> top(72, 4), bottom(72, 28);
  top[0] = top[1] = -1;
  bottom[5] = 20;
  top[7] = 2;
  const std::string png = png_of(sheet(72, 32, 32, top, bottom));
  const auto d = read_sprite_strip(description("brusk-startup-runner/v4", 72, 32, 32, png), 4194304);
  ASSERT_TRUE(d);
  const auto checked = check_strip_sheet(*d, bytes_of(png));
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->measure.jump_frame, 5u);
  EXPECT_EQ(checked->measure.feet_row, 28u);
  EXPECT_EQ(checked->measure.head_row, 2u);
  EXPECT_EQ(checked->measure.columns, 72u);  // 72 x 32 fits in one atlas row
  EXPECT_EQ(checked->atlas.width, 72u * 32);
  // One byte more, a changed digit, upper-case digits: refused.
  EXPECT_FALSE(check_strip_sheet(*d, bytes_of(png + "x")));
  StripDescription wrong = *d;
  // Moving the digit between '0' and '1' guarantees that the digest text differs from the true
  // one.
  wrong.digest_text[3] = wrong.digest_text[3] == '0' ? '1' : '0';
  EXPECT_FALSE(check_strip_sheet(wrong, bytes_of(png)));
  // A sheet whose PNG names another size is refused before it is decoded.
  const std::string small = png_of(sheet(71, 32, 32, top, bottom));
  StripDescription other = *d;
  other.image_bytes = small.size();
  other.digest_text = start::fnv1a64_text(small);
  EXPECT_FALSE(check_strip_sheet(other, bytes_of(small)));
  EXPECT_EQ(png_header_size(bytes_of(small)), std::make_pair(71u * 32, 32u));
  // A fully transparent sheet is refused.
  const std::string clear = png_of(sheet(72, 32, 32, {}, {}));
  StripDescription empty = *d;
  empty.image_bytes = clear.size();
  empty.digest_text = start::fnv1a64_text(clear);
  EXPECT_FALSE(check_strip_sheet(empty, bytes_of(clear)));
  // Fewer than two run frames: no jump frame.
  look::RgbaPicture one = sheet(2, 16, 16, {2, 2}, {9, 9});
  EXPECT_EQ(highest_run_frame(one, 2, 1, 16, 16), std::nullopt);
}

// Frames 512 wide fit eight to a 4096-wide atlas row; a ninth frame starts a second row 16 pixels
// down.
TEST(StripSheet, AtlasRows) {
  const std::vector<int> top(8, 1), bottom(8, 10);
  look::RgbaPicture wide = sheet(8, 512, 16, top, bottom);
  const std::string png = png_of(wide);
  StripDescription d;
  // A description built by hand, not read from text.
  d.frames = 8, d.frame_width = 512, d.frame_height = 16, d.run_frames = 8;
  d.image_bytes = png.size();
  d.digest_text = start::fnv1a64_text(png);
  const auto c = check_strip_sheet(d, bytes_of(png));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->measure.columns, 8u);  // 4096 / 512
  d.frames = 9;
  look::RgbaPicture nine = sheet(9, 512, 16, std::vector<int>(9, 1), std::vector<int>(9, 10));
  // The alpha byte of the pixel at row 3, column 4 of frame 8; in the atlas that frame moves to
  // row 1, so the same pixel lands at y 16 + 3 and x 4.
  nine.pixels[(std::size_t(3) * nine.width + 8 * 512 + 4) * 4 + 3] = 255;  // a mark in frame 8
  const std::string png9 = png_of(nine);
  d.image_bytes = png9.size();
  d.digest_text = start::fnv1a64_text(png9);
  const auto c9 = check_strip_sheet(d, bytes_of(png9));
  ASSERT_TRUE(c9);
  EXPECT_EQ(c9->atlas.width, 4096u);
  EXPECT_EQ(c9->atlas.height, 32u);  // two rows
  EXPECT_EQ(c9->atlas.pixels[(std::size_t(16 + 3) * 4096 + 4) * 4 + 3], 255);  // frame 8 at row 1, column 0
}

TEST(StripSheet, TheProgramsOwnRunnersAllRead) {
  for (std::string_view name : kFillInRunners) {
    const auto json = assets::find_text(fmt::format("minigames/runners/{}/runner.json", name));
    const auto png = assets::find(fmt::format("minigames/runners/{}/runner.png", name));
    ASSERT_TRUE(json && png) << name;
    // The limit is the embedded PNG's own size, so a description that declares a larger image is
    // refused.
    const auto d = read_sprite_strip(*json, png->size());
    ASSERT_TRUE(d) << name;
    EXPECT_EQ(d->frames, 72u);
    EXPECT_EQ(d->run_frames, 12u);
    const auto c = check_strip_sheet(*d, *png);
    ASSERT_TRUE(c) << name;
    EXPECT_TRUE(c->measure.jump_frame) << name;
    EXPECT_LE(c->measure.atlas_width, 4096u);
  }
}

}  // namespace
}  // namespace brusk::minigames
