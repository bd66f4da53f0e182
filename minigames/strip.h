#pragma once
// Sprite strips: one PNG holding an animation's frames side by side with a
// small JSON description (the startup runner format). The reader checks the
// description; the builder checks the picture's size and digest against it,
// measures the opaque rows, packs the frames into an atlas at most 4,096
// pixels wide and uploads it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "look/picture.h"
#include "look/ui.h"

namespace brusk::minigames {

// The largest sheet a strip from the game's files may declare.
inline constexpr std::uint64_t kGameSheetLimit = 4194304;
// The largest description read from the game's files.
inline constexpr std::uintmax_t kRunnerDescriptionCap = 4096;

struct StripDescription {
  std::string digest_text;
  std::string tag, name;
  std::uint64_t image_bytes = 0;
  double knockdown_duration = 0;
  std::optional<std::array<std::uint8_t, 3>> tag_colour;
  std::uint32_t frames = 0, frame_width = 0, frame_height = 0, fps = 0, run_frames = 0;
  std::uint32_t knockdown_frames = 0;
  std::string image;  // a bare file name ending in ".png"
};

std::optional<StripDescription> read_sprite_strip(std::string_view text, std::uint64_t byte_limit);

// What a built strip measures, besides its texture.
struct StripMeasure {
  std::optional<std::uint32_t> jump_frame;
  std::uint32_t box_x = 0, box_y = 0, box_w = 0, box_h = 0;  // opaque over all frames
  std::uint32_t atlas_width = 0, atlas_height = 0, columns = 1;
  std::uint32_t feet_row = 0, head_row = 0;  // over the run frames
};

// The checked sheet: its atlas picture and measurements; none when the bytes
// do not match the description (size, digest, PNG size, no opaque pixel).
struct CheckedSheet {
  look::RgbaPicture atlas;
  StripMeasure measure;
};
std::optional<CheckedSheet> check_strip_sheet(const StripDescription& description, std::span<const std::uint8_t> bytes);

struct SpriteStrip {
  look::Texture texture;
  std::string tag, name;
  double knockdown_duration = 0;
  std::optional<std::array<std::uint8_t, 3>> tag_colour;
  std::uint32_t frames = 0, frame_width = 0, frame_height = 0, fps = 1;
  std::uint32_t run_frames = 1, knockdown_frames = 0;
  StripMeasure measure;
  // Identity of the sheet it was built from (size and digest).
  std::uint64_t image_bytes = 0;
  std::string digest_text;
};

std::shared_ptr<const SpriteStrip> build_sprite_strip(const StripDescription& description,
                                                      std::span<const std::uint8_t> bytes, look::UiContext& ctx,
                                                      std::string_view texture_name, bool mipmaps);

// The opaque box of frames of a picture (alpha above 8), in frame pixels.
struct OpaqueBox {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const OpaqueBox&) const = default;
};
std::optional<OpaqueBox> opaque_bounds(const look::RgbaPicture& picture, std::uint32_t frame_width,
                                       std::uint32_t frame_height);
std::optional<std::uint32_t> highest_run_frame(const look::RgbaPicture& picture, std::uint32_t frames,
                                               std::uint32_t run_frames, std::uint32_t frame_width,
                                               std::uint32_t frame_height);
// (feet row, head row)
std::optional<std::pair<std::uint32_t, std::uint32_t>> run_frame_rows(const look::RgbaPicture& picture,
                                                                      std::uint32_t frames, std::uint32_t run_frames,
                                                                      std::uint32_t frame_width,
                                                                      std::uint32_t frame_height);

// Width and height from a PNG's header, without decoding.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_header_size(std::span<const std::uint8_t> bytes);

}  // namespace brusk::minigames
