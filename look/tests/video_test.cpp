// The video decoder on generated clips (ten frames at 10 per second whose
// red channel counts up; a stacked variant with a disc matte), its frame
// processing, and the living panels over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "look/textures.h"
#include "look/video.h"

namespace brusk::look {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::shared_ptr<const CustomClip> clip_of(std::vector<std::uint8_t> bytes, bool stacked = false,
                                          std::optional<std::array<std::uint8_t, 3>> outline = std::nullopt) {
  auto c = std::make_shared<CustomClip>();
  c->name = "test-clip";
  c->clip = std::move(bytes);
  c->stacked_alpha = stacked;
  c->outline = outline;
  return c;
}

struct Taken {
  std::int64_t time;
  std::uint64_t run;
  ColorImage image;
};

// Plays the panel's part: keeps the slot seen and active, takes frames,
// until `enough` says so, the decoder ends, or the time is up.
std::vector<Taken> watch(VideoSlot& slot, const std::function<bool(const std::vector<Taken>&)>& enough,
                         std::chrono::milliseconds limit = 5s, bool* ended = nullptr) {
  std::vector<Taken> got;
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    bool over = false;
    {
      std::lock_guard lock(slot.mutex);
      slot.seen_at = Clock::now();
      slot.active = true;
      if (slot.frame) got.push_back({slot.frame_time, slot.frame_run, std::move(*slot.frame)});
      slot.frame.reset();
      over = slot.ended;
    }
    slot.wake.notify_all();
    if (ended) *ended = over;
    if (over || enough(got)) break;
    std::this_thread::sleep_for(5ms);
  }
  return got;
}

// Asks for a seek. A frame decoded just before may still be published when
// the seek cuts its wait short, so callers allow one stale frame.
void seek_to(VideoSlot& slot, std::int64_t ticks) {
  {
    std::lock_guard lock(slot.mutex);
    slot.seek_request = ticks;
    slot.frame.reset();
  }
  slot.wake.notify_all();
}

VideoSlotPtr start(std::shared_ptr<const CustomClip> clip, bool synced = false, std::uint64_t run = 0) {
  auto slot = start_video_thread(LivingClip::Custom, std::move(clip), nullptr, synced, run);
  EXPECT_TRUE(slot);
  return slot;
}

TEST(VideoDecoder, FramesArriveInOrderAtTheClipsPace) {
  auto slot = start(clip_of(file_bytes("data/counter.mp4")));
  const auto began = Clock::now();
  auto got = watch(*slot, [](const auto& g) { return g.size() >= 10; });
  const auto took = Clock::now() - began;
  ASSERT_GE(got.size(), 10u);
  EXPECT_EQ(got[0].time, 0);
  EXPECT_EQ(got[1].time, 1'000'000);
  EXPECT_EQ(got[0].image.width, 64u);
  EXPECT_LT(got[0].image.pixels[0].r, got[8].image.pixels[0].r);  // brightness counts up
  EXPECT_EQ(got[0].image.pixels[0].a, 255);
  EXPECT_GT(took, 700ms);  // ten frames at 10 per second
  {
    std::lock_guard lock(slot->mutex);
    ASSERT_TRUE(slot->duration);
    EXPECT_NEAR(double(*slot->duration), 1e7, 1e6);
  }
  // Looping: after the last frame the clip starts again at 0.
  got = watch(*slot, [](const auto& g) { return !g.empty() && g.back().time == 0; });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().time, 0);

  // Faster at a higher rate (limited to 4).
  {
    std::lock_guard lock(slot->mutex);
    slot->rate = 8.0f;
  }
  const auto fast_began = Clock::now();
  watch(*slot, [](const auto& g) { return g.size() >= 8; });
  EXPECT_LT(Clock::now() - fast_began, 600ms);
  release_video_slot(slot);
}

