// Joining draw commands: fewer commands, and every pixel drawn by the same
// triangles in the same order as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include <GL/gl.h>
#include <imgui_impl_opengl3.h>

#include <cstring>

#include "look/draw_batch.h"
#include "look/gl_draw.h"
#include "look/window.h"

namespace brusk::look {
namespace {

ImTextureID tex(int n) { return reinterpret_cast<ImTextureID>(std::intptr_t(n)); }

void blend(const ImDrawList*, const ImDrawCmd*) {}

// Lists built by hand, one quad (or triangle) per command unless joined.
struct ListBuilder {
  ImDrawList list{nullptr};
  ImU32 colour = 0xffffffff;  // of the next command's vertices

  void quad(int texture, ImVec4 r, ImVec4 clip) { quads(texture, {r}, clip); }
  // Several quads in one command, as text is drawn; `rotate` turns the
  // order of the triangles so the indices do not simply rise.
  void quads(int texture, std::vector<ImVec4> rects, ImVec4 clip, std::size_t rotate = 0) {
    std::vector<ImDrawIdx> indices;
    for (const ImVec4& r : rects) {
      const ImDrawIdx base = ImDrawIdx(list.VtxBuffer.Size);
      for (ImVec2 p : {ImVec2(r.x, r.y), ImVec2(r.z, r.y), ImVec2(r.z, r.w), ImVec2(r.x, r.w)})
        list.VtxBuffer.push_back(ImDrawVert{p, {0, 0}, colour});
      for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(ImDrawIdx(base + k));
    }
    std::rotate(indices.begin(), indices.begin() + std::ptrdiff_t(3 * (rotate % (2 * rects.size()))), indices.end());
    command(texture, clip, indices);
  }
  void triangle(int texture, ImVec2 a, ImVec2 b, ImVec2 c, ImVec4 clip) {
    const ImDrawIdx base = ImDrawIdx(list.VtxBuffer.Size);
    for (ImVec2 p : {a, b, c}) list.VtxBuffer.push_back(ImDrawVert{p, {0, 0}, colour});
    command(texture, clip, {base, ImDrawIdx(base + 1), ImDrawIdx(base + 2)});
  }
  void callback(ImVec4 clip) {
    ImDrawCmd cmd;
    cmd.UserCallback = blend;
    cmd.ClipRect = clip;
    cmd.IdxOffset = unsigned(list.IdxBuffer.Size);
    list.CmdBuffer.push_back(cmd);
  }
  void command(int texture, ImVec4 clip, const std::vector<ImDrawIdx>& indices) {
    ImDrawCmd cmd;
    cmd.TextureId = tex(texture);
    cmd.ClipRect = clip;
    cmd.IdxOffset = unsigned(list.IdxBuffer.Size);
    cmd.ElemCount = unsigned(indices.size());
    for (ImDrawIdx i : indices) list.IdxBuffer.push_back(i);
    list.CmdBuffer.push_back(cmd);
  }
};

DrawTarget target(int w, int h, ImVec2 scale = {1, 1}, ImVec2 pos = {0, 0}) {
  DrawTarget t;
  t.display_pos = pos;
  t.scale = scale;
  t.framebuffer_width = int(float(w) * scale.x);
  t.framebuffer_height = int(float(h) * scale.y);
  return t;
}

// What the renderer puts on each pixel, in drawing order: the texture and
// the triangle (its three vertices, which joining never renumbers) of every
// triangle covering the pixel's centre inside its command's scissor, and a
// mark for every callback.
using Layer = std::tuple<ImTextureID, unsigned, unsigned, unsigned>;
std::vector<std::vector<Layer>> coverage(const ImDrawList& list, const DrawTarget& t) {
  const int w = t.framebuffer_width, h = t.framebuffer_height;
  std::vector<std::vector<Layer>> px(std::size_t(w) * h);
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback) {
      for (auto& p : px) p.emplace_back(nullptr, ~0u, ~0u, ~0u);
      continue;
    }
    const PixelBox s = scissor_box(cmd.ClipRect, t);
    for (unsigned k = 0; k + 2 < cmd.ElemCount; k += 3) {
      unsigned v[3];
      ImVec2 q[3];
      for (int j = 0; j < 3; ++j) {
        v[j] = cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + k) + j];
        const ImVec2 p = list.VtxBuffer[int(v[j])].pos;
        q[j] = {(p.x - t.display_pos.x) * t.scale.x, (p.y - t.display_pos.y) * t.scale.y};
      }
      for (int y = std::max(0, s.y0); y < std::min(h, s.y1); ++y)
        for (int x = std::max(0, s.x0); x < std::min(w, s.x1); ++x) {
          const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
          float e[3];
          for (int j = 0; j < 3; ++j) {
            const ImVec2 a = q[j], b = q[(j + 1) % 3];
            e[j] = (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
          }
          const bool inside = (e[0] >= 0 && e[1] >= 0 && e[2] >= 0) || (e[0] <= 0 && e[1] <= 0 && e[2] <= 0);
          const bool degenerate = e[0] == 0 && e[1] == 0 && e[2] == 0;
          if (inside && !degenerate) px[std::size_t(y) * w + x].emplace_back(cmd.GetTexID(), v[0], v[1], v[2]);
        }
    }
  }
  return px;
}

