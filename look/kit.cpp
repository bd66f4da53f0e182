/*
 * Builds the look kit's textures from bytes a lookup function supplies, by default the embedded
 * assets. The wrought-metal frame picture is decoded once into a texture image and four gold
 * corner caps. decode_look_kit_ahead can park that decode in a static future; load_look_kit takes
 * it when it was started for the same bytes, and otherwise decodes on the spot. PictureOnDemand
 * keeps its bytes in shared state and makes its texture at the first get. A file that is not found
 * leaves its texture unset while the rest of the kit still loads.
 */
#include "look/kit.h"

#include <algorithm>
#include <future>
#include <system_error>

#include "assets/embedded.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/video.h"

namespace brusk::look {

KitSources KitSources::embedded() {
  return {[](std::string_view file) { return assets::find(file); }};
}

// Each corner c (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) is scanned over 72 rows
// by 59 columns measured inward from that corner, cut to the triangle j + l <= kLimit[c]. The
// first pass finds the bounding box of the gold texels and the second copies them into a picture
// of exactly that box. A corner without gold makes the whole result nullopt.
std::optional<std::array<ColorImage, 4>> cut_gold_caps(const RgbaPicture& pic) {
  const std::int64_t W = pic.width, H = pic.height;
  // Keeps every window index inside the picture and the buffer long enough for W * H texels before
  // any index is formed; the 64-bit sides keep W * H * 4 from overflowing.
  if (W < 59 || H < 72 || pic.pixels.size() < std::size_t(W * H * 4)) return std::nullopt;
  static constexpr int kLimit[4] = {92, 93, 86, 87};
  std::array<ColorImage, 4> caps;
  for (int c = 0; c < 4; ++c) {
    const bool bottom = c >= 2, right = c % 2 == 1;
    // Mirrors a corner-relative step from the bottom or right edge: for c = 3 in a 100 x 80
    // picture, step (0, 0) is row 79, column 99.
    auto at = [&](int j, int l) {
      const std::int64_t row = bottom ? H - 1 - j : j;
      const std::int64_t col = right ? W - 1 - l : l;
      return std::pair{row, col};
    };
    auto gold = [&](std::int64_t row, std::int64_t col) {
      const std::uint8_t* p = &pic.pixels[std::size_t(row * W + col) * 4];
      // Gold means not fully transparent with red above blue by more than 15: (200, 150, 180, 255)
      // passes since 200 > 195, while (190, 150, 180, 255) does not.
      return p[3] != 0 && int(p[2]) + 15 < int(p[0]);
    };
    std::int64_t min_r = H, max_r = -1, min_c = W, max_c = -1;
    for (int j = 0; j < 72; ++j)
      for (int l = 0; l < 59 && j + l <= kLimit[c]; ++l) {
        auto [row, col] = at(j, l);
        if (!gold(row, col)) continue;
        min_r = std::min(min_r, row), max_r = std::max(max_r, row);
        min_c = std::min(min_c, col), max_c = std::max(max_c, col);
      }
    if (max_r < 0) return std::nullopt;
    ColorImage& cap = caps[std::size_t(c)];
    cap.width = std::uint32_t(max_c - min_c + 1);
    cap.height = std::uint32_t(max_r - min_r + 1);
    cap.source_width = float(cap.width);
    cap.source_height = float(cap.height);
    // Texels inside the box that are not gold stay transparent; a lone gold texel gives a 1 x 1
    // cap.
    cap.pixels.assign(std::size_t(cap.width) * cap.height, Color32::transparent());
    for (int j = 0; j < 72; ++j)
      for (int l = 0; l < 59 && j + l <= kLimit[c]; ++l) {
        auto [row, col] = at(j, l);
        if (!gold(row, col)) continue;
        const std::uint8_t* p = &pic.pixels[std::size_t(row * W + col) * 4];
        cap.pixels[std::size_t(row - min_r) * cap.width + std::size_t(col - min_c)] =
            Color32::from_straight(p[0], p[1], p[2], p[3]);
      }
  }
  return caps;
}

// All state sits behind one shared_ptr, so every copy of a kit refers to the same tried flag and
// texture.
PictureOnDemand::PictureOnDemand(std::optional<std::span<const std::uint8_t>> png, std::string name)
    : state_(std::make_shared<State>(State{png, std::move(name), false, nullptr})) {}

// An object built by default has no state and, like one without bytes, gets the static empty
// texture. tried is set before texture_from_png, so a picture that fails to decode is attempted
// once rather than on every frame.
const Texture& PictureOnDemand::get(UiContext& ctx) const {
  static const Texture none;
  if (!state_ || !state_->png) return none;
  if (!state_->tried) {
    state_->tried = true;
    state_->texture = texture_from_png(ctx, state_->name, *state_->png);
  }
  return state_->texture;
}

namespace {

using CapImages = std::optional<std::array<ColorImage, 4>>;

// The frame picture, decoded once for both its texture (premultiplied) and
// its gold caps (cut from the straight colours).
struct FramePicture {
  std::optional<ColorImage> image;
  int middle_repeats = 1;
  CapImages caps;
};

// A picture that does not decode gives no image and no caps. The caps are cut from the decoded
// straight colours before the picture is converted and its edge middles repeated by the slices of
// frame_slices(0).
FramePicture decode_frame_picture(std::span<const std::uint8_t> png) {
  auto pic = decode_png_rgba(png);
  if (!pic) return {};
  FramePicture out;
  out.caps = cut_gold_caps(*pic);
  const FrameSlices slices = frame_slices(0);
  out.image = repeat_edge_middles(ColorImage::from_picture(*pic), slices, kFrameMiddleRepeats);
  if (out.image->width != pic->width) out.middle_repeats = kFrameMiddleRepeats;
  return out;
}

// The frame picture decoded on a worker while the window opens, for the
// bytes at `png`; taken once, by the interface thread.
struct FrameAhead {
  const std::uint8_t* png = nullptr;
  std::future<FramePicture> picture;
};

FrameAhead& frame_ahead() {
  static FrameAhead ahead;
  return ahead;
}

FramePicture take_frame_picture(std::span<const std::uint8_t> png) {
  FrameAhead& ahead = frame_ahead();
  // A matching address ties the future to these bytes, and valid() is false when nothing was
  // started or the result was already taken; get() waits for the worker to finish.
  if (ahead.png == png.data() && ahead.picture.valid()) {
    ahead.png = nullptr;
    return ahead.picture.get();
  }
  return decode_frame_picture(png);
}

}  // namespace

LookKit load_look_kit(UiContext& ctx) { return load_look_kit(ctx, KitSources::embedded()); }

void decode_look_kit_ahead() {
  std::vector<std::span<const std::uint8_t>> pngs;
  for (std::string_view file :
       {kit_files::kSteelDivider, kit_files::kTradingPost, kit_files::kTradingPostScales, kit_files::kMatchingRail})
    if (auto b = assets::find(file)) pngs.push_back(*b);
  for (LivingClip clip : {LivingClip::PlayInstallLight, LivingClip::HomePortraitLiving, LivingClip::WelcomeAmbient,
                          LivingClip::WelcomeChildren, LivingClip::TradingPostLivingPanel})
    if (auto b = clip_still_png(clip)) pngs.push_back(*b);
  decode_pngs_ahead(std::move(pngs));
  // The frame picture gives its texture and its gold caps from one decode,
  // on a worker beside the one above.
  if (auto b = assets::find(kit_files::kWroughtMetal); b && !frame_ahead().picture.valid()) {
    try {
      // std::async throws std::system_error when it cannot start a thread; the assignment then
      // never happens and the slot stays empty, so take_frame_picture falls back.
      frame_ahead() = {b->data(), std::async(std::launch::async, [png = *b] { return decode_frame_picture(png); })};
    } catch (const std::system_error&) {
      // No thread to spare: the kit decodes it itself.
    }
  }
}

// With no find function every lookup yields nothing, and the kit comes back with its textures
// unset.
LookKit load_look_kit(UiContext& ctx, const KitSources& sources) {
  LookKit kit;
  auto bytes = [&](std::string_view file) { return sources.find ? sources.find(file) : std::nullopt; };
  auto tga = [&](std::string_view file, std::string_view name, bool strip, Sampling s) -> Texture {
    auto b = bytes(file);
    return b ? kit_tga_texture(ctx, name, *b, strip, s) : nullptr;
  };
  auto png = [&](std::string_view file, std::string_view name) -> Texture {
    auto b = bytes(file);
    return b ? texture_from_png(ctx, name, *b) : nullptr;
  };
  kit.inset = tga(kit_files::kInset, "look-inset", false, kLinearMipmapped);
  kit.frame = tga(kit_files::kFrame, "look-frame", true,
                  {Filter::Linear, Filter::Linear, Wrap::Repeat, MipmapFilter::Linear});
  kit.white = tga(kit_files::kWhite, "look-white", false,
                  {Filter::Nearest, Filter::Nearest, Wrap::ClampToEdge, MipmapFilter::None});
  kit.steel_divider = png(kit_files::kSteelDivider, "look-steel-diamond-divider");
  kit.matching_rail = png(kit_files::kMatchingRail, "look-divider-matching-rail");
  if (auto b = bytes(kit_files::kWroughtMetal)) {
    FramePicture frame = take_frame_picture(*b);
    // Released only after take_frame_picture returns, when the decode it used has finished with
    // the bytes.
    assets::release(*b);
    if (frame.image) {
      kit.wrought_metal = load_texture_named(ctx, "look-frame-wrought-metal", std::move(*frame.image), kLinearMipmapped);
      if (kit.wrought_metal) kit.wrought_metal->middle_repeats = frame.middle_repeats;
    }
    if (frame.caps) {
      auto set = std::make_shared<GoldCaps>();
      for (int i = 0; i < 4; ++i)
        set->caps[std::size_t(i)] = load_texture_owned_name(ctx, "look-frame-gold-cap-" + std::to_string(i),
                                                            std::move((*frame.caps)[std::size_t(i)]), kLinearMipmapped);
      kit.gold_caps = std::move(set);
    }
  }
  kit.trading_post = png(kit_files::kTradingPost, "look-frame-trading-post");
  kit.trading_post_scales = png(kit_files::kTradingPostScales, "look-frame-trading-post-scales");
  // Only the bytes are kept here; the picture is decoded at its first get, and missing bytes leave
  // it false.
  kit.hollowmere_bar = PictureOnDemand(bytes(kit_files::kHollowmereBar), "look-bar-hollowmere");
  if (auto b = bytes(kit_files::kEmber)) kit.ember = texture_from_tga(ctx, "look-ember", *b);
  kit.steel_divider_panel = std::make_shared<SharedPanel>(LivingClip::SteelDividerLiving);
  kit.play_install_panel = std::make_shared<SharedPanel>(LivingClip::PlayInstallLight);
  return kit;
}

LookKit clone_ui_art(const LookKit& kit) { return kit; }

std::optional<RgbaPicture> program_icon() {
  auto b = assets::find(kit_files::kProgramIcon);
  return b ? decode_png_rgba(*b) : std::nullopt;
}

}  // namespace brusk::look
