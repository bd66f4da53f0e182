#pragma once
// Texture loaders: every picture becomes a texture of the window's store
// through these, shrunk first to the driver's largest texture side.
#include <cstdint>
#include <span>
#include <vector>
#include <string>

#include "look/picture.h"
#include "look/ui.h"

namespace brusk::look {

// The image shrunk to the store's largest texture side (unchanged when it fits).
ColorImage fit_max_texture_side(UiContext& ctx, ColorImage image);

Texture load_texture_named(UiContext& ctx, std::string_view name, ColorImage image, Sampling sampling);
// The same, taking over a name the caller built.
Texture load_texture_owned_name(UiContext& ctx, std::string name, ColorImage image, Sampling sampling);

// Decode, then upload with linear filters, clamp and linear mipmaps; null
// when the bytes do not decode.
Texture texture_from_png(UiContext& ctx, std::string_view name, std::span<const std::uint8_t> png);

// Starts decoding these PNGs (embedded, living as long as the program) on a
// worker thread, so a window that is still opening does not wait for them
// later: texture_from_png takes a picture decoded ahead instead of decoding
// it again, and waits for one still being decoded. Each is taken once.
void decode_pngs_ahead(std::vector<std::span<const std::uint8_t>> pngs);
Texture texture_from_tga(UiContext& ctx, std::string_view name, std::span<const std::uint8_t> tga);

// A kit TGA with the caller's sampling; with `require_strip` the picture
// must be exactly eight times as wide as high.
Texture kit_tga_texture(UiContext& ctx, std::string_view name, std::span<const std::uint8_t> tga, bool require_strip,
                        Sampling sampling);

}  // namespace brusk::look
