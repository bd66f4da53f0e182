/*
 * Gives the role-display refresh the process account, service address, worker and a clock pairing
 * steady time with Unix seconds. When the refresh answers true, another frame is asked for a
 * second later.
 */
#include <algorithm>
#include <chrono>

#include "account/account_setup.h"
#include "app/frame/steps.h"

namespace brusk::app::frame {

void role_display_claim(AppState& a, look::UiContext& ctx, RoleDisplayWorker& worker) {
  using Clock = std::chrono::steady_clock;
  const account::AccountHandle account = account::process_account();
  const auto unix_now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A clock before the Unix epoch is clamped to 0 before the unsigned cast.
  RoleDisplayClock clock{Clock::now(), static_cast<std::uint64_t>(std::max<std::int64_t>(unix_now.count(), 0))};
  if (refresh_role_display(a.role_display, account.get(), a.service_address, worker, clock,
                           ctx.repaint_handle(), random_nonce)) {
    ctx.request_repaint_after(std::chrono::seconds(1));
  }
}

}  // namespace brusk::app::frame