TEST(VideoDecoder, DecodesIntoTheBufferOfTheFrameShownLast) {
  auto slot = start(clip_of(file_bytes("data/counter.mp4")));
  auto got = watch(*slot, [](const auto& g) { return !g.empty(); });
  ASSERT_FALSE(got.empty());
  const Color32* buffer = got.back().image.pixels.data();
  {
    std::lock_guard lock(slot->mutex);
    slot->shown_pixels = std::move(got.back().image.pixels);
  }
  // A frame decoded after that (the one under way may have started
  // already) fills the buffer handed back, whole and opaque.
  got = watch(*slot, [&](const auto& g) { return g.size() >= 3 || (!g.empty() && g.back().image.pixels.data() == buffer); });
  ASSERT_FALSE(got.empty());
  const ColorImage& refilled = got.back().image;
  EXPECT_EQ(refilled.pixels.data(), buffer);
  ASSERT_EQ(refilled.pixels.size(), std::size_t(refilled.width) * refilled.height);
  EXPECT_EQ(refilled.pixels.back().a, 255);
  release_video_slot(slot);
}

TEST(VideoDecoder, SeeksAndSyncedRuns) {
  auto slot = start(clip_of(file_bytes("data/counter.mp4")));
  watch(*slot, [](const auto& g) { return !g.empty(); });
  auto lands_on = [&](std::int64_t want) {
    return watch(*slot, [&](const auto& g) { return g.size() >= 2 || (!g.empty() && g.back().time == want); });
  };
  seek_to(*slot, 5'000'000);
  auto got = lands_on(5'000'000);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().time, 5'000'000);
  seek_to(*slot, -50'000'000);  // before the start: plays from 0
  got = lands_on(0);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().time, 0);
  seek_to(*slot, 50'000'000);  // past the end: nothing to show, the thread ends
  bool ended = false;
  got = watch(*slot, [](const auto&) { return false; }, 3s, &ended);
  EXPECT_TRUE(ended);
  EXPECT_LE(got.size(), 1u);

  // A synced decoder plays one pass for run 3, reports it and waits.
  auto synced = start(clip_of(file_bytes("data/counter.mp4")), true, 3);
  got = watch(*synced, [&](const auto&) {
    std::lock_guard lock(synced->mutex);
    return synced->finished_run == 3u;
  });
  EXPECT_GE(got.size(), 9u);
  for (const auto& t : got) EXPECT_EQ(t.run, 3u);
  // Waiting for another run: at most the pass's last frame, taken late.
  got = watch(*synced, [](const auto& g) { return g.size() >= 2; }, 400ms);
  EXPECT_LE(got.size(), 1u);
  {
    std::lock_guard lock(synced->mutex);
    synced->wanted_run = 4;
  }
  // The next run (the decoder opened the clip afresh) plays the whole pass
  // again from its start.
  got = watch(*synced, [&](const auto&) {
    std::lock_guard lock(synced->mutex);
    return synced->finished_run == 4u;
  });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].time, 0);
  EXPECT_GE(got.size(), 9u);
  for (const auto& t : got) EXPECT_EQ(t.run, 4u);
  release_video_slot(synced);
}

TEST(VideoDecoder, DamagedEmptyAndOversizedClipsEndWithoutAFrame) {
  auto bytes = file_bytes("data/counter.mp4");
  std::vector<std::uint8_t> damaged(bytes.begin(), bytes.begin() + long(bytes.size() / 3));
  std::vector<std::uint8_t> noise(4000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 7919 % 251);
  std::vector<std::uint8_t> oversized(kMaxCustomClipBytes + 1, 0);
  std::copy(bytes.begin(), bytes.end(), oversized.begin());
  for (auto* clip : {&damaged, &noise, &oversized}) {
    auto slot = start(clip_of(*clip));
    bool ended = false;
    auto got = watch(*slot, [](const auto&) { return false; }, 5s, &ended);
    EXPECT_TRUE(ended) << clip->size();
    EXPECT_TRUE(got.empty()) << clip->size();
  }
  auto empty = start(clip_of({}));
  bool ended = false;
  EXPECT_TRUE(watch(*empty, [](const auto&) { return false; }, 3s, &ended).empty());
  EXPECT_TRUE(ended);

  // Exactly 64 MiB (the clip and trailing padding) still plays.
  std::vector<std::uint8_t> at_limit(kMaxCustomClipBytes, 0);
  std::copy(bytes.begin(), bytes.end(), at_limit.begin());
  auto slot = start(clip_of(std::move(at_limit)));
  EXPECT_FALSE(watch(*slot, [](const auto& g) { return !g.empty(); }).empty());
  release_video_slot(slot);
}

