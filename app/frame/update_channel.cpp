/*
 * Polls the manager's messages. An exit code closes the window with it and returns false;
 * otherwise any repaint delay the manager asks for is requested.
 */
#include "app/frame/steps.h"

namespace brusk::app::frame {

bool drain_update_channel(AppState& a, AppWindow& window) {
  if (!a.manage) return true;
  if (auto code = a.manage->poll_update_messages()) {
    window.close(*code);
    return false;
  }
  if (a.manage->repaint_within) window.ctx().request_repaint_after(*a.manage->repaint_within);
  return true;
}

}  // namespace brusk::app::frame
