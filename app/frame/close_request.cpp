#include <chrono>
#include <thread>

#include "app/frame/steps.h"
#include "app/host_texts.h"

namespace brusk::app::frame {

void close_request(AppState& a, AppWindow& window) {
  using Clock = std::chrono::steady_clock;
  look::UiContext& ctx = window.ctx();
  const bool game_under_way = a.start_events.has_value();
  const CloseDecision close =
      close_decision(CloseFacts{window.close_requested(), game_under_way, a.manage && a.manage->job_running(),
                                a.close_confirm});
  if (close.stop_job) {
    // Closing during an install stops the job and waits for it to reach a
    // safe point, so no game file is left half replaced.
    a.manage->pause_update_job();
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (a.manage->job_running() && a.manage->job != update::UpdateJob::Check && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      (void)a.manage->poll_update_messages();
    }
  }
  if (game_under_way) ctx.request_repaint_after(std::chrono::milliseconds(250));
  ctx.set_memory_bool(look::kBusyFlagKey, game_under_way);
  if (close.refuse) {
    window.cancel_close();
    a.close_confirm = true;
    window.unminimise();
  }
}

}  // namespace brusk::app::frame
