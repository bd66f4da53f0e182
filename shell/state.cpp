#include "shell/state.h"

#include "look/textures.h"
#include "shell/art.h"

namespace brusk::shell {

ShellState::ShellState(look::LookKit kit) : look_kit(std::move(kit)) {
  theme.backdrop = color_pick::kLauncherBackdrop;
  theme.dust = color_pick::kLauncherDust;
}

void load_shell_pictures(look::UiContext& ctx, ShellState& state) {
  if (!state.logo_texture)
    state.logo_texture = look::load_texture_named(ctx, "shell-logo", look::ColorImage::from_picture(mark_picture(112)),
                                                  look::kLinearMipmapped);
  if (!state.sign_in.logo) state.sign_in.logo = state.logo_texture;
}

}  // namespace brusk::shell
