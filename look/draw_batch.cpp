#include "look/draw_batch.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brusk::look {
namespace {

// Far beyond any framebuffer, and safe to convert to int.
constexpr float kFar = 1e8f;

int to_int(float v) { return int(std::clamp(v, -kFar, kFar)); }
int floor_int(float v) { return int(std::floor(std::clamp(v, -kFar, kFar))); }
int ceil_int(float v) { return int(std::ceil(std::clamp(v, -kFar, kFar))); }

inline PixelBox unite(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
inline PixelBox intersect(const PixelBox& a, const PixelBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
ImVec4 unite(const ImVec4& a, const ImVec4& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

// A clip rectangle whose scissor box holds `g`, with room to spare for the
// renderer's truncation; the caller checks it.
ImVec4 clip_around(const PixelBox& g, const DrawTarget& t) {
  return {(float(g.x0) - 2) / t.scale.x + t.display_pos.x, (float(g.y0) - 2) / t.scale.y + t.display_pos.y,
          (float(g.x1) + 2) / t.scale.x + t.display_pos.x, (float(g.y1) + 2) / t.scale.y + t.display_pos.y};
}

struct Item {
  ImDrawCmd cmd;
  PixelBox geometry;  // the pixels its triangles can cover, within the framebuffer
  PixelBox scissor;
  PixelBox area;  // what it can change: the geometry widened by a pixel, scissored
  int next = -1;  // the next member of its batch
};

// Commands drawn by one draw call, in their own order, under one clip.
// While the clip cuts nothing off any member it may grow to hold more;
// once it cuts something it stays.
struct Batch {
  int first = -1, last = -1;
  ImTextureID texture = nullptr;
  unsigned vertex_base = 0;
  bool callback = false;
  bool gone = false;  // joined to a later batch
  ImVec4 clip{};
  PixelBox scissor, geometry, area;
  unsigned elements = 0;
  bool clip_cuts() const { return !scissor.contains(geometry); }
};

struct Scratch {
  std::vector<Item> items;
  std::vector<Batch> batches;
  ImVector<ImDrawIdx> indices;
  ImVector<ImDrawCmd> commands;
};

// Whether a draw call with scissor `s` draws every member of `b` exactly as
// its own scissor did: when the batch's clip cuts nothing, any scissor that
// holds all of it; when it cuts something, its own scissor box (another box
// could cut the same, but looking for one costs more than it saves).
bool fits(const Batch& b, const PixelBox& s) {
  return b.clip_cuts() ? s == b.scissor : s.contains(b.geometry);
}

// Areas are never empty: four comparisons decide whether two meet.
inline bool touch(const PixelBox& a, const PixelBox& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

inline bool overlaps(const std::vector<Item>& items, const Batch& a, const Batch& b) {
  if (!touch(a.area, b.area)) return false;
  for (int i = a.first; i >= 0; i = items[std::size_t(i)].next)
    for (int j = b.first; j >= 0; j = items[std::size_t(j)].next)
      if (touch(items[std::size_t(i)].area, items[std::size_t(j)].area)) return true;
  return false;
}

// Joins `later` into `earlier` (earlier's members drawn first; the caller
// has checked that whichever of the two moves passes nothing it touches)
// when one draw call can draw both: same texture and vertex base, and a
// scissor that lets through exactly what each member's own did.
bool join(std::vector<Item>& items, const Batch& earlier, const Batch& later, const DrawTarget& t, Batch& out) {
  if (earlier.callback || later.callback || earlier.texture != later.texture ||
      earlier.vertex_base != later.vertex_base)
    return false;
  const PixelBox all = unite(earlier.geometry, later.geometry);
  ImVec4 clip;
  PixelBox s;
  if (fits(later, earlier.scissor)) {
    clip = earlier.clip;
    s = earlier.scissor;
  } else if (fits(earlier, later.scissor)) {
    clip = later.clip;
    s = later.scissor;
  } else if (!earlier.clip_cuts() && !later.clip_cuts()) {
    // Nothing is cut off any member: a clip that holds them all.
    clip = unite(earlier.clip, later.clip);
    s = scissor_box(clip, t);
    if (!s.contains(all)) {
      clip = clip_around(all, t);
      s = scissor_box(clip, t);
      if (!s.contains(all)) return false;
    }
  } else {
    return false;
  }
  Batch joined;
  joined.first = earlier.first;
  joined.last = later.last;
  joined.texture = earlier.texture;
  joined.vertex_base = earlier.vertex_base;
  joined.clip = clip;
  joined.scissor = s;
  joined.geometry = all;
  joined.area = unite(earlier.area, later.area);
  joined.elements = earlier.elements + later.elements;
  items[std::size_t(earlier.last)].next = later.first;
  out = joined;  // may be either of the two
  return true;
}

// The lowest and highest of n > 0 indices, and the corners of the box
// around a run of vertices. These two loops are most of the cost of
// joining, hence eight indices or two vertices a step where SSE2 is there.
std::pair<unsigned, unsigned> index_range(const ImDrawIdx* idx, unsigned n) {
  unsigned k = 0;
  unsigned lo = idx[0], hi = idx[0];
#if defined(__SSE2__)
  if constexpr (sizeof(ImDrawIdx) == 2) {
    if (n >= 8) {
      // Unsigned 16-bit order through the signed compare: flip the top bit.
      const __m128i flip = _mm_set1_epi16(short(0x8000));
      __m128i vlo = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(idx)), flip), vhi = vlo;
      for (k = 8; k + 8 <= n; k += 8) {
        const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(idx + k)), flip);
        vlo = _mm_min_epi16(vlo, x);
        vhi = _mm_max_epi16(vhi, x);
      }
      alignas(16) std::uint16_t l[8], h[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(l), _mm_xor_si128(vlo, flip));
      _mm_store_si128(reinterpret_cast<__m128i*>(h), _mm_xor_si128(vhi, flip));
      for (int j = 0; j < 8; ++j) {
        lo = std::min<unsigned>(lo, l[j]);
        hi = std::max<unsigned>(hi, h[j]);
      }
    }
  }
#endif
  for (; k < n; ++k) {
    lo = std::min<unsigned>(lo, idx[k]);
    hi = std::max<unsigned>(hi, idx[k]);
  }
  return {lo, hi};
}

std::pair<ImVec2, ImVec2> position_range(const ImDrawVert* v, const ImDrawVert* end) {
  ImVec2 lo{kFar, kFar}, hi{-kFar, -kFar};
#if defined(__SSE2__)
  __m128 vlo = _mm_set1_ps(kFar), vhi = _mm_set1_ps(-kFar);
  for (; v + 2 <= end; v += 2) {
    // Both positions in one register: x0 y0 x1 y1.
    const __m128 p = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&v[0].pos))),
                                  reinterpret_cast<const __m64*>(&v[1].pos));
    // The new value first: where it is not a number the box keeps its own.
    vlo = _mm_min_ps(p, vlo);
    vhi = _mm_max_ps(p, vhi);
  }
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, vlo);
  _mm_store_ps(h, vhi);
  lo = {std::min(l[0], l[2]), std::min(l[1], l[3])};
  hi = {std::max(h[0], h[2]), std::max(h[1], h[3])};
