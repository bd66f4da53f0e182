#pragma once
// What ends every frame: the capture run's screenshot and the mark that a
// self-updated launcher runs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/app_window.h"

namespace brusk::app {

struct ScreenshotRun {
  std::filesystem::path path;
  std::optional<std::pair<float, float>> size;  // points
  bool done = false;                            // the picture was asked for
};

// How long the scene of a view needs to settle before its picture: the
// sign-in screen's, three seconds; the others' none (seconds).
double screenshot_delay(std::uint8_t view);
// A picture that waits for nothing is taken in the window's first frames,
// before any clip's first frame could be decoded: the clips' decoders are
// not started for it, and their panels show their still pictures, as they
// would anyway. A view that waits lets them play.
void hold_clips_for_picture(std::uint8_t view);

// During a frame: brings the window to the wanted size and scale, and asks
// for a picture of this very frame once the frames have settled.
void screenshot_step(ScreenshotRun& run, std::uint8_t view, AppWindow& window);
// After the frame was drawn: writes the picture asked for as a PNG and
// closes the window, with code 0, or 1 when the file could not be written
// (the reason goes to standard error). No further frame is drawn for it.
void screenshot_save(ScreenshotRun& run, AppWindow& window);

// Once, after a start with "-after-update": "self-update-ok" beside the
// running program and the version file in the launcher folder, and a log
// line. Nothing in a capture run.
void self_update_mark(bool& after_update, bool capture_run, const std::optional<std::filesystem::path>& program,
                      const std::filesystem::path& launcher_folder);

}  // namespace brusk::app
