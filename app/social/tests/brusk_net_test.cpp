// The Brusk Net window's glue, headless: the composer rule (a line that is
// not sent stays in the draft), the profile page's actions as requests, the
// window kept reachable on the screen and closed by its ✕.
#include "app/social/brusk_net.h"

#include <gtest/gtest.h>

#include "app/launcher_app.h"
#include "app/social/actions.h"
#include "app/social/brusk_net_parts.h"
#include "app/social/tests/drawn_pictures.h"
#include "brusk-net-client/social_poll.h"
#include "brusk-net-client/talk_queries.h"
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

// A guild or private channel line stays in the composer until its echo:
// Enter again meanwhile sends nothing and keeps the words, changed words go
// at once, and after the echo the same words are a new line.
TEST(BruskNetComposer, ALineOnItsWayIsSentOnceByTwoEnters) {
  struct Case {
    const char* name;
    PlaceKey page;
    std::function<void(Outbox&, const std::string&)> echo;
  };
  const Case cases[] = {
      {"guild channel", PlaceKey::group_channel(1),
       [](Outbox& o, const std::string& text) { outbox_confirm_group(o, 41, 1, text); }},
      {"private channel", PlaceKey::chat(protocol::ChannelKey::private_channel(7)),
       [](Outbox& o, const std::string& text) { outbox_confirm_channel(o, protocol::ChannelKey::private_channel(7), text); }},
  };
  for (const auto& c : cases) {
    SocialState social;
    auto [to_link, link] = net_client::RequestChannel::make();
    social.link_sender.emplace(std::move(to_link));
    add_guild(social);
    social.net.talk.connected = true;
    (void)net_client::open_place(social.net, c.page);
    auto enter = [&](std::string_view words) {
      auto actions = send_composer_line(social, words);
      const bool sent = !actions.empty();
      flush_social_actions(social, std::move(actions));
      if (!sent) *net_client::composer_text(social.net.talk) = std::string(words);  // as the composer does
      std::size_t on_link = 0;
      while (link.try_receive()) ++on_link;
      return on_link;
    };
    EXPECT_FALSE(composer_line_waiting(social, "gate at nine")) << c.name;
    EXPECT_EQ(enter("gate at nine"), 1u) << c.name;
    EXPECT_TRUE(composer_line_waiting(social, " gate at nine ")) << c.name;
    EXPECT_EQ(enter("gate at nine"), 0u) << c.name;
    EXPECT_EQ(*net_client::composer_text(social.net.talk), "gate at nine") << c.name;
    EXPECT_EQ(social.outbox.lines.size(), 1u) << c.name;
    EXPECT_FALSE(composer_line_waiting(social, "gate at ten")) << c.name;
    EXPECT_EQ(enter("gate at ten"), 1u) << c.name;
    EXPECT_EQ(social.outbox.lines.size(), 2u) << c.name;
    c.echo(social.outbox, "gate at nine");
    EXPECT_FALSE(composer_line_waiting(social, "gate at nine")) << c.name;
    EXPECT_EQ(enter("gate at nine"), 1u) << c.name;
  }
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


// A letter and a thousand accents on it, and 20,000 characters of letters
// and accents: the guild's name over its column and the player's own name
// in the plate at the foot stay in their boxes, a cut one ending in "…".
TEST_F(BruskNetFrame, AGuildsNameAndOnesOwnNameStayInTheirBoxes) {
  const std::string acute = "\xCC\x81", dots = "\xE2\x80\xA6";
  auto piled = [&](std::string first) {
    for (int i = 0; i < 1000; ++i) first += acute;
    return first;
  };
  auto long_one = [&](std::string first) {
    for (int i = 0; i < 10'000; ++i) first += (i % 3 == 0 ? "q" : "x") + acute;
    return first;
  };
  struct Case {
    std::string guild, own;
  };
  const Case cases[] = {{piled("Gq"), long_one("Oq")}, {long_one("Gq"), piled("Oq")}};
  for (const Case& c : cases) {
    AppState shown;
    shown.social.brusk_net_open = true;
    add_guild(shown.social);
    shown.social.net.talk.places.back().name = c.guild;
    shown.social.net.model.own_name = c.own;
    ctx->set_record_texts(true);
    for (int i = 0; i < 3; ++i) {
      ctx->begin_headless_frame(t += 1.0 / 60, {-1, -1}, false);
      brusk_net_frame(shown, *ctx, screen);
      ctx->end_frame();
    }
    const auto& talk = shown.social.net.talk;
    const net_ui::PageHeader header = net_ui::page_header(talk, net_window::people_of(shown.social));
    const net_ui::NetNumbers n = net_ui::brusk_net_screen();
    const net_ui::NetRect window = net_window::to_net(*shown.brusk_net.rect);
    const net_ui::WindowRects r = net_ui::window_rects(
        window, !net_ui::members_shown(talk, shown.brusk_net.members, window.width, n),
        !net_ui::composer_state(talk, header).present);
    const look::Rect head = net_window::to_rect(r.column_head), plate = net_window::to_rect(r.me);
    int guild = 0, own = 0;
    for (const auto& t : ctx->texts()) {
      const bool is_guild = t.text.starts_with("Gq"), is_own = t.text.starts_with("Oq");
      if (!is_guild && !is_own) continue;
      const look::Rect box = is_guild ? head : plate;
      (is_guild ? guild : own) += 1;
      EXPECT_GE(t.rect.min.x, box.min.x - 0.5f) << t.text.substr(0, 8);
      EXPECT_LE(t.rect.max.x, box.max.x + 0.5f) << t.text.substr(0, 8);
      EXPECT_GE(t.rect.min.y, box.min.y - 0.5f) << t.text.substr(0, 8);
      EXPECT_LE(t.rect.max.y, box.max.y + 0.5f) << t.text.substr(0, 8);
      EXPECT_LT(t.text.size(), 3000u) << "drawn whole";
      const bool long_text = (is_guild ? c.guild : c.own).size() > 3000;
      EXPECT_TRUE(!long_text || t.text.ends_with(dots));
    }
    EXPECT_EQ(guild, 2);  // with its shadow
    EXPECT_EQ(own, 1);
  }
}

// How many vertices of that exact colour the last frame drew inside `area`.
int vertices_coloured(look::Color32 colour, look::Rect area) {
  int n = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      n += v.col == colour.packed() && area.contains(v.pos) ? 1 : 0;
  return n;
}

// The glyph quads of one character the last frame drew inside `area`, in
// the font the size picks, and their colours.
std::vector<ImU32> glyph_colours(look::UiContext& ctx, look::FontId font, char32_t c, look::Rect area) {
  std::vector<ImU32> out;
  const ImFontGlyph* g = ctx.fonts().find_glyph(ctx.fonts().pick(font).first, c);
  if (!g) return out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer)
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert& a = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
        const ImDrawVert& b = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i + 2]];
        if (a.uv.x == g->U0 && a.uv.y == g->V0 && b.uv.x == g->U1 && b.uv.y == g->V1 && area.contains(a.pos))
          out.push_back(a.col);
      }
  }
  return out;
}

