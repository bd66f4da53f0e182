// The Brusk Net window's glue, headless: the composer rule (a line that is
// not sent stays in the draft), the profile page's actions as requests, the
// window kept reachable on the screen and closed by its ✕.
#include "app/social/brusk_net.h"

#include <gtest/gtest.h>

#include "app/launcher_app.h"
#include "app/social/tests/drawn_pictures.h"
#include "look/fonts.h"

namespace brusk::app::social {
namespace {

using net_client::PlaceKey;
using net_client::RailItem;

// A guild (id 41) with a writable "general" (1) and a read-only "news" (2).
void add_guild(SocialState& social) {
  net_client::Place p;
  p.id = 41;
  p.kind = protocol::GroupKind::Guild;
  p.name = "Emberwatch";
  p.channels = {net_client::ChannelRow{"general", "Hall", "", 1, true, 0},
                net_client::ChannelRow{"news", "Hall", "", 2, false, 0}};
  social.net.talk.places.push_back(std::move(p));
  (void)net_client::open_place_by_id(social.net, 41, RailItem::Guild);
}

TEST(BruskNetComposer, SendsOnlyWhereItMayAndOtherwiseKeepsTheLine) {
  struct Case {
    const char* name;
    bool connected;
    std::uint64_t channel;
    const char* text;
    bool sent;
  };
  const Case cases[] = {
      {"writable channel", true, 1, "  hello guild ", true},
      {"read-only channel", true, 2, "hello", false},
      {"not connected", false, 1, "hello", false},
      {"blank line", true, 1, "   ", false},
  };
  for (const auto& c : cases) {
    SocialState social;
    add_guild(social);
    social.net.talk.connected = c.connected;
    (void)net_client::open_place(social.net, PlaceKey::group_channel(c.channel));
    const auto actions = send_composer_line(social, c.text);
    ASSERT_EQ(actions.size(), c.sent ? 1u : 0u) << c.name;
    if (!c.sent) continue;
    const auto* say = std::get_if<protocol::SayInGroupChannel>(&actions[0]);
    ASSERT_NE(say, nullptr) << c.name;
    EXPECT_EQ(say->text, "hello guild");
    EXPECT_EQ(say->group.id, 41u);
    EXPECT_EQ(say->channel, 1u);
  }
}

TEST(BruskNetComposer, WhispersAndRoomsSendTheirOwnRequests) {
  SocialState social;
  social.net.talk.connected = true;
  (void)net_client::open_place(social.net, PlaceKey::whispers("H2LM9X"));
  social.net.talk.drafts["H2LM9X"] = "hi";
  auto actions = send_composer_line(social, "hi");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], protocol::SocialAction(protocol::SendRequest{protocol::Whisper{"H2LM9X", "hi"}}));
  EXPECT_FALSE(social.net.talk.drafts.contains("H2LM9X"));

  (void)net_client::open_place(social.net, PlaceKey::revavorore_room(0));
  actions = send_composer_line(social, "wave 12");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], protocol::SocialAction(protocol::SendRequest{protocol::channel_request(
                            protocol::SayInChannel{protocol::ChannelKey::world(), "wave 12"})}));
}

TEST(BruskNetProfileActions, BecomeTheirRequests) {
  SocialState social;
  social.net.talk.connected = true;
  std::vector<protocol::SocialAction> actions;
  net_ui::ProfileAction add;
  add.kind = net_ui::ProfileAction::AddFriend;
  add.name = " ab12 ";
  net_ui::ProfileAction block;
  block.kind = net_ui::ProfileAction::Block;
  block.name = "ZZ99";
  net_ui::ProfileAction watch;
  watch.kind = net_ui::ProfileAction::WatchMoment;
  carry_out_profile_actions(social, {add, block, watch}, actions);
  ASSERT_EQ(actions.size(), 2u);
  // The friend code is trimmed and upper-cased by the shared helper.
  EXPECT_EQ(actions[0], protocol::SocialAction(protocol::SendRequest{protocol::FriendAction{0, "AB12"}}));
  EXPECT_EQ(actions[1], protocol::SocialAction(protocol::AskBlock{"ZZ99"}));
}

class BruskNetFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = look::UiContext::headless({1280, 800});
    look::install_fonts(*ctx);
    app.social.brusk_net_open = true;
  }
  void frame(ImVec2 mouse = {-1, -1}, bool down = false) {
    ctx->begin_headless_frame(t += 1.0 / 60, mouse, down);
    brusk_net_frame(app, *ctx, screen);
    ctx->end_frame();
  }
  std::unique_ptr<look::UiContext> ctx;
  AppState app;
  double t = 0;
  const look::Rect screen{{0, 0}, {1280, 800}};
};

TEST_F(BruskNetFrame, OpensCentredAndIsNeverLostOffTheScreen) {
  frame();
  ASSERT_TRUE(app.brusk_net.rect.has_value());
  const look::Rect first = *app.brusk_net.rect;
  EXPECT_NEAR(first.center().x, 640, 1);
  EXPECT_NEAR(first.center().y, 400, 1);
  // Moved far off every edge (as a drag or a smaller main window leaves
  // it): at least 40 points of the title strip come back into sight.
  for (const ImVec2 at : {ImVec2{5000, 300}, ImVec2{-5000, 300}, ImVec2{100, -900}, ImVec2{100, 5000}}) {
    app.brusk_net.rect = look::Rect::from_min_size(at, first.size());
    frame();
    const look::Rect r = *app.brusk_net.rect;
    EXPECT_GE(std::min(r.max.x, screen.max.x) - std::max(r.min.x, screen.min.x), 40) << at.x << "," << at.y;
    EXPECT_GE(r.min.y, screen.min.y) << at.x << "," << at.y;
    EXPECT_LE(r.min.y + 20, screen.max.y) << at.x << "," << at.y;
  }
}

TEST_F(BruskNetFrame, TheCrossClosesIt) {
  frame();
  std::optional<look::Rect> close;
  for (const auto& w : ctx->widgets())
    if (w.label == "Close Brusk Net") close = w.rect;
  ASSERT_TRUE(close.has_value());
  frame(close->center(), false);
  frame(close->center(), true);
  frame(close->center(), false);
  EXPECT_FALSE(app.social.brusk_net_open);
}

// A whisper's preview, a notice and a name show their emoji as the game's
// pictures.
TEST_F(BruskNetFrame, WhisperPreviewsAndNoticesDrawEmojiAsPictures) {
  const std::string fire = "\xF0\x9F\x94\xA5";
  app.emoji.content_location = BRUSK_SOURCE_DIR "/app/social/tests/game";
  auto& model = app.social.net.model;
  model.friend_list = protocol::FriendList{};
  model.friend_list->requests = {protocol::TextPair{"W1", "Wren " + fire}};
  model.conversations["H1"] = {ChatLine{"H1", "Hollis", "Ready? " + fire, 1'700'000'000, false}};
  (void)net_client::open_place(app.social.net, PlaceKey::whispers(""));
  app.social.net.talk.notices_open = true;
  for (int i = 0; i < 3; ++i) frame();
  const look::Texture picture = look::emoji_picture(app.emoji, *ctx, "1f525");
  ASSERT_TRUE(picture);
  std::optional<look::Rect> preview;
  for (const auto& w : ctx->widgets())
    if (w.label == "H1: Ready? " + fire) preview = w.rect;
  ASSERT_TRUE(preview.has_value());
  EXPECT_GE(testing::picture_corners_in(picture, *preview), 4);
  EXPECT_GE(testing::picture_corners_in(picture, screen), 8);  // the notice's too

  // Names from the service too: the player's own plate.
  model.conversations.clear();
  model.friend_list->requests.clear();
  app.social.net.talk.notices_open = false;
  model.own_name = "Rook " + fire;
  for (int i = 0; i < 2; ++i) frame();
  EXPECT_GE(testing::picture_corners_in(picture, screen), 4);
}

}  // namespace
}  // namespace brusk::app::social
