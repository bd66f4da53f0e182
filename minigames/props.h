#pragma once
// The Runner's pictures and its lane: the four obstacle props and sixteen
// coin frames, each cropped to its visible pixels, which give the Runner its
// obstacle shapes and pickup proportion; and the drawing of obstacles,
// pickups and sparks over the games area.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "look/picture.h"
#include "look/ui.h"
#include "minigames/runner_game.h"

namespace brusk::minigames {

struct MiniGames;

struct PropEntry {
  std::string_view name;
  double height;  // hero heights
};
inline constexpr std::array<PropEntry, 4> kProps{{{"spikes", 0.26}, {"barrel", 0.25}, {"log", 0.17}, {"rock", 0.21}}};
inline constexpr int kCoinFrames = 16;

struct RunnerProp {
  look::Texture texture;
  float aspect = 1;  // of the crop, before any shrinking
  double height = 0;
};
struct CoinFrame {
  look::Texture texture;
  float aspect = 1;
};
struct RunnerPictures {
  std::vector<RunnerProp> props;
  std::vector<CoinFrame> coins;
};

// The smallest box holding every pixel whose alpha is above 8 (inclusive
// corners as x, y, width, height); none when there is none or the pixel
// buffer is not width x height x 4.
std::optional<std::array<std::uint32_t, 4>> visible_box(const look::RgbaPicture& picture);
// The part of the picture inside the box.
look::RgbaPicture crop_picture(const look::RgbaPicture& picture, const std::array<std::uint32_t, 4>& box);

// Props and coin frames from pictures in the given order (none for a
// missing one); the coin frames load only when all sixteen do, cropped to
// one common box.
std::shared_ptr<RunnerPictures> load_runner_pictures(look::UiContext& ctx,
                                                     const std::vector<std::optional<std::span<const std::uint8_t>>>& props,
                                                     const std::vector<std::optional<std::span<const std::uint8_t>>>& coins);
// The same from the program's own pictures.
std::shared_ptr<RunnerPictures> load_runner_props(look::UiContext& ctx);

// Hands the Runner its obstacle shapes and pickup proportion.
void give_runner_shapes(Runner& runner, const RunnerPictures& pictures);

// Obstacles, pickups and sparks over the lane the Runner published.
void draw_runner_lane(look::Painter& painter, const MiniGames& games, double now);

}  // namespace brusk::minigames