// The social panel's clip is 180 pixels wide, not a whole number of the
// converter's pixel blocks: its last columns were once left black.
TEST(VideoDecoder, EveryColumnOfANarrowClipIsConverted) {
  auto mp4 = clip_mp4(LivingClip::SocialLivingPanel);
  ASSERT_TRUE(mp4);
  auto readout = read_clip_frames(*mp4);
  ASSERT_TRUE(readout);
  ASSERT_GT(readout->frames.size(), 10u);
  for (std::size_t f : {std::size_t(0), std::size_t(10)}) {
    const ColorImage& im = readout->frames[f].image;
    ASSERT_EQ(im.width % 8, 4u);
    ASSERT_EQ(im.pixels.size(), std::size_t(im.width) * im.height);
    int black_edge = 0, lit_inside = 0;
    for (std::uint32_t y = 0; y < im.height; ++y) {
      const Color32 inside = im.pixels[y * im.width + im.width - 7], edge = im.pixels[y * im.width + im.width - 1];
      const bool lit = inside.r + inside.g + inside.b > 12;
      lit_inside += lit;
      black_edge += lit && edge.r + edge.g + edge.b == 0;
      EXPECT_EQ(edge.a, 255);
    }
    EXPECT_GT(lit_inside, int(im.height) / 2);
    EXPECT_EQ(black_edge, 0) << "frame " << f;
  }
}

TEST(VideoDecoder, SleepsWhileNotSeen) {
  auto slot = start(clip_of(file_bytes("data/counter.mp4")));
  auto before = watch(*slot, [](const auto& g) { return g.size() >= 2; });
  ASSERT_GE(before.size(), 2u);
  // Nobody looks for 800 ms: only the frames of about the first 250 ms come
  // (a decoder that kept going would be eight frames further).
  std::this_thread::sleep_for(800ms);
  {
    std::lock_guard lock(slot->mutex);
    if (slot->frame) {
      EXPECT_LE(slot->frame_time, before.back().time + 4'000'000);
    }
  }
  auto got = watch(*slot, [](const auto& g) { return g.size() >= 2; });
  ASSERT_GE(got.size(), 2u);
  // It carries on from where it slept, one frame after another.
  EXPECT_LE(got[0].time, 5'000'000);
  EXPECT_EQ(got[1].time - got[0].time, 1'000'000);
  release_video_slot(slot);
}

TEST(VideoDecoder, StackedAlphaClip) {
  auto slot = start(clip_of(file_bytes("data/counter-stacked.mp4"), true));
  auto got = watch(*slot, [](const auto& g) { return !g.empty(); });
  ASSERT_FALSE(got.empty());
  const ColorImage& im = got[0].image;
  EXPECT_EQ(im.width, 64u);
  EXPECT_EQ(im.height, 64u);
  EXPECT_EQ(im.pixels[0].a, 0);               // outside the disc
  EXPECT_EQ(im.pixels[32 * 64 + 32].a, 255);  // its centre
  release_video_slot(slot);
}

ColorImage solid(std::uint32_t w, std::uint32_t h, Color32 c) {
  ColorImage im;
  im.width = w, im.height = h, im.source_width = float(w), im.source_height = float(h);
  im.pixels.assign(std::size_t(w) * h, c);
  return im;
}