std::optional<look::Rect> widget_rect(const look::UiContext& ctx, std::string_view label) {
  for (const auto& w : ctx.widgets())
    if (w.label == label) return w.rect;
  return std::nullopt;
}

constexpr look::Color32 kRefusalRed = look::Color32::rgb(255, 110, 92);

// A guild page shows the group error the service left: cleared by the
// service, and by opening any place, so it never follows the player around.
TEST_F(BruskNetFrame, AGroupRefusalShowsUntilClearedOrAnotherPageOpens) {
  net_client::Place p;
  p.id = 41;
  p.kind = protocol::GroupKind::Guild;
  p.name = "Emberwatch";
  p.channels = {net_client::ChannelRow{"general", "Hall", "", 1, true, 0},
                net_client::ChannelRow{"rules", "Hall", "", 3, false, 2}};
  app.social.net.talk.places.push_back(std::move(p));
  (void)net_client::open_place_by_id(app.social.net, 41, RailItem::Guild);
  (void)net_client::open_place(app.social.net, PlaceKey::group_channel(3));
  const auto shows_refusal = [&] {
    for (int i = 0; i < 2; ++i) frame();
    return vertices_coloured(kRefusalRed, screen) > 0;
  };
  // Both records take the event, as the social poll hands it on.
  const auto apply = [&](const protocol::TalkEvent& e) {
    net_client::apply_talk_event(app.social.net, e);
    net_client::apply_talk_event_aux(app.social.net.pages, e);
  };
  EXPECT_FALSE(shows_refusal());
  apply(protocol::Refused{protocol::Choice<20>{12}});
  EXPECT_TRUE(shows_refusal());
  apply(protocol::RefusalCleared{});
  EXPECT_FALSE(shows_refusal()) << "cleared by the service";
  apply(protocol::Refused{protocol::Choice<20>{5}});
  EXPECT_TRUE(shows_refusal());
  (void)net_client::open_place(app.social.net, PlaceKey::group_channel(1));
  (void)net_client::open_place(app.social.net, PlaceKey::group_channel(3));
  EXPECT_FALSE(shows_refusal()) << "cleared by opening a page";
}

