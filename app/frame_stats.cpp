/*
 * Creates the frame-stats writer only when the environment variable names a non-empty path. It
 * writes both counters by replacing the file, at most once per 250 ms unless forced.
 */
#include "app/frame_stats.h"

#include <cstdlib>

#include <fmt/format.h>

#include "app/polled_file.h"

namespace brusk::app {

std::optional<FrameStatsWriter> FrameStatsWriter::from_environment() {
  const char* path = std::getenv("BRUSK_FRAME_STATS");
  if (!path || !*path) return std::nullopt;
  return FrameStatsWriter(path);
}

void FrameStatsWriter::note(std::uint64_t frames_drawn, std::uint64_t frames_shown, bool now_too) {
  const auto now = std::chrono::steady_clock::now();
  if (!now_too && now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  replace_polled_file(target_, fmt::format("frames_drawn {}\nframes_shown {}\n", frames_drawn, frames_shown));
}

}  // namespace brusk::app
