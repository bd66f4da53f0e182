/*
 * Finds a crest id's PNG in a fixed table of five embedded pictures and decodes it into a texture,
 * keeping one texture per crest id inside a CrestTextures object. RevavororePicture does the same
 * for its single picture, with one attempt per object. Both need the UI context only on the first,
 * decoding call.
 */
#include "brusk-net-ui/crest.h"

#include <fmt/format.h>

#include "assets/embedded.h"
#include "look/textures.h"

namespace brusk::net_ui {

std::optional<std::span<const std::uint8_t>> crest_picture(std::string_view crest_id) {
  static constexpr std::pair<std::string_view, std::string_view> kCrests[] = {
      {"emblem:revavorore", "brusk-net/crest-revavorore.png"},
      {"emblem:grimtooth", "brusk-net/crest-grimtooth.png"},
      {"emblem:restless-dead", "brusk-net/crest-restless-dead.png"},
      {"emblem:saltgrave", "brusk-net/crest-saltgrave.png"},
      {"emblem:cinder-anvil", "brusk-net/crest-cinder-anvil.png"}};
  // Linear scan with exact comparison; a listed id hands back assets::find's own result for its
  // file.
  for (const auto& [id, file] : kCrests)
    if (id == crest_id) return assets::find(file);
  return std::nullopt;
}

look::Texture CrestTextures::get(look::UiContext& ctx, std::string_view crest_id) {
  const auto picture = crest_picture(crest_id);
  // An id outside the table returns a null texture before the cache is consulted, so the cache
  // never holds more than the five table ids.
  if (!picture) return nullptr;
  // The map's transparent comparator lets the string_view be looked up without building a string.
  if (const auto it = cache_.find(crest_id); it != cache_.end()) return it->second;
  look::Texture t = look::texture_from_png(ctx, fmt::format("brusk-net-crest-{}", crest_id), *picture);
  // Whatever texture_from_png returns is kept, so a failed decode is stored and not attempted
  // again.
  cache_.emplace(std::string(crest_id), t);
  return t;
}

look::Texture RevavororePicture::get(look::UiContext& ctx) {
  if (!tried_) {
    // Set before the lookup, so a missing asset or a failed decode leaves texture_ at its default
    // for good.
    tried_ = true;
    if (const auto png = assets::find("brusk-net/revavorore.png"))
      texture_ = look::texture_from_png(ctx, "brusk-net-revavorore", *png);
  }
  return texture_;
}

}  // namespace brusk::net_ui
