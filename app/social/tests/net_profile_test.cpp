// The profile page and editor drawn headless: the other player's buttons,
// the own page's Edit and the editor's Save, text in the narrow talk column
// and the editor's showcase order. Where the page's texts stand at the
// Brusk Net window's sizes: net_profile_text_test.cpp.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "app/icon_choice.h"
#include "app/social/tests/drawn_text.h"
#include "app/social/tests/net_profile_fixture.h"
#include "brusk-net-ui/layout.h"

namespace brusk::app {
namespace {

using net_ui::ProfileAction;
using social::testing::ProfilePage;
using social::testing::smallest_text_drawn;

TEST_F(ProfilePage, OtherPlayerButtonsNeedTheLink) {
  sources.connected = true;
  frame(std::string("ZZ99"));
  EXPECT_EQ(buttons(), (std::vector<std::string>{"Add friend", "Invite to guild", "Block", "Report"}));
  auto actions = click(std::string("ZZ99"), "Block");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::Block);
  EXPECT_EQ(actions[0].name, "ZZ99");
  EXPECT_TRUE(click(std::string("ZZ99"), "Invite to guild").empty());
  sources.connected = false;
  EXPECT_TRUE(click(std::string("ZZ99"), "Block").empty());
  // A target that is not cached shows no profile even with the own one known.
  sources.own = &own;
  frame(std::string("QQ00"));
  EXPECT_TRUE(buttons().empty());
}

TEST_F(ProfilePage, OwnTargetShowsEditAndTheEditorSaves) {
  sources.connected = true;
  sources.own = &own;
  auto actions = click(std::string("AB12"), "Edit profile");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::EditProfile);
  sources.editor_open = true;
  actions = click(std::nullopt, "Save");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::CloseEditor) << "nothing changed";
  // A change survives Save until the service answers.
  frame(std::nullopt);
  ASSERT_TRUE(state.draft);
  state.draft->look.motto = "Hold the gate.";
  actions = click(std::nullopt, "Save");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, ProfileAction::SaveLook);
  ASSERT_TRUE(state.draft);
  EXPECT_EQ(state.draft->look.motto, "Hold the gate.");
  sources.connected = false;
  EXPECT_TRUE(click(std::nullopt, "Save").empty()) << "Save waits for the link";
}

// A page in the Brusk Net window's narrow talk column (scale about 0.44)
// keeps its layout but draws no text below a readable size.
TEST_F(ProfilePage, NarrowPageTextStaysReadable) {
  sources.connected = true;
  sources.own = &own;
  protocol::ProfileCard& c = own.card;
  c.nameplate = social::testing::nameplate(3, 12, 202503);
  c.nameplate->third_text = "the Veteran";
  c.motto = "Hold the gate.";
  protocol::HeroRecord hero;
  hero.recording = true;
  protocol::RecordedMoment moment;
  moment.land = "ashfield";
  moment.moment_kind = "longshot";
  moment.value = 40;
  moment.first_flag = true;
  hero.moments = {moment};
  c.hero = hero;
  c.trophies = protocol::TrophyShelf{{}, 1, 20};
  c.classes = std::vector<protocol::ClassEntry>{{3, 12, "Hunter", 0, 0}};
  c.records = protocol::RunRecords{};
  c.guilds = std::vector<protocol::ProfileGuild>{{"Emberwatch", {}, "Officer", 0, 0, true, true}};
  c.standing = std::optional<protocol::TraderStanding>{};
  const look::Rect narrow{{0, 0}, {430, 1400}};
  draw(narrow, std::nullopt);
  const float smallest = smallest_text_drawn();
  ASSERT_LT(smallest, 1e8f) << "no text drawn";
  EXPECT_GE(smallest, net_ui::kLeastProfileText - 0.05f);
}

std::string show(const look::Rect& r) {
  return fmt::format("({:.1f},{:.1f})-({:.1f},{:.1f})", r.min.x, r.min.y, r.max.x, r.max.y);
}

