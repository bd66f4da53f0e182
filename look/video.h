#pragma once
// Living pictures: embedded H.264 clips decoded from memory on one thread per
// shown panel, paced to the clip's timestamps, processed (loop blend, light
// key, stacked alpha) and handed to the interface through a VideoSlot; and
// the panels that own those threads.
//
// Clip times are in units of 100 ns; times facing pages are seconds.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "look/picture.h"
#include "look/ui.h"

namespace brusk::look {

enum class LivingClip : std::uint8_t {
  WelcomeLivingPanel = 0,
  WelcomeAmbient = 1,
  WelcomePasserby = 2,
  WelcomeChildren = 3,
  WelcomeGoblin = 4,
  SocialLivingPanel = 5,
  TradingPostLivingPanel = 6,
  HomePortraitLiving = 7,
  ZarnetPortraitHover = 8,
  SteelDividerLiving = 9,
  PlayInstallLight = 10,
  Custom = 11,
};

// The clip's name: its thread name and texture name.
std::string_view clip_name(LivingClip clip);
// The embedded MP4 bytes and still PNG of a built-in clip.
std::optional<std::span<const std::uint8_t>> clip_mp4(LivingClip clip);
std::optional<std::span<const std::uint8_t>> clip_still_png(LivingClip clip);

inline constexpr std::size_t kMaxCustomClipBytes = 64u * 1024u * 1024u;

// A page's own clip, kept for the life of the program.
struct CustomClip {
  std::optional<std::vector<std::uint8_t>> still;  // PNG bytes
  std::string name;
  std::vector<std::uint8_t> clip;  // MP4 bytes, 1 byte to 64 MiB
  std::optional<std::array<std::uint8_t, 3>> outline;
  bool stacked_alpha = false;
};

// Shared between one decoder thread and its panel; every field under `mutex`.
struct VideoSlot {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::condition_variable wake;
  std::optional<std::uint64_t> finished_run;
  std::optional<std::int64_t> seek_request;
  std::optional<std::uint64_t> duration;
  std::optional<ColorImage> frame;
  // The pixels of the last frame shown, handed back for the next one.
  std::vector<Color32> shown_pixels;
  // Where the decoder puts frames of the stage's size once its panel has a
  // texture (null before, and where the store has no stages), and the
  // region of the frame waiting there, in place of `frame`.
  std::shared_ptr<PixelStage> stage;
  std::optional<unsigned> staged;
  bool stage_asked = false;  // the panel's side only
  std::int64_t frame_time = 0;
  std::uint64_t frame_run = 0;
  Clock::time_point seen_at = Clock::now();
  std::uint64_t wanted_run = 0;
  float rate = 1.0f;
  bool active = true;
  bool stop = false;
  bool ended = false;
  // The decoder ended because its panel went unseen, or (synced) no new run
  // came soon after its pass; a new one may start.
  bool parked = false;
};
using VideoSlotPtr = std::shared_ptr<VideoSlot>;

// Starts a decoder thread named after the clip; null when no thread could
// be made. `repaint` is asked for a repaint after each frame, finished run
// and at the end.
VideoSlotPtr start_video_thread(LivingClip clip, std::shared_ptr<const CustomClip> custom, RepaintHandle repaint,
                                bool synced, std::uint64_t run);
void stop_video_slot(VideoSlot& slot);
void release_video_slot(VideoSlotPtr& slot);

// While held, panels start no decoder and show their still pictures: for a
// picture taken in the window's first frames, which no clip's first frame
// could reach in time. Lifting the hold lets the next step start them.
void hold_clip_decoders(bool held);
bool clip_decoders_held();

// Every frame of a clip from `from` (100 ns) to its end, read as a decoder
// thread reads it; with `demuxer_only` through FFmpeg's demuxer even where
// our own MP4 reader takes the clip. Null when the clip does not open.
struct ClipReadout {
  struct Frame {
    std::int64_t timestamp = 0;  // 100 ns
    ColorImage image;
  };
  bool own_reader = false;                // read without FFmpeg's demuxer
  bool complete = false;                  // to the end without a decoding error
  std::optional<std::uint64_t> duration;  // 100 ns
  std::vector<Frame> frames;
};
std::optional<ClipReadout> read_clip_frames(std::span<const std::uint8_t> bytes, std::int64_t from = 0,
                                            bool demuxer_only = false);

// Frame processing, pure.
// Pixels stored B, G, R, x from `first_row`, rows `pitch` bytes apart
// (negative: bottom-up), each row within `buffer`.
std::optional<ColorImage> bgrx_to_image(const std::uint8_t* first_row, std::ptrdiff_t pitch,
                                        std::span<const std::uint8_t> buffer, std::uint32_t width,
                                        std::uint32_t height);
// Melts the last `fade_limit` (or half the duration) of a pass into `first`.
void loop_blend(ColorImage& frame, const ColorImage& first, std::int64_t timestamp, std::int64_t step,
                std::uint64_t duration, std::uint64_t fade_limit);
// The steel divider: still swapped in at the end, faded out at the start,
// then the light key that turns dark parts transparent.
void still_swap_and_light_key(ColorImage& frame, const ColorImage* still, std::int64_t timestamp,
                              std::optional<std::uint64_t> duration);
// Colour above, matte below; null when the frame is under 1 x 2.
std::optional<ColorImage> unstack_alpha(const ColorImage& frame, std::optional<std::array<std::uint8_t, 3>> outline);

// ---------------------------------------------------------------- panels

inline constexpr std::string_view kBusyFlagKey = "look.busy";
inline constexpr std::string_view kMotionHoldKey = "look.motion-hold";

struct LivingPanel {
  using Clock = std::chrono::steady_clock;
  explicit LivingPanel(LivingClip c) : clip(c) {}
  explicit LivingPanel(std::shared_ptr<const CustomClip> c) : clip(LivingClip::Custom), custom(std::move(c)) {}
  LivingPanel(LivingPanel&&) = default;
  LivingPanel& operator=(LivingPanel&&);
  LivingPanel(const LivingPanel&) = delete;
  LivingPanel& operator=(const LivingPanel&) = delete;
  ~LivingPanel();

