#pragma once
// The lookups every launcher page uses: one sized number by screen and key,
// or a whole screen solved into rectangles.
#include <memory>
#include <optional>
#include <string_view>

#include "brusk-layout/inputs.h"
#include "brusk-layout/load.h"
#include "brusk-layout/solve.h"

namespace brusk::layout {

// A rectangle in window points as left, top, right, bottom.
struct LayoutRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  bool operator==(const LayoutRect&) const = default;
};

// The [var] number `key` of the screen's sheets (a later sheet wins), or the
// fallback when the screen or the key is missing.
float sheet_var(std::string_view screen_id, std::string_view key, float fallback);
// The same without a fallback: nothing when the screen or the key is missing.
std::optional<float> sheet_var(std::string_view screen_id, std::string_view key);

// The screen solved in the rectangle, or null when it cannot be had or
// solved (the caller then draws with its own sizes). The solve is shared with
// the memo of recent solves, not copied: pages ask for it on every frame.
std::shared_ptr<const LaidOut> lay_out_sheet(std::string_view screen_id, const LayoutRect& rect, const LayoutInputs& inputs);

// The first entry of the id as a rectangle; (0, 0, 0, 0) without one.
LayoutRect element_rect(const LaidOut& laid_out, std::string_view id);

// The app's twins over its own registration (play corner and bottom bar).
std::optional<float> play_corner_var(std::string_view key);
std::shared_ptr<const LaidOut> lay_out_app_sheet(std::string_view screen_id, const LayoutRect& rect, const LayoutInputs& inputs);

}  // namespace brusk::layout
