/*
 * Turns a runner-format JSON description and its PNG sheet into a strip that can be drawn.
 * read_sprite_strip checks each field and range of the description. check_strip_sheet then matches
 * the bytes against the declared size and FNV-1a digest, and checks the PNG header's width and
 * height before decoding. It measures the opaque box and the run frames' rows, and repacks the
 * frames into a grid when they do not fit in one row 4096 pixels wide. build_sprite_strip runs
 * that check, uploads the atlas as a texture and copies the description's numbers into a shared,
 * read-only SpriteStrip.
 */
#include "minigames/strip.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "brusk-start/runner.h"
#include "look/textures.h"

namespace brusk::minigames {

namespace {

// The whole text must parse as a finite double. A parse error, any leftover character (as in
// "12px"), infinity or NaN gives none.
std::optional<double> number_of(std::string_view text) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Negatives count as 0, the value is capped at 2^32 - 1 and cut.
std::optional<std::uint32_t> count_of(std::string_view json, std::string_view key) {
  auto text = start::json_field_text(json, key);
  if (!text) return std::nullopt;
  auto v = number_of(*text);
  if (!v) return std::nullopt;
  // The clamp keeps the cast in range. For example, -3 gives 0, 12.9 gives 12 and 5e9 gives
  // 4294967295.
  return std::uint32_t(std::min(std::max(*v, 0.0), 4294967295.0));
}

// A label has at most 16 letters, digits, spaces, apostrophes or hyphens, with at least one
// non-space. An empty or all-space label fails.
bool is_strip_label(std::string_view s) {
  if (s.size() > 16) return false;
  if (s.find_first_not_of(' ') == std::string_view::npos) return false;
  for (char c : s) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '\'' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only called after is_hex has passed. For example, '7' gives 7, and both 'c' and 'C' give 12.
std::uint8_t hex_value(char c) {
  return std::uint8_t(c <= '9' ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10));
}

// Alpha is byte 3 of each RGBA pixel. Callers keep x and y inside the picture.
bool opaque_at(const look::RgbaPicture& p, std::uint32_t x, std::uint32_t y) {
  return p.pixels[(std::size_t(y) * p.width + x) * 4 + 3] > 8;
}

// Highest and lowest opaque row of one frame.
std::optional<std::pair<std::uint32_t, std::uint32_t>> frame_rows(const look::RgbaPicture& p, std::uint32_t frame,
                                                                  std::uint32_t fw, std::uint32_t fh) {
  std::optional<std::uint32_t> top, bottom;
  // Rows are scanned from the top, and the first opaque pixel ends a row's scan. top keeps the
  // first row that has one and bottom the last, in picture rows that grow downward. Both loops
  // also stop at the picture's edge.
  for (std::uint32_t y = 0; y < fh && y < p.height; ++y) {
    for (std::uint32_t x = frame * fw; x < (frame + 1) * fw && x < p.width; ++x) {
      if (opaque_at(p, x, y)) {
        if (!top) top = y;
        bottom = y;
        break;
      }
    }
  }
  if (!top) return std::nullopt;
  return std::make_pair(*top, *bottom);
}

}  // namespace

std::optional<StripDescription> read_sprite_strip(std::string_view text, std::uint64_t byte_limit) {
  const auto format = start::json_field_text(text, "format");
  if (!format) return std::nullopt;
  const bool v4 = *format == start::kRunnerFormatV4, v3 = *format == start::kRunnerFormatV3;
  // Only the v2, v3 and v4 format strings pass. v3 and v4 also carry the run and knockdown fields
  // read further down.
  if (!v4 && !v3 && *format != "brusk-startup-runner/v2") return std::nullopt;
  const auto preset = start::json_field_text(text, "preset");
  // The preset must be exactly 16 lowercase hex digits. It is only checked, never kept.
  if (!preset || preset->size() != 16 ||
      !std::all_of(preset->begin(), preset->end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
    return std::nullopt;
  StripDescription d;
  d.tag = start::json_field_text(text, "tag").value_or("");
  d.name = start::json_field_text(text, "name").value_or("");
  // Tag and name are optional as a pair. Both empty passes. If either is set, both must be valid
  // labels, and since an empty label fails, both must then be present.
  if ((!d.tag.empty() || !d.name.empty()) && !(is_strip_label(d.tag) && is_strip_label(d.name))) return std::nullopt;
  // A malformed tagColor is ignored rather than rejecting the strip. For example, "#1a2B3c" gives
  // {26, 43, 60}.
  if (auto colour = start::json_field_text(text, "tagColor");
      colour && colour->size() == 7 && (*colour)[0] == '#' && std::all_of(colour->begin() + 1, colour->end(), is_hex)) {
    d.tag_colour = std::array<std::uint8_t, 3>{
        std::uint8_t(hex_value((*colour)[1]) * 16 + hex_value((*colour)[2])),
        std::uint8_t(hex_value((*colour)[3]) * 16 + hex_value((*colour)[4])),
        std::uint8_t(hex_value((*colour)[5]) * 16 + hex_value((*colour)[6]))};
  }
  const auto image = start::json_field_text(text, "image");
  // The image is a stem of 1 to 64 letters, digits, hyphens or underscores plus ".png", so it
  // stays a bare file name with no dot or slash in the stem.
  if (!image || image->size() < 4 || image->size() > 68 || !image->ends_with(".png")) return std::nullopt;
  const std::string_view stem = std::string_view(*image).substr(0, image->size() - 4);
  if (stem.empty() || stem.size() > 64 ||
      !std::all_of(stem.begin(), stem.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      }))
    return std::nullopt;
  d.image = *image;
  const auto frames = count_of(text, "frames"), fw = count_of(text, "frameWidth"), fh = count_of(text, "frameHeight"),
             fps = count_of(text, "fps");
  // Every count must be present and in range: 1 to 72 frames, frame sides of 16 to 512 pixels, and
  // 1 to 60 fps.
  if (!frames || *frames < 1 || *frames > 72 || !fw || *fw < 16 || *fw > 512 || !fh || *fh < 16 || *fh > 512 || !fps ||
      *fps < 1 || *fps > 60)
    return std::nullopt;
  const auto bytes_text = start::json_field_text(text, "imageBytes");
  const auto bytes = bytes_text ? number_of(*bytes_text) : std::nullopt;
  if (!bytes) return std::nullopt;
  // imageBytes is parsed as a double, so it is clamped before the cast. Negatives give 0, which
  // fails the check below. Anything at or past 1.8e19 gives the largest uint64.
  d.image_bytes = *bytes <= 0 ? 0 : *bytes >= 1.8e19 ? ~std::uint64_t(0) : std::uint64_t(*bytes);
  if (d.image_bytes < 1 || d.image_bytes > byte_limit) return std::nullopt;
  const auto digest = start::json_field_text(text, "imageFnv1a64");
  if (!digest) return std::nullopt;
  // The digest stays text; check_strip_sheet compares it as text with the digest of the sheet's
  // bytes.
  d.digest_text = *digest;
  d.frames = *frames, d.frame_width = *fw, d.frame_height = *fh, d.fps = *fps;
  // v3 and v4 need runFrames and a knockdownDuration from 0.1 to 10, and the whole text must pass
  // runner_json_is_valid, which also supplies knockdown_frames. runFrames gets no range check
  // here; its users clamp it.
  if (v3 || v4) {
    const auto run = count_of(text, "runFrames");
    const auto kd_text = start::json_field_text(text, "knockdownDuration");
    const auto kd = kd_text ? number_of(*kd_text) : std::nullopt;
    if (!run || !kd || *kd < 0.1 || *kd > 10) return std::nullopt;
    const start::RunnerCheck check = start::runner_json_is_valid(text);
    if (!check.ok) return std::nullopt;
    d.run_frames = *run;
    d.knockdown_duration = *kd;
    d.knockdown_frames = check.knockdown_frames;
  } else {
    // A v2 description has no run section, so every frame counts as a run frame and the knockdown
    // values stay 0.
    d.run_frames = d.frames;
  }
  return d;
}

// Width and height are big-endian at bytes 16 and 20, read after checking the 8-byte signature and
// the IHDR chunk type at byte 12.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_header_size(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 24 || std::memcmp(b.data(), kSignature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
    return std::nullopt;
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
  };
  return std::make_pair(be32(16), be32(20));
}