// Joins the list and checks that nothing any pixel shows has changed.
BatchCounts batch_and_check(ImDrawList& list, const DrawTarget& t) {
  const auto before = coverage(list, t);
  const int vertices = list.VtxBuffer.Size;
  const BatchCounts n = batch_draw_list(list, t);
  EXPECT_EQ(n.commands_after, list.CmdBuffer.Size);
  EXPECT_EQ(list.VtxBuffer.Size, vertices);
  unsigned offset = 0;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    EXPECT_EQ(cmd.IdxOffset, offset) << "each command's indices follow the last one's";
    offset += cmd.ElemCount;
  }
  EXPECT_EQ(int(offset), list.IdxBuffer.Size);
  const auto after = coverage(list, t);
  int wrong = 0;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i] && ++wrong <= 3)
      ADD_FAILURE() << "pixel " << i % std::size_t(t.framebuffer_width) << "," << i / std::size_t(t.framebuffer_width)
                    << " draws " << after[i].size() << " layers, was " << before[i].size();
  EXPECT_EQ(wrong, 0);
  return n;
}

const ImVec4 kScreen{0, 0, 200, 100};

TEST(DrawBatch, RowOfButtonsJoinsOneCommandPerTexture) {
  // Nine buttons: an inset picture, a frame over it, text over both.
  ListBuilder b;
  b.callback(kScreen);
  for (int i = 0; i < 9; ++i) {
    const float x = 2 + 21.5f * float(i);
    const ImVec4 button{x, 10, x + 20, 30};
    b.quad(1, {x + 2, 12, x + 18, 28}, button);
    b.quad(2, {x, 10, x + 20, 30}, {x - 1, 9, x + 21, 31});
    b.quad(3, {x + 4, 15, x + 16, 25}, kScreen);
  }
  const BatchCounts n = batch_and_check(b.list, target(200, 100));
  EXPECT_EQ(n.commands_before, 28);
  EXPECT_EQ(n.commands_after, 4);
  ASSERT_EQ(b.list.CmdBuffer.Size, 4);
  EXPECT_TRUE(b.list.CmdBuffer[0].UserCallback);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(b.list.CmdBuffer[i].GetTexID(), tex(i));
    EXPECT_EQ(b.list.CmdBuffer[i].ElemCount, 54u);
  }
}

TEST(DrawBatch, OverlapsKeepTheirOrderAndCallbacksAreBarriers) {
  {
    // B lies over A, C over B: C may not pass B to join A.
    ListBuilder b;
    b.quad(1, {0, 0, 20, 20}, kScreen);
    b.quad(2, {10, 10, 30, 30}, kScreen);
    b.quad(1, {25, 25, 40, 40}, kScreen);
    EXPECT_EQ(batch_and_check(b.list, target(200, 100)).commands_after, 3);
  }
  {
    // Pixels apart but within a pixel of each other: still kept in order.
    ListBuilder b;
    b.quad(1, {0, 0, 20, 20}, kScreen);
    b.quad(2, {20.5f, 0, 30, 20}, kScreen);
    b.quad(1, {30.5f, 0, 40, 20}, kScreen);
    EXPECT_EQ(batch_and_check(b.list, target(200, 100)).commands_after, 3);
  }
  {
    // Disjoint, but a callback lies between the two of texture 1.
    ListBuilder b;
    b.quad(1, {0, 0, 20, 20}, kScreen);
    b.callback(kScreen);
    b.quad(1, {50, 0, 70, 20}, kScreen);
    b.quad(2, {80, 0, 90, 20}, kScreen);
    b.quad(1, {100, 0, 120, 20}, kScreen);
    batch_and_check(b.list, target(200, 100));
    ASSERT_EQ(b.list.CmdBuffer.Size, 4);
    EXPECT_EQ(b.list.CmdBuffer[0].ElemCount, 6u);
    EXPECT_TRUE(b.list.CmdBuffer[1].UserCallback);
    EXPECT_EQ(b.list.CmdBuffer[2].ElemCount, 12u);
  }
}

