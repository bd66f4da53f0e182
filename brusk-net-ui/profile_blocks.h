#pragma once
// One profile block drawn in its rectangle: the dark panel, the heading with
// the owner's "Seen by" words, and the block's content by kind (stat tiles
// and moment cards, trophy slots, class bars, record rows, guild rows with
// crests, the trader standing badge).
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brusk-net-ui/crest.h"
#include "brusk-net-ui/profile_body.h"
#include "look/kit.h"
#include "look/ui.h"
#include "minigames/pictures.h"

namespace brusk::net_ui {

// The pictures a profile page draws from, kept for the window's life.
struct ProfilePictures {
  minigames::KalumPictures kalums;
  CrestTextures crests;
  // The game's icon files by code (the app's reader); trophies without it
  // show their empty slot.
  std::function<std::optional<std::vector<std::uint8_t>>(std::string_view code)> read_game_icon;
  std::map<std::string, look::Texture, std::less<>> game_icons;  // a missing file is remembered as none
};

// The trophy picture of an icon code: read and decoded once per code.
look::Texture game_icon_texture(ProfilePictures& pictures, look::UiContext& ctx, std::string_view code);

look::Texture kalum_banner_texture(ProfilePictures& pictures, look::UiContext& ctx, std::string_view kalum_key);

// The page scales with its width, but its text is never drawn smaller than
// this many points: below it, a narrow page would be unreadable.
inline constexpr float kLeastProfileText = 11;
inline look::FontId readable(look::FontId font) {
  font.size = std::max(font.size, kLeastProfileText);
  return font;
}

// The height of a block of that kind with its rows, before scaling.
float block_height(const ProfileBlock& block);

void draw_profile_block(look::Area& ui, look::Painter& painter, const look::LookKit& kit, ProfilePictures& pictures,
                        const ProfileBlock& block, look::Rect rect, const std::optional<std::string>& label,
                        std::size_t index, float s, std::vector<ProfileAction>& actions);

}  // namespace brusk::net_ui
