#pragma once
// The MP4 files our clips come in, read without FFmpeg's demuxer: the first
// video track's H.264 configuration and its sample table. FFmpeg's demuxer
// and the dozens of libraries it loads are then needed only for files this
// reader turns down.
//
// The bytes are untrusted: every size, count and offset is checked, and
// anything outside the plain layout (fragments, edit lists that move or cut
// frames, several sample descriptions, other codecs) is refused with a
// reason, so the caller can hand the file to the full demuxer.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace brusk::look {

// One coded frame. Times are in the track's timescale, moved so that the
// first presented frame is at 0 where an edit list says so.
struct Mp4Sample {
  std::uint64_t offset = 0;  // within the file's bytes
  std::uint32_t size = 0;
  std::int64_t decode_time = 0;
  std::int64_t presentation_time = 0;
  bool key = false;
};

struct Mp4VideoTrack {
  std::uint32_t timescale = 0;     // ticks per second
  std::uint64_t duration = 0;      // in the timescale: the track header's, else the samples'
  std::uint32_t width = 0;         // the sample description's coded size
  std::uint32_t height = 0;
  std::vector<std::uint8_t> avcc;  // the decoder configuration record
  std::vector<Mp4Sample> samples;  // in decode order; the first is a key frame
};

// More samples than any clip of ours has by far (hours at 30 a second);
// beyond it the table alone would be hundreds of megabytes.
inline constexpr std::size_t kMaxMp4Samples = std::size_t(1) << 20;

// The first (and only) H.264 video track of `bytes`, or why not.
std::expected<Mp4VideoTrack, std::string> read_mp4_video(std::span<const std::uint8_t> bytes);

}  // namespace brusk::look
