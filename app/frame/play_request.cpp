/*
 * Collects what a Play press needs: sign-in state, game folder, the session's display name, pass
 * host and a repaint handle. It passes them with the app's start fields and the window's starter
 * to `app::play_request`.
 */
#include "account/account_setup.h"
#include "app/frame/steps.h"

namespace brusk::app::frame {

void play_request(AppState& a, look::UiContext& ctx) {
  PlayInputs in;
  in.signed_in = a.signed_in();
  in.screenshot_run = a.screenshot.has_value();
  in.game_folder = a.game_folder;
  // Without a process account the display name stays unset.
  if (auto account = account::process_account()) in.display_name = account::session_display_name(*account->session());
  in.pass_host = a.pass_host;
  in.repaint = ctx.repaint_handle();
  // Play while signed out opens the form on its Sign in side.
  in.back_to_sign_in = [&a] { gatehouse::host_show_sign_in(*a.sign_in.form); };
  app::play_request(PlayFields{a.play_pressed, a.start, a.start_events, a.cancel, a.status_folder, a.notice, a.view},
                    in, *a.starter);
}

}  // namespace brusk::app::frame