// Every frame is folded into one frame's coordinates with x % fw, so the box covers what any frame
// draws. For example, with fw 64 an opaque pixel at x 130 counts as column 2. Rows at or past fh
// are ignored. The size check guards every pixel index.
std::optional<OpaqueBox> opaque_bounds(const look::RgbaPicture& p, std::uint32_t fw, std::uint32_t fh) {
  if (fw == 0 || p.pixels.size() < std::size_t(p.width) * p.height * 4) return std::nullopt;
  std::uint32_t x0 = ~0u, y0 = ~0u, x1 = 0, y1 = 0;
  bool any = false;
  for (std::uint32_t y = 0; y < p.height && y < fh; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      if (!opaque_at(p, x, y)) continue;
      const std::uint32_t col = x % fw;
      x0 = std::min(x0, col), x1 = std::max(x1, col);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return OpaqueBox{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Picks the run frame whose lowest opaque row has the smallest number, that is, the frame whose
// feet are highest. Ties keep the earlier frame, and empty frames are skipped. Fewer than two run
// frames gives none.
std::optional<std::uint32_t> highest_run_frame(const look::RgbaPicture& p, std::uint32_t frames, std::uint32_t run,
                                               std::uint32_t fw, std::uint32_t fh) {
  if (run < 2) return std::nullopt;
  const std::uint32_t n = std::min(run, frames);
  std::optional<std::uint32_t> best;
  std::uint32_t best_row = 0;
  for (std::uint32_t f = 0; f < n; ++f) {
    const auto rows = frame_rows(p, f, fw, fh);
    if (!rows) continue;
    if (!best || rows->second < best_row) best = f, best_row = rows->second;
  }
  return best;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> run_frame_rows(const look::RgbaPicture& p, std::uint32_t frames,
                                                                      std::uint32_t run, std::uint32_t fw,
                                                                      std::uint32_t fh) {
  // run is clamped to 1..frames, with 0 frames counted as 1, so an oversize runFrames still scans
  // only real frames. The result is the deepest bottom row (feet) and the smallest top row (head)
  // over the non-empty run frames. If every run frame is empty, the result is none.
  const std::uint32_t n = std::clamp<std::uint32_t>(run, 1, std::max<std::uint32_t>(frames, 1));
  std::optional<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint32_t f = 0; f < n; ++f) {
    const auto rows = frame_rows(p, f, fw, fh);
    if (!rows) continue;
    if (!out) out = std::make_pair(rows->second, rows->first);
    else out = std::make_pair(std::max(out->first, rows->second), std::min(out->second, rows->first));
  }
  return out;
}

std::optional<CheckedSheet> check_strip_sheet(const StripDescription& d, std::span<const std::uint8_t> bytes) {
  // The cheap size test comes before hashing the whole sheet.
  if (bytes.size() != d.image_bytes) return std::nullopt;
  const std::string_view as_text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (start::fnv1a64_text(as_text) != d.digest_text) return std::nullopt;
  const std::uint64_t want_w = std::uint64_t(d.frames) * d.frame_width;
  // The header names the size: a sheet of the wrong size is never decoded.
  const auto header = png_header_size(bytes);
  if (!header || header->first != want_w || header->second != d.frame_height) return std::nullopt;
  auto picture = look::decode_png_rgba(bytes);
  // The decoded size is checked again, since the header alone is not the picture.
  if (!picture || picture->width != want_w || picture->height != d.frame_height) return std::nullopt;
  const auto box = opaque_bounds(*picture, d.frame_width, d.frame_height);
  const auto rows = run_frame_rows(*picture, d.frames, d.run_frames, d.frame_width, d.frame_height);
  if (!box || !rows) return std::nullopt;
  CheckedSheet out;
  StripMeasure& m = out.measure;
  m.jump_frame = highest_run_frame(*picture, d.frames, d.run_frames, d.frame_width, d.frame_height);
  m.box_x = box->x, m.box_y = box->y, m.box_w = box->width, m.box_h = box->height;
  m.feet_row = rows->first, m.head_row = rows->second;
  // columns is how many frames fit in 4096 pixels, at least 1 and at most frames. For example, fw
  // 512 with 72 frames gives 8 columns and 9 rows.
  m.columns = std::clamp<std::uint32_t>(4096 / d.frame_width, 1, d.frames);
  const std::uint32_t atlas_rows = (d.frames + m.columns - 1) / m.columns;
  m.atlas_width = d.frame_width * m.columns;
  m.atlas_height = d.frame_height * atlas_rows;
  // When every frame fits in one row, the decoded sheet already is the atlas and is moved in
  // whole.
  if (m.columns == d.frames) {
    out.atlas = std::move(*picture);
    return out;
  }
  out.atlas.width = m.atlas_width;
  out.atlas.height = m.atlas_height;
  // Zero-filled, so the cells after the last frame in the final row stay transparent.
  out.atlas.pixels.assign(std::size_t(m.atlas_width) * m.atlas_height * 4, 0);
  const std::size_t row_bytes = std::size_t(d.frame_width) * 4;
  for (std::uint32_t f = 0; f < d.frames; ++f) {
    const std::uint32_t ax = (f % m.columns) * d.frame_width, ay = (f / m.columns) * d.frame_height;
    for (std::uint32_t y = 0; y < d.frame_height; ++y) {
      // Frame f starts at x = f * fw in the one-row sheet and is copied one row at a time into its
      // grid cell.
      const std::uint8_t* from = &picture->pixels[(std::size_t(y) * picture->width + std::size_t(f) * d.frame_width) * 4];
      std::uint8_t* to = &out.atlas.pixels[(std::size_t(ay + y) * m.atlas_width + ax) * 4];
      std::memcpy(to, from, row_bytes);
    }
  }
  return out;
}

std::shared_ptr<const SpriteStrip> build_sprite_strip(const StripDescription& d, std::span<const std::uint8_t> bytes,
                                                      look::UiContext& ctx, std::string_view texture_name,
                                                      bool mipmaps) {
  auto sheet = check_strip_sheet(d, bytes);
  if (!sheet) return nullptr;
  // Linear sampling, plus linear mipmaps when asked for.
  look::Sampling sampling = look::kLinearPlain;
  if (mipmaps) sampling.mipmap = look::MipmapFilter::Linear;
  auto strip = std::make_shared<SpriteStrip>();
  strip->texture = look::load_texture_named(ctx, texture_name, look::ColorImage::from_picture(sheet->atlas), sampling);
  // A failed upload gives null, as a failed check does.
  if (!strip->texture) return nullptr;
  strip->tag = d.tag;
  strip->name = d.name;
  strip->knockdown_duration = d.knockdown_duration;
  strip->tag_colour = d.tag_colour;
  strip->frames = d.frames, strip->frame_width = d.frame_width, strip->frame_height = d.frame_height;
  strip->fps = d.fps;
  // Kept at least 1, so users can take a modulo by it.
  strip->run_frames = std::max<std::uint32_t>(d.run_frames, 1);
  strip->knockdown_frames = d.knockdown_frames;
  strip->measure = sheet->measure;
  strip->image_bytes = d.image_bytes;
  strip->digest_text = d.digest_text;
  return strip;
}

}  // namespace brusk::minigames
