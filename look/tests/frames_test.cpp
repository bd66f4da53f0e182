// Frames, panels, ornaments and picture panels: colour rules, mesh geometry
// and the kit's loading, all without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "look/frames.h"
#include "look/kit.h"
#include "look/textures.h"

namespace brusk::look {
namespace {

// Builds texture data of a given size without going through any UiContext store; the mesh
// functions below use only the width and height to turn pixel counts into texture coordinates.
Texture fake_texture(std::uint32_t w, std::uint32_t h) {
  return std::make_shared<TextureData>(TextureData{"fake", w, h, kLinearPlain, 1});
}

// Each case maps a float colour to the expected bytes, so changing a rounding or tint rule shows
// up here as a changed byte.
TEST(Colours, FloatConversionAndTints) {
  struct Case {
    FloatRgba in;
    Color32 want;
  };
  // Channels are scaled by 255 and rounded (0.5 gives 128), premultiplied by alpha (white at 0.5
  // gives 128 in every channel, and alpha 0 gives all zeros), and clamped (2 gives 255, -1 gives
  // 0).
  for (auto c : {Case{{1, 0.5f, 0, 1}, {255, 128, 0, 255}}, Case{{1, 1, 1, 0.5f}, {128, 128, 128, 128}},
                 Case{{0.3f, 0.2f, 0.1f, 0}, {0, 0, 0, 0}}, Case{{2, -1, 0.5f, 1}, {255, 0, 128, 255}},
                 Case{kDimGold, {166, 130, 61, 255}}})
    EXPECT_EQ(float_rgba_to_colour(c.in), c.want);

  // The frame tint is not the plain conversion: red 0.9, 0.3, 0.3 becomes 255, 140, 128, kDimGold
  // becomes an even grey of 215, and kBrightGold becomes plain white.
  for (auto c : {Case{{0.9f, 0.3f, 0.3f, 1}, {255, 140, 128, 255}}, Case{{0.2f, 0.6f, 0.9f, 1}, {51, 153, 230, 255}},
                 Case{kDimGold, {215, 215, 215, 255}}, Case{kBrightGold, {255, 255, 255, 255}}})
    EXPECT_EQ(frame_tint(c.in), c.want);

  // The inset tint turns near-black into a light warm grey (197, 193, 185) and mid grey into 255,
  // 240, 204, while the red case matches the frame tint above.
  for (auto c : {Case{{0.04f, 0.03f, 0.02f, 1}, {197, 193, 185, 255}}, Case{{0.5f, 0.5f, 0.5f, 1}, {255, 240, 204, 255}},
                 Case{{0.9f, 0.3f, 0.3f, 1}, {255, 140, 128, 255}}})
    EXPECT_EQ(inset_tint(c.in), c.want);

  // The last argument scales every channel before conversion, for example 0.2 × 0.5 × 255 = 25.5,
  // which rounds to 26, and a factor of 1.5 on white clamps to 255.
  EXPECT_EQ(spark_colour(1, 0.5f, 0.2f, 0.5f), Color32::additive(128, 64, 26));
  EXPECT_EQ(spark_colour(1, 1, 1, 1.5f), Color32::additive(255, 255, 255));
}

TEST(StripFrame, CornerSizesRepeatsAndTileCoordinates) {
  auto t = fake_texture(512, 64);
  // 100 x 40 with corner 30: corner 20, no side height, 3 repeats across.
  Mesh m = frame_strip_mesh(t, Rect::from_min_size({0, 0}, {100, 40}), 30, Color32::rgb(1, 2, 3));
  // The mesh has eight quads, four edges and four corners, each with 4 vertices and 6 indices.
  // Vertices 0 to 3 are the left edge, 8 to 11 the top edge and 28 to 31 the bottom-right corner.
  ASSERT_EQ(m.vertices.size(), 32u);
  ASSERT_EQ(m.indices.size(), 48u);
  // The corner of 30 is limited to 20, half the 40-pixel height, so the left edge has zero height,
  // and the top edge spans 100 − 40 = 60, which is 3 repeats of 20.
  EXPECT_FLOAT_EQ(m.vertices[0].pos.x, 0);   // left edge: x0 .. x0+20, zero height
  EXPECT_FLOAT_EQ(m.vertices[1].pos.x, 20);
  EXPECT_FLOAT_EQ(m.vertices[2].pos.y, m.vertices[0].pos.y);
  EXPECT_FLOAT_EQ(m.vertices[2].uv.y, 0);    // nv = 0
  // The 512 × 64 strip holds eight 64-pixel tiles side by side, so the top edge uses tile 2 at u =
  // 2/8 and its v runs to the repeat count.
  EXPECT_FLOAT_EQ(m.vertices[8].uv.y, 3);    // top edge TL = (2/8, nh) with nh = 3
  EXPECT_FLOAT_EQ(m.vertices[8].uv.x, 0.25f);
  EXPECT_EQ(m.vertices[5].colour, Color32::rgb(1, 2, 3));
  // A requested corner size of 0 still gives a corner of 1.
  EXPECT_FLOAT_EQ(strip_corner_size(Rect::from_min_size({0, 0}, {100, 40}), 0), 1);
  // Without a texture no geometry is produced at all.
  EXPECT_TRUE(frame_strip_mesh(nullptr, Rect::from_min_size({0, 0}, {100, 40}), 30, {}).vertices.empty());

  // 64 x 64 with corner 10: each edge repeats 4.4 times.
  m = frame_strip_mesh(t, Rect::from_min_size({0, 0}, {64, 64}), 10, Color32::rgb(255, 255, 255));
  // Each edge is 64 − 2 × 10 = 44 long, which is 4.4 repeats of the 10-pixel corner, so v runs
  // from 0 to 4.4.
  EXPECT_NEAR(m.vertices[2].uv.y, 4.4f, 1e-5);  // left edge BR = (1/8, nv)
  EXPECT_NEAR(m.vertices[8].uv.y, 4.4f, 1e-5);
  // Bottom-right corner tile.
  EXPECT_FLOAT_EQ(m.vertices[28].uv.x, 7.0f / 8);
  // The last of the eight tiles spans u from 7/8 to 1.
  EXPECT_FLOAT_EQ(m.vertices[30].uv.x, 1);
}

TEST(Panels, FallbacksWithoutKitTextures) {
  LookKit empty;
  // With no kit textures the dark panel is a filled mesh followed by an outline stroke.
  auto shapes = dark_panel_shape(empty, Rect::from_min_size({0, 0}, {50, 30}), kDimGold);
  ASSERT_TRUE(std::holds_alternative<RectStroke>(shapes[1]));
  const auto& outline = std::get<RectStroke>(shapes[1]);
  EXPECT_EQ(outline.colour, Color32::rgb(166, 130, 61));
  // The outline is drawn half a pixel inside the rect, in the plain conversion of kDimGold rather
  // than its frame tint.
  EXPECT_FLOAT_EQ(outline.rect.min.x, 0.5f);
  const auto& fill = std::get<Mesh>(shapes[0]);
  EXPECT_FLOAT_EQ(fill.vertices[0].pos.x, 5);
  EXPECT_EQ(fill.vertices[2].colour, Color32::rgb(16, 15, 14));

  // The inset fallback is a flat rect 4 in from each side, filled with the plain conversion of its
  // colour (128 grey), not the inset tint.
  auto inset = inset_panel_shape(empty, Rect::from_min_size({0, 0}, {50, 30}), {0.5f, 0.5f, 0.5f, 1}, kDimGold, 8);
  ASSERT_TRUE(std::holds_alternative<FilledRect>(inset[0]));
  EXPECT_FLOAT_EQ(std::get<FilledRect>(inset[0]).rect.min.x, 4);
  EXPECT_EQ(std::get<FilledRect>(inset[0]).fill, Color32::rgb(128, 128, 128));

  LookKit kit;
  kit.inset = fake_texture(256, 128);
  kit.frame = fake_texture(512, 64);
  kit.white = fake_texture(1, 1);
  // With textures present, the inset fill is coloured by inset_tint (the near-black case above)
  // and its frame by frame_tint(kDimGold).
  inset = inset_panel_shape(kit, Rect::from_min_size({0, 0}, {50, 30}), {0.04f, 0.03f, 0.02f, 1}, kDimGold, 8);
  EXPECT_EQ(std::get<Mesh>(inset[0]).vertices[0].colour, Color32::rgb(197, 193, 185));
  EXPECT_EQ(std::get<Mesh>(inset[1]).vertices[0].colour, Color32::rgb(215, 215, 215));
  auto dark = dark_panel_shape(kit, Rect::from_min_size({0, 0}, {50, 30}), kDimGold);
  // The 1 × 1 white texture is sampled at u = 0.5, its texel centre.
  EXPECT_FLOAT_EQ(std::get<Mesh>(dark[0]).vertices[0].uv.x, 0.5f);  // samples look-white's centre
}

TEST(NineSlice, ScalesRepeatsAndSkippedCells) {
  const FrameSlices s0 = frame_slices(0);
  // At width 80 the scale shrinks in proportion, because the corners alone need 85.02 pixels: 249
  // texels of corner width × 0.3414634.
  EXPECT_NEAR(effective_scale(s0, 400, 300), 0.3414634f, 1e-6);
  EXPECT_NEAR(effective_scale(s0, 80, 300), 0.3414634f * 80 / 85.02439f, 1e-5);
  EXPECT_NEAR(effective_scale(frame_slices(1), 400, 300), 0.2682927f, 1e-6);
  EXPECT_NEAR(frame_slices(2).scale, 0.3846154f, 1e-6);
  EXPECT_EQ(frame_slices(7).scale, frame_slices(1).scale);  // any other value: compact

  // The 335 × 324 picture has corners of 249 texels across and 129 + 123 texels down, leaving
  // middle bands of 86 and 72 texels.
  auto t = fake_texture(335, 324);
  // 600 wide: the 86-pixel middle band (29.4 on screen) repeats 18 times.
  Mesh m = nine_slice_mesh(t, Rect::from_min_size({0, 0}, {600, 300}), s0, Color32::rgb(255, 255, 255));
  const float mh = 300 - (129 + 123) * 0.3414634f;
  const int down = std::max(1, int(std::lround(mh / ((324 - 129 - 123) * 0.3414634f))));
  EXPECT_EQ(m.vertices.size(), std::size_t(4 * (4 + 2 * 18 + 2 * down)));
  // The left corner ends at texel 124, so its quad's right u is 124/335.
  EXPECT_NEAR(m.vertices[1].uv.x, 124.0f / 335, 1e-6);  // top-left corner cell

  // 80 wide: the top and bottom middle bands have zero width, no cells.
  m = nine_slice_mesh(t, Rect::from_min_size({0, 0}, {80, 300}), s0, Color32::rgb(255, 255, 255));
  const float sc = effective_scale(s0, 80, 300);
  const int down2 = std::max(1, int(std::lround((300 - 252 * sc) / (72 * sc))));
  EXPECT_EQ(m.vertices.size(), std::size_t(4 * (4 + 2 * down2)));
}

// What a nine-slice mesh shows at a point, sampled nearest from `picture`:
// the covering quad's texel, or nothing where no quad covers the point or the
// point falls on a texel's border (where either side is right).
std::optional<Color32> texel_at(const Mesh& m, const ColorImage& picture, ImVec2 p) {
  for (std::size_t q = 0; q + 3 < m.vertices.size(); q += 4) {
    const Vertex& a = m.vertices[q];
    const Vertex& d = m.vertices[q + 3];
    if (p.x < a.pos.x || p.x >= d.pos.x || p.y < a.pos.y || p.y >= d.pos.y) continue;
    const float tx = (a.uv.x + (d.uv.x - a.uv.x) * (p.x - a.pos.x) / (d.pos.x - a.pos.x)) * float(picture.width);
    const float ty = (a.uv.y + (d.uv.y - a.uv.y) * (p.y - a.pos.y) / (d.pos.y - a.pos.y)) * float(picture.height);
    // A point within 0.02 texel of a texel edge could round to either neighbour, so it is left out
    // of the comparison.
    auto on_border = [](float t) { return std::abs(t - std::round(t)) < 0.02f; };
    if (on_border(tx) || on_border(ty)) return std::nullopt;
    // The clamp keeps a coordinate of exactly the full width or height inside the picture.
    const auto x = std::min(std::uint32_t(tx), picture.width - 1), y = std::min(std::uint32_t(ty), picture.height - 1);
    return picture.pixels[std::size_t(y) * picture.width + x];
  }
  // A point no quad covers gives transparent rather than nullopt, so gaps in one mesh still count
  // as a mismatch against the other.
  return Color32::transparent();
}

TEST(NineSlice, RepeatedMiddlesShowThePictureWithFewerQuads) {
  // A 40 x 30 picture whose every pixel names its place.
  const FrameSlices s{9, 11, 10, 12, 40, 30, 0, 0, 0, 0.5f, 0};
  ColorImage picture;
  picture.width = 40;
  picture.height = 30;
  for (std::uint32_t y = 0; y < 30; ++y)
    for (std::uint32_t x = 0; x < 40; ++x) picture.pixels.push_back(Color32::rgb(std::uint8_t(x), std::uint8_t(y), 7));

  // Repeating the middles four times adds three more copies of each band: 40 + 51 = 91 wide and 30
  // + 33 = 63 tall.
  const ColorImage wide = repeat_edge_middles(picture, s, 4);
  ASSERT_EQ(wide.width, 40u + 3 * 17);
  ASSERT_EQ(wide.height, 30u + 3 * 11);
  // The corners are where they were, the right and bottom ones moved out.
  EXPECT_EQ(wide.pixels[0], picture.pixels[0]);
  EXPECT_EQ(wide.pixels[std::size_t(wide.height) * wide.width - 1], picture.pixels.back());
  // The last pixel of the top-right corner's first row moves out by the same 51 columns.
  EXPECT_EQ(wide.pixels[wide.width - 11], picture.pixels[40 - 11]);
  // Sizes that do not match the slices, and one repeat, change nothing.
  EXPECT_EQ(repeat_edge_middles(picture, s, 1).width, 40u);
  ColorImage other = picture;
  other.width = 30;
  other.height = 40;
  EXPECT_EQ(repeat_edge_middles(other, s, 4).width, 30u);

  // The plain mesh must draw one middle per quad, while the laid texture holds four middles side
  // by side, so its mesh can cover up to four repeats per quad.
  auto plain = std::make_shared<TextureData>(TextureData{"plain", 40, 30, kLinearPlain, 1});
  auto laid = std::make_shared<TextureData>(TextureData{"laid", wide.width, wide.height, kLinearPlain, 2});
  laid->middle_repeats = 4;
  // Edges of 1 to 14 repeats (runs that fill the last quad and runs that do
  // not), and edges too short for any middle.
  for (ImVec2 size : {ImVec2{40, 30}, ImVec2{60, 45}, ImVec2{97, 61}, ImVec2{130, 80}, ImVec2{23, 19}, ImVec2{12, 60}}) {
    SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
    const Rect r = Rect::from_min_size({3.25f, 5.5f}, size);
    const Mesh one = nine_slice_mesh(plain, r, s, Color32::rgb(255, 255, 255));
    const Mesh four = nine_slice_mesh(laid, r, s, Color32::rgb(255, 255, 255));
    const float sc = effective_scale(s, size.x, size.y);
    // These repeat the mesh's rule: repeats are rounded from middle length over scaled band
    // length, with at least 1.
    const int across = std::max(1, int(std::lround((size.x - 23 * sc) / (17 * sc))));
    const int down = std::max(1, int(std::lround((size.y - 19 * sc) / (11 * sc))));
    const bool has_across = size.x - 23 * sc > 1e-3f, has_down = size.y - 19 * sc > 1e-3f;
    // Besides the corners, each edge with a middle adds two edges' worth of quads, ceil(repeats /
    // per_quad) each; for example 14 repeats at 4 per quad give 4 quads.
    auto quads = [&](int per_quad) {
      return 4 + 2 * ((across + per_quad - 1) / per_quad) * int(has_across) +
             2 * ((down + per_quad - 1) / per_quad) * int(has_down);
    };
    EXPECT_EQ(one.vertices.size(), std::size_t(4 * quads(1)));
    EXPECT_EQ(four.vertices.size(), std::size_t(4 * quads(4)));
    int compared = 0;
    // Sampling at quarter-pixel centres gives 16 samples per screen pixel.
    for (float y = r.min.y + 0.125f; y < r.max.y; y += 0.25f)
      for (float x = r.min.x + 0.125f; x < r.max.x; x += 0.25f) {
        const auto want = texel_at(one, picture, {x, y});
        const auto got = texel_at(four, wide, {x, y});
        if (!want || !got) continue;
        ++compared;
        ASSERT_EQ(*got, *want) << "at " << x << ", " << y;
      }
    // Requiring more than half of the samples to be compared keeps the border skips from hiding a
    // wrong mesh.
    EXPECT_GT(compared, int(size.x * size.y * 16) / 2);
  }
}

TEST(Octagon, CutsAndStroke) {
  auto pts = octagon_points(Rect::from_min_size({0, 0}, {100, 50}), 10, 2);
  ASSERT_EQ(pts.size(), 8u);
  // The inset of 2 moves the first point in by 2 and shortens the cut from 10 to about 8.83.
  EXPECT_NEAR(pts[0].x, 2 + 8.828427f, 1e-3);  // k = 10 - 0.5857865 x 2
  EXPECT_FLOAT_EQ(pts[0].y, 2);
  // A cut of 1 gives a plain four-point rectangle.
  EXPECT_EQ(octagon_points(Rect::from_min_size({0, 0}, {100, 50}), 1, 2).size(), 4u);
  auto big = octagon_points(Rect::from_min_size({0, 0}, {20, 10}), 100, 0);
  // A cut of 100 on a 20 × 10 rect is limited to 5.
  EXPECT_FLOAT_EQ(big[0].x, 5);  // limited to half the smaller side
}

TEST(PicturePanels, FadeStopsGlowAndFades) {
  // These are the stop counts for each range; the range −0.2 to 1.4 gives the same 17 stops as 0.5
  // to 1.
  EXPECT_EQ(fade_stops(0.5f, 1).size(), 17u);
  EXPECT_EQ(fade_stops(0.3f, 0.70001f).size(), 19u);
  EXPECT_EQ(fade_stops(-0.2f, 1.4f).size(), 17u);

  // The glow is built without a texture: 1 centre vertex plus two rings of 48, and 48 centre
  // triangles plus 96 for the band between the rings.
  Mesh glow = radial_glow_mesh(nullptr, {100, 80}, 90, 150, Color32::premultiplied(125, 98, 46, 191));
  EXPECT_EQ(glow.vertices.size(), 97u);
  EXPECT_EQ(glow.indices.size(), 144u * 3);
  // The inner ring sits at half the x radius (100 + 45 = 145) and carries 40 % of the
  // premultiplied colour: 125 × 0.4 = 50 and 191 × 0.4 = 76.4, which gives 76.
  EXPECT_EQ(glow.vertices[1].colour, (Color32{50, 39, 18, 76}));  // 40 % at half the radii
  EXPECT_FLOAT_EQ(glow.vertices[1].pos.x, 145);
  EXPECT_EQ(glow.vertices[2].colour, Color32::transparent());
  // The outer ring sits at the full radius, 190, and is fully transparent.
  EXPECT_FLOAT_EQ(glow.vertices[2].pos.x, 190);

  auto t = fake_texture(10, 10);
  // b == c: a hard cut at b.
  Mesh faded = faded_picture_mesh(Rect::from_min_size({0, 0}, {100, 100}), t, {{0, 0}, {1, 1}}, 1, 0.5f, 0.5f, 0.5f);
  const auto cols = fade_stops(0.5f, 1).size();
  // Vertices below y = 50 must be transparent; in the left half, those above carry the warm colour
  // 255, 244, 226.
  for (std::size_t i = 0; i < faded.vertices.size(); ++i) {
    const Vertex& v = faded.vertices[i];
    if (v.pos.y > 50.01f) {
      EXPECT_EQ(v.colour, Color32::transparent()) << i;
    } else if (v.pos.x <= 50) {
      EXPECT_EQ(v.colour, Color32::rgb(255, 244, 226)) << i;
    }
  }
  // The vertices form a grid of cols columns, and each cell is two triangles.
  EXPECT_EQ(faded.indices.size(), (cols - 1) * (faded.vertices.size() / cols - 1) * 6);
}

TEST(Ornaments, RailPieces) {
  // A rail 100 long at height 18 from the 2106 x 102 picture: one 92.9 piece
  // and one 7.1 piece showing the first 7.6 % of the band.
  auto pieces = rail_pieces(2106, 102, 0, 100, 18);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(pieces[0].length, 92.91f, 0.01f);
  EXPECT_NEAR(pieces[1].length, 7.09f, 0.01f);
  EXPECT_NEAR((pieces[1].u1 - 0.1f) / 0.25f, 0.076f, 0.001f);
  // A rail of zero length yields no pieces.
  EXPECT_TRUE(rail_pieces(2106, 102, 10, 10, 18).empty());
}

// A wrought-metal-like picture: grey everywhere, gold where told.
RgbaPicture steel(std::uint32_t w, std::uint32_t h) {
  RgbaPicture p{w, h, {}};
  // Each pixel is four RGBA bytes of opaque grey.
  for (std::uint32_t i = 0; i < w * h; ++i) p.pixels.insert(p.pixels.end(), {120, 125, 130, 255});
  return p;
}
void gold(RgbaPicture& p, std::uint32_t x, std::uint32_t y) {
  // Writes one opaque gold pixel at x, y, overwriting the grey.
  std::uint8_t* px = &p.pixels[(std::size_t(y) * p.width + x) * 4];
  px[0] = 220, px[1] = 170, px[2] = 70, px[3] = 255;
}

// The frame picture and caps made on a worker while the window opens are the
// ones the kit would make itself (from the same picture at another address).
TEST(GoldCaps, CutAheadMatchTheOnesCutInPlace) {
  auto ctx = UiContext::headless({800, 600});
  // This must run before load_look_kit so that the kit picks up the pictures already decoded.
  decode_look_kit_ahead();
  const LookKit ahead = load_look_kit(*ctx);
  const auto embedded = KitSources::embedded().find(kit_files::kWroughtMetal);
  ASSERT_TRUE(embedded);
  // The same bytes in a separate buffer, so the loader sees a different address and decodes and
  // cuts again.
  const std::vector<std::uint8_t> copy(embedded->begin(), embedded->end());
  KitSources sources{[&](std::string_view file) -> std::optional<std::span<const std::uint8_t>> {
    if (file == kit_files::kWroughtMetal) return std::span<const std::uint8_t>(copy);
    return KitSources::embedded().find(file);
  }};
  const LookKit in_place = load_look_kit(*ctx, sources);
  ASSERT_TRUE(ahead.gold_caps && in_place.gold_caps);
  const ColorImage* frame_ahead = ctx->textures().pixels_of(ahead.wrought_metal);
  const ColorImage* frame_in_place = ctx->textures().pixels_of(in_place.wrought_metal);
  ASSERT_TRUE(frame_ahead && frame_in_place);
  EXPECT_EQ(frame_ahead->width, frame_in_place->width);
  EXPECT_TRUE(frame_ahead->pixels == frame_in_place->pixels);
  // All four caps must match pixel for pixel, and none may be empty.
  for (std::size_t i = 0; i < 4; ++i) {
    const ColorImage* a = ctx->textures().pixels_of(ahead.gold_caps->caps[i]);
    const ColorImage* b = ctx->textures().pixels_of(in_place.gold_caps->caps[i]);
    ASSERT_TRUE(a && b) << i;
    EXPECT_EQ(a->width, b->width) << i;
    EXPECT_EQ(a->height, b->height) << i;
    EXPECT_TRUE(a->pixels == b->pixels) << i;
    EXPECT_GT(a->width, 0u) << i;
  }
}

TEST(GoldCaps, CutFromTheCornersTriangles) {
  auto pic = steel(335, 324);
  // A cap is the bounding box of the gold pixels found in a corner's triangle, so gold at (0, 0)
  // and (3, 2) gives a 4 × 3 cap.
  gold(pic, 0, 0), gold(pic, 3, 2);          // top-left box 4 x 3
  gold(pic, 40, 60);                         // outside the triangle (60 + 40 > 92)
  gold(pic, 334, 0);                         // top-right
  gold(pic, 0, 323);                         // bottom-left
  gold(pic, 330, 320), gold(pic, 334, 323);  // bottom-right box 5 x 4
  auto caps = cut_gold_caps(pic);
  ASSERT_TRUE(caps);
  EXPECT_EQ((*caps)[0].width, 4u);
  EXPECT_EQ((*caps)[0].height, 3u);
  EXPECT_EQ((*caps)[0].pixels[0], Color32::rgb(220, 170, 70));
  // Pixels inside the box that are not gold become transparent.
  EXPECT_EQ((*caps)[0].pixels[1], Color32::transparent());
  EXPECT_EQ((*caps)[1].width, 1u);
  EXPECT_EQ((*caps)[3].width, 5u);
  EXPECT_EQ((*caps)[3].height, 4u);

  auto no_top_right = steel(335, 324);
  gold(no_top_right, 0, 0), gold(no_top_right, 0, 323), gold(no_top_right, 334, 323);
  // Without gold in the top-right triangle no caps are returned at all, and a 58 × 100 picture
  // gives none either.
  gold(no_top_right, 334 - 50, 50);  // j + l = 100 > 93: outside
  EXPECT_FALSE(cut_gold_caps(no_top_right));
  EXPECT_FALSE(cut_gold_caps(steel(58, 100)));
}

TEST(Kit, LoadsEveryFieldAndEmptiesOnlyWhatFails) {
  auto ctx = UiContext::headless({800, 600});
  LookKit kit = load_look_kit(*ctx);
  for (const Texture* t : {&kit.inset, &kit.frame, &kit.white, &kit.steel_divider, &kit.matching_rail,
                           &kit.wrought_metal, &kit.trading_post, &kit.trading_post_scales, &kit.ember})
    EXPECT_TRUE(*t);
  // The Hollowmere bar is made when first drawn, once for every copy of the kit.
  ASSERT_TRUE(kit.hollowmere_bar);
  // The copy shares the lazily made bar, so getting it through either copy returns the same
  // texture.
  const LookKit sharing = clone_ui_art(kit);
  const Texture& bar = sharing.hollowmere_bar.get(*ctx);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->name, "look-bar-hollowmere");
  EXPECT_EQ(kit.hollowmere_bar.get(*ctx), bar);
  EXPECT_EQ(kit.frame->name, "look-frame");
  EXPECT_EQ(kit.frame->sampling.wrap, Wrap::Repeat);
  EXPECT_EQ(kit.white->sampling.magnification, Filter::Nearest);
  ASSERT_TRUE(kit.gold_caps);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kit.gold_caps->caps[std::size_t(i)]->name, "look-frame-gold-cap-" + std::to_string(i));
  EXPECT_TRUE(kit.steel_divider_panel && kit.play_install_panel);