TEST(DrawBatch, ClippedCommandsKeepTheirClip) {
  // The first quad pokes out of its clip; the second is wholly inside a
  // clip of its own. Joined under one larger clip, the first would show
  // what its clip hid.
  ListBuilder b;
  const ImVec4 cut{0, 0, 15, 20};
  b.quad(1, {0, 0, 30, 20}, cut);
  b.quad(1, {50, 0, 70, 20}, {40, 0, 80, 30});
  EXPECT_EQ(batch_and_check(b.list, target(200, 100)).commands_after, 2);
  EXPECT_EQ(b.list.CmdBuffer[0].ClipRect.z, cut.z);

  // The same clip joins whatever it cuts; and a quad wholly inside that
  // clip joins them too.
  ListBuilder same;
  same.quad(1, {0, 0, 30, 20}, cut);
  same.quad(2, {40, 0, 50, 20}, kScreen);
  same.quad(1, {5, 25, 30, 40}, cut);
  same.quad(1, {2, 2, 10, 10}, {0, 0, 200, 100});
  EXPECT_EQ(batch_and_check(same.list, target(200, 100)).commands_after, 2);

  // The renderer truncates a clip's pixel edges: a frame drawn exactly to
  // a clip edge at 19.6 loses the column its scissor cuts, so it is clipped
  // and keeps its own clip.
  ListBuilder edge;
  edge.quad(1, {0.6f, 0, 19.6f, 20}, {0.6f, 0, 19.6f, 20});
  edge.quad(1, {30.6f, 0, 49.6f, 20}, {30.6f, 0, 49.6f, 20});
  EXPECT_EQ(batch_and_check(edge.list, target(200, 100)).commands_after, 2);
}

// Commands their clips cut nothing off all get one scissor box, whether or
// not anything joined: the renderer then sets the box once for them. A
// command its clip cuts keeps its own.
TEST(DrawBatch, CommandsTheirClipsDoNotCutShareOneScissorBox) {
  for (const bool joins : {false, true}) {
    ListBuilder b;
    const ImVec4 cut{12, 12, 20, 20};
    b.quad(1, {10, 10, 30, 30}, {5, 5, 40, 40});
    b.quad(2, {15, 15, 35, 35}, {0, 0, 60, 60});
    b.quad(1, {10, 10, 30, 30}, cut);
    b.quad(2, {20, 20, 25, 25}, {18, 18, 28, 28});
    if (joins) b.quad(2, {22, 22, 24, 24}, kScreen);
    const DrawTarget t = target(200, 100);
    const BatchCounts n = batch_and_check(b.list, t);
    EXPECT_EQ(n.commands_after, 4) << joins;
    const PixelBox whole = scissor_box(b.list.CmdBuffer[0].ClipRect, t);
    EXPECT_TRUE(whole.contains({0, 0, 200, 100})) << joins;
    EXPECT_EQ(b.list.CmdBuffer[2].ClipRect.z, cut.z) << joins;
    for (int i : {1, 3}) EXPECT_EQ(scissor_box(b.list.CmdBuffer[i].ClipRect, t), whole) << joins << " command " << i;
  }
}

TEST(DrawBatch, LabelsOverFramesThatCannotJoinMoveAfterTheLastFrame) {
  // Tabs: each frame is cut by its own clip (a column lost to truncation),
  // so the frames stay apart; each label lies over its own frame only.
  ListBuilder b;
  for (int i = 0; i < 6; ++i) {
    const float x = 0.6f + 30 * float(i);
    b.quad(2, {x, 10, x + 28.5f, 30}, {x, 10, x + 28.5f, 30});
    b.quad(3, {x + 4, 15, x + 20, 25}, kScreen);
  }
  batch_and_check(b.list, target(200, 100));
  ASSERT_EQ(b.list.CmdBuffer.Size, 7);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.list.CmdBuffer[i].GetTexID(), tex(2));
  EXPECT_EQ(b.list.CmdBuffer[6].GetTexID(), tex(3));
  EXPECT_EQ(b.list.CmdBuffer[6].ElemCount, 36u);
}

TEST(DrawBatch, DropsWhatDrawsNothing) {
  ListBuilder b;
  b.quad(1, {0, 0, 20, 20}, {50, 50, 60, 60});   // outside its clip
  b.quad(2, {0, 0, 20, 20}, {10, 10, 10, 30});   // empty clip
  b.quad(1, {300, 0, 320, 20}, {0, 0, 400, 20});  // beyond the framebuffer
  b.quad(3, {0, 0, 20, 20}, kScreen);
  EXPECT_EQ(batch_and_check(b.list, target(200, 100)).commands_after, 1);
  EXPECT_EQ(b.list.CmdBuffer[0].GetTexID(), tex(3));
}

