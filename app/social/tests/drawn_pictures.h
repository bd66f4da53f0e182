#pragma once
// What the last headless frame drew, read back from ImGui's draw data.
#include <imgui.h>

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

}  // namespace brusk::app::social::testing
