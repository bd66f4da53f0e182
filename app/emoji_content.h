#pragma once
// The chat's emoji pictures come from the game's content: the emoji cache
// for a game folder reads "BruskMenu\EmojiAssets\<code>.tga" through the
// game-content reader, so the pictures are found in whichever of the game's
// add-on folders holds them (or in its sealed art), as every other content
// picture is.
#include <filesystem>

#include "look/emoji.h"

namespace brusk::app {

look::EmojiPictures game_emoji_pictures(const std::filesystem::path& game_folder);

}  // namespace brusk::app
