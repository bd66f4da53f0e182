// The profile page and editor drawn headless: the no-profile lines, the
// other player's buttons, the editor's Save and its showcase order.
#include "app/social/net_profile.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "look/fonts.h"

namespace brusk::app {
namespace {

using net_ui::ProfileAction;

class ProfilePage : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = look::UiContext::headless({1000, 1500});
    look::install_fonts(*ctx);
    other.code = "ZZ99";
    other.name = "Bram";
    other.has_played = true;
    own.card.code = "AB12";
    own.card.name = "Mira";
    own.card.own = true;
    own.card.has_played = true;
    own.first_text = "class:mage";
    own.second_text = "ashfield";
    sources.cached = [this](std::string_view code) -> const protocol::ProfileCard* {
      return code == other.code ? &other : nullptr;
    };
  }
  std::vector<ProfileAction> frame(const std::optional<std::string>& target, ImVec2 mouse = {-1, -1},
                                   bool down = false) {
    ctx->begin_headless_frame(t += 1.0 / 60, mouse, down);
    look::Area area(*ctx);
    auto out = profile_page(area, page, kit, {}, sources, target, state);
    ctx->end_frame();
    return out;
  }
  std::vector<ProfileAction> click(const std::optional<std::string>& target, std::string_view label) {
    frame(target);
    std::optional<look::Rect> r;
    for (const auto& w : ctx->widgets())
      if (w.label == label) r = w.rect;
    if (!r) return {};
    frame(target, r->center(), false);
    frame(target, r->center(), true);
    return frame(target, r->center(), false);
  }
  std::vector<std::string> buttons() {
    std::vector<std::string> out;
    for (const auto& w : ctx->widgets())
      if (w.role == look::WidgetRole::Button && w.rect.min.y < 60) out.push_back(w.label);
    return out;
  }

  std::unique_ptr<look::UiContext> ctx;
  const look::LookKit kit{};
  const look::Rect page{{0, 0}, {980, 1400}};
  protocol::ProfileCard other;
  protocol::OwnProfileReply own;
  ProfileSources sources;
  ProfilePageState state;
  double t = 0;
};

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

// The smallest size, in points, of the text the last headless frame drew:
// each glyph quad is matched to its glyph in the atlas, whose font and the
// quad's stretch give the size it was drawn at.
float smallest_text_drawn() {
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  float smallest = 1e9f;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != atlas->TexID) continue;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert& a = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
        const ImDrawVert& c = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i + 2]];
        if (a.uv.x == c.uv.x || a.uv.y == c.uv.y) continue;  // a plain shape
        for (const ImFont* font : atlas->Fonts)
          for (const ImFontGlyph& g : font->Glyphs)
            if (g.U0 == a.uv.x && g.V0 == a.uv.y && g.U1 == c.uv.x && g.V1 == c.uv.y && g.Y1 > g.Y0)
              smallest = std::min(smallest, font->FontSize * (c.pos.y - a.pos.y) / (g.Y1 - g.Y0));
      }
    }
  }
  return smallest;
}

// A page in the Brusk Net window's narrow talk column (scale about 0.44)
// keeps its layout but draws no text below a readable size.
TEST_F(ProfilePage, NarrowPageTextStaysReadable) {
  sources.connected = true;
  sources.own = &own;
  protocol::ProfileCard& c = own.card;
  protocol::ProfileNameplate plate;
  plate.class_id = 3;
  plate.level = 12;
  plate.third_text = "the Veteran";
  plate.playing_since = 202503;
  c.nameplate = plate;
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
  ctx->begin_headless_frame(t += 1.0 / 60, {-1, -1}, false);
  look::Area area(*ctx);
  (void)profile_page(area, narrow, kit, {}, sources, std::nullopt, state);
  ctx->end_frame();
  const float smallest = smallest_text_drawn();
  ASSERT_LT(smallest, 1e8f) << "no text drawn";
  EXPECT_GE(smallest, net_ui::kLeastProfileText - 0.05f);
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
