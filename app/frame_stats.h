#pragma once
// How many frames the window has drawn, for programs that measure the
// launcher from outside (the window benchmark): a small text file,
//   frames_drawn <n>
//   frames_shown <n>
// replaced whole at most four times a second. Only written when
// BRUSK_FRAME_STATS names the file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace brusk::app {

class FrameStatsWriter {
 public:
  explicit FrameStatsWriter(std::filesystem::path target) : target_(std::move(target)) {}
  static std::optional<FrameStatsWriter> from_environment();
  // After each frame; writes when a quarter second has passed since the
  // last write, or at once when `now_too`.
  void note(std::uint64_t frames_drawn, std::uint64_t frames_shown, bool now_too = false);

 private:
  std::filesystem::path target_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace brusk::app
