#pragma once
// What the last headless frame drew, read back from ImGui's draw data.
#include <imgui.h>

#include <algorithm>
#include <vector>

#include "look/ui.h"

namespace brusk::app::social::testing {

// How many corners of the picture's quads the last frame drew inside `area`.
inline int picture_corners_in(const look::Texture& picture, look::Rect area) {
  int n = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != picture->imgui_id()) continue;
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& v = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
        n += area.contains(v.pos) ? 1 : 0;
      }
    }
  }
  return n;
}

// The rectangles of the pictures (anything drawn from a texture but the
// font atlas; only from `only`, when given) the last headless frame drew,
// cut to their clips.
inline std::vector<look::Rect> pictures_drawn(const look::Texture& only = {}) {
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  std::vector<look::Rect> out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId == atlas->TexID || cmd.TextureId == nullptr) continue;
      if (only && cmd.TextureId != only->imgui_id()) continue;
      const look::Rect clip{{cmd.ClipRect.x, cmd.ClipRect.y}, {cmd.ClipRect.z, cmd.ClipRect.w}};
      for (unsigned i = 0; i + 5 < cmd.ElemCount; i += 6) {
        look::Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (unsigned k = 0; k < 6; ++k) {
          const ImVec2 v = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i + k]].pos;
          r = {{std::min(r.min.x, v.x), std::min(r.min.y, v.y)}, {std::max(r.max.x, v.x), std::max(r.max.y, v.y)}};
        }
        r = r.intersect(clip);
        if (r.is_positive()) out.push_back(r);
      }
    }
  }
  return out;
}

}  // namespace brusk::app::social::testing
