#pragma once
// The living backdrop behind the launcher: faceted stone tiles that shimmer,
// a dark vignette and 75 drifting dust motes, rebuilt every frame from fixed
// integer hashes and the clock, so the same size and time always give the
// same picture.
#include <array>
#include <cstdint>

#include "brusk-color-pick/theme_colours.h"
#include "brusk-news/theme_files.h"
#include "look/ui.h"

namespace brusk::shell {

struct ShellState;

// A float in [0, 1) from a 32-bit number.
float backdrop_hash(std::uint32_t n);

// The tiles are painted in the backdrop colour's three shades
// (color_pick::backdrop_shades), darkest first.
using Shade = color_pick::Shade;

// Animation time: seconds since the start (0 before it) times 1.65.
float backdrop_time(double seconds_since_start);

look::Mesh backdrop_tiles(look::Rect inner, float time, const std::array<Shade, 3>& shades);
look::Mesh backdrop_vignette(look::Rect inner);
look::Mesh backdrop_dust(look::Rect inner, float time, news::Rgb dust);

// Paints the three meshes clipped to the inner rectangle and asks for the
// next frame in 50 ms while the window is shown.
void paint_backdrop(look::Area& ui, const ShellState& state, look::Rect inner);

}  // namespace brusk::shell
