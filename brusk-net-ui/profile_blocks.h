#pragma once
// One profile block drawn in its rectangle: the dark panel, the heading with
// the owner's "Seen by" words, and the block's content by kind (stat tiles
// and moment cards, trophy slots, class bars, record rows, guild rows with
// crests, the trader standing badge).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brusk-net-ui/crest.h"
#include "brusk-net-ui/profile_body.h"
#include "brusk-net-ui/profile_layout.h"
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

// Draws a block where its layout puts it; `index` counts the page's blocks
// (the ids of its hover areas and Watch discs), `scale` is the page's.
void draw_profile_block(look::Area& ui, look::Painter& painter, const look::LookKit& kit, ProfilePictures& pictures,
                        const ProfileBlock& block, const ProfileBlockLayout& layout, std::size_t index,
                        const ProfileScale& scale, std::vector<ProfileAction>& actions);

}  // namespace brusk::net_ui
