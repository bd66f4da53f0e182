#pragma once
// Where the sign-in screen puts its parts: numbers from the
// launcher-gatehouse sheet, scaled with the window; card and logo are moved
// in and shrunk only when they do not fit, grow for the form, slide for
// "Make an account" and rise for the knock.
#include <optional>

#include "look/ui.h"

namespace brusk::gatehouse {

inline constexpr float kPlaqueAspect = 0.33271718f;  // the plaque picture's height over width

struct GatehouseNumbers {
  float window_w = 1280, window_h = 760;
  float card_w = 452, card_h = 424;
  float card_x = 35, card_y = 144.9f;
  float card_scale = 1.217f;
  float logo_x = 250.3f, logo_y = 19.3f;
  float logo_scale = 1.48f;
  float logo_square = 112;
  float logo_inset_x = 15.5f, logo_inset_y = 17.5f;
  float logo_seen_w = 79.5f, logo_seen_h = 77;
  float plaque_w = 330;
  float panel_top = 52;
  float form_side = 46;
  float plate_y = 0.62f, plate_w = 0.74f;
  float form_gap = 6, foot_pad = 18, footer = 40, form_least = 24;
  float rule_gap = 6, rule_h = 14, line_gap = 10;
  float close = 26, close_inset = 18, close_more = 8;
  float top_shade = 80, foot_shade = 0.3f;
  float strip_h = 36;
  float row_top = 6, row_foot = 34, row_right = 8, row_clear = 12;
  float top_row = 40;
  float slide = 0.42f;
  float logo_clear = 8, knock_clear = 24;
};

// The numbers of the embedded launcher-gatehouse sheet; a missing key keeps
// the fallback above.
GatehouseNumbers gatehouse_numbers();
// The same record under the name the shell knows it by.
inline GatehouseNumbers gatehouse_layout() { return gatehouse_numbers(); }

struct ScreenInputs {
  look::Rect raw;            // the window's content rectangle
  float eased_slide = 0;     // e, 0 (normal card) to 1 (tall card)
  float knock = 0;           // 0 to 1
  float normal_height = 0;   // the form's wanted height at 100 %, normal card
  float tall_height = 0;     // the same for the tall card
};

struct ScreenPlaces {
  look::Rect scene, inner;
  bool portrait = false;
  float s = 1, cs = 1, ls = 1;
  look::Rect group;          // card and logo's visible part, placed, before growth
  float row_left = 0;        // the top row's left edge
  float normal_top = 0;      // the normal card's top
  float tall_top = 0;
  float tall_scale = 1;
  float form_scale = 1;
  look::Rect card;           // after growth, slide and lift
  look::Rect logo_square;    // the whole logo picture, after slide and lift
  look::Rect plaque, panel, form, close;
};

ScreenPlaces place_screen(const GatehouseNumbers& n, const ScreenInputs& in);

// The "Make an account" slide's progress.
struct SlideState {
  float progress = 0;
  std::optional<double> last_time;
};
// Moves the progress toward the target (1 for the tall card) by dt / slide;
// the first frame, a backward step or a gap of 0.25 s or more jumps. True
// while progress and target still differ.
bool step_slide(SlideState& slide, bool tall, double now, float slide_seconds);
float ease_slide(float p);

// Takes the form's measured height h (at 100 %) into the kept value; true
// when it was replaced. `shrunk_tall`: the tall form is drawn below its full
// scale, where small changes are ignored so the card does not jitter.
bool learn_form_height(float& kept, float h, bool shrunk_tall);

}  // namespace brusk::gatehouse
