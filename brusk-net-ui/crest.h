#pragma once
// Guild crests: the five crest pictures the program carries, decoded once per
// window on first use; a crest id it does not carry has no texture and the
// caller draws its own fallback.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "look/ui.h"

namespace brusk::net_ui {

// The embedded PNG of a crest id (compared byte for byte), or none.
std::optional<std::span<const std::uint8_t>> crest_picture(std::string_view crest_id);

// One window's decoded crests, a failed decode remembered as none.
class CrestTextures {
 public:
  look::Texture get(look::UiContext& ctx, std::string_view crest_id);
  std::size_t decoded() const { return cache_.size(); }

 private:
  std::map<std::string, look::Texture, std::less<>> cache_;
};

// The Revavorore picture behind its rail plate: decoded once; a failure is
// remembered.
class RevavororePicture {
 public:
  look::Texture get(look::UiContext& ctx);

 private:
  bool tried_ = false;
  look::Texture texture_;
};

}  // namespace brusk::net_ui