TEST(FrameProcessing, UnstackAlpha) {
  ColorImage f = solid(640, 721, Color32::rgb(200, 100, 50));
  EXPECT_EQ(unstack_alpha(f, std::nullopt)->height, 360u);
  EXPECT_FALSE(unstack_alpha(solid(5, 1, {}), std::nullopt));

  // 5 x 2 frame: colour row, matte row.
  ColorImage g = solid(5, 2, Color32::rgb(100, 100, 100));
  const std::uint8_t matte[5] = {12, 243, 100, 0, 0};
  for (int x = 0; x < 5; ++x) g.pixels[5 + std::size_t(x)] = Color32::rgb(matte[x], 0, 0);
  auto out = unstack_alpha(g, std::nullopt);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixels[0], Color32::transparent());
  EXPECT_EQ(out->pixels[1], Color32::rgb(100, 100, 100));
  EXPECT_EQ(out->pixels[2], (Color32{39, 39, 39, 100}));
  auto outlined = unstack_alpha(g, std::array<std::uint8_t, 3>{1, 2, 3});
  EXPECT_EQ(outlined->pixels[0], Color32::rgb(1, 2, 3));  // next to the opaque matte
  EXPECT_EQ(outlined->pixels[1], Color32::rgb(100, 100, 100));
  EXPECT_EQ(outlined->pixels[2], Color32::rgb(1, 2, 3));  // half transparent, next to it
  EXPECT_EQ(outlined->pixels[3], Color32::rgb(1, 2, 3));  // two away in line
  EXPECT_EQ(outlined->pixels[4], Color32::transparent()); // three away
}

TEST(FrameProcessing, LoopBlendWindow) {
  const ColorImage first = solid(1, 1, Color32::rgb(200, 200, 200));
  const std::uint64_t duration = 50'600'000;
  const std::int64_t step = 333'333;
  auto at = [&](std::int64_t ts, std::uint64_t dur) {
    ColorImage f = solid(1, 1, Color32::rgb(0, 0, 0));
    loop_blend(f, first, ts, step, dur, 3'500'000);
    return f.pixels[0].r;
  };
  EXPECT_EQ(at(std::int64_t(duration) - 3'500'000 - step, duration), 0);        // before the last 0.35 s
  EXPECT_GT(at(std::int64_t(duration) - 1'750'000 - step, duration), 90);       // half way: 100
  EXPECT_EQ(at(std::int64_t(duration) - step, duration), 200);                  // the last frame
  EXPECT_EQ(at(5'000'000 - 2'500'000 - step, 5'000'000), 0);                    // 0.5 s clip: second half
  EXPECT_GT(at(5'000'000 - 1'250'000 - step, 5'000'000), 90);
}

TEST(FrameProcessing, StillSwapAndLightKey) {
  const ColorImage still = solid(2, 1, Color32::rgb(100, 50, 20));
  ColorImage f = solid(2, 1, Color32::rgb(7, 7, 7));
  still_swap_and_light_key(f, &still, 5'000'000, 100'000'000);
  EXPECT_EQ(f.pixels[0], Color32::transparent());  // all below 8
  f = solid(2, 1, Color32::rgb(10, 0, 0));
  still_swap_and_light_key(f, &still, 5'000'000, 100'000'000);
  EXPECT_EQ(f.pixels[0].a, 24);                    // (10 - 8) x 12
  f = solid(2, 1, Color32::rgb(0, 0, 0));
  still_swap_and_light_key(f, &still, 97'000'000, 100'000'000);
  EXPECT_EQ(f.pixels[0], Color32::rgb(100, 50, 20));  // the still in the last 0.35 s
  f = solid(2, 1, Color32::rgb(0, 0, 0));
  still_swap_and_light_key(f, &still, 0, 100'000'000);
  EXPECT_EQ(f.pixels[0], Color32::rgb(100, 50, 20));  // and at the very start
}

TEST(FrameProcessing, BgrxRows) {
  const std::vector<std::uint8_t> buf = {1, 2, 3, 0, 4, 5, 6, 0};  // two rows of one pixel
  auto top_down = bgrx_to_image(buf.data(), 4, buf, 1, 2);
  ASSERT_TRUE(top_down);
  EXPECT_EQ(top_down->pixels[0], Color32::rgb(3, 2, 1));
  auto bottom_up = bgrx_to_image(buf.data() + 4, -4, buf, 1, 2);
  ASSERT_TRUE(bottom_up);
  EXPECT_EQ(bottom_up->pixels[0], Color32::rgb(6, 5, 4));
  EXPECT_FALSE(bgrx_to_image(buf.data(), 4, buf, 1, 3));  // a row outside the buffer
  EXPECT_FALSE(bgrx_to_image(buf.data(), 3, buf, 1, 2));  // pitch under 4 x width
}

