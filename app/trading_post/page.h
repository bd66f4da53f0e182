#pragma once
// The Trading Post page as the shell shows it: whether the player may use
// it now and on which market, the screen of a frame (header, divider, the
// open tab, the tab strip and the notice line), and the closed page: the
// same screen greyed and unusable under a tilted "Not yet open" sign.
#include <cstdint>
#include <optional>

#include "app/trading_post/state.h"
#include "brusk-pass/role_display.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app::trading_post {

struct PageDecision {
  bool open = false;
  bool sample = false;
};
// A dev role (or no role in a developer build) is staff; staff and previews
// get the sample market; a live market is open to everybody.
PageDecision decide_page(std::optional<pass::DisplayRole> role, bool developer_build, bool preview, bool market_live);

// The whole screen for one frame in `page`.
void trading_post_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, bool sample, look::Rect page);

// Greys what was drawn since `begin_greying`: every vertex added to the
// current window's list, and every window begun since.
struct GreyMark {
  int vertices = 0;
  int indices = 0;
  int commands = 0;
  int windows = 0;
};
GreyMark begin_greying();
void grey_since(const GreyMark& mark);

// The closed page's screen: drawn in a disabled scope on the closed market,
// then greyed; the mark of what it drew.
GreyMark closed_screen(TradingPostState& state, look::Area& ui, const look::LookKit& kit, look::Rect page);
// The tilted "Not yet open" sign over a page.
void paint_sign(look::Area& ui, const look::LookKit& kit, look::Rect page);

// The page entry: the screen, or the closed page.
void trading_post_page(TradingPostState& state, look::Area& ui, const look::LookKit& kit, PageDecision decision);

// The "Not yet open" sign's size in a page: width, height, text size; none
// when the page is too small for one.
struct SignSize {
  float width = 0;
  float height = 0;
  float text = 0;
};
std::optional<SignSize> sign_size(float page_width, float page_height);

// A colour of the closed page made grey: the luminance times `factor`,
// held within 0 and the colour's alpha.
std::uint32_t grey_colour(std::uint32_t packed, float factor);


}  // namespace brusk::app::trading_post