TEST(DrawBatch, ScissorBoxTruncatesAsTheRendererDoes) {
  struct Case {
    ImVec4 clip;
    DrawTarget t;
    PixelBox want;
  };
  for (const Case& c : {
           Case{{10.7f, 5.2f, 20.2f, 9.9f}, target(100, 50), {10, 6, 19, 10}},
           Case{{0, 0, 100, 50}, target(100, 50), {0, 0, 100, 50}},
           Case{{10, 10, 20, 20}, target(100, 50, {2, 2}), {20, 20, 40, 40}},
           Case{{15, 15, 25, 25}, target(100, 50, {1, 1}, {10, 10}), {5, 5, 15, 15}},
           Case{{20, 20, 20, 30}, target(100, 50), {}},
       }) {
    const PixelBox s = scissor_box(c.clip, c.t);
    EXPECT_TRUE(s.x0 == c.want.x0 && s.y0 == c.want.y0 && s.x1 == c.want.x1 && s.y1 == c.want.y1)
        << s.x0 << "," << s.y0 << "," << s.x1 << "," << s.y1;
  }
}

// A random scene of quads, glyph lines and triangles over three textures,
// some clipped, some overlapping, in random colours, with callbacks here
// and there, over `size` points from `pos`.
void random_scene(std::mt19937& rng, ListBuilder& b, ImVec2 pos, ImVec2 size, int count) {
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  const float unit = size.x / 64;
  for (int i = 0; i < count; ++i) {
    if (rng() % 23 == 0) {
      b.callback({pos.x, pos.y, pos.x + size.x, pos.y + size.y});
      continue;
    }
    b.colour = (rng() | 0x30000000u) & 0xbfffffffu;  // never opaque, never clear
    const int texture = 1 + int(rng() % 3);
    const float x = pos.x + uniform(-4 * unit, size.x - 2 * unit), y = pos.y + uniform(-4 * unit, size.y - 2 * unit);
    const float w = uniform(0.5f, 14 * unit), h = uniform(0.5f, 10 * unit);
    const ImVec4 r{x, y, x + w, y + h};
    ImVec4 clip;
    switch (rng() % 4) {
      case 0: clip = {pos.x, pos.y, pos.x + size.x, pos.y + size.y}; break;
      case 1: clip = {r.x - uniform(0, 2), r.y - uniform(0, 2), r.z + uniform(0, 2), r.w + uniform(0, 2)}; break;
      case 2: clip = r; break;
      default: clip = {x + uniform(-3, w), y + uniform(-3, h), x + uniform(0, w + 3), y + uniform(0, h + 3)};
    }
    if (rng() % 5 == 0) {
      b.triangle(texture, {x, y}, {x + w, y + uniform(0, h)}, {x + uniform(0, w), y + h}, clip);
    } else if (rng() % 4 == 0) {
      std::vector<ImVec4> glyphs;
      for (float gx = x; gx < x + w; gx += uniform(1, 3)) glyphs.push_back({gx, y, gx + uniform(0.5f, 2), y + h});
      b.quads(texture, glyphs, clip, rng());
    } else {
      b.quad(texture, r, clip);
    }
  }
}

TEST(DrawBatch, RandomScenesDrawTheSamePixels) {
  std::mt19937 rng(21);
  int before = 0, after = 0;
  for (int scene = 0; scene < 60; ++scene) {
    const ImVec2 scale = scene % 3 == 0 ? ImVec2(1.5f, 1.5f) : scene % 3 == 1 ? ImVec2(1, 1) : ImVec2(1.25f, 2);
    const ImVec2 pos = scene % 4 == 0 ? ImVec2(3.5f, -2) : ImVec2(0, 0);
    ListBuilder b;
    random_scene(rng, b, pos, {64, 48}, 10 + scene % 30);
    const BatchCounts n = batch_and_check(b.list, target(64, 48, scale, pos));
    before += n.commands_before;
    after += n.commands_after;
    if (HasFailure()) {
      ADD_FAILURE() << "scene " << scene;
      return;
    }
  }
  // Not a figure to hold exactly; sparse scenes must join something.
  EXPECT_LT(after, before * 9 / 10);
}