class LivingPanels : public ::testing::Test {
 protected:
  void SetUp() override { ctx = UiContext::headless({800, 600}); }
  Texture step(LivingPanel& panel, Rect r = Rect::from_min_size({10, 10}, {100, 60}), FrameInput input = {}) {
    ImGui::SetCurrentContext(ctx->imgui());
    time += 0.016;
    input.time = time;
    ctx->begin_frame(input);
    Area area(*ctx);
    Texture t = living_panel_step(panel, area, r);
    ctx->end_frame();
    return t;
  }
  std::unique_ptr<UiContext> ctx;
  double time = 0;
};

TEST_F(LivingPanels, PlaysIntoOneFrameTextureAndFallsBackToTheStill) {
  auto clip = std::make_shared<CustomClip>(*clip_of(file_bytes("data/counter.mp4")));
  auto still = file_bytes("data/grey2.png");
  clip->still = still;
  LivingPanel panel{std::shared_ptr<const CustomClip>(clip)};
  Texture t = step(panel);
  ASSERT_TRUE(panel.still_texture);
  EXPECT_EQ(panel.still_texture->name, "test-clip");
  EXPECT_TRUE(panel.started);
  const auto until = Clock::now() + 5s;
  while (!panel.frame_texture && Clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    t = step(panel);
  }
  ASSERT_TRUE(panel.frame_texture);
  EXPECT_EQ(panel.frame_texture->name, "test-clip-frame");
  EXPECT_EQ(t, panel.frame_texture);
  Texture first = panel.frame_texture;
  while (panel.position < 0.3 && Clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    step(panel);
  }
  EXPECT_EQ(panel.frame_texture, first);  // replaced in place, never remade
  // Frames after the first come through the store's stage, each whole.
  ASSERT_TRUE(panel.decoder);
  EXPECT_TRUE(panel.decoder->stage);
  const ColorImage* shown = ctx->textures().pixels_of(panel.frame_texture);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixels.size(), std::size_t(shown->width) * shown->height);
  EXPECT_TRUE(std::all_of(shown->pixels.begin(), shown->pixels.end(), [](Color32 c) { return c.a == 255; }));
  EXPECT_TRUE(panel.duration);
  EXPECT_EQ(ctx->textures().live_count(), 2u);

  // Off screen: the last frame stays, no repaint is asked for.
  step(panel, Rect::from_min_size({2000, 2000}, {10, 10}));
  EXPECT_EQ(step(panel, Rect::from_min_size({2000, 2000}, {10, 10})), panel.frame_texture);
}

// While the decoders are held the panel starts none and shows its still;
// once the hold is lifted, the next step starts one and frames come.
TEST_F(LivingPanels, HeldDecodersLeaveTheStillUntilLifted) {
  auto clip = std::make_shared<CustomClip>(*clip_of(file_bytes("data/counter.mp4")));
  clip->still = file_bytes("data/grey2.png");
  LivingPanel panel{std::shared_ptr<const CustomClip>(clip)};
  hold_clip_decoders(true);
  EXPECT_TRUE(clip_decoders_held());
  for (int i = 0; i < 5; ++i) {
    const Texture t = step(panel);
    EXPECT_EQ(t, panel.still_texture);
    EXPECT_FALSE(panel.started);
    EXPECT_FALSE(panel.decoder);
  }
  hold_clip_decoders(false);
  step(panel);
  EXPECT_TRUE(panel.started);
  ASSERT_TRUE(panel.decoder);
  const auto until = Clock::now() + 5s;
  while (!panel.frame_texture && Clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    step(panel);
  }
  EXPECT_TRUE(panel.frame_texture);
}