// A line sent in World stays in the composer, as the room's draft, until
// it comes back from the service; then the box, which still has the
// keyboard, is empty and takes the next line from nothing.
TEST_F(BruskNetFrame, AWorldLineStaysInTheComposerUntilItComesBack) {
  constexpr int kEnter = 13;
  ImGui::SetCurrentContext(ctx->imgui());
  ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnter;
  auto& talk = app.social.net.talk;
  talk.connected = true;
  (void)net_client::open_place(app.social.net, PlaceKey::revavorore_room(0));
  const auto world = net_client::TalkKey::chat_room(protocol::ChannelKey::world());
  auto keyed = [&](std::vector<int> keys, const char* text = "") {
    ImGui::SetCurrentContext(ctx->imgui());
    ImGuiIO& io = ImGui::GetIO();
    for (bool& k : io.KeysDown) k = false;
    for (int k : keys) io.KeysDown[k] = true;
    io.AddInputCharactersUTF8(text);
    frame();
    for (bool& k : io.KeysDown) k = false;
  };
  frame();
  const auto box = widget_rect(*ctx, "Write a line...");
  ASSERT_TRUE(box);
  for (bool down : {false, true, false}) frame(box->center(), down);
  keyed({}, "hello world");
  keyed({kEnter});
  frame();
  EXPECT_EQ(talk.pending[world], "hello world");
  // Another player's line leaves it; the player's own line takes it out.
  net_client::take_room_line(app.social.net, protocol::ChannelKey::world(), 1, {"B1", "Brannoc", "hello world", 1, false});
  frame();
  EXPECT_EQ(talk.pending[world], "hello world");
  net_client::take_room_line(app.social.net, protocol::ChannelKey::world(), 2, {"ME", "Rook", "hello world", 2, true});
  frame();
  keyed({}, "x");
  frame();
  EXPECT_EQ(talk.pending[world], "x");
}

// A friend request sent from the Friends page gets its answer on the page
// itself, not only in the column behind the window; a sentence left from
// before (a block) does not pass for the answer.
TEST_F(BruskNetFrame, TheFriendsPageSaysTheRequestWasSent) {
  auto& model = app.social.net.model;
  model.friend_list = protocol::FriendList{};
  (void)net_client::open_place(app.social.net, PlaceKey::of(PlaceKey::Friends));
  const std::string blocked = "Brannoc is blocked.", sent = "Friend request sent to Kestrel.";
  model.status_text = blocked;
  for (int i = 0; i < 2; ++i) frame();
  EXPECT_FALSE(widget_rect(*ctx, blocked));
  app.brusk_net.friend_code_field = " k7qd2m ";
  const auto add = widget_rect(*ctx, "Add friend");
  ASSERT_TRUE(add);
  frame(add->center(), false);
  frame(add->center(), true);
  frame(add->center(), false);
  EXPECT_TRUE(app.brusk_net.friend_code_field.empty());
  EXPECT_FALSE(model.status_text);
  // The service answers.
  net_client::apply_social_message(model, protocol::StatusText{sent}, PlaceKey::of(PlaceKey::Friends), {});
  for (int i = 0; i < 2; ++i) frame();
  const auto answer = widget_rect(*ctx, sent);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(app.brusk_net.rect->contains(answer->center()));
}

// World and Looking for Group are listed unless the room list holds that
// room marked as not listed.
TEST_F(BruskNetFrame, RevavororeListsOnlyTheListedRooms) {
  (void)net_client::open_place_by_id(app.social.net, 0, RailItem::Revavorore);
  const auto rows = [&] {
    frame();
    // The column's rows, left of the talk column (whose title may be World).
    const look::Rect win = *app.brusk_net.rect;
    std::vector<std::string> out;
    for (const auto& w : ctx->widgets())
      if (w.role == look::WidgetRole::Button && (w.label == "World" || w.label == "Looking for Group") &&
          w.rect.max.x < win.min.x + 0.4f * win.width())
        out.push_back(w.label);
    return out;
  };
  using Rows = std::vector<std::string>;
  EXPECT_EQ(rows(), (Rows{"World", "Looking for Group"})) << "no room list yet";
  auto& rooms = app.social.net.talk.channels;
  rooms = {protocol::ChannelInfo{protocol::ChannelKey::world(), "World", "1f30d", false, false, false, {}},
           protocol::ChannelInfo{protocol::ChannelKey::lfg(), "LFG", "", true, false, false, {}}};
  EXPECT_EQ(rows(), (Rows{"Looking for Group"}));
  rooms[0].show_button = true;
  rooms[1].show_button = false;
  EXPECT_EQ(rows(), (Rows{"World"}));
}

