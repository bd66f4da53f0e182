#pragma once
// The rule cascade: one element's computed style from its screen's sheets.
#include <span>

#include "brusk-layout/element.h"
#include "brusk-layout/sheet.h"

namespace brusk::layout {

// Every property takes the value of the strongest matching rule that sets
// it: highest specificity (* 0, kind 1, .class 2, #id 3), then the later
// rule over all sheets in order. Sides are replaced whole.
StyleDecl compute_style(const Element& element, std::span<const Sheet> sheets);

// The same choice without copies: each property points at the value in the
// winning rule (null when no rule sets it). Valid while the sheets live.
struct StyleRefs {
  const Length *width = nullptr, *height = nullptr, *min_width = nullptr, *min_height = nullptr,
               *max_width = nullptr, *max_height = nullptr;
  const float* aspect = nullptr;
  const Sides *margin = nullptr, *padding = nullptr, *inset = nullptr;
  const Length* gap = nullptr;
  const FlexDirection* direction = nullptr;
  const bool* wrap = nullptr;
  const float *grow = nullptr, *shrink = nullptr;
  const Length* basis = nullptr;
  const FlexAlign *align = nullptr, *align_self = nullptr;
  const FlexJustify* justify = nullptr;
  const PositionMode* position = nullptr;
  const std::int32_t* z = nullptr;
  const bool* hidden = nullptr;
  const std::string *fill = nullptr, *border_colour = nullptr, *text_colour = nullptr, *font = nullptr;
};
StyleRefs compute_style_refs(const Element& element, std::span<const Sheet> sheets);
StyleDecl materialize(const StyleRefs& refs);

}  // namespace brusk::layout