// A panel that is no longer drawn lets its decoder end (its memory goes
// with it); drawn again, it starts a fresh one and frames come again.
TEST_F(LivingPanels, AnUnseenDecoderEndsAndADrawnPanelStartsAnother) {
  auto clip = std::make_shared<CustomClip>(*clip_of(file_bytes("data/counter.mp4")));
  LivingPanel panel{std::shared_ptr<const CustomClip>(clip)};
  auto until = Clock::now() + 5s;
  while (!panel.frame_texture && Clock::now() < until) {
    step(panel);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(panel.frame_texture);
  const VideoSlotPtr first = panel.decoder;
  ASSERT_TRUE(first);
  until = Clock::now() + 10s;
  bool parked = false;
  while (!parked && Clock::now() < until) {
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(first->mutex);
    parked = first->parked;
  }
  ASSERT_TRUE(parked) << "the decoder kept running with nobody looking";
  {
    std::lock_guard lock(first->mutex);
    EXPECT_FALSE(first->ended);
    EXPECT_FALSE(first->frame);
  }
  const double shown_before = panel.position;
  step(panel);
  ASSERT_TRUE(panel.decoder);
  EXPECT_NE(panel.decoder, first);
  until = Clock::now() + 5s;
  while (panel.position == shown_before && Clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    step(panel);
  }
  EXPECT_NE(panel.position, shown_before) << "no frame from the fresh decoder";
}

// A synced panel drawn on after its pass rests on its last frame; its
// decoder ends soon after (a resting panel needs no thread), the run stays
// played and is not played again, and the next run starts a fresh decoder
// that plays it from the start.
TEST_F(LivingPanels, ASyncedDecoderEndsBetweenRunsAndTheRunStaysPlayed) {
  LivingPanel panel(clip_of(file_bytes("data/counter.mp4")));
  panel.synced = true;
  panel.run = 1;
  auto until = Clock::now() + 5s;
  while (!living_panel_played(panel) && Clock::now() < until) {
    step(panel);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(living_panel_played(panel));
  ASSERT_TRUE(panel.frame_texture);
  const Texture last = panel.frame_texture;
  const VideoSlotPtr first = panel.decoder;
  ASSERT_TRUE(first);
  until = Clock::now() + 5s;
  while (panel.decoder && Clock::now() < until) {
    EXPECT_TRUE(living_panel_played(panel));
    EXPECT_EQ(step(panel), last);  // resting on the end, drawn all along
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(panel.decoder) << "the decoder stayed after its pass";
  {
    std::lock_guard lock(first->mutex);
    EXPECT_TRUE(first->parked);
    EXPECT_FALSE(first->ended);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(step(panel), last);
  EXPECT_FALSE(panel.decoder) << "the played run started again";
  EXPECT_TRUE(living_panel_played(panel));

  panel.run = 2;
  step(panel);
  ASSERT_TRUE(panel.decoder);
  EXPECT_NE(panel.decoder, first);
  EXPECT_FALSE(living_panel_played(panel));
  until = Clock::now() + 5s;
  while (panel.shown_run != 2u && Clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    step(panel);
  }
  ASSERT_EQ(panel.shown_run, 2u);
  EXPECT_LT(panel.position, 0.35);  // from the start of the pass
  while (!living_panel_played(panel) && Clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    step(panel);
  }
  EXPECT_TRUE(living_panel_played(panel));

  // Put away until its next run, the panel shows its still when drawn.
  living_panel_put_away(panel);
  EXPECT_FALSE(panel.frame_texture);
}

TEST_F(LivingPanels, EndedDecoderLeavesTheStillForGood) {
  auto clip = std::make_shared<CustomClip>(*clip_of({1, 2, 3}));
  clip->still = file_bytes("data/grey2.png");
  LivingPanel panel{std::shared_ptr<const CustomClip>(clip)};
  step(panel);
  VideoSlot* first = panel.decoder.get();
  const auto until = Clock::now() + 5s;
  Texture t;
  for (;;) {
    t = step(panel);
    std::lock_guard lock(panel.decoder->mutex);
    if (panel.decoder->ended || Clock::now() > until) break;
  }
  t = step(panel);
  EXPECT_EQ(t, panel.still_texture);
  EXPECT_FALSE(panel.frame_texture);
  EXPECT_EQ(panel.decoder.get(), first);  // never started again
}

TEST_F(LivingPanels, SyncedWithoutRunStaysStillAndSeekStartsAPausedPanel) {
  LivingPanel synced(clip_of(file_bytes("data/counter.mp4")));
  synced.synced = true;
  step(synced);
  EXPECT_FALSE(synced.started);
  EXPECT_FALSE(living_panel_played(synced));

  LivingPanel paused(clip_of(file_bytes("data/counter.mp4")));
  paused.paused = true;
  step(paused);
  EXPECT_FALSE(paused.started);
  paused.seek_request = 0.5;
  step(paused);
  EXPECT_TRUE(paused.started);
  const auto until = Clock::now() + 5s;
  while (!paused.frame_texture && Clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    step(paused);
  }
  EXPECT_NEAR(paused.position, 0.5, 1e-9);

  // The window's state: minimised, or busy without the focus, holds pictures.
  EXPECT_TRUE(window_showing(*ctx));
  step(paused, Rect::from_min_size({10, 10}, {10, 10}), {0, true, true});
  EXPECT_FALSE(window_showing(*ctx));
  ctx->set_memory_bool(kBusyFlagKey, true);
  step(paused, Rect::from_min_size({10, 10}, {10, 10}), {0, false, false});
  EXPECT_FALSE(window_showing(*ctx));
  step(paused, Rect::from_min_size({10, 10}, {10, 10}), {0, false, true});
  EXPECT_TRUE(window_showing(*ctx));
  EXPECT_FALSE(memory_flag(*ctx));
}

// The Welcome scene's clips share one embedded still: their panels share
// one texture of it while any of them holds it, and a panel made after all
// of them went makes it afresh.
TEST_F(LivingPanels, PanelsWithTheSameEmbeddedStillShareItsTexture) {
  std::size_t alone = 0;
  {
    auto ambient = std::make_unique<LivingPanel>(LivingClip::WelcomeAmbient);
    auto goblin = std::make_unique<LivingPanel>(LivingClip::WelcomeGoblin);
    LivingPanel portrait(LivingClip::HomePortraitLiving);
    step(*ambient);
    alone = ctx->textures().live_count();
    step(*goblin);
    step(portrait);
    ASSERT_TRUE(ambient->still_texture);
    EXPECT_EQ(goblin->still_texture, ambient->still_texture);
    ASSERT_TRUE(portrait.still_texture);
    EXPECT_NE(portrait.still_texture, ambient->still_texture);
    EXPECT_EQ(ctx->textures().live_count(), alone + 1);  // the portrait's still only
    ambient.reset();
    goblin.reset();
  }
  ctx->textures().collect_garbage();
  LivingPanel children(LivingClip::WelcomeChildren);
  step(children);
  ASSERT_TRUE(children.still_texture);
  EXPECT_EQ(children.still_texture->name, "welcome-children");  // made afresh
}

TEST_F(LivingPanels, SteelDividerIsSyncedToItsVisibleMinutes) {
  LivingPanel divider(LivingClip::SteelDividerLiving);
  step(divider);
  EXPECT_TRUE(divider.synced);
  EXPECT_EQ(divider.run, 0u);
  EXPECT_TRUE(divider.started);
  EXPECT_EQ(divider.still_texture->name, "steel-divider-living");
  divider.play_clock = 125;
  step(divider);
  EXPECT_EQ(divider.run, 2u);
  // Gaps longer than a quarter second are not counted.
  const double before = divider.play_clock;
  std::this_thread::sleep_for(300ms);
  step(divider);
  EXPECT_LT(divider.play_clock - before, 0.25);
}

}  // namespace
}  // namespace brusk::look
