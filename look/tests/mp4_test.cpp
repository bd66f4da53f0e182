// Our MP4 reader against FFmpeg's demuxer: every embedded clip and the
// generated test clips (counter.mp4 reorders frames and moves them with an
// edit list) give the same frames, times, durations and seeks both ways;
// damaged files are refused with a reason, and a file the reader refuses
// still plays through the demuxer.
#include "look/mp4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "look/video.h"

namespace brusk::look {
namespace {

std::vector<std::uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct NamedClip {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<NamedClip> all_clips() {
  std::vector<NamedClip> out;
  for (int i = 0; i < int(LivingClip::Custom); ++i) {
    const auto clip = LivingClip(i);
    if (clip == LivingClip::ZarnetPortraitHover) continue;  // the portrait's clip again
    auto bytes = clip_mp4(clip);
    EXPECT_TRUE(bytes) << clip_name(clip);
    if (bytes) out.push_back({std::string(clip_name(clip)), {bytes->begin(), bytes->end()}});
  }
  out.push_back({"counter", file_bytes("data/counter.mp4")});
  out.push_back({"counter-stacked", file_bytes("data/counter-stacked.mp4")});
  return out;
}

bool same_pixels(const ColorImage& a, const ColorImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size() &&
         std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Color32)) == 0;
}

std::vector<std::int64_t> times(const ClipReadout& r) {
  std::vector<std::int64_t> out;
  for (const auto& f : r.frames) out.push_back(f.timestamp);
  return out;
}

// Both ways from `from`: the same frames at the same times.
void expect_same_readout(const std::vector<std::uint8_t>& bytes, std::int64_t from, const std::string& name) {
  auto own = read_clip_frames(bytes, from);
  auto demuxed = read_clip_frames(bytes, from, true);
  ASSERT_TRUE(own && demuxed) << name;
  EXPECT_TRUE(own->own_reader) << name;
  EXPECT_FALSE(demuxed->own_reader) << name;
  EXPECT_TRUE(own->complete && demuxed->complete) << name;
  EXPECT_EQ(times(*own), times(*demuxed)) << name << " from " << from;
  ASSERT_EQ(own->frames.size(), demuxed->frames.size()) << name;
  ASSERT_FALSE(own->frames.empty()) << name;
  for (std::size_t i = 0; i < own->frames.size(); ++i)
    EXPECT_TRUE(same_pixels(own->frames[i].image, demuxed->frames[i].image)) << name << " frame " << i;
  // FFmpeg gives the file's duration in microseconds.
  ASSERT_TRUE(own->duration && demuxed->duration) << name;
  EXPECT_NEAR(double(*own->duration), double(*demuxed->duration), 10.0) << name;
}

TEST(Mp4Reader, ReadsEveryClipOfOurs) {
  for (const auto& [name, bytes] : all_clips()) {
    auto track = read_mp4_video(bytes);
    ASSERT_TRUE(track) << name << ": " << track.error();
    EXPECT_GT(track->timescale, 0u) << name;
    EXPECT_GT(track->width, 0u) << name;
    EXPECT_GT(track->height, 0u) << name;
    EXPECT_EQ(track->avcc.at(0), 1) << name;
    ASSERT_FALSE(track->samples.empty()) << name;
    EXPECT_TRUE(track->samples[0].key) << name;
    EXPECT_EQ(track->samples[0].decode_time <= 0, true) << name;
    std::int64_t first = track->samples[0].presentation_time;
    for (const auto& s : track->samples) {
      EXPECT_LE(s.offset + s.size, bytes.size()) << name;
      first = std::min(first, s.presentation_time);
    }
    EXPECT_EQ(first, 0) << name;  // presentation starts at 0
    expect_same_readout(bytes, 0, name);
  }
  // The counter clip: ten frames at 10 a second, reordered (its decode
  // times run ahead of presentation, moved back by its edit list).
  auto counter = read_mp4_video(file_bytes("data/counter.mp4"));
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->samples.size(), 10u);
  EXPECT_LT(counter->samples[0].decode_time, 0);
  EXPECT_EQ(counter->duration, counter->timescale);
}

TEST(Mp4Reader, SeeksLandWhereTheDemuxersDid) {
  const auto clips = all_clips();
  for (const auto& clip : clips) {
    if (clip.name != "counter" && clip.name != "welcome-living-panel") continue;
    // Mid-clip, between frames, on the last frame and past the end.
    for (std::int64_t from : {5'000'000LL, 3'456'789LL, 9'000'000LL}) expect_same_readout(clip.bytes, from, clip.name);
    auto own = read_clip_frames(clip.bytes, 500'000'000);
    auto demuxed = read_clip_frames(clip.bytes, 500'000'000, true);
    ASSERT_TRUE(own && demuxed);
    EXPECT_TRUE(own->frames.empty());
    EXPECT_TRUE(demuxed->frames.empty());
  }
}

// ---------------------------------------------------------------- damaged files

std::size_t find_box(const std::vector<std::uint8_t>& bytes, const char* type, std::size_t after = 0) {
  for (std::size_t i = std::max<std::size_t>(after, 4); i + 4 <= bytes.size(); ++i)
    if (std::memcmp(&bytes[i], type, 4) == 0) return i - 4;  // the box's size field
  ADD_FAILURE() << "no " << type;
  return 0;
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = std::uint8_t(v >> (24 - 8 * i));
}

