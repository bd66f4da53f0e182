#pragma once
// The look kit: the shared textures frames, panels, dividers and buttons are
// drawn from, plus the two shared living panels. Built once per window;
// every texture is optional and painters fall back to plain shapes.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "look/picture.h"
#include "look/textures.h"
#include "look/ui.h"
#include "look/video.h"

namespace brusk::look {

// The four gold corner caps: top-left, top-right, bottom-left, bottom-right.
struct GoldCaps {
  std::array<Texture, 4> caps;
};

// A kit picture made into a texture the first time it is drawn: pictures only
// a later or rarer view shows cost nothing at start. Copies of the kit share
// one, so the picture is decoded and uploaded once.
class PictureOnDemand {
 public:
  PictureOnDemand() = default;
  PictureOnDemand(std::optional<std::span<const std::uint8_t>> png, std::string name);
  // The texture, made on the first call; null when there is no picture or it
  // does not decode.
  const Texture& get(UiContext& ctx) const;
  explicit operator bool() const { return state_ && state_->png.has_value(); }

 private:
  struct State {
    std::optional<std::span<const std::uint8_t>> png;
    std::string name;
    bool tried = false;
    Texture texture;
  };
  std::shared_ptr<State> state_;
};

struct LookKit {
  Texture inset;                 // "look-inset"
  Texture frame;                 // "look-frame", the eight-tile strip
  Texture white;                 // "look-white"
  Texture steel_divider;         // "look-steel-diamond-divider"
  Texture matching_rail;         // "look-divider-matching-rail"
  Texture wrought_metal;         // "look-frame-wrought-metal"
  Texture trading_post;          // "look-frame-trading-post"
  Texture trading_post_scales;   // "look-frame-trading-post-scales"
  PictureOnDemand hollowmere_bar;  // "look-bar-hollowmere", drawn once the bottom strip opens
  Texture ember;                 // "look-ember"
  std::shared_ptr<SharedPanel> steel_divider_panel;
  std::shared_ptr<SharedPanel> play_install_panel;
  std::shared_ptr<const GoldCaps> gold_caps;  // all four or none
};

// Embedded kit files (under assets/look).
namespace kit_files {
inline constexpr std::string_view kInset = "look/look-inset.tga";
inline constexpr std::string_view kFrame = "look/look-frame.tga";
inline constexpr std::string_view kWhite = "look/look-white.tga";
inline constexpr std::string_view kSteelDivider = "look/look-steel-diamond-divider.png";
inline constexpr std::string_view kMatchingRail = "look/look-divider-matching-rail.png";
inline constexpr std::string_view kWroughtMetal = "look/look-frame-wrought-metal.png";
inline constexpr std::string_view kTradingPost = "look/look-frame-trading-post.png";
inline constexpr std::string_view kTradingPostScales = "look/look-frame-trading-post-scales.png";
inline constexpr std::string_view kHollowmereBar = "look/look-bar-hollowmere.png";
inline constexpr std::string_view kEmber = "look/look-ember.tga";
// The launcher's icon, made by the start-up work under assets/icon.
inline constexpr std::string_view kProgramIcon = "icon/launcher-icon.png";
}  // namespace kit_files

// Where the kit's pictures come from: the embedded files by default; tests
// hand in their own.
struct KitSources {
  std::function<std::optional<std::span<const std::uint8_t>>(std::string_view file)> find;
  static KitSources embedded();
};

LookKit load_look_kit(UiContext& ctx);
// Starts decoding the kit's embedded pictures and the stills of the clips
// Home shows first on a worker thread, and the frame picture with its gold
// caps on another;
// called before the window opens, so load_look_kit and the first frame find
// them ready.
void decode_look_kit_ahead();
LookKit load_look_kit(UiContext& ctx, const KitSources& sources);

// A copy sharing every texture and both panels.
LookKit clone_ui_art(const LookKit& kit);

// The gold pixels of the wrought-metal frame's four corners, each in its own
// premultiplied picture; none when the picture is under 59 x 72 or a corner
// has no gold.
std::optional<std::array<ColorImage, 4>> cut_gold_caps(const RgbaPicture& wrought_metal);

// The embedded program icon (the window icon).
std::optional<RgbaPicture> program_icon();

}  // namespace brusk::look
