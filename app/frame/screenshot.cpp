/*
 * Advances a screenshot run when one is set and stores its done flag back, then gives the
 * self-update mark its inputs. The program's own path is looked up only after an update.
 */
#include "app/end_of_frame.h"
#include "app/frame/steps.h"
#include "brusk-basics/process_flags.h"
#include "brusk-basics/user_folder.h"
#include "platform/process.h"

namespace brusk::app::frame {

void screenshot_and_update_mark(AppState& a, AppWindow& window) {
  if (a.screenshot) {
    ScreenshotRun run{*a.screenshot, a.screenshot_size, a.screenshot_done};
    screenshot_step(run, a.view, window);
    a.screenshot_done = run.done;
  }
  std::optional<std::filesystem::path> program;
  if (a.after_update) {
    if (auto p = platform::process_image_path()) program = *p;
  }
  self_update_mark(a.after_update, basics::capture_run(), program, basics::launcher_folder());
}

}  // namespace brusk::app::frame
