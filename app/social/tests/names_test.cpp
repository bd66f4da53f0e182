// Players' names as every social place draws them: on one line (a line
// break drawn as a space), cut with "…" to their box, emoji as pictures;
// a chat row's sender on the row's first line, so its message starts
// there; a Recent chats row that shows its words whatever the name.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "app/launcher_app.h"
#include "app/social/chat_boxes.h"
#include "app/social/chat_window.h"
#include "app/social/shaped_text.h"
#include "app/social/tests/drawn_pictures.h"
#include "app/social/tests/drawn_text.h"
#include "app/social/workers.h"
#include "brusk-basics/testing/temp_folder.h"
#include "look/fonts.h"

namespace brusk::app::social::names_tests {
namespace {

using namespace protocol;

const std::string kMoon = "\xF0\x9F\x8C\x99";  // U+1F319

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct Name {
  const char* what;
  std::string name;
  // Whether a painted text is a piece of it.
  std::function<bool(std::string_view)> piece;
};

std::vector<Name> names() {
  return {
      {"20,000 characters", std::string(20'000, 'L'), [](std::string_view t) { return t.starts_with("LLLL"); }},
      {"300 emoji", repeated(kMoon, 300), [](std::string_view t) { return t.find(kMoon) != std::string_view::npos; }},
      {"line feeds", repeated("Brindle\n", 30) + "Brindle",
       [](std::string_view t) { return t.find("Brindle") != std::string_view::npos; }},
  };
}

struct Headless {
  std::unique_ptr<look::UiContext> ctx = look::UiContext::headless({1280, 760});
  double time = 0;
  Headless() { look::install_fonts(*ctx); }
  void frame(const std::function<void(look::Area&)>& draw) {
    ImGui::SetCurrentContext(ctx->imgui());
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, {-1, -1}, false);
    look::Area area(*ctx);
    draw(area);
    ctx->end_frame();
  }
};

// The shared label in a box 200 points wide: one line inside it, ending in
// "…", the emoji drawn as pictures, never as characters of the font.
TEST(Names, TheSharedLabelKeepsEachNameOnOneLineInsideItsBoxCutWithAnEllipsis) {
  const look::Rect box{{100, 100}, {300, 140}};
  for (const auto& n : names()) {
    Headless h;
    look::EmojiPictures emoji;
    EmojiLabel label;
    for (int i = 0; i < 2; ++i)
      h.frame([&](look::Area& ui) {
        label = emoji_label_within(ui.ctx(), n.name, 14, look::palette::kParchment, box.width());
        look::Painter painter = ui.painter();
        label.paint(painter, emoji, box.min);
      });
    EXPECT_LE(label.size().x, box.width()) << n.what;
    EXPECT_LE(label.size().y, 18.5f) << n.what;  // one line: the emoji's square at most
    const auto lines = testing::lines_drawn();
    ASSERT_FALSE(lines.empty()) << n.what;
    std::string drawn;
    for (const auto& line : lines) {
      // Standing on one baseline (none of these letters reaches below it).
      EXPECT_NEAR(line.rect().max.y, lines.front().rect().max.y, 3) << n.what << ": " << line.text;
      EXPECT_GE(line.rect().min.x, box.min.x - 0.5f) << n.what;
      EXPECT_LE(line.rect().max.x, box.max.x + 0.5f) << n.what;
      EXPECT_LE(line.rect().max.y, box.max.y) << n.what;
      drawn += line.text;
    }
    EXPECT_TRUE(drawn.ends_with("\xE2\x80\xA6")) << n.what << ": " << drawn.substr(drawn.size() > 40 ? drawn.size() - 40 : 0);
    EXPECT_EQ(drawn.find(kMoon), std::string::npos) << n.what;
    EXPECT_EQ(drawn.find('?'), std::string::npos) << n.what;
    for (const auto& picture : testing::pictures_drawn()) {
      EXPECT_TRUE(box.contains(picture.min) && box.contains({picture.max.x - 0.5f, picture.max.y - 0.5f})) << n.what;
    }
  }
}

TEST(Names, ANameInAHoverTextIsOneShortLine) {
  EXPECT_EQ(hover_name("Hollis"), "Hollis");
  EXPECT_EQ(hover_name("Hol\nlis\r\nof\vthe\fNorth"), "Hol lis of the North");
  EXPECT_EQ(hover_name(std::string(2'000, 'L')), std::string(kHoverNameLimit - 1, 'L') + "\xE2\x80\xA6");
  const std::string moons = hover_name(repeated(kMoon, 300));
  EXPECT_EQ(moons, repeated(kMoon, kHoverNameLimit - 1) + "\xE2\x80\xA6");
}

// Texts side by side on one line: where they do not fit, the name and the
// writer give way to their shares and the last text takes what is left.
TEST(Names, PiecesSideBySideKeepTheLastTextInSight) {
  Headless h;
  const float width = 400;
  for (const auto& n : names()) {
    PiecesLabel label;
    h.frame([&](look::Area& ui) {
      label = pieces_within(ui.ctx(), {{n.name, 0.4f}, {": "}, {n.name, 0.25f}, {": "}, {"hello there"}}, 14,
                            look::palette::kParchment, width);
    });
    ASSERT_EQ(label.labels.size(), 5u) << n.what;
    EXPECT_LE(label.size.x, width + 0.5f) << n.what;
    EXPECT_LE(label.labels[0].size().x, 0.4f * width + 0.5f) << n.what;
    // The words whole, after both names.
    const EmojiLabel words = emoji_label_within(*h.ctx, "hello there", 14, look::palette::kParchment, 1e9f);
    EXPECT_FLOAT_EQ(label.labels[4].size().x, words.size().x) << n.what;
    EXPECT_GE(label.x[4], label.x[2] + label.labels[2].size().x) << n.what;
  }
  // Short texts stand whole, one after the other.
  PiecesLabel shortest;
  h.frame([&](look::Area& ui) {
    shortest = pieces_within(ui.ctx(), {{"Ann", 0.4f}, {": "}, {"You", 0.25f}, {": "}, {"bye"}}, 14,
                             look::palette::kParchment, width);
  });
  const float whole = emoji_label_within(*h.ctx, "Ann: You: bye", 14, look::palette::kParchment, 1e9f).size().x;
  EXPECT_NEAR(shortest.size.x, whole, 2.0f);
}

const look::Rect kChatRect{{340, 390}, {970, 740}};

struct ChatScreen : Headless {
  AppState app;
  basics::testing::TempDir dir;
  basics::testing::ScopedEnv root{"BRUSK_USER_ROOT", dir.path.string()};
  std::optional<net_client::RequestChannel::Receiver> requests;
  std::optional<RoomCommands::Receiver> commands;
  std::optional<RoomEvents::Sender> events;
  ChatScreen() {
    auto [ls, lr] = net_client::RequestChannel::make();
    app.social.link_sender.emplace(std::move(ls));
    requests.emplace(std::move(lr));
    auto [cs, cr] = RoomCommands::make();
    auto [es, er] = RoomEvents::make();
    app.social.rooms_sender.emplace(std::move(cs));
    app.social.rooms_receiver.emplace(std::move(er));
    commands.emplace(std::move(cr));
    events.emplace(std::move(es));
    app.social.room_views = new_social_worker_state();
    app.social.link_connected = true;
    app.social.net.model.own_code = "ME1234";
    ctx->set_record_texts(true);
  }
  void settle(const std::function<void(look::Area&)>& draw) {
    for (int i = 0; i < 3; ++i) frame(draw);
  }
};

// A sender's name, however long, stands on its row's first line: the
// message starts there, on the same line, inside the feed.
TEST(Names, AChatRowsSenderStaysOnTheFirstLineBeforeItsMessage) {
  enum class Place { World, Whisper, Box };
  for (const auto& n : names()) {
    for (const Place place : {Place::World, Place::Whisper, Place::Box}) {
      ChatScreen c;
      const char* where = place == Place::World ? "World" : place == Place::Whisper ? "whisper" : "chat box";
      look::Rect feed = kChatRect;
      std::function<void(look::Area&)> draw = [&c](look::Area& ui) { chat_window(c.app, ui, kChatRect, c.app.look); };
      if (place == Place::World) {
        auto& view = c.app.social.room_views[kWorldRoom];
        view.notice = RoomNotice::clear();
        view.lines = {RoomLine{1, 1'700'000'000, "N4MEXX", n.name, std::nullopt, "hello world"}};
        c.app.social.room_view = kWorldRoom;
      } else {
        c.app.social.net.model.conversations["N4MEXX"] = {ChatLine{"N4MEXX", n.name, "hello world", 1'700'000'000, false}};
        open_chat_tab(c.app.social, "N4MEXX");
        if (place == Place::Box) {
          feed = {{20, 100}, {960, 740}};
          draw = [&c, feed](look::Area& ui) { chat_composer(c.app, ui, feed); };
        }
      }
      c.settle(draw);
      const look::TextRecord* hello = nullptr;
      // The name's pieces: its texts, and its emoji, drawn as pictures.
      std::vector<look::Rect> pieces;
      for (const auto& t : c.ctx->texts()) {
        if (t.text == "hello ") hello = &t;
        if (n.piece(t.text)) pieces.push_back(t.rect);
      }
      ImGui::SetCurrentContext(c.ctx->imgui());
      for (const auto& [key, picture] : c.app.emoji.pictures)
        if (picture && key.ends_with(kMoon))
          for (const look::Rect& r : testing::pictures_drawn(picture)) pieces.push_back(r);
      ASSERT_NE(hello, nullptr) << n.what << " in " << where;
      const float line_h = hello->rect.height();
      // The feed's top: under the box's header or the window's strip, whose
      // title and buttons show the name too.
      float top = -1e9f;
      for (const auto& w : c.ctx->widgets())
        if (w.role == look::WidgetRole::Button && w.rect.max.y <= hello->rect.min.y) top = std::max(top, w.rect.max.y);
      std::size_t in_feed = 0;
      for (const look::Rect& p : pieces) {
        if (p.center().y < top) continue;
        ++in_feed;
        EXPECT_NEAR(p.center().y, hello->rect.center().y, line_h / 2) << n.what << " in " << where;
        EXPECT_LE(p.max.x, hello->rect.min.x + 0.5f) << n.what << " in " << where;
        EXPECT_GE(p.min.x, feed.min.x) << n.what << " in " << where;
      }
      EXPECT_GT(in_feed, 0u) << n.what << " in " << where << ": no piece of the sender's name in the feed";
      EXPECT_LE(hello->rect.max.x, feed.max.x) << n.what << " in " << where;
    }
  }
}

// A Recent chats row shows its words on one line inside the row, after the
// name and the writer, however long the name.
TEST(Names, ARecentChatsRowShowsItsWordsAfterAnyName) {
  for (const auto& n : names()) {
    ChatScreen c;
    c.app.social.net.model.friend_list = FriendList{};
    c.app.social.net.model.friend_list->friends = {FriendEntry{"N4MEXX", n.name, true, {}, {}, 0, {}}};
    c.app.social.net.model.conversations["N4MEXX"] = {ChatLine{"N4MEXX", n.name, "hello there", 1'700'000'000, false}};
    c.app.social.room_view = kNoRoomView;
    c.settle([&c](look::Area& ui) { chat_window(c.app, ui, kChatRect, c.app.look); });
    const look::WidgetRecord* row = nullptr;
    for (const auto& w : c.ctx->widgets())
      if (w.label.ends_with(": hello there")) row = &w;
    ASSERT_NE(row, nullptr) << n.what;
    bool words = false;
    for (const auto& t : c.ctx->texts()) {
      if (!t.rect.intersects(row->rect)) continue;
      EXPECT_GE(t.rect.min.x, row->rect.min.x) << n.what << ": " << t.text.substr(0, 20);
      EXPECT_LE(t.rect.max.x, row->rect.max.x) << n.what << ": " << t.text.substr(0, 20);
      EXPECT_GE(t.rect.min.y, row->rect.min.y) << n.what;
      EXPECT_LE(t.rect.max.y, row->rect.max.y) << n.what;
      EXPECT_EQ(t.text.find('\n'), std::string::npos) << n.what;
      if (t.text == "there") words = true;
    }
    EXPECT_TRUE(words) << n.what;

  }
}

}  // namespace
}  // namespace brusk::app::social::names_tests
