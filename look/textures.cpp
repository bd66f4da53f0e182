#include "look/textures.h"

#include "look/tga.h"

namespace brusk::look {

ColorImage fit_max_texture_side(UiContext& ctx, ColorImage image) {
  return fit_max_texture_side(std::move(image), ctx.textures().max_texture_side());
}

Texture load_texture_named(UiContext& ctx, std::string_view name, ColorImage image, Sampling sampling) {
  return load_texture_owned_name(ctx, std::string(name), std::move(image), sampling);
}

Texture load_texture_owned_name(UiContext& ctx, std::string name, ColorImage image, Sampling sampling) {
  ColorImage fitted = fit_max_texture_side(ctx, std::move(image));
  return ctx.textures().upload(std::move(name), fitted, sampling);
}

Texture texture_from_png(UiContext& ctx, std::string_view name, std::span<const std::uint8_t> png) {
  auto picture = decode_png_rgba(png);
  if (!picture) return nullptr;
  return load_texture_named(ctx, name, ColorImage::from_picture(*picture), kLinearMipmapped);
}

Texture texture_from_tga(UiContext& ctx, std::string_view name, std::span<const std::uint8_t> tga) {
  auto picture = decode_tga_rgba(tga);
  if (!picture) return nullptr;
  return load_texture_named(ctx, name, ColorImage::from_picture(*picture), kLinearMipmapped);
}

Texture kit_tga_texture(UiContext& ctx, std::string_view name, std::span<const std::uint8_t> tga, bool require_strip,
                        Sampling sampling) {
  auto picture = decode_tga_rgba(tga);
  if (!picture) return nullptr;
  if (require_strip && std::uint64_t(picture->width) != 8ull * picture->height) return nullptr;
  return load_texture_named(ctx, name, ColorImage::from_picture(*picture), sampling);
}

}  // namespace brusk::look
