#pragma once
// Small drawing helpers of the app's pop-ups.
#include <string_view>

#include "look/picture.h"
#include "look/ui.h"

namespace brusk::app {

// A label at the cursor in the given font and colour; with `wrap` it wraps
// at the region's right edge.
void label(look::Area& ui, std::string_view text, look::FontId font, look::Color32 colour, bool wrap = true);
void vertical_gap(float points);

}  // namespace brusk::app
