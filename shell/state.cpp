#include "shell/state.h"

#include <string>

#include "assets/embedded.h"
#include "look/textures.h"
#include "shell/art.h"

namespace brusk::shell {

ShellState::ShellState(look::LookKit kit) : look_kit(std::move(kit)) {
  theme.backdrop = color_pick::kLauncherBackdrop;
  theme.dust = color_pick::kLauncherDust;
}

namespace {

// The tabs' pictures by page, as their files are named.
constexpr std::array<std::string_view, kPageCount> kTabPictureNames = {
    "home", "patch-notes", "how-to-play", "games", "trading-post", "classes", "developer"};

// A picture of the program's own: PNG when it carries PNG's signature,
// else TGA; none when the file is missing or does not decode.
look::Texture own_picture(look::UiContext& ctx, std::string_view stem, std::string_view texture_name) {
  for (const char* ending : {".png", ".tga"}) {
    const auto bytes = assets::find(std::string(stem) + ending);
    if (!bytes) continue;
    const bool png = bytes->size() >= 4 && (*bytes)[0] == 0x89 && (*bytes)[1] == 'P' && (*bytes)[2] == 'N' &&
                     (*bytes)[3] == 'G';
    return png ? look::texture_from_png(ctx, texture_name, *bytes) : look::texture_from_tga(ctx, texture_name, *bytes);
  }
  return {};
}

}  // namespace

void load_shell_pictures(look::UiContext& ctx, ShellState& state) {
  if (!state.logo_texture)
    state.logo_texture = look::load_texture_named(ctx, "shell-logo", look::ColorImage::from_picture(mark_picture(112)),
                                                  look::kLinearMipmapped);
  if (!state.sign_in.logo) state.sign_in.logo = state.logo_texture;
  for (std::size_t i = 0; i < kTabPictureNames.size(); ++i) {
    if (state.tab_icons[i]) continue;
    const std::string name(kTabPictureNames[i]);
    state.tab_icons[i] = own_picture(ctx, "shell/tab-" + name, "shell-tab-" + name);
  }
  if (!state.palette_texture) state.palette_texture = own_picture(ctx, "shell/theme-icon", "shell-theme-icon");
}

}  // namespace brusk::shell
