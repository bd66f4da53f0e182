// The Runner's hero: the game's own strip of the player's last hero, looked
// for now and then, or a runner of the program's own for the whole run.
#include <fmt/format.h>

#include "assets/embedded.h"
#include "look/textures.h"
#include "minigames/game_files.h"
#include "minigames/rng.h"
#include "minigames/tab.h"

namespace brusk::minigames {

namespace {

// Reads the runner description kept in the game's settings cache and builds the strip it names;
// any missing, refused or bad piece gives null, which the caller stores and so drops the current
// hero.
std::shared_ptr<const SpriteStrip> look_for_hero(const std::shared_ptr<const SpriteStrip>& current, look::UiContext& ctx,
                                                 const std::filesystem::path& game_folder) {
  const std::filesystem::path folder = settings_folder_of(game_folder) / "cache" / "startup-runner";
  const CappedFile json = read_plain_file(folder / "runner.json", kRunnerDescriptionCap);
  if (json.state != FileRead::Read) return nullptr;
  const auto description = read_sprite_strip(json.bytes, kGameSheetLimit);
  if (!description) return nullptr;
  const std::filesystem::path sheet = folder / description->image;
  // A strip whose sheet is unchanged is kept, not decoded and uploaded again.
  if (current && current->image_bytes == description->image_bytes && current->digest_text == description->digest_text &&
      current->name == description->name && current->tag == description->tag &&
      plain_file_size(sheet) == std::optional<std::uintmax_t>(description->image_bytes))
    return current;
  // A sheet more than one byte longer than its described size is refused here.
  const CappedFile bytes = read_plain_file(sheet, std::size_t(description->image_bytes) + 1);
  if (bytes.state != FileRead::Read) return nullptr;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.bytes.data());
  return build_sprite_strip(*description, {data, bytes.bytes.size()}, ctx, "runner", false);
}

}  // namespace

void refresh_hero_strip(MiniGamesTab& tab, look::UiContext& ctx, const std::optional<std::filesystem::path>& game_folder,
                        double now) {
  // A hero already found is looked for again every 60 seconds; while there is none, every 5
  // seconds.
  const double wait = tab.hero_strip ? 60 : 5;
  // Until a first look has been made (hero_looked false), the wait is skipped.
  if (tab.hero_looked && now - tab.hero_look_time < wait) return;
  tab.hero_looked = true;
  tab.hero_look_time = now;
  // Without a game folder the hero is dropped, and strip_in_use falls back to the program's own
  // runner.
  tab.hero_strip = game_folder ? look_for_hero(tab.hero_strip, ctx, *game_folder) : nullptr;
}

// Tries the embedded runners in turn from `start`, wrapping round, so one start always gives the
// same order; if none builds, falls back to a one-frame strip made from the still warrior picture.
std::shared_ptr<const SpriteStrip> choose_fill_in(look::UiContext& ctx, std::size_t start) {
  for (std::size_t k = 0; k < kFillInRunners.size(); ++k) {
    // With four names and start 2, for example, the order tried is 2, 3, 0, 1.
    const std::string_view name = kFillInRunners[(start + k) % kFillInRunners.size()];
    const auto json = assets::find_text(fmt::format("minigames/runners/{}/runner.json", name));
    const auto sheet = assets::find(fmt::format("minigames/runners/{}/runner.png", name));
    if (!json || !sheet) continue;
    const auto description = read_sprite_strip(*json, sheet->size());
    if (!description) continue;
    auto strip = build_sprite_strip(*description, *sheet, ctx, fmt::format("runner-{}", name), true);
    // Decoded into the texture: the program file's pages go back.
    assets::release(*sheet);
    // The sheet's bytes were released above whether or not the build worked; a failed build moves
    // on to the next name.
    if (strip) return strip;
  }
  // The still warrior: one frame.
  const auto png = assets::find("minigames/still-warrior.png");
  auto picture = png ? look::decode_png_rgba(*png) : std::nullopt;
  if (!picture) return nullptr;
  // Measured as one frame covering the whole picture; if run_frame_rows gives nothing, no strip is
  // made.
  const auto rows = run_frame_rows(*picture, 1, 1, picture->width, picture->height);
  if (!rows) return nullptr;
  auto strip = std::make_shared<SpriteStrip>();
  strip->frames = 1;
  strip->frame_width = picture->width;
  strip->frame_height = picture->height;
  strip->fps = 1;
  strip->run_frames = 1;
  strip->measure.columns = 1;
  strip->measure.atlas_width = picture->width;
  strip->measure.atlas_height = picture->height;
  strip->measure.feet_row = rows->first;
  strip->measure.head_row = rows->second;
  // When opaque_bounds finds a box it becomes the measure box; otherwise the box fields keep their
  // defaults.
  if (auto box = opaque_bounds(*picture, picture->width, picture->height))
    strip->measure.box_x = box->x, strip->measure.box_y = box->y, strip->measure.box_w = box->width,
    strip->measure.box_h = box->height;
  strip->texture = look::load_texture_named(ctx, "runner-stand-in", look::ColorImage::from_picture(*picture), look::kLinearMipmapped);
  // Without a texture the strip cannot be drawn, so null is given.
  if (!strip->texture) return nullptr;
  return strip;
}

// The player's hero wins; otherwise the fill-in runner, chosen once per run from a clock-seeded
// start and rebuilt from that same start after it was handed back.
std::shared_ptr<const SpriteStrip> strip_in_use(MiniGamesTab& tab, look::UiContext& ctx) {
  if (tab.hero_strip) return tab.hero_strip;
  if (!tab.fill_in_chosen) {
    std::uint64_t state = clock_seed(clock_nanos(), 0xE4EADCDC0000ull);
    const double u = uniform(state);
    // 9u truncated and held to at most 8: u = 0.5 gives start 4, u = 0.99 gives 8.
    tab.fill_in_start = std::size_t(std::min(9 * u, 8.0));
    tab.fill_in = choose_fill_in(ctx, tab.fill_in_start);
    tab.fill_in_chosen = true;
  } else if (!tab.fill_in && tab.fill_in_released) {
    // Handed back while the page was not shown: the same runner again.
    tab.fill_in = choose_fill_in(ctx, tab.fill_in_start);
    // If the rebuild gave null, fill_in stays empty and later calls take neither branch, so they
    // return null.
    tab.fill_in_released = false;
  }
  return tab.fill_in;
}

}  // namespace brusk::minigames
