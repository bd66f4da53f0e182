#pragma once
// The mip chain of a texture, made on the CPU: the driver's own
// glGenerateMipmap renders every level through the rasterizer, which under
// software OpenGL costs far more than averaging the texels here.
#include <cstdint>
#include <vector>

#include "look/picture.h"

namespace brusk::look {

// The number of levels of a w x h texture's full chain, level 0 included:
// each side halves (rounding down, never below 1) until both are 1. Zero
// for an empty image.
std::uint32_t mip_level_count(std::uint32_t width, std::uint32_t height);

// The level below `image`: each side max(1, side / 2). Every texel averages
// the source texels it covers (2 x 2 where both sides are even; where a side
// is odd, three taps weighted by how much of each the texel covers), rounded,
// in premultiplied space, so a colour never exceeds its alpha and no fringe
// comes from transparent texels. A 1 x 1 or empty image comes back as is.
ColorImage next_mip_level(const ColorImage& image);

// Levels 1 to the last (1 x 1) of the chain below `base`; empty when `base`
// is 1 x 1 or empty, or holds fewer pixels than its size.
std::vector<ColorImage> mip_levels_below(const ColorImage& base);

}  // namespace brusk::look
