// Which interface clips a frame plays.
#include <gtest/gtest.h>

#include "app/frame/steps.h"
#include "app/ui_sounds.h"

namespace brusk::app {
namespace {

std::vector<int> step(SoundWatch& w, SoundWatchValues v, bool clicked = false, std::vector<HoveredWidget> hovered = {},
                      double time = 10) {
  return interface_sound_clips(w, SoundFrame{v, clicked, std::move(hovered), time});
}

TEST(UiSounds, FirstFrameOnlyTakesTheWatch) {
  SoundWatch w;
  SoundWatchValues failing;
  failing.failed = true;
  failing.unread = 4;
  EXPECT_TRUE(step(w, failing).empty());
  EXPECT_TRUE(step(w, failing).empty());
}

TEST(UiSounds, StartBeginningSilencesTheClick) {
  SoundWatch w;
  step(w, {});
  SoundWatchValues starting;
  starting.starting = true;
  EXPECT_EQ(step(w, starting, true), std::vector<int>{2});
  EXPECT_EQ(step(w, starting, true), std::vector<int>{1});
}

TEST(UiSounds, SigningInFromTheSignInScreen) {
  SoundWatch w;
  SoundWatchValues shown;
  shown.sign_in_shown = true;
  step(w, shown);
  SoundWatchValues in;
  in.signed_in = true;
  in.play_after_update = true;
  EXPECT_EQ(step(w, in, true), (std::vector<int>{3, 4}));

  SoundWatch other;  // signed in while another view showed: no clip 3
  step(other, {});
  EXPECT_EQ(step(other, SoundWatchValues{.signed_in = true}), std::vector<int>{});
}

TEST(UiSounds, HoverAtMostOncePerFrameAndNotTooOften) {
  SoundWatch w;
  step(w, {});
  const std::vector<HoveredWidget> two{{1, true, true}, {2, true, true}};
  EXPECT_EQ(step(w, {}, false, two, 10.0), std::vector<int>{0});
  EXPECT_TRUE(step(w, {}, false, {{3, true, true}}, 10.03).empty());  // within 0.06 s of the last
  EXPECT_TRUE(step(w, {}, false, {{3, true, true}}, 10.5).empty());   // still hovered: nothing new
  EXPECT_TRUE(step(w, {}, false, {{4, true, false}}, 11).empty());    // disabled
  EXPECT_EQ(step(w, {}, false, {{5, true, true}}, 12), std::vector<int>{0});
}

TEST(UiSounds, Counts) {
  SoundWatch w;
  step(w, SoundWatchValues{.score = 5});
  EXPECT_EQ(step(w, SoundWatchValues{.failed = true, .unread = 1, .online_friends = 1, .score = 7}),
            (std::vector<int>{5, 6, 7, 9}));
  EXPECT_EQ(step(w, SoundWatchValues{.failed = true, .unread = 1, .online_friends = 1, .score = 0}),
            std::vector<int>{10});
  EXPECT_EQ(step(w, SoundWatchValues{.failed = true, .unread = 1, .online_friends = 1, .listeners = 3}),
            std::vector<int>{});  // joining a party: no clip 8
  EXPECT_EQ(step(w, SoundWatchValues{.failed = true, .unread = 1, .online_friends = 1, .listeners = 4}),
            std::vector<int>{8});
}

// The frame's sound step counts the friends online from the social record:
// a friend coming online plays clip 7, one going offline plays nothing.
TEST(UiSounds, TheFrameCountsFriendsOnline) {
  struct Heard : UiSoundPlayer {
    std::vector<int> clips;
    void play(int clip, float) override { clips.push_back(clip); }
  } heard;
  auto ctx = look::UiContext::headless({400, 300});
  AppState a;
  auto frame = [&] {
    ctx->begin_headless_frame(0, {-1, -1}, false);
    ctx->end_frame();
    heard.clips.clear();
    frame::interface_sounds(a, *ctx, heard);
    return heard.clips;
  };
  protocol::FriendList list;
  list.friends = {{"A1", "Ann", true, "", "", 0, ""}, {"B2", "Bo", false, "", "", 0, ""}};
  a.social.net.model.friend_list = list;
  EXPECT_TRUE(frame().empty());  // the first frame takes the watch
  a.social.net.model.presence["B2"] = 1;  // Bo comes online in the launcher
  EXPECT_EQ(frame(), std::vector<int>{7});
  a.social.net.model.presence["A1"] = 0;  // Ann goes offline
  EXPECT_TRUE(frame().empty());
}

}  // namespace
}  // namespace brusk::app