// Lists drawn by the real renderer (software OpenGL) into a small window,
// their texture numbers 1 to 3 standing for three small textures of
// see-through colours.
class DrawBatchRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    WindowOptions options;
    options.width = 240;
    options.height = 180;
    options.vsync = false;
    auto opened = UiWindow::open(options);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    window_ = std::move(*opened);
    drawer_ = GlDrawer::make();
    ASSERT_TRUE(drawer_);
    SDL_GL_GetDrawableSize(window_->sdl_window(), &fw, &fh);
    ASSERT_GT(fw, 0);
    glGenTextures(3, names_);
    const std::uint8_t texels[3][4] = {{255, 40, 40, 170}, {40, 255, 90, 120}, {60, 90, 255, 200}};
    for (int i = 0; i < 3; ++i) {
      glBindTexture(GL_TEXTURE_2D, names_[i]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels[i]);
    }
  }
  void TearDown() override {
    drawer_.reset();
    if (window_) glDeleteTextures(3, names_);
  }
  void use_textures(ImDrawList& list) const {
    for (ImDrawCmd& cmd : list.CmdBuffer)
      if (!cmd.UserCallback)
        cmd.TextureId = reinterpret_cast<ImTextureID>(std::intptr_t(names_[std::intptr_t(cmd.TextureId) - 1]));
  }
  // The frame's data for `lists` (which must outlive it) at `scale` pixels a point.
  ImDrawData frame_of(std::vector<ImDrawList*>& lists, float scale) const {
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists.data();
    data.CmdListsCount = int(lists.size());
    for (const ImDrawList* l : lists) {
      data.TotalVtxCount += l->VtxBuffer.Size;
      data.TotalIdxCount += l->IdxBuffer.Size;
    }
    data.DisplayPos = {0, 0};
    data.DisplaySize = {float(fw) / scale, float(fh) / scale};
    data.FramebufferScale = {scale, scale};
    return data;
  }
  std::vector<std::uint8_t> render(std::vector<ImDrawList*> lists, float scale = 1, WhiteTexel white = {}) const {
    ImDrawData data = frame_of(lists, scale);
    glViewport(0, 0, fw, fh);
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawer_->draw(data, white);
    std::vector<std::uint8_t> pixels(std::size_t(fw) * fh * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  static std::size_t pixels_differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) differ += std::memcmp(&a[i], &b[i], 3) != 0;
    return differ;
  }

  std::unique_ptr<UiWindow> window_;
  std::unique_ptr<GlDrawer> drawer_;
  int fw = 0, fh = 0;
  GLuint names_[3] = {};
};

// The random scenes: the picture before and after joining, pixel for pixel.
TEST_F(DrawBatchRenderer, DrawsTheSamePictureAfterJoining) {
  std::mt19937 rng(86);
  int before = 0, after = 0;
  for (int scene = 0; scene < 12; ++scene) {
    const float scale = scene % 2 ? 1.5f : 1.0f;
    const ImVec2 size{float(fw) / scale, float(fh) / scale};
    ListBuilder b;
    random_scene(rng, b, {0, 0}, size, 40 + scene * 5);
    use_textures(b.list);
    const auto plain = render({&b.list}, scale);
    std::vector<ImDrawList*> lists{&b.list};
    const BatchCounts n = batch_draw_list(b.list, draw_target_of(frame_of(lists, scale)));
    before += n.commands_before;
    after += n.commands_after;
    const auto joined = render({&b.list}, scale);
    std::size_t drawn_on = 0;
    for (std::size_t i = 0; i < plain.size(); i += 4)
      drawn_on += plain[i] != plain[0] || plain[i + 1] != plain[1] || plain[i + 2] != plain[2];
    EXPECT_EQ(pixels_differing(plain, joined), 0u) << "scene " << scene << " at scale " << scale;
    EXPECT_GT(drawn_on, plain.size() / 4 / 10) << "the scene draws something";
  }
  EXPECT_LT(after, before * 9 / 10);
}