void rename(std::vector<std::uint8_t>& bytes, std::size_t box, const char* type) {
  std::memcpy(&bytes.at(box + 4), type, 4);
}

TEST(Mp4Reader, RefusesDamagedFiles) {
  const auto good = file_bytes("data/counter.mp4");
  ASSERT_TRUE(read_mp4_video(good));
  const std::size_t moov = find_box(good, "moov");
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"moov past the end", [&](auto& b) { put32(b, moov, 0x7fffffff); }},
      {"stbl past its parent", [&](auto& b) { put32(b, find_box(b, "stbl", moov), 0x10000); }},
      {"a box smaller than its header", [&](auto& b) { put32(b, find_box(b, "mdia", moov), 4); }},
      {"a huge 64-bit size", [&](auto& b) {
         // stsz as a 64-bit-sized box whose size runs past everything.
         const std::size_t at = find_box(b, "stsz", moov);
         put32(b, at, 1);
         put32(b, at + 8, 0x7fffffff);
       }},
      {"huge sample count", [&](auto& b) { put32(b, find_box(b, "stsz", moov) + 16, 0xffffffff); }},
      {"sample count over the table", [&](auto& b) { put32(b, find_box(b, "stsz", moov) + 16, 11); }},
      {"no samples", [&](auto& b) { put32(b, find_box(b, "stsz", moov) + 16, 0); }},
      {"fixed sample size past the end", [&](auto& b) { put32(b, find_box(b, "stsz", moov) + 12, 0x100000); }},
      {"huge stts count", [&](auto& b) { put32(b, find_box(b, "stts", moov) + 12, 0xfffffff0); }},
      {"stts times too many", [&](auto& b) { put32(b, find_box(b, "stts", moov) + 16, 11); }},
      {"huge chunk count", [&](auto& b) { put32(b, find_box(b, "stco", moov) + 12, 0x40000000); }},
      {"chunk past the end", [&](auto& b) { put32(b, find_box(b, "stco", moov) + 16, 0xfffffff0); }},
      {"stsc without a first chunk", [&](auto& b) { put32(b, find_box(b, "stsc", moov) + 16, 2); }},
      {"stsc with too many per chunk", [&](auto& b) { put32(b, find_box(b, "stsc", moov) + 20, 11); }},
      {"ctts covers too many", [&](auto& b) { put32(b, find_box(b, "ctts", moov) + 16, 7); }},
      {"zero timescale", [&](auto& b) { put32(b, find_box(b, "mdhd", moov) + 20, 0); }},
      {"no avcC", [&](auto& b) { rename(b, find_box(b, "avcC", moov), "xvcC"); }},
      {"another codec", [&](auto& b) { rename(b, find_box(b, "avc1", find_box(b, "stsd", moov)), "hev1"); }},
      {"two sample descriptions", [&](auto& b) { put32(b, find_box(b, "stsd", moov) + 12, 2); }},
      {"fragmented: mvex", [&](auto& b) { rename(b, find_box(b, "udta", moov), "mvex"); }},
      {"fragmented: moof", [&](auto& b) { rename(b, find_box(b, "free", moov), "moof"); }},
      {"no video track", [&](auto& b) { rename(b, find_box(b, "vide", moov), "soun"); }},
      {"key frame past the samples", [&](auto& b) { put32(b, find_box(b, "stss", moov) + 16, 11); }},
      {"first sample not a key frame", [&](auto& b) { put32(b, find_box(b, "stss", moov) + 16, 2); }},
      {"two edits", [&](auto& b) { put32(b, find_box(b, "elst", moov) + 12, 2); }},
      {"an empty edit", [&](auto& b) { put32(b, find_box(b, "elst", moov) + 20, 0xffffffff); }},
      {"an edit hiding the first frames", [&](auto& b) { put32(b, find_box(b, "elst", moov) + 20, 0x1000); }},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    auto got = read_mp4_video(bytes);
    EXPECT_FALSE(got) << c.what;
    if (!got) {
      EXPECT_FALSE(got.error().empty()) << c.what;
    }
  }
  // Cut anywhere: refused (the movie box comes first, the frames after it).
  for (std::size_t n = 0; n < good.size(); n += 5)
    EXPECT_FALSE(read_mp4_video(std::span(good).first(n))) << "cut at " << n;
  // Padding after the file is no harm.
  auto padded = good;
  padded.resize(good.size() + 1000, 0);
  EXPECT_TRUE(read_mp4_video(padded));
}

TEST(Mp4Reader, AFileItRefusesPlaysThroughTheDemuxer) {
  // An edit list that ends before the last frame: FFmpeg drops that frame,
  // which our reader leaves to it.
  auto bytes = file_bytes("data/counter.mp4");
  put32(bytes, find_box(bytes, "elst", find_box(bytes, "moov")) + 16, 850);  // of 1000 ms
  EXPECT_FALSE(read_mp4_video(bytes));
  auto played = read_clip_frames(bytes);
  ASSERT_TRUE(played);
  EXPECT_FALSE(played->own_reader);
  EXPECT_GE(played->frames.size(), 8u);
  EXPECT_EQ(played->frames.front().timestamp, 0);
}

}  // namespace
}  // namespace brusk::look
