// The guild pages drawn headless and clicked by their labels: every request
// they send, in bytes.
#include "brusk-net-ui/guild_panel.h"

#include <gtest/gtest.h>

#include "brusk-protocol/client_message.h"
#include "look/fonts.h"

namespace brusk::net_ui {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Any action that is not a SendRequest gives an empty byte list.
Bytes panel_bytes_of(const SocialAction& action) {
  const auto* send = std::get_if<protocol::SendRequest>(&action);
  return send ? protocol::write_client_message(send->message) : Bytes{};
}

class GuildPanel : public ::testing::Test {
 protected:
  // Each test starts on Main guild 7 with rank 0, so every rank check passes. The board holds post
  // 12 closing in ten minutes, with one taken slot and one open one. The events page holds event 9
  // an hour ahead, already answered 1, and the moments page holds moment 300.
  void SetUp() override {
    ctx = look::UiContext::headless({900, 2000});
    look::install_fonts(*ctx);
    net_client::Place p;
    p.id = 7;
    p.name = "Emberwatch";
    p.main = true;
    talk.places = {p};
    talk.rail = {7, net_client::RailItem::Guild};
    talk.connected = true;
    pages.details[7].own_rank = 0;
    protocol::PartyPost post;
    post.post_id = 12;
    post.poster = "OTHER";
    post.poster_name = "Bram";
    post.land = 2;
    post.slots = {{1, "OTHER", "Bram", false}, {0, "", "", false}};
    post.closes_at = now + 600;
    post.anyone_may_join = true;
    pages.party_posts[7] = {post};
    protocol::GroupEvent e;
    e.event_id = 9;
    e.title = "Raid";
    e.third_text = "Mira";
    e.start_time = now + 3600;
    e.own_answer = protocol::Choice<3>{1};
    pages.events[7] = {e};
    protocol::GroupEntry m;
    m.entry_id = 300;
    m.heading = "Mira";
    m.fourth_text = "Felled the boss";
    m.class_id = 8;
    pages.entries[7] = {m};
  }

  // Each call advances the clock by a sixtieth of a second and draws the whole page once with the
  // given mouse position and button state.
  void frame(GuildPage page, ImVec2 mouse, bool down) {
    ctx->begin_headless_frame(t += 1.0 / 60, mouse, down);
    look::Area area(*ctx);
    GuildPanelInputs in{kit, talk, pages, "ME1", now, 0};
    guild_panel(area, page, in, drafts, actions);
    ctx->end_frame();
  }
  std::optional<look::Rect> find(std::string_view label) {
    for (const auto& w : ctx->widgets())
      if (w.label == label) return w.rect;
    return std::nullopt;
  }
  // Draws the page, then clicks the widget with that label.
  bool click(GuildPage page, std::string_view label) {
    frame(page, {-1, -1}, false);
    const auto r = find(label);
    if (!r) return false;
    frame(page, r->center(), false);
    frame(page, r->center(), true);
    frame(page, r->center(), false);
    return true;
  }

