/*
 * Drains the game start's channel through window effects, copying `closing` out and back. It then
 * publishes whether the start is idle with no event channel open.
 */
#include "app/frame/steps.h"
#include "app/window_effects.h"
#include "brusk-basics/process_flags.h"

namespace brusk::app::frame {

void drain_start_events(AppState& a, AppWindow& window) {
  WindowStartEffects effects(a, window);
  bool closing = a.closing;
  drain_start_channel(StartFields{a.start, a.start_events, a.status_folder, a.cancel, a.notice, closing, a.view},
                      effects, basics::handoff());
  a.closing = closing;
  a.start_idle_flag->store(is_idle(a.start) && !a.start_events);
}

}  // namespace brusk::app::frame