#endif
  for (; v != end; ++v) {
    lo = {std::min(lo.x, v->pos.x), std::min(lo.y, v->pos.y)};
    hi = {std::max(hi.x, v->pos.x), std::max(hi.y, v->pos.y)};
  }
  return {lo, hi};
}

// The pixels a command's triangles can cover: every pixel whose centre lies
// in the bounding box of the vertices it indexes (a vertex snapped by half a
// pixel stays inside), cut to the framebuffer. The box is taken over the run
// of vertices between its lowest and highest index, which is exact for the
// toolkit's lists (a command's vertices are contiguous) and never smaller
// otherwise. Nothing when an index lies beyond the vertices.
std::optional<PixelBox> geometry_of(const ImDrawList& list, const ImDrawCmd& cmd, const DrawTarget& t) {
  if (cmd.ElemCount == 0) return PixelBox{};
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  const auto [first, last] = index_range(idx, cmd.ElemCount);
  if (std::size_t(cmd.VtxOffset) + last >= std::size_t(list.VtxBuffer.Size)) return std::nullopt;
  const ImDrawVert* v = list.VtxBuffer.Data + cmd.VtxOffset;
  const auto [lo, hi] = position_range(v + first, v + last + 1);
  const PixelBox box{floor_int((lo.x - t.display_pos.x) * t.scale.x), floor_int((lo.y - t.display_pos.y) * t.scale.y),
                     ceil_int((hi.x - t.display_pos.x) * t.scale.x), ceil_int((hi.y - t.display_pos.y) * t.scale.y)};
  return intersect(box, {0, 0, t.framebuffer_width, t.framebuffer_height});
}

}  // namespace