// The kit's frame goes over the whole window last, over the scrolled lists
// too.
TEST_F(BruskNetFrame, TheFramePictureLiesOverEverything) {
  app.look = look::load_look_kit(*ctx);
  ASSERT_TRUE(app.look.wrought_metal);
  for (int i = 0; i < 2; ++i) frame();
  const ImDrawData* data = ImGui::GetDrawData();
  ASSERT_TRUE(data && data->CmdListsCount > 0);
  const ImDrawList* last = data->CmdLists[data->CmdListsCount - 1];
  const ImDrawCmd* drawn = nullptr;
  for (const ImDrawCmd& cmd : last->CmdBuffer)
    if (cmd.ElemCount > 0) drawn = &cmd;
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->TextureId, app.look.wrought_metal->imgui_id());
  EXPECT_GE(testing::picture_corners_in(app.look.wrought_metal, *app.brusk_net.rect), 2 * 9 * 4);
}

// Without the game's pictures the bell, the Members toggle and the page
// icons show their own characters, not a stand-in mark.
TEST_F(BruskNetFrame, BellMembersAndIconsDrawTheirCharacters) {
  (void)net_client::open_place_by_id(app.social.net, 0, RailItem::Home);
  app.brusk_net.members = true;
  for (int i = 0; i < 2; ++i) frame();
  const look::Rect win = *app.brusk_net.rect;
  const auto bell = glyph_colours(*ctx, look::FontId::proportional(16), U'\U0001F514', win);
  ASSERT_EQ(bell.size(), 1u);
  EXPECT_EQ(bell[0], look::palette::kGold.packed());
  const auto members = glyph_colours(*ctx, look::FontId::proportional(15), U'\U0001F465', win);
  ASSERT_GE(members.size(), 1u);
  EXPECT_EQ(members[0], look::palette::kGold.packed()) << "shown: gold";
  app.brusk_net.members = false;
  frame();
  const auto hidden = glyph_colours(*ctx, look::FontId::proportional(15), U'\U0001F465', *app.brusk_net.rect);
  ASSERT_GE(hidden.size(), 1u);
  EXPECT_EQ(hidden[0], look::palette::kMuted.packed()) << "hidden: muted";
  // Home's rows: the shield of My profile, in muted at the rows' text size.
  const auto row = widget_rect(*ctx, "My profile");
  ASSERT_TRUE(row);
  const float text_size = net_ui::brusk_net_screen().text_size;
  const auto shield = glyph_colours(*ctx, look::FontId::proportional(text_size), U'\U0001F6E1', *row);
  ASSERT_EQ(shield.size(), 1u);
  EXPECT_EQ(shield[0], look::palette::kMuted.packed());
  // No stand-in mark anywhere: its dark disc colour is gone.
  EXPECT_EQ(vertices_coloured(look::Color32::rgb(74, 58, 30), win), 0);
}

// The game's picture, where it has one, stands in the icon's square; an
// icon it lacks shows its character.
TEST_F(BruskNetFrame, AnIconWithAPictureShowsThePicture) {
  app.emoji.content_location = BRUSK_SOURCE_DIR "/app/social/tests/game";
  net_client::Place p;
  p.id = 41;
  p.kind = protocol::GroupKind::Guild;
  p.name = "Emberwatch";
  p.channels = {net_client::ChannelRow{"heroes", "Hall", "", 4, false, 5},  // ⭐: the test game has it
                net_client::ChannelRow{"rules", "Hall", "", 5, false, 2}};  // ⚖: it has not
  app.social.net.talk.places.push_back(std::move(p));
  (void)net_client::open_place_by_id(app.social.net, 41, RailItem::Guild);
  for (int i = 0; i < 2; ++i) frame();
  const auto heroes = widget_rect(*ctx, "heroes");
  const auto rules = widget_rect(*ctx, "rules");
  ASSERT_TRUE(heroes && rules);
  const look::Texture star = look::emoji_picture(app.emoji, *ctx, "2b50");
  ASSERT_TRUE(star);
  frame();
  EXPECT_GE(testing::picture_corners_in(star, *heroes), 4);
  const float text_size = net_ui::brusk_net_screen().text_size;
  const auto font = look::FontId::proportional(text_size);
  EXPECT_TRUE(glyph_colours(*ctx, font, U'\u2B50', *heroes).empty());
  const auto scales = glyph_colours(*ctx, font, U'\u2696', *rules);
  ASSERT_EQ(scales.size(), 1u);
  EXPECT_EQ(scales[0], look::palette::kMuted.packed());
}

}  // namespace
}  // namespace brusk::app::social
