/*
 * Draws the Brusk Net window, then the block and report card over it, both in the content area,
 * and only while Brusk Net is open.
 */
#include "app/block_report.h"
#include "app/frame/steps.h"
#include "app/social/brusk_net.h"

namespace brusk::app::frame {

void brusk_net(AppState& a, AppWindow& window) {
  if (!a.social.brusk_net_open) return;
  look::UiContext& ctx = window.ctx();
  social::brusk_net_frame(a, ctx, window.content_rect());
  block_report_window(a.social.report_form, a.look, ctx, window.content_rect(),
                      a.social.link_sender ? &*a.social.link_sender : nullptr);
}

}  // namespace brusk::app::frame
