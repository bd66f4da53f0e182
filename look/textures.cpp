#include "look/textures.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "assets/embedded.h"
#include "look/tga.h"

namespace brusk::look {

namespace {

// Pictures decoded ahead, by where their bytes are. Shared with the worker,
// which may outlive a caller's interest in them.
struct Ahead {
  std::mutex mutex;
  std::condition_variable done;
  std::map<const std::uint8_t*, std::optional<ColorImage>> ready;
  std::map<const std::uint8_t*, std::size_t> pending;  // pointer -> size
};

std::shared_ptr<Ahead> ahead() {
  static const auto shared = std::make_shared<Ahead>();
  return shared;
}

// Embedded pictures are decoded once into a texture: their file's pages go
// back to the system as soon as they are decoded.
std::optional<ColorImage> decode_png_image(std::span<const std::uint8_t> png) {
  auto picture = decode_png_rgba(png);
  assets::release(png);
  if (!picture) return std::nullopt;
  return ColorImage::from_picture(*picture);
}

// The picture decoded ahead for these bytes, waiting while it is being
// decoded; none when it was never asked for (or was taken already).
std::optional<std::optional<ColorImage>> take_ahead(std::span<const std::uint8_t> png) {
  auto state = ahead();
  std::unique_lock lock(state->mutex);
  const std::uint8_t* key = png.data();
  state->done.wait(lock, [&] { return !state->pending.contains(key); });
  auto node = state->ready.extract(key);
  if (node.empty()) return std::nullopt;
  return std::optional<std::optional<ColorImage>>(std::in_place, std::move(node.mapped()));
}

}  // namespace

void decode_pngs_ahead(std::vector<std::span<const std::uint8_t>> pngs) {
  auto state = ahead();
  {
    std::lock_guard lock(state->mutex);
    std::erase_if(pngs, [&](const auto& png) {
      return png.empty() || state->pending.contains(png.data()) || state->ready.contains(png.data());
    });
    for (const auto& png : pngs) state->pending[png.data()] = png.size();
  }
  if (pngs.empty()) return;
  auto work = [state, pngs] {
    for (const auto& png : pngs) {
      auto image = decode_png_image(png);
      {
        std::lock_guard lock(state->mutex);
        state->ready[png.data()] = std::move(image);
        state->pending.erase(png.data());
      }
      state->done.notify_all();
    }
  };
  try {
    std::thread(work).detach();
  } catch (const std::system_error&) {
    work();  // no thread to be had: decoded here, now
  }
}

ColorImage fit_max_texture_side(UiContext& ctx, ColorImage image) {
  return fit_max_texture_side(std::move(image), ctx.textures().max_texture_side());
}

Texture load_texture_named(UiContext& ctx, std::string_view name, ColorImage image, Sampling sampling) {
  return load_texture_owned_name(ctx, std::string(name), std::move(image), sampling);
}

Texture load_texture_owned_name(UiContext& ctx, std::string name, ColorImage image, Sampling sampling) {
  ColorImage fitted = fit_max_texture_side(ctx, std::move(image));
  const bool white = !fitted.pixels.empty() && std::all_of(fitted.pixels.begin(), fitted.pixels.end(), [](Color32 c) {
    return c == Color32::rgb(255, 255, 255);
  });
  Texture texture = ctx.textures().upload(std::move(name), fitted, sampling);
  if (texture) texture->solid_white = white;
  return texture;
}

Texture texture_from_png(UiContext& ctx, std::string_view name, std::span<const std::uint8_t> png) {
  auto ready = take_ahead(png);
  auto image = ready ? std::move(*ready) : decode_png_image(png);
  if (!image) return nullptr;
  return load_texture_named(ctx, name, std::move(*image), kLinearMipmapped);
}

Texture texture_from_tga(UiContext& ctx, std::string_view name, std::span<const std::uint8_t> tga) {
  auto picture = decode_tga_rgba(tga);
  assets::release(tga);
  if (!picture) return nullptr;
  return load_texture_named(ctx, name, ColorImage::from_picture(*picture), kLinearMipmapped);
}

Texture kit_tga_texture(UiContext& ctx, std::string_view name, std::span<const std::uint8_t> tga, bool require_strip,
                        Sampling sampling) {
  auto picture = decode_tga_rgba(tga);
  assets::release(tga);
  if (!picture) return nullptr;
  if (require_strip && std::uint64_t(picture->width) != 8ull * picture->height) return nullptr;
  return load_texture_named(ctx, name, ColorImage::from_picture(*picture), sampling);
}

}  // namespace brusk::look
