#include "look/video.h"

extern "C" {
#include <atomic>
#include <libavutil/imgutils.h>
}

#include "brusk-basics/thread_heap.h"
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

#include "assets/embedded.h"
#include "look/av_library.h"
#include "look/mp4.h"
#include "look/textures.h"

namespace brusk::look {

namespace {

using Clock = VideoSlot::Clock;

// Only called once av_library() gave the library (ClipReader::open).
const AvLibrary& ff() { return *av_library(); }
using namespace std::chrono_literals;

constexpr std::string_view kClipNames[] = {
    "welcome-living-panel", "welcome-ambient",       "welcome-passerby",       "welcome-children",
    "welcome-goblin",       "social-living-panel",   "trading-post-living-panel", "home-portrait-living",
    "zarnet-portrait-hover", "steel-divider-living", "play-install-light",     "custom",
};

std::uint8_t clamp_byte(double v) { return std::uint8_t(std::clamp(std::round(v), 0.0, 255.0)); }

double smoothstep(double x) { return x * x * (3 - 2 * x); }

}  // namespace

std::string_view clip_name(LivingClip clip) { return kClipNames[std::min<std::size_t>(std::size_t(clip), 11)]; }

std::optional<std::span<const std::uint8_t>> clip_mp4(LivingClip clip) {
  if (clip == LivingClip::Custom) return std::nullopt;
  // The hover portrait plays the portrait clip.
  if (clip == LivingClip::ZarnetPortraitHover) clip = LivingClip::HomePortraitLiving;
  return assets::find("look/clips/" + std::string(clip_name(clip)) + ".mp4");
}

std::optional<std::span<const std::uint8_t>> clip_still_png(LivingClip clip) {
  switch (clip) {
    case LivingClip::WelcomeLivingPanel:
    case LivingClip::WelcomeAmbient:
    case LivingClip::WelcomePasserby:
    case LivingClip::WelcomeChildren:
    case LivingClip::WelcomeGoblin: return assets::find("look/stills/welcome.png");
    case LivingClip::SocialLivingPanel: return assets::find("look/stills/social-living-panel.png");
    case LivingClip::TradingPostLivingPanel: return assets::find("look/stills/trading-post-living-panel.png");
    case LivingClip::HomePortraitLiving:
    case LivingClip::ZarnetPortraitHover: return assets::find("look/stills/home-portrait.png");
    case LivingClip::SteelDividerLiving: return assets::find("look/stills/steel-divider-living.png");
    case LivingClip::PlayInstallLight: return assets::find("look/stills/play-install-light.png");
    case LivingClip::Custom: return std::nullopt;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- frame processing

std::optional<ColorImage> bgrx_to_image(const std::uint8_t* first_row, std::ptrdiff_t pitch,
                                        std::span<const std::uint8_t> buffer, std::uint32_t width,
                                        std::uint32_t height) {
  if (!first_row || width == 0 || height == 0) return std::nullopt;
  const std::ptrdiff_t row_bytes = std::ptrdiff_t(width) * 4;
  if (std::abs(pitch) < row_bytes) return std::nullopt;
  const std::uint8_t* begin = buffer.data();
  const std::uint8_t* end = begin + buffer.size();
  ColorImage image;
  image.width = width;
  image.height = height;
  image.source_width = float(width);
  image.source_height = float(height);
  image.pixels.resize(std::size_t(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = first_row + std::ptrdiff_t(y) * pitch;
    if (row < begin || row > end || end - row < row_bytes) return std::nullopt;
    Color32* out = &image.pixels[std::size_t(y) * width];
    for (std::uint32_t x = 0; x < width; ++x) out[x] = {row[4 * x + 2], row[4 * x + 1], row[4 * x], 255};
  }
  return image;
}

void loop_blend(ColorImage& frame, const ColorImage& first, std::int64_t timestamp, std::int64_t step,
                std::uint64_t duration, std::uint64_t fade_limit) {
  const double end = double(std::max<std::int64_t>(timestamp, 0)) + double(step);
  const double remaining = std::max(0.0, double(duration) - end);
  const double fade = std::max(1.0, std::min(double(duration) / 2, double(fade_limit)));
  const double x = std::clamp(1 - remaining / fade, 0.0, 1.0);
  const double w = smoothstep(x);
  if (!(w > 0)) return;
  const std::size_t n = std::min(frame.pixels.size(), first.pixels.size());
  for (std::size_t i = 0; i < n; ++i) {
    Color32& c = frame.pixels[i];
    const Color32& f = first.pixels[i];
    c = {clamp_byte(c.r + (f.r - c.r) * w), clamp_byte(c.g + (f.g - c.g) * w), clamp_byte(c.b + (f.b - c.b) * w), 255};
  }
}

void still_swap_and_light_key(ColorImage& frame, const ColorImage* still, std::int64_t timestamp,
                              std::optional<std::uint64_t> duration) {
  constexpr std::int64_t kFade = 3'500'000;
  const bool same_size = still && still->width == frame.width && still->height == frame.height &&
                         still->pixels.size() == frame.pixels.size();
  const std::int64_t t = std::max<std::int64_t>(timestamp, 0);
  if (same_size && duration) {
    const std::int64_t from = *duration > std::uint64_t(kFade) ? std::int64_t(*duration) - kFade : 0;
    if (t >= from) frame.pixels = still->pixels;
  }
  if (same_size && timestamp < kFade) {
    const double w = smoothstep(std::min(1.0, double(t) / double(kFade)));
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
      Color32& c = frame.pixels[i];
      const Color32& s = still->pixels[i];
      c = {clamp_byte(s.r + (c.r - s.r) * w), clamp_byte(s.g + (c.g - s.g) * w), clamp_byte(s.b + (c.b - s.b) * w), 255};
    }
  }
  for (Color32& c : frame.pixels) {
    const int m = std::max({c.r, c.g, c.b});
    const int a = m < 8 ? 0 : std::min(255, (m - 8) * 12);
    c = Color32::from_straight(c.r, c.g, c.b, std::uint8_t(a));
  }
}

std::optional<ColorImage> unstack_alpha(const ColorImage& frame, std::optional<std::array<std::uint8_t, 3>> outline) {
  if (frame.width < 1 || frame.height < 2 || frame.pixels.size() < std::size_t(frame.width) * frame.height)
    return std::nullopt;
  const std::uint32_t W = frame.width, h = frame.height / 2;
  std::vector<std::uint8_t> matte(std::size_t(W) * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      std::uint8_t m = frame.pixels[std::size_t(h + y) * W + x].r;
      matte[std::size_t(y) * W + x] = m < 13 ? 0 : m >= 243 ? 255 : m;
    }
  ColorImage out;
  out.width = W;
  out.height = h;
  out.source_width = float(W);
  out.source_height = float(h);
  out.pixels.resize(std::size_t(W) * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      const std::size_t i = std::size_t(y) * W + x;
      const std::uint8_t m = matte[i];
      const Color32& c = frame.pixels[i];
      if (outline && m < 128 && mask_edge_near(matte, W, h, x, y)) {
        out.pixels[i] = Color32::rgb((*outline)[0], (*outline)[1], (*outline)[2]);
      } else {
        out.pixels[i] = Color32::from_straight(c.r, c.g, c.b, m);
      }
    }
  return out;
}

// ---------------------------------------------------------------- decoder

namespace {

constexpr std::int64_t kTicks = 10'000'000;  // 100 ns units per second
const AVRational kTickBase{1, int(kTicks)};

struct MemoryInput {
  std::span<const std::uint8_t> bytes;
  std::int64_t pos = 0;
};

int read_packet(void* opaque, std::uint8_t* buf, int size) {
  auto* in = static_cast<MemoryInput*>(opaque);
  const std::int64_t left = std::int64_t(in->bytes.size()) - in->pos;
  if (left <= 0) return AVERROR_EOF;
  const int n = int(std::min<std::int64_t>(left, size));
  std::memcpy(buf, in->bytes.data() + in->pos, std::size_t(n));
  in->pos += n;
  return n;
}

std::int64_t seek_input(void* opaque, std::int64_t offset, int whence) {
  auto* in = static_cast<MemoryInput*>(opaque);
  const std::int64_t size = std::int64_t(in->bytes.size());
  if (whence & AVSEEK_SIZE) return size;
  whence &= ~AVSEEK_FORCE;
  std::int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? in->pos + offset : whence == SEEK_END ? size + offset : -1;
  if (to < 0 || to > size) return AVERROR(EINVAL);
  in->pos = to;
  return to;
}

struct Sample {
  enum Kind { Frame, EndOfStream, Error } kind = Error;
  ColorImage image;
  std::int64_t timestamp = 0;  // 100 ns
};

// The clip reader: the video track of an MP4 in memory, decoded by FFmpeg,
// frames converted to B, G, R, x and then to an opaque image. Our own MP4
// reader hands the decoder its packets; FFmpeg's demuxer (and the libraries
// it loads) reads only the files ours turns down.
class ClipReader {
 public:
  ClipReader() = default;
  ClipReader(const ClipReader&) = delete;
  ClipReader& operator=(const ClipReader&) = delete;
  ~ClipReader() { close(); }

  // `demuxer_only`: through FFmpeg's demuxer even where ours would do.
  bool open(std::span<const std::uint8_t> bytes, bool demuxer_only = false) {
    if (!av_library()) return false;
    if (!demuxer_only) {
      if (auto track = read_mp4_video(bytes)) {
        if (open_track(bytes, std::move(*track))) return true;
        close();  // a configuration the decoder refused: let the demuxer try
      }
    }
    return open_demuxer(bytes);
  }

  bool own_reader() const { return track_.has_value(); }

  std::optional<std::uint64_t> duration() const {
    if (track_) {
      if (track_->duration == 0 || track_->duration > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
      return std::uint64_t(ff().av_rescale_q(std::int64_t(track_->duration), time_base_, kTickBase));
    }
    if (format_->duration > 0) return std::uint64_t(format_->duration) * (kTicks / AV_TIME_BASE);
    AVStream* st = format_->streams[stream_];
    if (st->duration > 0) return std::uint64_t(ff().av_rescale_q(st->duration, time_base_, kTickBase));
    return std::nullopt;
  }

  // To the last key frame at or before `ticks`; read() then skips the
  // frames before it.
  bool seek(std::int64_t ticks) {
    ticks = std::max<std::int64_t>(ticks, 0);
    const std::int64_t target = ff().av_rescale_q(ticks, kTickBase, time_base_) + start_;
    if (track_) {
      std::size_t from = 0;  // the first sample is a key frame
      for (std::size_t i = 0; i < track_->samples.size(); ++i)
        if (track_->samples[i].key && track_->samples[i].presentation_time <= target) from = i;
      next_sample_ = from;
    } else if (fmt().av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD) < 0) {
      return false;
    }
    ff().avcodec_flush_buffers(codec_);
    draining_ = false;
    skip_before_ = ticks > 0 ? std::optional(ticks) : std::nullopt;
    return true;
  }

  // `reuse`: the pixels of a frame shown already, whose buffer the next
  // frame is converted into.
  Sample read(std::vector<Color32> reuse = {}) {
    int empty = 0;
    for (;;) {
      int r = ff().avcodec_receive_frame(codec_, frame_);
      if (r == 0) {
        std::int64_t pts = frame_->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = frame_->pts;
        if (pts == AV_NOPTS_VALUE) pts = start_;
        const std::int64_t ts = ff().av_rescale_q(pts - start_, time_base_, kTickBase);
        if (skip_before_ && ts < *skip_before_) {
          ff().av_frame_unref(frame_);
          continue;  // decoding forward from the key frame to the asked position
        }
        skip_before_.reset();
        Sample s;
        s.image.pixels = std::move(reuse);
        if (!convert(s.image)) return {};
        s.kind = Sample::Frame;
        s.timestamp = ts;
        ff().av_frame_unref(frame_);
        return s;
      }
      if (r == AVERROR_EOF) return {Sample::EndOfStream, {}, 0};
      if (r != AVERROR(EAGAIN) || draining_) return {};
      if (++empty > 120) return {};  // a stream that never yields a picture
      const Fed fed = track_ ? feed_sample() : feed_demuxed();
      if (fed == Fed::End) {
        draining_ = true;
        if (ff().avcodec_send_packet(codec_, nullptr) < 0) return {Sample::EndOfStream, {}, 0};
        continue;
      }
      if (fed == Fed::Error) return {};
    }
  }

 private:
  enum class Fed { Packet, End, Error };

  static const AvFormatLibrary& fmt() { return *av_format_library(); }

  // Our reader's track: a decoder set up from its configuration record.
  bool open_track(std::span<const std::uint8_t> bytes, Mp4VideoTrack track) {
    const AVCodec* decoder = ff().avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!decoder) return false;
    codec_ = ff().avcodec_alloc_context3(decoder);
    if (!codec_) return false;
    auto* extradata = static_cast<std::uint8_t*>(ff().av_malloc(track.avcc.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!extradata) return false;
    std::memcpy(extradata, track.avcc.data(), track.avcc.size());
    std::memset(extradata + track.avcc.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    codec_->extradata = extradata;  // the context frees it
    codec_->extradata_size = int(track.avcc.size());
    codec_->width = int(track.width);
    codec_->height = int(track.height);
    time_base_ = AVRational{1, int(track.timescale)};
    codec_->pkt_timebase = time_base_;
    codec_->thread_count = 1;
    if (ff().avcodec_open2(codec_, decoder, nullptr) < 0) return false;
    bytes_ = bytes;
    start_ = 0;
    next_sample_ = 0;
    track_ = std::move(track);
    return alloc_frames();
  }

  bool open_demuxer(std::span<const std::uint8_t> bytes) {
    if (!av_format_library()) return false;
    input_.bytes = bytes;
    input_.pos = 0;
    constexpr int kBuffer = 64 * 1024;
    auto* buffer = static_cast<std::uint8_t*>(ff().av_malloc(kBuffer));
    if (!buffer) return false;
    avio_ = fmt().avio_alloc_context(buffer, kBuffer, 0, &input_, read_packet, nullptr, seek_input);
    if (!avio_) {
      ff().av_free(buffer);
      return false;
    }
    format_ = fmt().avformat_alloc_context();
    if (!format_) return false;
    format_->pb = avio_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (fmt().avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
      format_ = nullptr;  // freed by FFmpeg on failure
      return false;
    }
    if (fmt().avformat_find_stream_info(format_, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    stream_ = fmt().av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) return false;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
      format_->streams[i]->discard = int(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream* st = format_->streams[stream_];
    codec_ = ff().avcodec_alloc_context3(decoder);
    if (!codec_ || ff().avcodec_parameters_to_context(codec_, st->codecpar) < 0) return false;
    codec_->thread_count = 1;
    if (ff().avcodec_open2(codec_, decoder, nullptr) < 0) return false;
    time_base_ = st->time_base;
    start_ = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    return alloc_frames();
  }

  bool alloc_frames() {
    frame_ = ff().av_frame_alloc();
    packet_ = ff().av_packet_alloc();
    return frame_ && packet_;
  }

  void close() {
    if (!av_library()) return;  // nothing was made
    ff().sws_freeContext(sws_);
    sws_ = nullptr;
    ff().av_frame_free(&frame_);
    ff().av_packet_free(&packet_);
    ff().avcodec_free_context(&codec_);
    if (format_) fmt().avformat_close_input(&format_);
    if (avio_) {
      ff().av_freep(&avio_->buffer);
      fmt().avio_context_free(&avio_);
    }
    track_.reset();
  }

  // The next sample of our reader's table, sent to the decoder straight
  // from the clip's bytes (the decoder copies them into a padded buffer).
  Fed feed_sample() {
    if (next_sample_ >= track_->samples.size()) return Fed::End;
    const Mp4Sample& s = track_->samples[next_sample_++];
    packet_->data = const_cast<std::uint8_t*>(bytes_.data() + s.offset);
    packet_->size = int(s.size);
    packet_->pts = s.presentation_time;
    packet_->dts = s.decode_time;
    packet_->flags = s.key ? AV_PKT_FLAG_KEY : 0;
    const int r = ff().avcodec_send_packet(codec_, packet_);
    ff().av_packet_unref(packet_);
    return r < 0 && r != AVERROR(EAGAIN) ? Fed::Error : Fed::Packet;
  }

  Fed feed_demuxed() {
    int r = fmt().av_read_frame(format_, packet_);
    if (r == AVERROR_EOF || (r < 0 && fmt().avio_feof(avio_))) return Fed::End;
    if (r < 0) return Fed::Error;
    const bool ours = packet_->stream_index == stream_;
    if (ours) r = ff().avcodec_send_packet(codec_, packet_);
    ff().av_packet_unref(packet_);
    return ours && r < 0 && r != AVERROR(EAGAIN) ? Fed::Error : Fed::Packet;
  }

  // Straight into the image's own pixels (R, G, B, A bytes in order): no
  // second frame-sized buffer per decoder and no extra pass over the frame.
  // The buffer `out` holds is used again: a new one each frame costs fresh
  // pages here and a return of them to the system where it is freed.
  // The converter's fast paths work in whole blocks of pixels and leave the
  // last pixels of a row unwritten when the row leaves no room for a whole
  // block, so rows are written a block-rounded width apart and then closed up.
  bool convert(ColorImage& out) {
    const int w = frame_->width, h = frame_->height;
    if (w < 1 || h < 1 || w > 4096 || h > 4096 || std::int64_t(w) * h > 8'847'360) return false;
    sws_ = ff().sws_getCachedContext(sws_, w, h, AVPixelFormat(frame_->format), w, h, AV_PIX_FMT_RGBA, SWS_POINT,
                                nullptr, nullptr, nullptr);
    if (!sws_) return false;
    static_assert(sizeof(Color32) == 4);
    const std::size_t width = std::size_t(w), padded = (width + 15) & ~std::size_t(15);
    ColorImage image;
    image.width = std::uint32_t(w);
    image.height = std::uint32_t(h);
    image.source_width = float(w);
    image.source_height = float(h);
    image.pixels = std::move(out.pixels);
    image.pixels.resize(padded * std::size_t(h));
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(image.pixels.data()), nullptr, nullptr, nullptr};
    int dst_lines[4] = {int(padded * 4), 0, 0, 0};
    if (ff().sws_scale(sws_, frame_->data, frame_->linesize, 0, h, dst, dst_lines) != h) return false;
    if (padded != width) {
      for (std::size_t y = 1; y < std::size_t(h); ++y)
        std::memmove(&image.pixels[y * width], &image.pixels[y * padded], width * sizeof(Color32));
      image.pixels.resize(width * std::size_t(h));
    }
    // The clip is opaque whatever the converter leaves in the fourth byte.
    for (Color32& c : image.pixels) c.a = 255;
    out = std::move(image);
    return true;
  }

  // Our reader's
  std::optional<Mp4VideoTrack> track_;
  std::span<const std::uint8_t> bytes_;
  std::size_t next_sample_ = 0;
  // FFmpeg's demuxer's
  MemoryInput input_;
  AVIOContext* avio_ = nullptr;
  AVFormatContext* format_ = nullptr;
  int stream_ = -1;
  // Both
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  AVRational time_base_{1, 1};
  std::int64_t start_ = 0;
  bool draining_ = false;
  std::optional<std::int64_t> skip_before_;
};

// The frame waiting for the panel goes, in the decoder's memory or in a
// region of the stage. The slot's mutex is held.
void drop_frame(VideoSlot& slot) {
  slot.frame.reset();
  if (slot.staged && slot.stage) slot.stage->give_back(*slot.staged);
  slot.staged.reset();
}

bool seen_recently(const VideoSlot& slot, Clock::time_point now) {
  return slot.seen_at > now || now - slot.seen_at <= 250ms;
}

// How long a decoder whose panel is no longer drawn waits before it ends
// and gives back its memory; the panel starts a fresh one when it is drawn
// again.
constexpr auto kParkAfter = 2s;

enum class Due { Now, Stop, Park };

// Waits for the deadline while the panel looks. While it does not, sleeps;
// a decoder that may start over (one not kept in step with a run count)
// parks after kParkAfter.
Due wait_until_due(VideoSlot& slot, Clock::time_point& deadline, bool may_park) {
  std::unique_lock lock(slot.mutex);
  for (;;) {
    if (slot.stop) return Due::Stop;
    if (slot.seek_request) return Due::Now;
    const auto now = Clock::now();
    if (slot.active && seen_recently(slot, now)) {
      if (deadline <= now) return Due::Now;
      auto remaining = std::min<Clock::duration>(deadline - now, 250ms);
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining);
      slot.wake.wait_for(lock, ms);
    } else if (may_park) {
      if (slot.seen_at <= now && now - slot.seen_at >= kParkAfter) {
        // A parked decoder holds no frame: whoever sees it parked sees its
        // memory gone too.
        slot.parked = true;
        drop_frame(slot);
        return Due::Park;
      }
      slot.wake.wait_until(lock, std::max(slot.seen_at, now) + kParkAfter);
      deadline = Clock::now();
    } else {
      slot.wake.wait(lock);
      deadline = Clock::now();  // carry on from here, no catching up
    }
  }
}

// Waits after a synced pass for the next run. A decoder that may park does
// so when no new run came within kParkAfter: its panel rests on the frame it
// has, keeps the run as played, and starts a fresh decoder for a later run.
struct Replay {
  Due due = Due::Stop;
  std::uint64_t run = 0;
};
Replay wait_for_replay(VideoSlot& slot, std::uint64_t current, bool may_park) {
  const auto park_at = Clock::now() + kParkAfter;
  std::unique_lock lock(slot.mutex);
  while (!slot.stop) {
    const auto now = Clock::now();
    if (slot.active && seen_recently(slot, now) && slot.wanted_run != current) return {Due::Now, slot.wanted_run};
    if (!may_park) {
      slot.wake.wait(lock);
    } else if (now >= park_at) {
      slot.parked = true;
      drop_frame(slot);
      return {Due::Park, current};
    } else {
      slot.wake.wait_until(lock, park_at);
    }
  }
  return {};
}

void video_thread_body(LivingClip clip, std::shared_ptr<const CustomClip> custom, RepaintHandle repaint,
                       VideoSlotPtr slot, bool synced, std::uint64_t first_run) {
  auto repaint_now = [&] {
    if (repaint) repaint->request_ambient();
  };
  const bool may_park = !synced && clip != LivingClip::SteelDividerLiving;
  // A synced decoder may park between its runs, never within one (the pass
  // carries on where it was when its panel shows again).
  const bool may_park_between_runs = clip != LivingClip::SteelDividerLiving;
  // True when the decoder parked (its panel went unseen), false when it ended.
  const bool parked = [&] {
    std::span<const std::uint8_t> bytes;
    if (clip == LivingClip::Custom) {
      if (!custom || custom->clip.empty() || custom->clip.size() > kMaxCustomClipBytes) return false;
      bytes = custom->clip;
    } else {
      auto found = clip_mp4(clip);
      if (!found || found->empty()) return false;
      bytes = *found;
    }
    std::optional<ClipReader> reader(std::in_place);
    if (!reader->open(bytes)) return false;
    std::optional<std::uint64_t> known_duration = reader->duration();
    if (known_duration && *known_duration != 0) {
      std::lock_guard lock(slot->mutex);
      slot->duration = known_duration;
    } else {
      known_duration.reset();
    }

    auto deadline = Clock::now();
    std::optional<ColorImage> still;
    if (clip == LivingClip::SteelDividerLiving) {
      if (auto png = clip_still_png(clip)) {
        if (auto pic = decode_png_rgba(*png)) {
          for (std::size_t i = 3; i < pic->pixels.size(); i += 4) pic->pixels[i] = 255;
          still = ColorImage::from_picture(*pic);
        }
      }
    }
    const bool blends = clip == LivingClip::ZarnetPortraitHover || clip == LivingClip::PlayInstallLight;
    const bool keeps_duration = blends || clip == LivingClip::SteelDividerLiving;
    if (!keeps_duration) known_duration.reset();
    std::optional<ColorImage> first_frame;

    std::uint64_t current_run = first_run;
    // The decoder's own buffer while its frames go through the stage.
    std::vector<Color32> own_pixels;
    Clock::duration step = 33ms;
    std::int64_t step_ticks = 333'333;
    bool has_previous = false;
    std::int64_t previous = 0;

    for (;;) {
      if (const Due due = wait_until_due(*slot, deadline, may_park); due != Due::Now) return due == Due::Park;
      float rate;
      std::optional<std::int64_t> seek;
      {
        std::lock_guard lock(slot->mutex);
        rate = std::max(slot->rate, 0.1f);
        seek = slot->seek_request;
        slot->seek_request.reset();
      }
      if (seek) {
        if (!reader->seek(std::max<std::int64_t>(*seek, 0))) return false;
        deadline = Clock::now();
        has_previous = false;
      }
      if (synced) {
        std::uint64_t wanted;
        {
          std::lock_guard lock(slot->mutex);
          wanted = slot->wanted_run;
        }
        if (wanted != current_run) {
          if (!reader->seek(0)) return false;
          deadline = Clock::now();
          has_previous = false;
          current_run = wanted;
        }
      }

      std::vector<Color32> reuse;
      {
        std::lock_guard lock(slot->mutex);
        reuse.swap(slot->shown_pixels);
      }
      if (reuse.empty()) reuse.swap(own_pixels);
      Sample sample = reader->read(std::move(reuse));
      if (sample.kind == Sample::Error) return false;
      if (sample.kind == Sample::EndOfStream) {
        if (!has_previous) return false;  // a pass without a single frame: nothing to show
        if (keeps_duration && !known_duration && previous >= 0) known_duration = std::uint64_t(previous + step_ticks);
        if (synced) {
          {
            std::lock_guard lock(slot->mutex);
            slot->finished_run = current_run;
          }
          repaint_now();
          // Between runs the decoder gives back its memory (the codec's
          // pictures, the conversion buffers): a scene's panels wait for
          // their turn far longer than they play. The next run opens the
          // clip afresh.
          reader.reset();
          first_frame.reset();
          own_pixels = {};
          {
            std::vector<Color32> shown;
            {
              std::lock_guard lock(slot->mutex);
              shown.swap(slot->shown_pixels);
            }
          }
          basics::give_back_thread_heap();
          const Replay next = wait_for_replay(*slot, current_run, may_park_between_runs);
          if (next.due != Due::Now) return next.due == Due::Park;
          current_run = next.run;
          reader.emplace();
          if (!reader->open(bytes)) return false;
          deadline = Clock::now();
        }
        if (!reader->seek(0)) return false;
        deadline += step;
        has_previous = false;
        continue;
      }

      // Pacing by the clip's own timestamps, scaled by the rate.
      if (has_previous) {
        const std::int64_t d = sample.timestamp - previous;
        if (d < 1 || d > kTicks) return false;
        const double r = std::min(double(rate), 4.0);
        step_ticks = std::int64_t(double(d) / r);
        step = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(std::int64_t(double(d) * 100 / r)));
        deadline += step;
      }
      previous = sample.timestamp;
      has_previous = true;
      if (Clock::now() > deadline + 250ms) deadline = Clock::now();

      ColorImage image = std::move(sample.image);
      if (blends) {
        if (!first_frame || first_frame->width != image.width || first_frame->height != image.height)
          first_frame = image;
        if (known_duration) {
          const std::uint64_t limit = clip == LivingClip::ZarnetPortraitHover ? 8'000'000 : 3'500'000;
          loop_blend(image, *first_frame, sample.timestamp, step_ticks, *known_duration, limit);
        }
      } else if (clip == LivingClip::SteelDividerLiving) {
        still_swap_and_light_key(image, still ? &*still : nullptr, sample.timestamp, known_duration);
      } else if (clip == LivingClip::Custom && custom->stacked_alpha) {
        auto split = unstack_alpha(image, custom->outline);
        if (!split) return false;
        image = std::move(*split);
      }

      if (!seek) {
        if (const Due due = wait_until_due(*slot, deadline, may_park); due != Due::Now) return due == Due::Park;
      }
      // Into the panel's stage where it has one and a region is free: the
      // copy is made here rather than on the interface thread.
      std::shared_ptr<PixelStage> stage;
      {
        std::lock_guard lock(slot->mutex);
        stage = slot->stage;
      }
      std::optional<unsigned> region;
      if (stage && stage->width == image.width && stage->height == image.height) region = stage->take_free();
      if (region && !stage->write(*region, image.pixels)) region.reset();  // closed: its store is gone
      {
        std::lock_guard lock(slot->mutex);
        if (slot->stop || (synced && slot->wanted_run != current_run)) {
          if (region) stage->give_back(*region);
          if (slot->stop) return false;
          continue;  // restarts at the next turn
        }
        drop_frame(*slot);
        if (region) {
          slot->staged = region;
          own_pixels = std::move(image.pixels);
        } else {
          slot->frame = std::move(image);
        }
        slot->frame_time = sample.timestamp;
        slot->frame_run = current_run;
      }
      repaint_now();
    }
  }();
  {
    std::lock_guard lock(slot->mutex);
    if (!parked) slot->ended = true;
    drop_frame(*slot);
  }
  slot->wake.notify_all();
  repaint_now();
  // The thread's own heap keeps what the decoder freed unless asked; the
  // next decoder to start takes this heap over.
  basics::give_back_thread_heap();
}

}  // namespace

std::optional<ClipReadout> read_clip_frames(std::span<const std::uint8_t> bytes, std::int64_t from,
                                            bool demuxer_only) {
  ClipReader reader;
  if (!reader.open(bytes, demuxer_only)) return std::nullopt;
  ClipReadout out;
  out.own_reader = reader.own_reader();
  out.duration = reader.duration();
  if (from > 0 && !reader.seek(from)) return out;
  for (;;) {
    Sample sample = reader.read();
    if (sample.kind != Sample::Frame) {
      out.complete = sample.kind == Sample::EndOfStream;
      return out;
    }
    out.frames.push_back({sample.timestamp, std::move(sample.image)});
  }
}

namespace {
std::atomic<bool> decoders_held{false};
}  // namespace

void hold_clip_decoders(bool held) { decoders_held.store(held, std::memory_order_relaxed); }
bool clip_decoders_held() { return decoders_held.load(std::memory_order_relaxed); }

VideoSlotPtr start_video_thread(LivingClip clip, std::shared_ptr<const CustomClip> custom, RepaintHandle repaint,
                                bool synced, std::uint64_t run) {
  auto slot = std::make_shared<VideoSlot>();
  slot->wanted_run = run;
  std::string name(clip == LivingClip::Custom && custom ? std::string_view(custom->name) : clip_name(clip));
  try {
    std::jthread thread([=] {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      video_thread_body(clip, custom, repaint, slot, synced, run);
    });
    thread.detach();  // reached only through the slot; ends on its own
  } catch (const std::system_error&) {
    return nullptr;
  }
  return slot;
}

void stop_video_slot(VideoSlot& slot) {
  {
    std::lock_guard lock(slot.mutex);
    slot.stop = true;
    drop_frame(slot);
  }
  slot.wake.notify_all();
}

void release_video_slot(VideoSlotPtr& slot) {
  if (!slot) return;
  stop_video_slot(*slot);
  slot.reset();
}

// ---------------------------------------------------------------- panels

LivingPanel& LivingPanel::operator=(LivingPanel&& other) {
  if (this != &other) {
    release_video_slot(decoder);
    run = other.run;
    shown_run = other.shown_run;
    played_run = other.played_run;
    seek_request = other.seek_request;
    duration = other.duration;
    still_texture = std::move(other.still_texture);
    frame_texture = std::move(other.frame_texture);
    clip = other.clip;
    custom = std::move(other.custom);
    last_visible = other.last_visible;
    position = other.position;
    play_clock = other.play_clock;
    decoder = std::move(other.decoder);
    rate = other.rate;
    paused = other.paused;
    synced = other.synced;
    started = other.started;
  }
  return *this;
}

LivingPanel::~LivingPanel() { release_video_slot(decoder); }

std::string LivingPanel::name() const {
  if (clip == LivingClip::Custom) return custom ? custom->name : std::string("custom");
  return std::string(clip_name(clip));
}

bool window_showing(const UiContext& ctx) {
  if (ctx.minimized()) return false;
  const bool busy = ctx.memory_bool(kBusyFlagKey).value_or(false);
  return !busy || ctx.focused();
}

bool memory_flag(const UiContext& ctx) { return ctx.memory_bool(kMotionHoldKey).value_or(false); }

void living_panel_put_away(LivingPanel& panel) { panel.frame_texture.reset(); }

bool living_panel_played(const LivingPanel& panel) {
  if (!panel.synced || !panel.run) return false;
  if (!panel.decoder && panel.played_run == panel.run) return true;
  if (!panel.started) return false;
  if (!panel.decoder) return true;
  std::lock_guard lock(panel.decoder->mutex);
  return panel.decoder->ended || panel.decoder->finished_run == panel.run;
}

Texture living_panel_step(LivingPanel& panel, Area& area, Rect rect) {
  UiContext& ctx = area.ctx();
  const auto now = Clock::now();
  // 1. Still picture, tried again every step until it decodes.
  if (!panel.still_texture) {
    std::optional<std::span<const std::uint8_t>> png;
    if (panel.clip == LivingClip::Custom) {
      if (panel.custom && panel.custom->still) png = std::span<const std::uint8_t>(*panel.custom->still);
    } else {
      png = clip_still_png(panel.clip);
    }
    if (png && panel.clip == LivingClip::Custom) {
      panel.still_texture = texture_from_png(ctx, panel.name(), *png);
    } else if (png) {
      // Panels of clips with the same embedded still (the Welcome scene's
      // five) share one texture of it.
      panel.still_texture =
          ctx.shared_texture(png->data(), [&] { return texture_from_png(ctx, panel.name(), *png); });
    }
  }
  // 2. Shown.
  const bool shown = area.is_rect_visible(rect) && window_showing(ctx);
  // 3. The divider's play clock: one pass per minute of visible time.
  if (panel.clip == LivingClip::SteelDividerLiving) {
    if (!shown || panel.paused) {
      panel.last_visible.reset();
    } else {
      if (panel.last_visible) {
        const double dt = *panel.last_visible > now ? 0.0 : std::chrono::duration<double>(now - *panel.last_visible).count();
        if (dt <= 0.25) panel.play_clock += dt;
      }
      panel.last_visible = now;
    }
    const double minutes = std::floor(panel.play_clock / 60.0);
    panel.run = minutes >= double(std::numeric_limits<std::uint64_t>::max()) ? std::numeric_limits<std::uint64_t>::max()
                                                                              : std::uint64_t(std::max(0.0, minutes));
    panel.synced = true;
  }
  // A decoder that parked while the panel was not drawn is done with; the
  // panel starts a fresh one below.
  if (panel.decoder) {
    bool parked;
    std::optional<std::uint64_t> finished;
    {
      std::lock_guard lock(panel.decoder->mutex);
      parked = panel.decoder->parked;
      finished = panel.decoder->finished_run;
    }
    if (parked) {
      // A synced decoder parks only between runs: the run it finished stays
      // played, and is not played again while the panel asks for it.
      if (panel.synced && finished) panel.played_run = finished;
      release_video_slot(panel.decoder);
      panel.started = false;
    }
  }
  // 4-6. Start the decoder when frames are wanted (or for a seek).
  const bool resting = panel.synced && panel.run && panel.played_run == panel.run && !panel.decoder;
  const bool wanted = shown && !panel.paused && (!panel.synced || panel.run) && !resting;
  const bool seek_start = shown && !panel.started && panel.seek_request && !panel.synced;
  if ((wanted || seek_start) && !panel.started && !clip_decoders_held()) {
    panel.started = true;
    panel.decoder = start_video_thread(panel.clip, panel.custom, ctx.repaint_handle(), panel.synced, panel.run.value_or(0));
  }
  auto fallback = [&]() -> Texture { return panel.still_texture; };
  // A resting panel shows the end of the run it played.
  if (!panel.decoder) return resting && panel.frame_texture ? panel.frame_texture : fallback();

  VideoSlot& slot = *panel.decoder;
  // The decoder is woken only for news: each wake is a system call and a
  // thread switch, and panels step every frame. While its panel stays in
  // view it keeps its own time.
  bool news = false;
  // 8. Rate and seek.
  {
    std::lock_guard lock(slot.mutex);
    news = slot.rate != panel.rate || panel.seek_request.has_value();
    slot.rate = panel.rate;
    if (panel.seek_request) {
      const double s = *panel.seek_request * double(kTicks);
      std::int64_t ticks = 0;
      if (std::isnan(s)) ticks = 0;
      else if (s >= 9.2e18) ticks = std::numeric_limits<std::int64_t>::max();
      else if (s <= -9.2e18) ticks = std::numeric_limits<std::int64_t>::min();
      else ticks = std::int64_t(s);
      slot.seek_request = ticks;
      panel.seek_request.reset();
    }
  }
  // 9. Duration, once known.
  if (!panel.duration) {
    std::lock_guard lock(slot.mutex);
    if (slot.duration) panel.duration = double(*slot.duration) / double(kTicks);
  }
  // 10. The main exchange.
  std::optional<ColorImage> frame;
  std::optional<unsigned> staged;
  std::shared_ptr<PixelStage> stage;
  std::int64_t frame_time = 0;
  std::uint64_t frame_run = 0;
  bool ended = false;
  {
    std::lock_guard lock(slot.mutex);
    news = news || !slot.active || !seen_recently(slot, now) || slot.active != wanted ||
           (panel.run && slot.wanted_run != *panel.run);
    slot.seen_at = now;
    slot.active = wanted;
    if (panel.run) slot.wanted_run = *panel.run;
    frame = std::move(slot.frame);
    slot.frame.reset();
    staged = std::exchange(slot.staged, std::nullopt);
    stage = slot.stage;
    frame_time = slot.frame_time;
    frame_run = slot.frame_run;
    ended = slot.ended;
  }
  if (news) slot.wake.notify_all();
  // 11.
  if (ended) {
    if (staged) stage->give_back(*staged);
    panel.frame_texture.reset();
    return fallback();
  }
  if (staged) {
    panel.position = double(std::max<std::int64_t>(frame_time, 0)) / double(kTicks);
    panel.shown_run = frame_run;
    // A stage is asked for only once the panel has its texture.
    ctx.textures().replace_from_stage(panel.frame_texture, stage, *staged);
  } else if (frame) {
    panel.position = double(std::max<std::int64_t>(frame_time, 0)) / double(kTicks);
    panel.shown_run = frame_run;
    if (!panel.frame_texture) {
      panel.frame_texture = load_texture_owned_name(ctx, panel.name() + "-frame", std::move(*frame), kLinearPlain);
    } else {
      ColorImage shown_frame = fit_max_texture_side(ctx, std::move(*frame));
      ctx.textures().replace(panel.frame_texture, shown_frame, kLinearPlain);
      // Back to the decoder, which converts its next frame into it: freed
      // here, a frame's buffer would go back to the system every frame.
      std::lock_guard lock(slot.mutex);
      slot.shown_pixels.swap(shown_frame.pixels);
    }
    // Later frames of the texture's size go through a stage where the
    // store has one for them.
    if (!slot.stage_asked && panel.frame_texture) {
      slot.stage_asked = true;
      auto made = ctx.textures().make_pixel_stage(panel.frame_texture->width, panel.frame_texture->height);
      std::lock_guard lock(slot.mutex);
      slot.stage = std::move(made);
    }
  }
  if (wanted) ctx.request_ambient_repaint(33ms);
  // 12.
  if (panel.clip == LivingClip::SteelDividerLiving) {
    if (panel.frame_texture && !living_panel_played(panel)) return panel.frame_texture;
    return fallback();
  }
  return panel.frame_texture ? panel.frame_texture : fallback();
}

}  // namespace brusk::look
