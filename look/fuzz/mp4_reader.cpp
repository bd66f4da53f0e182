// Any bytes through the MP4 reader: a track whose samples all lie within the
// bytes, start with a key frame and present from 0, or a reason, never a
// crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "look/mp4.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto track = brusk::look::read_mp4_video(std::span<const std::uint8_t>(data, size));
  if (!track) {
    if (track.error().empty()) std::abort();
    return 0;
  }
  if (track->timescale == 0 || track->width == 0 || track->height == 0 || track->avcc.empty()) std::abort();
  if (track->samples.empty() || track->samples.size() > brusk::look::kMaxMp4Samples || !track->samples[0].key)
    std::abort();
  for (const auto& s : track->samples) {
    if (s.size == 0 || s.offset > size || s.size > size - s.offset) std::abort();
    if (s.presentation_time < 0) std::abort();
  }
  return 0;
}
