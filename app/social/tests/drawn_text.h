#pragma once
// The texts the last headless frame drew, read back from ImGui's draw data:
// each glyph quad is matched to its glyph in the font atlas.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "brusk-basics/text.h"
#include "look/ui.h"

namespace brusk::app::social::testing {

// Each glyph quad of the last frame, as the corners of its first triangle
// (top left and bottom right) and its draw command.
template <class Visit>
void for_each_glyph_quad(Visit&& visit) {
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != atlas->TexID) continue;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert& a = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
        const ImDrawVert& c = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i + 2]];
        if (a.uv.x == c.uv.x || a.uv.y == c.uv.y) continue;  // a plain shape
        visit(cmd, a, c);
      }
    }
  }
}

// The smallest size, in points, of the text the last headless frame drew:
// the glyph's font and the quad's stretch give the size it was drawn at.
inline float smallest_text_drawn() {
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  float smallest = 1e9f;
  for_each_glyph_quad([&](const ImDrawCmd&, const ImDrawVert& a, const ImDrawVert& c) {
    for (const ImFont* font : atlas->Fonts)
      for (const ImFontGlyph& g : font->Glyphs)
        if (g.U0 == a.uv.x && g.V0 == a.uv.y && g.U1 == c.uv.x && g.V1 == c.uv.y && g.Y1 > g.Y0)
          smallest = std::min(smallest, font->FontSize * (c.pos.y - a.pos.y) / (g.Y1 - g.Y0));
  });
  return smallest;
}

// What shows of every glyph the last headless frame drew: its rectangle cut
// to its draw command's clip.
inline std::vector<look::Rect> glyphs_drawn() {
  std::vector<look::Rect> out;
  for_each_glyph_quad([&](const ImDrawCmd& cmd, const ImDrawVert& a, const ImDrawVert& c) {
    const look::Rect quad{{std::min(a.pos.x, c.pos.x), std::min(a.pos.y, c.pos.y)},
                          {std::max(a.pos.x, c.pos.x), std::max(a.pos.y, c.pos.y)}};
    const look::Rect shown = quad.intersect({{cmd.ClipRect.x, cmd.ClipRect.y}, {cmd.ClipRect.z, cmd.ClipRect.w}});
    if (shown.is_positive()) out.push_back(shown);
  });
  return out;
}

// One line of text as the last headless frame drew it, read back from its
// glyph quads alone: the glyphs of one line share a draw command, a font
// size and the line's top, and stand left to right.
struct DrawnLine {
  std::string text;  // its drawn characters (spaces draw nothing)
  float size = 0;    // the points it was drawn at
  std::vector<look::Rect> glyphs;  // each glyph's ink quad, cut to its clip
  look::Rect rect() const {
    look::Rect r = glyphs.front();
    for (const auto& g : glyphs) r = {{std::min(r.min.x, g.min.x), std::min(r.min.y, g.min.y)},
                                      {std::max(r.max.x, g.max.x), std::max(r.max.y, g.max.y)}};
    return r;
  }
};

inline std::vector<DrawnLine> lines_drawn() {
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  std::map<std::pair<float, float>, std::pair<const ImFont*, const ImFontGlyph*>> by_uv;
  for (const ImFont* font : atlas->Fonts)
    for (const ImFontGlyph& g : font->Glyphs)
      if (g.Y1 > g.Y0) by_uv.emplace(std::pair{g.U0, g.V0}, std::pair{font, &g});
  std::vector<DrawnLine> out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != atlas->TexID) continue;
      const look::Rect clip{{cmd.ClipRect.x, cmd.ClipRect.y}, {cmd.ClipRect.z, cmd.ClipRect.w}};
      bool fresh = true;
      float top = 0, last_x = 0;
      for (unsigned i = 0; i + 5 < cmd.ElemCount; i += 3) {
        const ImDrawVert& a = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
        const ImDrawVert& c = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i + 2]];
        const auto found = by_uv.find({a.uv.x, a.uv.y});
        if (a.uv.x == c.uv.x || a.uv.y == c.uv.y || found == by_uv.end()) {
          fresh = true;  // a plain shape between texts
          continue;
        }
        const auto [font, g] = found->second;
        const float scale = (c.pos.y - a.pos.y) / (g->Y1 - g->Y0);
        const float size = font->FontSize * scale;
        const float line_top = a.pos.y - g->Y0 * scale;
        if (fresh || std::abs(line_top - top) > 0.5f || std::abs(size - out.back().size) > 0.05f || a.pos.x < last_x - 0.5f)
          out.push_back({"", size, {}});
        fresh = false;
        top = line_top;
        last_x = a.pos.x;
        basics::append_utf8(out.back().text, char32_t(g->Codepoint));
        const look::Rect quad{{std::min(a.pos.x, c.pos.x), std::min(a.pos.y, c.pos.y)},
                              {std::max(a.pos.x, c.pos.x), std::max(a.pos.y, c.pos.y)}};
        out.back().glyphs.push_back(quad.intersect(clip));
        i += 3;  // the quad's second triangle
      }
    }
  }
  // A glyph cut away by its clip does not show.
  for (auto& line : out)
    std::erase_if(line.glyphs, [](const look::Rect& g) { return !g.is_positive(); });
  std::erase_if(out, [](const DrawnLine& line) { return line.glyphs.empty(); });
  return out;
}

}  // namespace brusk::app::social::testing