// The editor at the sizes the launcher lets its Brusk Net window take: the
// least the player can drag it to, the narrowest that still shows the
// member list, the size it opens at (in the launcher's least window, 1100 x
// 680, as in its usual 1280 x 760), as wide as those two windows, and its
// largest. Each both at the window's height (the editor scrolls, its scroll
// bar at the right) and on a page tall enough to show the editor whole.
// Every control and label the editor records (the portraits and their
// names, the Banner and Title boxes, the motto field, the showcase boxes and
// their arrows, the nine visibility rows' labels and choices, Appear
// offline, Save and Cancel) lies whole inside the editor's area, left of
// its scroll bar, none over another, and each drop-down box keeps room for
// its arrow and its face. In the window's own height, Title shares
// Banner's row where both boxes fit with their longest choices, and has a
// row of its own under Banner elsewhere (in the narrowest editor even with
// the demo player's two short titles).
TEST_F(ProfilePage, EveryEditorControlLiesWholeInsideTheEditor) {
  ctx = look::UiContext::headless({1800, 4200});
  look::install_fonts(*ctx);
  const std::vector<IconChoice> icons = load_account_icons(*ctx);
  ASSERT_GT(icons.size(), 5u);
  const auto n = net_ui::brusk_net_screen();
  // Every title and boss portrait earned (the longest title, "Champion of
  // the Brusk", chosen), or the demo player's few.
  const std::vector<std::string> every = {"kills5000", "wave30",    "win10",     "level60",    "allclasses",
                                          "content.twitchevents.10", "brinehook", "cinderhollow", "hollowmere",
                                          "ashfield",  "gloamwood", "tanglewater", "cairnmoor"};
  const std::vector<std::string> few = {"level60", "wave30", "ashfield", "gloamwood"};
  own.third_text = "champion";
  sources.own = &own;
  sources.connected = true;
  sources.editor_open = true;

  const struct {
    const char* name;
    float window_w;
    const std::vector<std::string>* earned;
    bool one_row;
  } sizes[] = {{"smallest", n.min_w, &every, false},
               {"smallest, few titles", n.min_w, &few, false},
               {"narrowest with members", n.members_fold_w, &every, false},
               {"as it opens", n.default_w, &every, true},
               {"the launcher's least width", 1100, &every, true},
               {"the launcher's usual width", 1280, &every, true},
               {"largest", n.max_w, &every, true}};
  for (const auto& size : sizes) {
    for (const bool tall : {false, true}) {
      const look::Rect body = social::testing::talk_body(size.window_w, tall ? 4100 : n.default_h);
      SCOPED_TRACE(fmt::format("window {} ({:.0f} points), page {:.0f} x {:.0f}", size.name, size.window_w,
                               body.width(), body.height()));
      own.last_texts = *size.earned;
      state = {};
      // Frames until the rows have measured themselves and the scroll bar
      // shows where the editor is taller than its area.
      for (int i = 0; i < 4; ++i) {
        ctx->begin_headless_frame(t += 1.0 / 60, {-1, -1}, false);
        look::Area area(*ctx);
        (void)profile_page(area, body, kit, icons, sources, std::nullopt, state);
        ctx->end_frame();
      }
      const auto vis = net_ui::visibility_from_own(own);
      const net_ui::ProfileModel model = net_ui::profile_model(net_ui::profile_from_reply(own.card), &vis);
      const ProfilePageLayout l = lay_out_profile_page(*ctx, model, body, "");
      const look::Rect editor = l.area.shrink(12);

      std::vector<look::WidgetRecord> controls;
      float bottom = editor.min.y;
      for (const auto& w : ctx->widgets()) {
        if (w.rect.center().y < l.header.bottom) continue;  // the page's header
        controls.push_back(w);
        bottom = std::max(bottom, w.rect.max.y);
      }
      const bool scrolls = bottom > editor.max.y;
      EXPECT_EQ(scrolls, !tall);
      const float right = editor.max.x - (scrolls ? ImGui::GetStyle().ScrollbarSize : 0);
      // Controls by their names (a visibility row's label shares its words
      // with a showcase box).
      const auto named = [&](std::string_view label) {
        return std::count_if(controls.begin(), controls.end(), [&](const auto& w) {
          return w.label == label && w.role != look::WidgetRole::Label;
        });
      };
      for (const char* label : {"Banner box", "Title box", "Your motto", "Hero of the Brusk", "Trophies and medals",
                                "Classes", "Records", "Guild", "Trader standing", "Move Trader standing down",
                                "Nameplate: Everyone", "Trophies and medals: Friends & guild", "Where you are: Only me",
                                "Motto: Only me", "Appear offline", "Save", "Cancel", "Use the Mage icon",
                                "Use the Gloamwood Boss icon"})
        EXPECT_EQ(named(label), 1) << label << " is not recorded once";
      EXPECT_EQ(named("Where you are: Everyone"), 0);
      EXPECT_EQ(named("Use the Cinderhollow Boss icon"), size.earned == &every ? 1 : 0);
      const auto find = [&](std::string_view label) {
        return std::find_if(controls.begin(), controls.end(), [&](const auto& w) { return w.label == label; });
      };
      // As the window shows it, its scroll bar taking its part of the width.
      if (!tall && find("Banner box") != controls.end() && find("Title box") != controls.end()) {
        const look::Rect banner = find("Banner box")->rect, title = find("Title box")->rect;
        if (size.one_row) {
          EXPECT_NEAR(title.min.y, banner.min.y, 0.5f) << "Title is not on Banner's row";
          EXPECT_GT(title.min.x, banner.max.x);
        } else {
          EXPECT_GE(title.min.y, banner.max.y) << "Title is not under Banner";
          EXPECT_NEAR(title.min.x, banner.min.x, 0.5f) << "the boxes are not lined up";
        }
      }

      const float frame_h = ImGui::GetFrameHeight();
      for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto& w = controls[i];
        const look::Rect& r = w.rect;
        EXPECT_TRUE(r.min.x >= editor.min.x - 0.5f && r.max.x <= right + 0.5f)
            << "\"" << w.label << "\" " << show(r) << " leaves the editor " << show(editor) << " (right edge "
            << right << ")";
        if (!scrolls) {
          EXPECT_TRUE(r.min.y >= editor.min.y - 0.5f && r.max.y <= editor.max.y + 0.5f)
              << "\"" << w.label << "\" " << show(r) << " leaves the editor " << show(editor);
        }
        if (w.label.ends_with(" box")) {
          EXPECT_GE(r.width(), 2 * frame_h) << w.label << " has no room for its face";
        }
        for (std::size_t k = i + 1; k < controls.size(); ++k) {
          const look::Rect& o = controls[k].rect;
          const bool same = std::abs(r.min.x - o.min.x) < 0.01f && std::abs(r.min.y - o.min.y) < 0.01f &&
                            std::abs(r.max.x - o.max.x) < 0.01f && std::abs(r.max.y - o.max.y) < 0.01f;
          const float ix = std::min(r.max.x, o.max.x) - std::max(r.min.x, o.min.x);
          const float iy = std::min(r.max.y, o.max.y) - std::max(r.min.y, o.min.y);
          EXPECT_FALSE(!same && ix > 0.5f && iy > 0.5f)
              << "\"" << w.label << "\" " << show(r) << " over \"" << controls[k].label << "\" " << show(o);
        }
      }
    }
  }
}

TEST(ProfileEditor, ShowcaseOrder) {
  net_ui::ProfileLook look;
  toggle_profile_block(look, 3);
  EXPECT_EQ(look.block_order, (std::vector<std::uint8_t>{0, 1, 2, 4, 5}));
  toggle_profile_block(look, 3);
  EXPECT_EQ(look.block_order, (std::vector<std::uint8_t>{0, 1, 2, 4, 5, 3}));
  look.block_order.clear();
  move_profile_block(look, 0, true);
  EXPECT_EQ(look.block_order, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5})) << "stored in full";
  look.block_order = {3, 3, 1};
  move_profile_block(look, 1, true);
  EXPECT_EQ(look.block_order, (std::vector<std::uint8_t>{1, 3}));
  look.block_order = {4};
  toggle_profile_block(look, 4);
  EXPECT_TRUE(look.block_order.empty()) << "reads as the default order";
}

}  // namespace
}  // namespace brusk::app