  std::string name() const;

  std::optional<std::uint64_t> run;         // owner: the run to play (synced)
  std::optional<std::uint64_t> shown_run;   // read
  // The run a parked synced decoder had finished: played, not played again.
  std::optional<std::uint64_t> played_run;
  std::optional<double> seek_request;       // owner: seconds
  std::optional<double> duration;           // read: seconds
  Texture still_texture;
  Texture frame_texture;
  LivingClip clip;
  std::shared_ptr<const CustomClip> custom;
  std::optional<Clock::time_point> last_visible;
  double position = 0;                      // read: seconds
  double play_clock = 0;
  VideoSlotPtr decoder;
  float rate = 1.0f;                        // owner
  bool paused = false;                      // owner
  bool synced = false;                      // owner
  bool started = false;
};

// A panel shared by several drawers (the look kit's two), under its lock.
struct SharedPanel {
  explicit SharedPanel(LivingClip c) : panel(c) {}
  std::mutex mutex;
  LivingPanel panel;
};

// One frame of a panel drawn in `rect`: the texture to paint (newest frame,
// else the still, else null).
Texture living_panel_step(LivingPanel& panel, Area& area, Rect rect);
bool living_panel_played(const LivingPanel& panel);
// For an owner that stops drawing the panel until its next run: the frame
// texture goes (drawn again, the panel shows its still until a new frame).
// The decoder, if any, ends on its own.
void living_panel_put_away(LivingPanel& panel);
// Whether moving pictures should run: not while minimised, and only with the
// focus while the busy flag is set.
bool window_showing(const UiContext& ctx);
bool memory_flag(const UiContext& ctx);

}  // namespace brusk::look
