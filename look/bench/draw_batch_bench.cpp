// Joining one frame's draw commands: a list shaped like the Home page's
// (rows of tabs and buttons: inset picture, frame cut by its own clip,
// label; panels of text; ~100 commands, ~10k vertices, ~19k indices). The
// cost is the difference between the two benchmarks (the copy of the list
// that joining needs, since it rewrites the list, is in both).
#include <benchmark/benchmark.h>

#include "look/draw_batch.h"

namespace brusk::look {
namespace {

ImTextureID tex(int n) { return reinterpret_cast<ImTextureID>(std::intptr_t(n)); }

void quads(ImDrawList& list, int texture, ImVec4 clip, ImVec2 at, int count) {
  ImDrawCmd cmd;
  cmd.TextureId = tex(texture);
  cmd.ClipRect = clip;
  cmd.IdxOffset = unsigned(list.IdxBuffer.Size);
  for (int q = 0; q < count; ++q) {
    const float x = at.x + float(q % 40) * 7, y = at.y + float(q / 40) * 14;
    const ImDrawIdx base = ImDrawIdx(list.VtxBuffer.Size);
    for (ImVec2 p : {ImVec2(x, y), ImVec2(x + 6, y), ImVec2(x + 6, y + 12), ImVec2(x, y + 12)})
      list.VtxBuffer.push_back(ImDrawVert{p, {0, 0}, 0xffffffff});
    for (int k : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(ImDrawIdx(base + k));
  }
  cmd.ElemCount = unsigned(list.IdxBuffer.Size) - cmd.IdxOffset;
  list.CmdBuffer.push_back(cmd);
}

ImDrawList home_like_list() {
  ImDrawList list(nullptr);
  const ImVec4 screen{0, 0, 1280, 760};
  list.CmdBuffer.push_back(ImDrawCmd());
  list.CmdBuffer.back().UserCallback = [](const ImDrawList*, const ImDrawCmd*) {};
  // Rows of buttons.
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 9; ++i) {
      const float x = 96.3f + 100.6f * float(i), y = 33 + 240 * float(row);
      quads(list, 1, {x, y, x + 98.2f, y + 32}, {x + 2, y + 2}, 1);
      quads(list, 2, {x, y, x + 98.2f, y + 32}, {x, y}, 16);
      quads(list, 3, screen, {x + 10, y + 10}, 12);
    }
  // Panels: a fill, a frame, text.
  for (int p = 0; p < 6; ++p) {
    const float x = 20 + 420 * float(p % 3), y = 100 + 300 * float(p / 3);
    quads(list, 3, screen, {x, y}, 1);
    quads(list, 4, screen, {x, y}, 8);
    quads(list, 3, {x, y, x + 400, y + 200}, {x + 8, y + 8}, 240);
  }
  return list;
}

void copy_into(ImDrawList& to, const ImDrawList& from) {
  to.CmdBuffer = from.CmdBuffer;
  to.IdxBuffer = from.IdxBuffer;
  to.VtxBuffer = from.VtxBuffer;
}

DrawTarget screen_target() {
  DrawTarget t;
  t.framebuffer_width = 1280;
  t.framebuffer_height = 760;
  return t;
}

void BM_CopyList(benchmark::State& state) {
  const ImDrawList home = home_like_list();
  ImDrawList list(nullptr);
  for (auto _ : state) {
    copy_into(list, home);
    benchmark::DoNotOptimize(list.IdxBuffer.Data);
  }
}
BENCHMARK(BM_CopyList);

void BM_CopyAndJoin(benchmark::State& state) {
  const ImDrawList home = home_like_list();
  ImDrawList list(nullptr);
  BatchCounts n;
  for (auto _ : state) {
    copy_into(list, home);
    n = batch_draw_list(list, screen_target());
    benchmark::DoNotOptimize(list.IdxBuffer.Data);
  }
  state.counters["commands_before"] = n.commands_before;
  state.counters["commands_after"] = n.commands_after;
  state.counters["vertices"] = home.VtxBuffer.Size;
  state.counters["indices"] = home.IdxBuffer.Size;
}
BENCHMARK(BM_CopyAndJoin);

}  // namespace
}  // namespace brusk::look