DrawTarget draw_target_of(const ImDrawData& data) {
  DrawTarget t;
  t.display_pos = data.DisplayPos;
  t.scale = data.FramebufferScale;
  t.framebuffer_width = int(data.DisplaySize.x * data.FramebufferScale.x);
  t.framebuffer_height = int(data.DisplaySize.y * data.FramebufferScale.y);
  return t;
}

PixelBox scissor_box(const ImVec4& clip, const DrawTarget& t) {
  // The renderer's own arithmetic, float for float.
  const ImVec2 lo((clip.x - t.display_pos.x) * t.scale.x, (clip.y - t.display_pos.y) * t.scale.y);
  const ImVec2 hi((clip.z - t.display_pos.x) * t.scale.x, (clip.w - t.display_pos.y) * t.scale.y);
  if (hi.x <= lo.x || hi.y <= lo.y) return {};
  const int x = to_int(lo.x), w = to_int(hi.x - lo.x);
  const int gl_y = to_int(float(t.framebuffer_height) - hi.y), h = to_int(hi.y - lo.y);
  return {x, t.framebuffer_height - gl_y - h, x + w, t.framebuffer_height - gl_y};
}

BatchCounts batch_draw_list(ImDrawList& list, const DrawTarget& t) {
  // Fresh each call: a few allocations a frame. A thread_local would be
  // kept, but its first use registers a destructor under the dynamic
  // loader's lock, and waits out any library another thread is loading.
  Scratch s;
  BatchCounts counts;
  counts.commands_before = counts.commands_after = list.CmdBuffer.Size;
  if (list.CmdBuffer.Size < 2 || t.framebuffer_width <= 0 || t.framebuffer_height <= 0 || t.scale.x <= 0 ||
      t.scale.y <= 0)
    return counts;
  // A list the renderer would read out of bounds is left as it came, and
  // so is one with nothing to join.
  int draws = 0;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (std::size_t(cmd.IdxOffset) + cmd.ElemCount > std::size_t(list.IdxBuffer.Size)) return counts;
    draws += cmd.UserCallback ? 0 : 1;
  }
  if (draws < 2) return counts;

  s.items.reserve(std::size_t(list.CmdBuffer.Size));
  s.batches.reserve(std::size_t(list.CmdBuffer.Size));
  // Forward: each command joins the latest batch it can, as long as it
  // passes over nothing it touches on the way there.
  std::size_t segment = 0;  // the first batch after the latest callback
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    const int i = int(s.items.size());
    Item& item = s.items.emplace_back();
    item.cmd = cmd;
    Batch one;
    one.first = one.last = i;
    one.texture = cmd.GetTexID();
    one.vertex_base = cmd.VtxOffset;
    one.elements = cmd.ElemCount;
    if (cmd.UserCallback) {
      one.callback = true;
      s.batches.push_back(one);
      segment = s.batches.size();
      continue;
    }
    item.scissor = scissor_box(cmd.ClipRect, t);
    const std::optional<PixelBox> geometry = geometry_of(list, cmd, t);
    if (!geometry) return counts;
    item.geometry = *geometry;
    // Nothing of it reaches the screen.
    if (!item.scissor.meets(item.geometry)) {
      s.items.pop_back();
      continue;
    }
    const PixelBox g = item.geometry;
    item.area = intersect({g.x0 - 1, g.y0 - 1, g.x1 + 1, g.y1 + 1}, item.scissor);
    one.clip = cmd.ClipRect;
    one.scissor = item.scissor;
    one.geometry = item.geometry;
    one.area = item.area;
    bool joined = false;
    for (std::size_t j = s.batches.size(); j-- > segment;) {
      Batch& earlier = s.batches[j];
      if (earlier.texture == one.texture && (joined = join(s.items, earlier, one, t, earlier))) break;
      if (overlaps(s.items, earlier, one)) break;
    }
    if (!joined) s.batches.push_back(one);
  }
  // Backward: a batch left alone joins the nearest later one it can, as
  // long as it passes over nothing it touches (a label over each of a row
  // of frames that cannot join each other: the labels all move after the
  // last frame).
  int left = int(s.batches.size());
  for (std::size_t i = s.batches.size(); i-- > 0;) {
    Batch& b = s.batches[i];
    if (b.callback) continue;
    for (std::size_t j = i + 1; j < s.batches.size() && !s.batches[j].callback; ++j) {
      Batch& later = s.batches[j];
      if (later.gone) continue;
      if (later.texture == b.texture && join(s.items, b, later, t, later)) {
        b.gone = true;
        --left;
        break;
      }
      if (overlaps(s.items, b, later)) break;
    }
  }
  counts.commands_after = left;
  // A batch its clip cuts nothing off draws the same under any scissor box
  // holding it: all of them get the whole framebuffer's, so the renderer
  // changes its scissor box only around the batches a clip does cut (each
  // change costs the driver as much as a texture's).
  const ImVec4 whole = clip_around({0, 0, t.framebuffer_width, t.framebuffer_height}, t);
  if (counts.commands_after == counts.commands_before) {  // nothing joined or dropped
    for (const Batch& b : s.batches)
      if (!b.callback && !b.clip_cuts()) list.CmdBuffer[b.first].ClipRect = whole;
    return counts;
  }

  // Each batch's indices in one run, its members in their own order.
  s.indices.resize(list.IdxBuffer.Size);
  s.commands.resize(0);
  unsigned offset = 0;
  for (const Batch& b : s.batches) {
    if (b.gone) continue;
    ImDrawCmd cmd = s.items[std::size_t(b.first)].cmd;
    cmd.IdxOffset = offset;
    cmd.ElemCount = b.elements;
    if (!b.callback) cmd.ClipRect = b.clip_cuts() ? b.clip : whole;
    for (int m = b.first; m >= 0; m = s.items[std::size_t(m)].next) {
      const ImDrawCmd& own = s.items[std::size_t(m)].cmd;
      std::memcpy(s.indices.Data + offset, list.IdxBuffer.Data + own.IdxOffset, own.ElemCount * sizeof(ImDrawIdx));
      offset += own.ElemCount;
    }
    s.commands.push_back(cmd);
  }
  s.indices.resize(int(offset));
  list.IdxBuffer.swap(s.indices);
  list.CmdBuffer.swap(s.commands);
  return counts;
}

