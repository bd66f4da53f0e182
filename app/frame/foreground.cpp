/*
 * Unminimises and focuses the window on up to 120 calls, stopping once it has focus; a screenshot
 * run never tries.
 */
#include "app/frame/steps.h"

namespace brusk::app::frame {

void bring_to_front(AppState& a, AppWindow& window, ForegroundTries& tries) {
  look::UiContext& ctx = window.ctx();
  if (!a.screenshot && !tries.done) {
    if (tries.attempts++ < 120) {
      if (ctx.minimized()) window.unminimise();
      if (ctx.focused()) {
        tries.done = true;
      } else {
        window.focus();
      }
    } else {
      tries.done = true;
    }
  }
}

}  // namespace brusk::app::frame
