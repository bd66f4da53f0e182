#pragma once
// The shell's own pictures that no file gives: drawn here in code, so they
// cost no embedded bytes: the carved heading plaque, the sign-in title
// plaque and the game's mark in the top bar.
#include <string_view>

#include "look/picture.h"
#include "look/ui.h"

namespace brusk::shell {

// A carved bronze plate with a gold bevel, three times as wide as high.
look::RgbaPicture plaque_picture(std::uint32_t width, std::uint32_t height);
// The game's mark: a gold diamond on a dark ground, square.
look::RgbaPicture mark_picture(std::uint32_t side);

// Built-in picture names and their textures, made on first use.
inline constexpr std::string_view kPatchNotesHeader = "panel-patch-notes-header";
inline constexpr std::string_view kHomeDawn = "panel-home-dawn";
inline constexpr std::string_view kHomeTradingPost = "panel-home-trading-post";
inline constexpr std::string_view kSignInPlaque = "shell-title-plaque";

// The texture of a built-in picture by name; null when it is not one.
look::Texture make_builtin_picture(look::UiContext& ctx, std::string_view name);

}  // namespace brusk::shell