  // A frame strip of 512 x 65 is refused; the rest still loads.
  std::vector<std::uint8_t> bad_strip(18 + 512 * 65, 7);
  std::fill_n(bad_strip.begin(), 18, 0);
  bad_strip[2] = 3, bad_strip[12] = 0, bad_strip[13] = 2, bad_strip[14] = 65, bad_strip[16] = 8;
  KitSources sources{[&](std::string_view file) -> std::optional<std::span<const std::uint8_t>> {
    if (file == kit_files::kFrame) return std::span<const std::uint8_t>(bad_strip);
    return KitSources::embedded().find(file);
  }};
  // Only the frame fails; every other file comes from the embedded sources.
  LookKit partial = load_look_kit(*ctx, sources);
  EXPECT_FALSE(partial.frame);
  EXPECT_TRUE(partial.inset);

  auto icon = program_icon();
  ASSERT_TRUE(icon);
  EXPECT_GT(icon->width, 0u);

  // Cloning shares the same texture handles rather than making new ones.
  LookKit copy = clone_ui_art(kit);
  EXPECT_EQ(copy.frame, kit.frame);
  EXPECT_EQ(copy.play_install_panel, kit.play_install_panel);
}

TEST(Textures, StripRequirementAndShrinkOnUpload) {
  // The second argument caps the texture store's largest side at 16.
  auto ctx = UiContext::headless({800, 600}, 16);
  // Only the low byte of each size is written, so this helper suits sizes under 256.
  auto tga = [](std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint8_t> d(18, 0);
    d[2] = 3, d[12] = std::uint8_t(w), d[14] = std::uint8_t(h), d[16] = 8;
    d.resize(18 + std::size_t(w) * h, 50);
    return d;
  };
  // A 64 × 9 strip is refused and 72 × 9 = 8 × 9 accepted.
  EXPECT_FALSE(kit_tga_texture(*ctx, "s", tga(64, 9), true, kLinearPlain));
  EXPECT_TRUE(kit_tga_texture(*ctx, "s", tga(72, 9), true, kLinearPlain));
  // Uploading 64 × 8 into a store capped at 16 shrinks it to 16 × 2, keeping the aspect, with
  // mipmapped sampling.
  Texture t = texture_from_tga(*ctx, "big", tga(64, 8));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 16u);  // the store's largest side is 16
  EXPECT_EQ(t->height, 2u);
  EXPECT_EQ(t->sampling, kLinearMipmapped);
}

}  // namespace
}  // namespace brusk::look
