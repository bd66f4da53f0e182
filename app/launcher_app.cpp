// The application object: built by `new_app` (new_app.cpp), it drives one
// frame at a time through the steps in app/frame/, in the order below; the
// shell calls back through the app state's host operations
// (host_operations.cpp).
#include "app/launcher_app.h"

#include <imgui.h>

#include "app/end_of_frame.h"
#include "app/frame/steps.h"
#include "app/popups.h"
#include "app/social/role_display_request.h"
#include "assets/embedded.h"

namespace brusk::app {

using Clock = std::chrono::steady_clock;

// After a change the trim also gives back the embedded files' pages that the
// pages left read (pictures decoded, clips played, tables searched): what is
// still read comes back from the program file. The start is a change too:
// the look kit's pictures and the fonts it decoded stay read otherwise
// (about 0.6 MB at a fresh Home).
AppState::AppState()
    : heap_trim(
          std::chrono::seconds(2),
          [] {
            assets::release_all();
            basics::trim_heaps();
          },
          basics::HeapTrimAfterChange::Start::Counts) {}
AppState::~AppState() = default;

LauncherAppImpl::LauncherAppImpl(std::unique_ptr<ShellSide> s, std::unique_ptr<GameStarter> starter,
                                 std::unique_ptr<PadSource> pads)
    : shell(std::move(s)),
      starter_(std::move(starter)),
      pads_(std::move(pads)),
      role_worker_(social::role_display_worker()) {
  app.starter = starter_.get();
}

LauncherAppImpl::~LauncherAppImpl() = default;

void LauncherAppImpl::input_hook(AppWindow& window) {
  // The focus as the last frame left it.
  const bool nothing_focused = !ImGui::IsAnyItemFocused() && !ImGui::IsAnyItemActive();
  const PadStep step = gamepad_step(pad, *pads_, Clock::now(), nothing_focused);
  delivery_.deliver(step.events);
  window.ctx().request_repaint_after(step.repaint_within);
}

void LauncherAppImpl::frame_drawn(AppWindow& window) {
  if (!app.screenshot) return;
  ScreenshotRun run{*app.screenshot, app.screenshot_size, app.screenshot_done};
  screenshot_save(run, window);
}

void LauncherAppImpl::update(AppWindow& window) {
  AppState& a = app;
  a.window = &window;
  look::UiContext& ctx = window.ctx();
  a.repaint = ctx.repaint_handle();

  // 1. Bring the window to the front during the first frames.
  frame::bring_to_front(a, window, foreground_);
  // 2. The sign-in form's finished requests, then the session.
  frame::poll_sign_in(a);
  // 3. Start events.
  frame::drain_start_events(a, window);
  // 4. The update manager's channel.
  if (!frame::drain_update_channel(a, window)) return;
  // 5. A new game folder, or catalogs to read again.
  frame::reload_catalogs(a, *shell);
  // 6. The social workers' news, then the music.
  frame::music_and_social(a, ctx);
  // 7. The role-display claim.
  frame::role_display_claim(a, ctx, *role_worker_);
  // 8. Auto-play.
  frame::auto_play(a);
  // 9. The close request.
  frame::close_request(a, window);
  // 10. The shell draws the whole window.
  frame::draw_shell(a, *shell, ctx);
  // 11. The Brusk Net window and the block and report card above it.
  frame::brusk_net(a, window);
  // 12. The Mini-games request and the page everyone else reads.
  frame::shown_page(a, *shell);
  // 13. The pop-up the View names.
  note_popup(a.music_windows, draw_popup_by_view(a, window));
  // 14. The Play request.
  frame::play_request(a, ctx);
  // 15. The screenshot and the self-update mark.
  frame::screenshot_and_update_mark(a, window);
  // The interface sounds, last of all; silent in a screenshot run.
  frame::interface_sounds(a, ctx, *sounds_);
}

}  // namespace brusk::app
