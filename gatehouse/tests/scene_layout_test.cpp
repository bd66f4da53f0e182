// The scene clock's schedule with a fake clock, the knock amount, the
// picture fit, the screen's placements, the slide and the top row's choice.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gatehouse/form.h"
#include "gatehouse/scene.h"
#include "gatehouse/screen_layout.h"
#include "gatehouse/top_row.h"
#include "look/fonts.h"

namespace brusk::gatehouse {
namespace {

using namespace std::chrono_literals;
using Clock = SceneClock::Clock;

// Drives a clock with a fake instant; each started clip plays for
// `clip_seconds` of visible time.
struct FakeScene {
  SceneClock clock = new_scene_clock(12345);
  Clock::time_point now = Clock::time_point{} + 1h;
  double clip_seconds = 5;
  double started_at = 0;
  std::uint64_t seen_play_count = 0;
  bool followup_done = false;
  std::vector<std::pair<double, std::uint8_t>> starts;  // (visible time, panel)

  void step(Clock::duration gap, bool may_run = true) {
    now += gap;
    ClockStepInputs in;
    in.now = now;
    in.may_run = may_run;
    in.event_played = [&](std::uint8_t) { return clock.visible.as_seconds() - started_at >= clip_seconds; };
    in.followup_played = [&](std::uint64_t) { return followup_done; };
    scene_clock_step(clock, in);
    if (clock.play_count != seen_play_count) {
      seen_play_count = clock.play_count;
      started_at = clock.visible.as_seconds();
      starts.emplace_back(started_at, clock.index);
    }
  }
  void run_until(double seconds) {
    while (clock.visible.as_seconds() < seconds) step(200ms);
  }
};

TEST(SceneClockTest, LongGapsPauseTheClock) {
  FakeScene s;
  s.step(16ms);  // first frame: nothing to measure
  s.step(16ms);
  EXPECT_EQ(s.clock.visible.nanos, 16'000'000u);
  s.step(300ms);
  EXPECT_EQ(s.clock.visible.nanos, 16'000'000u);
  s.step(16ms);
  EXPECT_EQ(s.clock.visible.nanos, 32'000'000u);
  // Hidden frames add nothing, and the first frame after adds nothing either.
  s.step(100ms, false);
  s.step(100ms);
  EXPECT_EQ(s.clock.visible.nanos, 32'000'000u);
}

TEST(SceneClockTest, ScheduleOfPassingClipsAndTheKnock) {
  FakeScene s;
  s.run_until(300);
  // A passing clip at 2 s, the knock at 40 s; then the knock's hold blocks
  // every clip until the home page's follow-up has played.
  ASSERT_EQ(s.starts.size(), 2u);
  EXPECT_NEAR(s.starts[0].first, 2.0, 0.21);
  EXPECT_LT(s.starts[0].second, 3);
  EXPECT_NEAR(s.starts[1].first, 40.0, 0.21);
  EXPECT_EQ(s.starts[1].second, kKnockPanel);
  EXPECT_TRUE(s.clock.knock_hold);
  EXPECT_EQ(s.clock.hold_count, 2u);
  s.followup_done = true;
  s.run_until(500);
  // The windows at 100, 220 and 280 were used up while held.
  ASSERT_EQ(s.starts.size(), 4u);
  EXPECT_NEAR(s.starts[2].first, 400.0, 0.21);
  EXPECT_EQ(s.starts[2].second, kKnockPanel);
  EXPECT_NEAR(s.starts[3].first, 460.0, 0.21);
  EXPECT_LT(s.starts[3].second, 3);
}

TEST(SceneClockTest, OnlyTheFollowUpRunOfTheCurrentHoldReleasesIt) {
  // A follow-up without a decoder thread counts as played through its run.
  look::LivingPanel followup(look::LivingClip::HomePortraitLiving);
  followup.synced = true;
  followup.started = true;
  EXPECT_FALSE(followup_played_run(followup, 2));  // never asked to play
  followup.run = 2;
  EXPECT_TRUE(followup_played_run(followup, 2));
  // The first knock's run, played long ago, does not release the next hold.
  EXPECT_FALSE(followup_played_run(followup, 5));

  SceneClock c = new_scene_clock(7);
  c.playing = true;
  c.index = kKnockPanel;
  c.play_count = 5;
  c.running = true;
  c.visible = {25, 0};  // in no window: nothing new starts
  ClockStepInputs in;
  in.now = Clock::now();
  in.may_run = true;
  in.event_played = [](std::uint8_t) { return true; };
  in.followup_played = [&](std::uint64_t n) { return followup_played_run(followup, n); };
  scene_clock_step(c, in);
  EXPECT_TRUE(c.knock_hold);
  EXPECT_EQ(c.hold_count, 5u);
  EXPECT_EQ(portrait_cue(c), (PortraitCue{true, 5}));
  followup.run = 5;
  scene_clock_step(c, in);
  EXPECT_FALSE(c.knock_hold);
  EXPECT_FALSE(portrait_cue(c).on);
}

TEST(SceneClockTest, AClipStillPlayingUsesUpTheKnockWindow) {
  FakeScene s;
  s.clip_seconds = 45;  // the passing clip from 2 s runs past 40 s
  s.followup_done = true;
  s.run_until(230);
  ASSERT_GE(s.starts.size(), 3u);
  EXPECT_NEAR(s.starts[1].first, 100.0, 0.21);
  EXPECT_LT(s.starts[1].second, 3);
  EXPECT_NEAR(s.starts[2].first, 220.0, 0.21);
  EXPECT_EQ(s.starts[2].second, kKnockPanel);
}

TEST(SceneClockTest, MinimisedTimeDoesNotCount) {
  FakeScene s;
  s.run_until(1.0);
  for (int i = 0; i < 20; ++i) s.step(100ms, false);
  EXPECT_TRUE(s.starts.empty());
  s.run_until(2.5);
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_NEAR(s.starts[0].first, 2.0, 0.21);
}

TEST(SceneClockTest, TwoPassingClipsInARowDiffer) {
  for (std::uint64_t seed : {1ull, 2ull, 99ull, 0xdeadbeefull}) {
    SceneClock c = new_scene_clock(seed);
    std::optional<std::uint8_t> last;
    for (std::uint64_t w = 0; w < 40; ++w) {
      // A passing window per step, nothing playing.
      c.playing = false;
      c.visible = {100 + 180 * w + 1, 0};
      c.running = false;
      ClockStepInputs in;
      in.now = Clock::now();
      in.may_run = true;
      scene_clock_step(c, in);
      ASSERT_TRUE(c.playing);
      if (last) {
        EXPECT_NE(c.index, *last);
      }
      last = c.index;
    }
  }
  EXPECT_EQ(new_scene_clock(0).generator, 1u);
}

TEST(SceneClockTest, KnockAmountAndCoverFit) {
  const std::vector<std::pair<double, float>> table = {{0, 0}, {2.1, 0}, {2.4, 0.5f}, {2.7, 1}, {5, 1},
                                                       {8.0, 1}, {8.3, 0.5f}, {8.6, 0}, {12, 0}};
  for (auto [p, want] : table) EXPECT_NEAR(knock_amount(true, true, p), want, 1e-5) << p;
  EXPECT_EQ(knock_amount(true, false, 5), 0);
  EXPECT_EQ(knock_amount(false, true, 5), 0);
  // Twice as wide as the rectangle: the middle, 62 % of the cut from the left.
  const auto uv = cover_uv(100, 100, 200, 100);
  EXPECT_NEAR(uv.min.x, 0.31f, 1e-6);
  EXPECT_NEAR(uv.max.x, 0.81f, 1e-6);
  EXPECT_NEAR(uv.min.y, 0, 1e-6);
  EXPECT_NEAR(uv.max.y, 1, 1e-6);
  const auto tall = cover_uv(100, 100, 100, 300);
  EXPECT_NEAR(tall.min.y, (1 - 1.0f / 3) * 0.45f, 1e-6);
}

// The raw rectangle whose scene is w x h.
look::Rect raw_for_scene(float w, float h) { return {{0, 0}, {w + 8, h + 13}}; }

TEST(ScreenLayoutTest, DesignWindowPlacesTheCardAndCentresTheGroup) {
  const GatehouseNumbers n = gatehouse_numbers();
  EXPECT_FLOAT_EQ(n.card_scale, 1.217f);
  EXPECT_FLOAT_EQ(n.logo_x, 250.3f);
  const ScreenPlaces p = place_screen(n, {raw_for_scene(1280, 760)});
  EXPECT_FALSE(p.portrait);
  EXPECT_FLOAT_EQ(p.s, 1);
  EXPECT_FLOAT_EQ(p.cs, 1.217f);
  EXPECT_FLOAT_EQ(p.ls, 1.48f);
  EXPECT_NEAR(p.card.min.x - p.scene.min.x, 35, 1e-3);
  EXPECT_NEAR(p.card.width(), 452 * 1.217f, 1e-3);
  EXPECT_NEAR(p.group.center().y, p.scene.center().y, 1e-3);
  // The logo keeps its design offset from the card.
  EXPECT_NEAR(p.logo_square.min.x + 15.5f * 1.48f - p.card.min.x, 215.3f, 1e-3);
  EXPECT_NEAR(p.card.min.y - (p.logo_square.min.y + 17.5f * 1.48f), 125.6f, 1e-3);
  EXPECT_NEAR(p.row_left, p.group.max.x + 12, 1e-3);
  EXPECT_NEAR(p.form.min.x, p.card.min.x + 46 * 1.217f, 1e-3);
  EXPECT_NEAR(p.plaque.center().x, p.card.center().x, 1e-3);
}

TEST(ScreenLayoutTest, PortraitWindowFillsTheInnerWidthAndCentresAcross) {
  const ScreenPlaces p = place_screen(gatehouse_numbers(), {raw_for_scene(640, 760)});
  EXPECT_TRUE(p.portrait);
  EXPECT_NEAR(p.card.width(), p.inner.width(), 1e-3);
  EXPECT_NEAR(p.group.center().x, p.scene.center().x, 1.0);
  EXPECT_GE(p.group.min.x, p.inner.min.x - 1e-3);
  EXPECT_LE(p.group.max.x, p.inner.max.x + 1e-3);
  EXPECT_FLOAT_EQ(p.row_left, p.inner.min.x);
}

TEST(ScreenLayoutTest, ALowWindowShrinksCardAndLogoTogether) {
  const GatehouseNumbers n = gatehouse_numbers();
  const ScreenPlaces big = place_screen(n, {raw_for_scene(640, 2000)});
  const ScreenPlaces low = place_screen(n, {raw_for_scene(640, 660)});
  EXPECT_LT(low.cs, n.card_scale * low.s);
  EXPECT_NEAR(low.cs / low.ls, big.cs / big.ls, 1e-4);
  EXPECT_LE(low.group.height(), low.inner.height() + 1e-3);
  EXPECT_GE(low.group.min.y, low.inner.min.y - 1e-3);
  const float ratio = low.cs / big.cs;
  EXPECT_NEAR(low.logo_square.min.x - low.card.min.x, (big.logo_square.min.x - big.card.min.x) * ratio, 1e-3);
}

TEST(ScreenLayoutTest, GrowthSlideAndKnock) {
  const GatehouseNumbers n = gatehouse_numbers();
  const ScreenPlaces base = place_screen(n, {raw_for_scene(1280, 760)});
  // A form taller than the card grows it down to the inner bottom, no more.
  const ScreenPlaces grown = place_screen(n, {raw_for_scene(1280, 760), 0, 0, 2000, 0});
  EXPECT_NEAR(grown.card.max.y, grown.inner.max.y, 1e-3);
  // Full knock, normal card: the lowest part ends knock-clear above the scene.
  const ScreenPlaces knocked = place_screen(n, {raw_for_scene(1280, 760), 0, 1, 0, 0});
  EXPECT_NEAR(std::max(knocked.card.max.y, knocked.logo_square.max.y), knocked.scene.min.y - 24, 1e-2);
  // Slid out: the logo's foot ends logo-clear above the scene; the knock does
  // nothing to the tall card.
  const ScreenPlaces tall = place_screen(n, {raw_for_scene(1280, 760), 1, 1, 0, 300});
  EXPECT_NEAR(tall.logo_square.max.y, tall.scene.min.y - 8, 1e-2);
  EXPECT_NEAR(tall.card.min.y, tall.tall_top, 1e-3);
  EXPECT_GE(tall.tall_top, std::min(tall.inner.min.y + 40, base.normal_top) - 1e-3);
  EXPECT_LE(tall.form_scale, tall.cs + 1e-5);
  // A very tall form shrinks, never below a tenth of the card scale.
  const ScreenPlaces huge = place_screen(n, {raw_for_scene(1280, 760), 1, 0, 0, 100000});
  EXPECT_NEAR(huge.form_scale, 0.1f * huge.cs, 1e-5);
}

TEST(ScreenLayoutTest, SlideStepsEasesAndJumps) {
  SlideState slide;
  EXPECT_FALSE(step_slide(slide, true, 10.0, 0.42f));  // first frame jumps
  EXPECT_EQ(slide.progress, 1);
  EXPECT_TRUE(step_slide(slide, false, 10.1, 0.42f));
  EXPECT_NEAR(slide.progress, 1 - 0.1f / 0.42f, 1e-5);
  EXPECT_TRUE(step_slide(slide, true, 10.15, 0.42f));  // reverses from where it is
  EXPECT_NEAR(slide.progress, 1 - 0.05f / 0.42f, 1e-5);
  step_slide(slide, false, 10.2, 0.42f);
  EXPECT_FALSE(step_slide(slide, false, 10.5, 0.42f));  // a 0.3 s gap finishes at once
  EXPECT_EQ(slide.progress, 0);
  EXPECT_FLOAT_EQ(ease_slide(0.25f), 0.0625f);
  EXPECT_FLOAT_EQ(ease_slide(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ease_slide(0.75f), 0.9375f);
  EXPECT_FLOAT_EQ(ease_slide(2), 1);

  float kept = 100;
  EXPECT_FALSE(learn_form_height(kept, 100.4f, false));
  EXPECT_TRUE(learn_form_height(kept, 101, false));
  EXPECT_FALSE(learn_form_height(kept, 95, true));  // within the 92 % band
  EXPECT_TRUE(learn_form_height(kept, 90, true));
  EXPECT_FLOAT_EQ(kept, 90);
}

TEST(TopRowTest, BadgesOrTheLinksButton) {
  const auto links = community_links_from({"https://discord.example/k", "https://video.example/k",
                                           "https://store.example/k", "https://www.example.com/", "https://x.example/k"});
  EXPECT_EQ(shown_link_count(links), 5u);
  EXPECT_FALSE(links[2].address) << "Instagram has none";
  EXPECT_FALSE(links[4].address) << "Steam has none";
  EXPECT_EQ(links[6].title, "X (Twitter)");
  EXPECT_EQ(links[0].address, "https://discord.example/k");
  EXPECT_EQ(find_community_link("Discord"), nullptr);
  EXPECT_EQ(find_community_link("x")->title, "X (Twitter)");
  const TopRowPlan wide = plan_top_row(5, 28, 600, 60, 30);
  EXPECT_TRUE(wide.badges);
  EXPECT_FLOAT_EQ(wide.badge_side, 28);
  EXPECT_TRUE(plan_top_row(5, 28, 5 * 34 + 60, 60, 30).badges);
  EXPECT_FALSE(plan_top_row(5, 28, 5 * 34 + 59, 60, 30).badges);
  for (auto [text, ok] : std::vector<std::pair<std::string_view, bool>>{
           {"https://brusk.net", true}, {"https://", true}, {"http://brusk.net", false},
           {"file:///etc/passwd", false}, {"https:/", false}, {"HTTPS://brusk.net", false}})
    EXPECT_EQ(is_openable_link(text), ok) << text;
}

// The addresses are build settings: an empty one, or one on the reserved
// .invalid domain (which no browser reaches), offers no page at all.
TEST(TopRowTest, APageWithoutAReachableAddressIsNotOffered) {
  for (auto [setting, offered] : std::vector<std::pair<std::string_view, bool>>{
           {"", false},
           {"https://community.kalum-brusk.invalid/discord", false},
           {"https://www.kalum-brusk.INVALID/", false},
           {"https://invalid/", false},
           {"https://user@host.invalid:8443/x", false},
           {"https://localhost:8443/demo/terms", true},
           {"https://invalid.example.com/", true},
           {"https://www.example.com/?to=x.invalid", true}})
    EXPECT_EQ(offered_address(setting).has_value(), offered) << setting;
  const auto none = community_links_from({"", "https://www.kalum-brusk.invalid/youtube", "", "", ""});
  EXPECT_EQ(shown_link_count(none), 0u);
  // Whatever this build was given, nothing it offers (a badge, the sign-up
  // form's pages) is on the reserved domain.
  for (const auto& l : community_links()) {
    if (l.address) {
      EXPECT_EQ(l.address->find(".invalid"), std::string_view::npos) << l.id;
    }
  }
  SignInForm form;
  for (const auto& page : {form.terms_link, form.privacy_link}) {
    if (page) {
      EXPECT_EQ(page->find(".invalid"), std::string_view::npos) << *page;
    }
  }
}

struct RowHost : SignInScreenHost {
  void form_panel(look::Area&, float) override {}
  std::string form_texts() override { return "Sign in"; }
  bool form_ready() override { return false; }
  bool status_line(look::Area&, look::Painter&, float, float, float) override { return false; }
  bool can_close() override { return true; }
  void close() override {}
  float caption_buttons(look::Area&, look::Rect) override { return 90; }
  void drag_bar(look::Area&, look::Rect) override {}
  std::string screen_text() override { return "Launcher 0.2.0"; }
};

// The row as drawn: a badge per link with an address, the Links button
// when they do not fit, and neither when no link has an address.
TEST(TopRowTest, TheRowDrawsTheLinksThatHaveAnAddress) {
  auto ctx = look::UiContext::headless({1280, 760});
  look::install_fonts(*ctx);
  const look::LookKit kit;
  RowHost host;
  TopRowArt art;
  const auto five = community_links_from({"https://discord.example/k", "https://video.example/k",
                                          "https://store.example/k", "https://www.example.com/", "https://x.example/k"});
  const auto two = community_links_from({"", "https://video.example/k", "", "https://www.example.com/", ""});
  const auto none = community_links_from({});
  const auto labels = [&](std::span<const CommunityLink> links, float left) {
    ctx->begin_headless_frame(1, {-1, -1}, false);
    look::Area area(*ctx);
    draw_top_row(area, 0, 1280, left, kit, host, art, links);
    std::set<std::string> out;
    for (const auto& w : ctx->widgets()) out.insert(w.label);
    ctx->end_frame();
    return out;
  };
  const std::set<std::string> badges{"Discord", "YouTube", "itch.io", "Our website", "X (Twitter)"};
  for (const auto& name : badges) EXPECT_TRUE(labels(five, 600).contains(name)) << name;
  EXPECT_FALSE(labels(five, 600).contains("Links"));
  EXPECT_FALSE(labels(five, 600).contains("Instagram"));
  const auto narrow = labels(five, 1280 - 8 - 90 - 18 - 100);
  EXPECT_TRUE(narrow.contains("Links"));
  for (const auto& name : badges) EXPECT_FALSE(narrow.contains(name)) << name;
  const auto some = labels(two, 600);
  EXPECT_TRUE(some.contains("YouTube") && some.contains("Our website"));
  EXPECT_FALSE(some.contains("Discord") || some.contains("X (Twitter)"));
  for (float left : {600.0f, 1280.0f - 8 - 90 - 18 - 100}) {
    const auto bare = labels(none, left);
    EXPECT_FALSE(bare.contains("Links")) << left;
    for (const auto& name : badges) EXPECT_FALSE(bare.contains(name)) << name;
    EXPECT_TRUE(bare.contains("Alpha")) << left;
  }
}

}  // namespace
}  // namespace brusk::gatehouse
