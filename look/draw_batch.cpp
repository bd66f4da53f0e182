#include "look/draw_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace brusk::look {
namespace {

// Far beyond any framebuffer, and safe to convert to int.
constexpr float kFar = 1e8f;

int to_int(float v) { return int(std::clamp(v, -kFar, kFar)); }
int floor_int(float v) { return int(std::floor(std::clamp(v, -kFar, kFar))); }
int ceil_int(float v) { return int(std::ceil(std::clamp(v, -kFar, kFar))); }

PixelBox unite(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
PixelBox intersect(const PixelBox& a, const PixelBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
ImVec4 unite(const ImVec4& a, const ImVec4& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}
bool same_box(const PixelBox& a, const PixelBox& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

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
  PixelBox area;      // what it can change: the geometry widened by a pixel, scissored
  bool unclipped = false;  // its scissor cuts nothing off it
  int next = -1;           // the next member of its batch
};

struct Batch {
  int first = -1, last = -1;
  bool callback = false;
  // A member its scissor cuts pins the clip rectangle; while every member
  // lies wholly inside it, the clip may grow to hold them all.
  bool fixed = false;
  ImVec4 clip{};
  PixelBox scissor, geometry, area;
  unsigned elements = 0;
};

struct Scratch {
  std::vector<Item> items;
  std::vector<Batch> batches;
  ImVector<ImDrawIdx> indices;
  ImVector<ImDrawCmd> commands;
};

void add_member(std::vector<Item>& items, Batch& b, int i) {
  items[std::size_t(b.last)].next = i;
  b.last = i;
  b.geometry = unite(b.geometry, items[std::size_t(i)].geometry);
  b.area = unite(b.area, items[std::size_t(i)].area);
  b.elements += items[std::size_t(i)].cmd.ElemCount;
}

// Joins item i to batch b when the batch's single draw call draws it as
// its own would have: same texture and vertex base, and a scissor that lets
// through exactly what its own let through of its triangles.
bool try_join(std::vector<Item>& items, Batch& b, int i, const DrawTarget& t) {
  const Item& c = items[std::size_t(i)];
  const ImDrawCmd& head = items[std::size_t(b.first)].cmd;
  if (b.callback || head.TextureId != c.cmd.TextureId || head.VtxOffset != c.cmd.VtxOffset) return false;
  if (same_box(intersect(b.scissor, c.geometry), intersect(c.scissor, c.geometry))) {
    b.fixed = b.fixed || !c.unclipped;
  } else if (b.fixed) {
    return false;
  } else if (c.unclipped) {
    // Nothing is cut off any member: the clip may grow to hold them all.
    const PixelBox all = unite(b.geometry, c.geometry);
    ImVec4 clip = unite(b.clip, c.cmd.ClipRect);
    PixelBox s = scissor_box(clip, t);
    if (!s.contains(all)) {
      clip = clip_around(all, t);
      s = scissor_box(clip, t);
      if (!s.contains(all)) return false;
    }
    b.clip = clip;
    b.scissor = s;
  } else {
    // A clipped newcomer pins the batch to its own clip, which must hold
    // every member so far.
    if (!c.scissor.contains(b.geometry)) return false;
    b.fixed = true;
    b.clip = c.cmd.ClipRect;
    b.scissor = c.scissor;
  }
  add_member(items, b, i);
  return true;
}

bool overlaps(const std::vector<Item>& items, const Batch& b, const PixelBox& area) {
  if (!b.area.meets(area)) return false;
  for (int m = b.first; m >= 0; m = items[std::size_t(m)].next)
    if (items[std::size_t(m)].area.meets(area)) return true;
  return false;
}

// The pixels a command's triangles can cover: every pixel whose centre lies
// in the bounding box of its vertices (a vertex snapped by half a pixel
// stays inside), cut to the framebuffer.
PixelBox geometry_of(const ImDrawList& list, const ImDrawCmd& cmd, const DrawTarget& t) {
  float x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
  for (unsigned k = 0; k < cmd.ElemCount; ++k) {
    const ImVec2 p = vtx[idx[k]].pos;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  const PixelBox box{floor_int((x0 - t.display_pos.x) * t.scale.x), floor_int((y0 - t.display_pos.y) * t.scale.y),
                     ceil_int((x1 - t.display_pos.x) * t.scale.x), ceil_int((y1 - t.display_pos.y) * t.scale.y)};
  return intersect(box, {0, 0, t.framebuffer_width, t.framebuffer_height});
}

bool indices_in_range(const ImDrawList& list, const ImDrawCmd& cmd) {
  return std::size_t(cmd.IdxOffset) + cmd.ElemCount <= std::size_t(list.IdxBuffer.Size) &&
         cmd.VtxOffset <= unsigned(list.VtxBuffer.Size);
}

bool vertices_in_range(const ImDrawList& list, const ImDrawCmd& cmd) {
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  const std::size_t room = std::size_t(list.VtxBuffer.Size) - cmd.VtxOffset;
  for (unsigned k = 0; k < cmd.ElemCount; ++k)
    if (std::size_t(idx[k]) >= room) return false;
  return true;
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
  thread_local Scratch s;
  BatchCounts counts;
  counts.commands_before = counts.commands_after = list.CmdBuffer.Size;
  if (t.framebuffer_width <= 0 || t.framebuffer_height <= 0 || t.scale.x <= 0 || t.scale.y <= 0) return counts;
  // A list the renderer would read out of bounds is left as it came.
  for (const ImDrawCmd& cmd : list.CmdBuffer)
    if (!indices_in_range(list, cmd) || (!cmd.UserCallback && !vertices_in_range(list, cmd))) return counts;

  s.items.clear();
  s.batches.clear();
  std::size_t segment = 0;  // the first batch after the latest callback
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    const int i = int(s.items.size());
    Item& item = s.items.emplace_back();
    item.cmd = cmd;
    if (cmd.UserCallback) {
      Batch& b = s.batches.emplace_back();
      b.first = b.last = i;
      b.callback = true;
      b.elements = cmd.ElemCount;
      segment = s.batches.size();
      continue;
    }
    item.scissor = scissor_box(cmd.ClipRect, t);
    item.geometry = cmd.ElemCount ? geometry_of(list, cmd, t) : PixelBox{};
    // Nothing of it reaches the screen.
    if (!item.scissor.meets(item.geometry)) {
      s.items.pop_back();
      continue;
    }
    item.unclipped = item.scissor.contains(item.geometry);
    const PixelBox g = item.geometry;
    item.area = intersect({g.x0 - 1, g.y0 - 1, g.x1 + 1, g.y1 + 1}, item.scissor);
    // It joins the latest batch it can, as long as it passes over nothing
    // it touches on the way there.
    bool joined = false;
    for (std::size_t j = s.batches.size(); j-- > segment;) {
      if (try_join(s.items, s.batches[j], i, t)) {
        joined = true;
        break;
      }
      if (overlaps(s.items, s.batches[j], s.items[std::size_t(i)].area)) break;
    }
    if (joined) continue;
    const Item& c = s.items[std::size_t(i)];
    Batch& b = s.batches.emplace_back();
    b.first = b.last = i;
    b.fixed = !c.unclipped;
    b.clip = c.cmd.ClipRect;
    b.scissor = c.scissor;
    b.geometry = c.geometry;
    b.area = c.area;
    b.elements = c.cmd.ElemCount;
  }
  counts.commands_after = int(s.batches.size());
  if (counts.commands_after == counts.commands_before) return counts;  // nothing joined or dropped

  // Each batch's indices in one run, its members in their own order.
  s.indices.resize(list.IdxBuffer.Size);
  s.commands.resize(0);
  unsigned offset = 0;
  for (const Batch& b : s.batches) {
    ImDrawCmd cmd = s.items[std::size_t(b.first)].cmd;
    cmd.IdxOffset = offset;
    cmd.ElemCount = b.elements;
    if (!b.callback) cmd.ClipRect = b.clip;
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

}  // namespace brusk::look