// A frame's windows handed to the renderer as one list, joined: the same
// picture as list by list, whether a list's indices are moved onto the
// shared vertex base, it keeps vertex offsets of its own, or its vertices
// no longer fit the index type after the lists before it.
TEST_F(DrawBatchRenderer, OneMergedListDrawsWhatTheWindowsDrewListByList) {
  // Vertices nobody indexes, ahead of a list's own: its commands then
  // reach theirs through a vertex offset.
  auto shift = [](ImDrawList& list, int unused) {
    ImVector<ImDrawVert> v;
    v.resize(unused + list.VtxBuffer.Size);
    for (int i = 0; i < unused; ++i) v[i] = ImDrawVert{{-50, -50}, {0, 0}, 0xffffffffu};
    std::memcpy(v.Data + unused, list.VtxBuffer.Data, std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    list.VtxBuffer.swap(v);
    for (ImDrawCmd& c : list.CmdBuffer) c.VtxOffset += unsigned(unused);
  };
  std::mt19937 rng(7);
  ImDrawList merged(nullptr);
  for (int scene = 0; scene < 9; ++scene) {
    std::vector<ListBuilder> windows(3);
    for (int k = 0; k < 3; ++k) {
      random_scene(rng, windows[std::size_t(k)], {float(k * 40), float(k * 30)}, {float(fw) - 60, float(fh) - 50}, 30);
      use_textures(windows[std::size_t(k)].list);
    }
    if (scene % 3 == 1) shift(windows[1].list, 37);                               // offsets of its own
    if (scene % 3 == 2 && sizeof(ImDrawIdx) == 2) shift(windows[0].list, 65000);  // the next lists overflow
    std::vector<ImDrawList*> lists;
    for (ListBuilder& b : windows) lists.push_back(&b.list);
    const auto plain = render(lists);
    const ImDrawData data = frame_of(lists, 1);
    merge_draw_lists(data, merged);
    EXPECT_EQ(merged.VtxBuffer.Size, data.TotalVtxCount);
    EXPECT_EQ(merged.IdxBuffer.Size, data.TotalIdxCount);
    batch_draw_list(merged, draw_target_of(data));
    EXPECT_EQ(pixels_differing(plain, render({&merged})), 0u) << "scene " << scene;
  }
}

// Shapes as the painter draws them without a picture, every vertex at the
// glyph atlas's white texel: opaque tiles of one colour each (as the
// backdrop's), opaque gradients, see-through fans with clear edges (as the
// vignette's and anti-aliased fringes), all three in one command, glyphs of
// that atlas beside white rectangles in a command, and large opaque panels
// over what came before (and two triangles that only look like one);
// pictures between them, and callbacks if `callbacks`.
void white_shapes(std::mt19937& rng, ImDrawList& list, ImTextureID atlas, ImVec2 white, ImVec2 size,
                  const GLuint (&pictures)[3], bool callbacks) {
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto opaque = [&] { return ImU32(rng()) | IM_COL32_A_MASK; };
  auto see_through = [&] { return ImU32(rng()) & 0x00ffffffu; };  // premultiplied: alpha set below
  auto premultiplied = [](ImU32 c, int a) {
    const auto ch = [&](int shift) { return ImU32((int((c >> shift) & 0xff) * a + 127) / 255) << shift; };
    return ch(0) | ch(8) | ch(16) | (ImU32(a) << 24);
  };
  const ImVec4 whole{0, 0, size.x, size.y};
  auto command = [&](ImTextureID texture, ImVec4 clip) {
    ImDrawCmd cmd;
    cmd.TextureId = texture;
    cmd.ClipRect = clip;
    cmd.IdxOffset = unsigned(list.IdxBuffer.Size);
    list.CmdBuffer.push_back(cmd);
  };
  auto vertex = [&](ImVec2 p, ImVec2 uv, ImU32 c) {
    list.VtxBuffer.push_back(ImDrawVert{p, uv, c});
    list.IdxBuffer.push_back(ImDrawIdx(list.VtxBuffer.Size - 1));
    ++list.CmdBuffer.back().ElemCount;
  };
  auto tiles = [&](float cell) {  // jittered lattice, two triangles a cell, one colour each
    for (float y = -cell; y < size.y + cell; y += cell)
      for (float x = -cell; x < size.x + cell; x += cell) {
        const ImVec2 a{x + uniform(-0.3f, 0.3f) * cell, y}, b{x + cell, y + uniform(-0.3f, 0.3f) * cell},
            c{x, y + cell}, d{x + cell + uniform(-0.3f, 0.3f), y + cell};
        for (const auto& t : {std::array{a, b, c}, std::array{b, d, c}}) {
          const ImU32 col = opaque();
          for (ImVec2 p : t) vertex(p, white, col);
        }
      }
  };
  auto fan = [&](ImVec2 centre, float r0, float r1) {  // a ring from clear inside to half dark outside
    const int steps = 24;
    for (int i = 0; i < steps; ++i) {
      const float t0 = float(i) / steps * 6.2832f, t1 = float(i + 1) / steps * 6.2832f;
      const ImVec2 i0{centre.x + std::cos(t0) * r0, centre.y + std::sin(t0) * r0};
      const ImVec2 i1{centre.x + std::cos(t1) * r0, centre.y + std::sin(t1) * r0};
      const ImVec2 o0{centre.x + std::cos(t0) * r1, centre.y + std::sin(t0) * r1};
      const ImVec2 o1{centre.x + std::cos(t1) * r1, centre.y + std::sin(t1) * r1};
      const ImU32 dark = premultiplied(see_through(), 140);
      for (auto [p, c] : {std::pair{i0, ImU32(0)}, {i1, 0}, {o1, dark}, {i0, 0}, {o1, dark}, {o0, dark}})
        vertex(p, white, c);
    }
  };
  for (int step = 0; step < 10; ++step) {
    const float x = uniform(-10, size.x - 20), y = uniform(-10, size.y - 20);
    const float w = uniform(4, size.x / 2), h = uniform(4, size.y / 2);
    const ImVec4 clip = rng() % 2 ? whole : ImVec4{x, y, x + w, y + h};
    switch (rng() % 7) {
      case 6: {  // a large opaque panel over what came before: one colour or a gradient, its triangles in
                 // either order the painters use, or two that only look like halves of it
        const float pw = uniform(std::min(130.0f, size.x), size.x), ph = uniform(std::min(130.0f, size.y), size.y);
        const float px = uniform(-20, size.x - pw + 20), py = uniform(-20, size.y - ph + 20);
        command(atlas, rng() % 3 ? whole : ImVec4{px + 5, py - 3, px + pw - 7, py + ph + 4});
        const ImU32 top = opaque(), bottom = rng() % 2 ? top : opaque();
        const ImVec2 tl{px, py}, tr{px + pw, py}, br{px + pw, py + ph}, bl{px, py + ph};
        std::vector<std::pair<ImVec2, ImU32>> corners;
        switch (rng() % 3) {
          case 0: corners = {{tl, top}, {tr, top}, {br, bottom}, {tl, top}, {br, bottom}, {bl, bottom}}; break;
          case 1: corners = {{tl, top}, {tr, top}, {bl, bottom}, {bl, bottom}, {tr, top}, {br, bottom}}; break;
          default: corners = {{tl, top}, {tr, top}, {br, bottom}, {tl, top}, {tr, top}, {bl, bottom}};
        }
        for (auto [p, c] : corners) vertex(p, white, c);
        break;
      }
      case 0:  // the backdrop: tiles, then a vignette, then specks, in one command
        command(atlas, clip);
        tiles(uniform(20, 70));
        fan({size.x / 2, size.y / 2}, size.y * 0.3f, size.y);
        for (int k = 0; k < 20; ++k) {
          const ImVec2 c{uniform(0, size.x), uniform(0, size.y)};
          const ImU32 col = premultiplied(see_through(), 60 + int(rng() % 150));
          for (ImVec2 p : {ImVec2{c.x, c.y - 3}, ImVec2{c.x + 2, c.y}, ImVec2{c.x, c.y + 3}}) vertex(p, white, col);
        }
        break;
      case 1: {  // an opaque gradient, then an opaque panel of one colour
        command(atlas, clip);
        const ImU32 top = opaque(), bottom = opaque(), panel = opaque();
        for (auto [p, c] : {std::pair{ImVec2{x, y}, top}, {ImVec2{x + w, y}, top}, {ImVec2{x + w, y + h}, bottom},
                            {ImVec2{x, y}, top}, {ImVec2{x + w, y + h}, bottom}, {ImVec2{x, y + h}, bottom}})
          vertex(p, white, c);
        for (ImVec2 p : {ImVec2{x + 3, y + 3}, ImVec2{x + w - 3, y + 3}, ImVec2{x + w - 3, y + h - 3}, ImVec2{x + 3, y + 3},
                         ImVec2{x + w - 3, y + h - 3}, ImVec2{x + 3, y + h - 3}})
          vertex(p, white, panel);
        break;
      }
      case 2:  // see-through rings alone
        command(atlas, clip);
        fan({x + w / 2, y + h / 2}, uniform(0, w / 2), uniform(w / 2, w));
        break;
      case 3: {  // a white rectangle and glyphs that sample the atlas elsewhere
        command(atlas, clip);
        const ImU32 c = opaque();
        for (ImVec2 p : {ImVec2{x, y}, ImVec2{x + w, y}, ImVec2{x + w, y + h}, ImVec2{x, y}, ImVec2{x + w, y + h},
                         ImVec2{x, y + h}})
          vertex(p, white, c);
        for (float gx = x; gx < x + w; gx += 9) {
          const ImVec2 uv0{uniform(0, 1), uniform(0, 1)}, uv1{uv0.x + 0.05f, uv0.y + 0.05f};
          for (auto [p, uv] : {std::pair{ImVec2{gx, y}, uv0}, {ImVec2{gx + 8, y}, ImVec2{uv1.x, uv0.y}},
                               {ImVec2{gx + 8, y + 12}, uv1}, {ImVec2{gx, y}, uv0}, {ImVec2{gx + 8, y + 12}, uv1},
                               {ImVec2{gx, y + 12}, ImVec2{uv0.x, uv1.y}}})
            vertex(p, uv, 0xffffffffu);
        }
        break;
      }
      case 4: {  // a picture
        command(reinterpret_cast<ImTextureID>(std::uintptr_t(pictures[rng() % 3])), clip);
        for (ImVec2 p : {ImVec2{x, y}, ImVec2{x + w, y}, ImVec2{x + w, y + h}}) vertex(p, {0.5f, 0.5f}, opaque());
        break;
      }
      default: {  // a callback, which must find the picture program and blending as they were
        if (!callbacks) break;
        ImDrawCmd cmd;
        cmd.UserCallback = blend;
        cmd.ClipRect = whole;
        cmd.IdxOffset = unsigned(list.IdxBuffer.Size);
        list.CmdBuffer.push_back(cmd);
      }
    }
  }
}

// The glyph atlas sampled as the window samples it, and its white texel:
// shapes drawn without sampling it, their opaque runs without blending,
// and what lies under a later opaque panel not drawn, put the same pixels
// in the framebuffer as drawn through the atlas.
TEST_F(DrawBatchRenderer, ShapesWithoutAPictureDrawTheSamePixelsWithoutTheAtlas) {
  ImFontAtlas* fonts = ImGui::GetIO().Fonts;
  unsigned char* coverage = nullptr;
  int aw = 0, ah = 0;
  fonts->GetTexDataAsAlpha8(&coverage, &aw, &ah);
  ASSERT_TRUE(coverage);
  GLuint atlas = 0;
  glGenTextures(1, &atlas);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLint everywhere[] = {GL_RED, GL_RED, GL_RED, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, everywhere);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, aw, ah, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
  const ImTextureID atlas_id = reinterpret_cast<ImTextureID>(std::uintptr_t(atlas));
  const WhiteTexel white{atlas_id, fonts->TexUvWhitePixel};
  std::mt19937 rng(41);
  for (int scene = 0; scene < 24; ++scene) {
    const float scale = scene % 2 ? 1.5f : 1.0f;
    ImDrawList list(nullptr);
    white_shapes(rng, list, atlas_id, white.uv, {float(fw) / scale, float(fh) / scale}, names_, scene % 3 == 0);
    const auto sampled = render({&list}, scale);
    const auto plain = render({&list}, scale, white);
    EXPECT_EQ(pixels_differing(sampled, plain), 0u) << "scene " << scene << " at scale " << scale;
    // And the state it leaves: a picture drawn next by the stock path.
    ListBuilder after;
    after.quad(1 + scene % 3, {0, 0, 40, 40}, {0, 0, 40, 40});
    use_textures(after.list);
    const auto next = render({&list, &after.list}, scale, white);
    EXPECT_EQ(pixels_differing(render({&list, &after.list}, scale), next), 0u) << "scene " << scene;
  }
  glDeleteTextures(1, &atlas);
}

void premultiplied_for_stock_renderer(const ImDrawList*, const ImDrawCmd*) {
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // colour and alpha alike
}

// The window's own drawer against the toolkit's stock OpenGL renderer told
// to blend premultiplied colour: the same pixels, list by list, at either
// scale, and nothing of one frame's state (a scissor box left on) leaking
// into the next frame's clear.
TEST_F(DrawBatchRenderer, DrawsWhatTheToolkitsStockRendererDraws) {
  ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
  ImGui_ImplOpenGL3_NewFrame();  // its shaders
  std::mt19937 rng(5);
  for (int scene = 0; scene < 8; ++scene) {
    const float scale = scene % 2 ? 1.5f : 1.0f;
    std::vector<ListBuilder> windows(scene % 3 == 2 ? 2 : 1);
    std::vector<ImDrawList*> lists, stock_lists;
    std::vector<ImDrawList> stock;
    stock.reserve(windows.size());
    for (ListBuilder& b : windows) {
      random_scene(rng, b, {0, 0}, {float(fw) / scale, float(fh) / scale}, 50);
      use_textures(b.list);
      lists.push_back(&b.list);
      ImDrawList& copy = stock.emplace_back(nullptr);
      copy.VtxBuffer = b.list.VtxBuffer;
      copy.IdxBuffer = b.list.IdxBuffer;
      ImDrawCmd blend_first;
      blend_first.UserCallback = premultiplied_for_stock_renderer;
      copy.CmdBuffer.push_back(blend_first);
      for (const ImDrawCmd& c : b.list.CmdBuffer) copy.CmdBuffer.push_back(c);
      stock_lists.push_back(&copy);
    }
    const auto ours = render(lists, scale);
    ImDrawData data = frame_of(stock_lists, scale);
    glViewport(0, 0, fw, fh);
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
    std::vector<std::uint8_t> theirs(std::size_t(fw) * fh * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, theirs.data());
    EXPECT_EQ(pixels_differing(ours, theirs), 0u) << "scene " << scene << " at scale " << scale;
    EXPECT_EQ(pixels_differing(render(lists, scale), theirs), 0u) << "scene " << scene << " drawn again";
  }
  ImGui_ImplOpenGL3_Shutdown();
}

}  // namespace
}  // namespace brusk::look
