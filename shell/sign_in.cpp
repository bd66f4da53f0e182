// The sign-in screen's frame: the gatehouse draws the screen itself (scene,
// card, form, top row); the shell hands it the pictures it holds and the
// host adapter, and draws the window's edge over it.
#include "gatehouse/screen.h"
#include "shell/art.h"
#include "shell/chrome.h"
#include "shell/shell.h"
#include "shell/sign_in_host.h"

namespace brusk::shell {

void sign_in_screen_frame(look::Area& ui, ShellState& state, ShellHost& host, Rect R, Rect) {
  // The plaque is made once; a failed decode is not retried.
  if (!state.sign_in_plaque.tried) {
    state.sign_in_plaque.tried = true;
    state.sign_in_plaque.texture = make_builtin_picture(ui.ctx(), kSignInPlaque);
  }
  gatehouse::SignInScreenState& screen = state.sign_in;
  screen.plaque = state.sign_in_plaque.texture;
  if (!screen.logo) screen.logo = state.logo_texture;
  screen.frame_picture = state.look_kit.wrought_metal;

  ShellSignInHost adapter(state.scene_text, host);
  gatehouse::draw_sign_in_screen(ui, state.look_kit, adapter, screen, R);
  window_frame(ui, state.look_kit, R, state.spark_phase, host.window_control());
}

}  // namespace brusk::shell