BatchCounts batch_draws(ImDrawData& data) {
  BatchCounts total;
  const DrawTarget t = draw_target_of(data);
  int indices = 0;
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const BatchCounts c = batch_draw_list(*data.CmdLists[i], t);
    total.commands_before += c.commands_before;
    total.commands_after += c.commands_after;
    indices += data.CmdLists[i]->IdxBuffer.Size;
  }
  data.TotalIdxCount = indices;
  return total;
}

void merge_draw_lists(const ImDrawData& data, ImDrawList& into) {
  into.CmdBuffer.resize(0);
  into.IdxBuffer.resize(0);
  into.VtxBuffer.resize(0);
  int vertices = 0, indices = 0, commands = 0;
  for (int i = 0; i < data.CmdListsCount; ++i) {
    vertices += data.CmdLists[i]->VtxBuffer.Size;
    indices += data.CmdLists[i]->IdxBuffer.Size;
    commands += data.CmdLists[i]->CmdBuffer.Size;
  }
  into.VtxBuffer.reserve(vertices);
  into.IdxBuffer.reserve(indices);
  into.CmdBuffer.reserve(commands);
  constexpr std::size_t kIndexable = std::size_t(1) << (8 * sizeof(ImDrawIdx));
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    const auto vertex_base = unsigned(into.VtxBuffer.Size);
    const auto index_base = unsigned(into.IdxBuffer.Size);
    // Only a list that uses no vertex offsets of its own can be rebased.
    bool rebase = std::size_t(vertex_base) + std::size_t(list.VtxBuffer.Size) <= kIndexable;
    for (const ImDrawCmd& cmd : list.CmdBuffer) rebase = rebase && cmd.VtxOffset == 0;
    into.VtxBuffer.resize(into.VtxBuffer.Size + list.VtxBuffer.Size);
    if (list.VtxBuffer.Size)
      std::memcpy(into.VtxBuffer.Data + vertex_base, list.VtxBuffer.Data, std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    into.IdxBuffer.resize(into.IdxBuffer.Size + list.IdxBuffer.Size);
    ImDrawIdx* out = into.IdxBuffer.Data + index_base;
    if (rebase) {
      for (int k = 0; k < list.IdxBuffer.Size; ++k) out[k] = ImDrawIdx(list.IdxBuffer.Data[k] + vertex_base);
    } else if (list.IdxBuffer.Size) {
      std::memcpy(out, list.IdxBuffer.Data, std::size_t(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    }
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      ImDrawCmd c = cmd;
      c.IdxOffset += index_base;
      if (!rebase) c.VtxOffset += vertex_base;
      into.CmdBuffer.push_back(c);
    }
  }
}

}  // namespace brusk::look