  std::unique_ptr<look::UiContext> ctx;
  const look::LookKit kit{};
  TalkState talk;
  GroupPages pages;
  PageDrafts drafts;
  std::vector<SocialAction> actions;
  // A fixed now keeps the close times and event times above stable from run to run.
  std::uint64_t now = 1'700'000'000;
  double t = 0;
};

TEST_F(GuildPanel, RulesAcceptSendsTheGroupId) {
  ASSERT_TRUE(click(GuildPage::Rules, "Accept the rules"));
  ASSERT_EQ(actions.size(), 1u);
  // The accept request carries group 7; once the rules are marked accepted, the next frame no
  // longer draws the button.
  EXPECT_EQ(panel_bytes_of(actions[0]), (Bytes{16, 20, 7}));
  pages.details[7].rules_accepted = true;
  frame(GuildPage::Rules, {-1, -1}, false);
  EXPECT_FALSE(find("Accept the rules"));
}

TEST_F(GuildPanel, BoardJoinAndPost) {
  ASSERT_TRUE(click(GuildPage::LookingForGroup, "Join post 12"));
  ASSERT_EQ(actions.size(), 1u);
  // The join request carries group 7 and post 12.
  EXPECT_EQ(panel_bytes_of(actions[0]), (Bytes{16, 34, 7, 12, 0}));
  ASSERT_TRUE(click(GuildPage::LookingForGroup, "Post a party"));
  ASSERT_TRUE(drafts.post);
  ASSERT_TRUE(click(GuildPage::LookingForGroup, "Post"));
  ASSERT_EQ(actions.size(), 2u);
  // An untouched draft sends land 0, gate 0, an empty note, then 2 and two zero classes, and the
  // draft closes after sending.
  EXPECT_EQ(panel_bytes_of(actions[1]), (Bytes{16, 33, 7, 0, 0, 0, 2, 0, 0, 1}));
  EXPECT_FALSE(drafts.post);
}

// Names of 20,000 characters and names holding line feeds on the board:
// each chip, the poster's name and the join requests stand on one line
// inside the card, their buttons in place.
TEST_F(GuildPanel, NamesOnTheBoardKeepToOneLineInsideTheirCard) {
  const std::string long_name(20'000, 'L');
  std::string fed;
  for (int i = 0; i < 30; ++i) fed += "Bram\n";
  auto& post = pages.party_posts[7][0];
  post.poster = "ME1";
  post.poster_name = fed;
  post.anyone_may_join = false;
  post.slots = {{1, "OTHER", long_name, false}, {3, "ASKER", fed, true}, {0, "", "", false}, {4, "ME1", long_name, false}};
  ctx->set_record_texts(true);
  // Three frames let the layout settle before the widths are read.
  for (int i = 0; i < 3; ++i) frame(GuildPage::LookingForGroup, {-1, -1}, false);
  float line_h = 0;
  std::vector<look::Rect> chips;
  // A chip is a label holding ": " together with one of the long names or an Open slot; the four
  // slots give exactly four chips.
  for (const auto& w : ctx->widgets())
    if (w.role == look::WidgetRole::Label && w.label.find(": ") != std::string::npos &&
        (w.label.find("LLLL") != std::string::npos || w.label.find("Bram") != std::string::npos || w.label.ends_with(": Open")))
      chips.push_back(w.rect);
  ASSERT_EQ(chips.size(), 4u);
  // Every recorded text stays within the 900-wide page. The texts that hold the names show no line
  // feed and stay shorter than 24, so each one is drawn on a single line.
  for (const auto& t : ctx->texts()) {
    EXPECT_LE(t.rect.max.x, 900) << t.text.substr(0, 20);
    if (t.text.find("Bram") == std::string::npos && t.text.find("LLLL") == std::string::npos) continue;
    EXPECT_EQ(t.text.find('\n'), std::string::npos) << t.text.substr(0, 20);
    line_h = std::max(line_h, t.rect.height());
  }
  EXPECT_LT(line_h, 24) << "a name over several lines";
  for (const auto& c : chips) {
    EXPECT_GE(c.min.x, 0);
    EXPECT_LE(c.max.x, 900 - 8) << "a chip runs past its card";
    EXPECT_LT(c.height(), 30) << "a chip of several lines";
  }
  // The own post's requests: the name before its two buttons.
  const auto let_in = find("Let in " + fed);
  const auto turn_down = find("Turn down " + fed);
  ASSERT_TRUE(let_in && turn_down);
  EXPECT_LE(turn_down->max.x, 900);
  // Turn down starts at or right of where Let in ends, with half a point of slack for rounding.
  EXPECT_GT(turn_down->min.x, let_in->max.x - 0.5f);
}

TEST_F(GuildPanel, EventsAnswerAndEditorError) {
  // Not going is answer 2; Maybe matches the own answer 1, so clicking it adds no action.
  ASSERT_TRUE(click(GuildPage::Events, "Not going event 9"));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(panel_bytes_of(actions[0]), (Bytes{16, 40, 7, 9, 2}));
  ASSERT_TRUE(click(GuildPage::Events, "Maybe event 9"));
  EXPECT_EQ(actions.size(), 1u) << "the marked answer sends nothing";
  ASSERT_TRUE(click(GuildPage::Events, "Cancel event event 9"));
  EXPECT_EQ(panel_bytes_of(actions.back()), (Bytes{16, 41, 7, 9}));
  ASSERT_TRUE(click(GuildPage::Events, "New event"));
  // Posting an empty event leaves the draft open and shows the title error on the shared line.
  ASSERT_TRUE(click(GuildPage::Events, "Post"));
  EXPECT_EQ(drafts.error, "Give the event a title.");
  EXPECT_TRUE(drafts.event);
}

TEST_F(GuildPanel, MomentsApplause) {
  // The buttons, laid out from the right, settle in the first frame.
  frame(GuildPage::HeroMoments, {-1, -1}, false);
  ASSERT_TRUE(click(GuildPage::HeroMoments, "Applaud moment 300"));
  ASSERT_EQ(actions.size(), 1u);
  // The same applause request as in the pages test, here with group 7.
  EXPECT_EQ(panel_bytes_of(actions[0]), (Bytes{16, 43, 7, 0xAC, 0x02, 4, 0xF0, 0x9F, 0x91, 0x8F, 1}));
  const auto watch = [&] {
    for (const auto& w : ctx->widgets())
      if (w.label == "Watch in game") return w.enabled;
    return true;
  };
  EXPECT_FALSE(watch());
}

// "Watch in game" closes the row at its right end, the applause before it,
// both on the line of the votes.
TEST_F(GuildPanel, MomentButtonsEndTheRow) {
  // Three frames let the right-aligned buttons settle before their places are read.
  for (int i = 0; i < 3; ++i) frame(GuildPage::HeroMoments, {-1, -1}, false);
  const auto watch = find("Watch in game");
  const auto clap = find("Applaud moment 300");
  ASSERT_TRUE(watch && clap);
  EXPECT_GE(watch->min.x, clap->max.x);
  EXPECT_NEAR(watch->center().y, clap->center().y, 0.5f);
  // The card spans the page (900 wide), its content 8 in from its edge.
  EXPECT_NEAR(watch->max.x, 900 - 8, 1.5f);
}

// The Guild records: a grid whose values stand 16 right of the widest label
// and whose rows are 4 apart.
TEST_F(GuildPanel, RecordsGridSpacing) {
  // Week 3 and all-time 41 are the values this test looks up; the zeros fill the other rows.
  pages.entry_pages[7].numbers = {3, 41, 0, 0, 0};
  for (int i = 0; i < 2; ++i) frame(GuildPage::Rules, {-1, -1}, false);
  const char* labels[] = {"Heroes of the Brusk this week", "Heroes of the Brusk, all time", "Furthest gate reached",
                          "Fastest full clear", "Homesteads defended together"};
  std::vector<look::Rect> rows;
  float widest = 0;
  for (const char* l : labels) {
    const auto r = find(l);
    ASSERT_TRUE(r) << l;
    rows.push_back(*r);
    widest = std::max(widest, r->max.x);
  }
  const auto week = find("3");
  const auto all_time = find("41");
  ASSERT_TRUE(week && all_time);
  EXPECT_NEAR(week->min.x - widest, 16, 0.5f);
  EXPECT_NEAR(all_time->min.x, week->min.x, 0.5f);
  // Rows hold a label and its taller value.
  EXPECT_NEAR(std::min(rows[1].min.y, all_time->min.y) - std::max(rows[0].max.y, week->max.y), 4, 0.5f);
}

// The vault page draws no button of any kind.
TEST_F(GuildPanel, VaultHasNoButton) {
  frame(GuildPage::Vault, {-1, -1}, false);
  for (const auto& w : ctx->widgets()) EXPECT_NE(w.role, look::WidgetRole::Button) << w.label;
}

}  // namespace
}  // namespace brusk::net_ui
