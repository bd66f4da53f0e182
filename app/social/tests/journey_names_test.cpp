// Players' names in every place the launcher shows them, in the real
// window with real X input: a name of 20,000 characters, one of 300 emoji,
// one holding line feeds and a short one holding line feeds and tabs (as a
// bad service could send), given to a friend, a friend request, a whisper,
// a World row and the player's own name. In each place the name's drawn
// pieces stand on one line inside their box, its emoji drawn as the game's
// pictures (never as characters), and the row's buttons and words keep
// their place: Home's friends column (row and its initials, hover text,
// request row), Home's chat (a World row, the docked chat box, Recent
// chats), and Brusk Net's Friends page, member list, player card, Whispers
// page and a guild's party board after Join.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/journey.h"
#include "brusk-basics/testing/temp_folder.h"
#include "tools/demo-world/game_content.h"

namespace brusk::app::journey::names_places {
namespace {

const std::string kMoon = "\xF0\x9F\x8C\x99";  // U+1F319, a picture in the game's content
constexpr std::string_view kMoonPicture = "emoji-1f319";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct NameCase {
  const char* id;
  std::string name;
  std::string search;  // typed into Home's friend search to find the row
  // A painted text that is a piece of the name.
  std::function<bool(std::string_view)> piece;
  // Whether the chat rooms can carry it: their answer is one row a line.
  bool in_rooms = true;
  // The initials a friend row without a picture shows in its square: these
  // letters, or (when empty) the name's emoji as pictures.
  std::string initials;
};

const std::vector<NameCase>& name_cases() {
  static const std::vector<NameCase> cases = {
      {"Long", std::string(20'000, 'L'), "LLLL", [](std::string_view t) { return t.starts_with("LLLL"); }, true, "LL"},
      {"Emoji", repeated(kMoon, 300), kMoon, [](std::string_view) { return false; }, true, ""},
      {"LineFeeds", repeated("Brindle\n", 30) + "Brindle", "Brindle",
       [](std::string_view t) { return t.starts_with("Brindle"); }, false, "BR"},
      // Line feeds and tabs in a short name, which the rooms cannot carry.
      {"LineFeedsAndTabs", "Wren\nsecond line\tafter tab\nthird\tline end", "Wren",
       [](std::string_view t) {
         // Its own words (the demo has a friend named Wren, and "line"
         // and "end" start other words of the window).
         for (std::string_view word : {"Wren ", "second", "line\t", "after", "tab ", "third"})
           if (t.starts_with(word)) return true;
         return false;
       },
       false, "WR"},
  };
  return cases;
}

struct Box {
  float x0, y0, x1, y1;
  bool holds(float x, float y, float w, float h) const {
    return x >= x0 - 0.5f && y >= y0 - 0.5f && x + w <= x1 + 0.5f && y + h <= y1 + 0.5f;
  }
  bool meets(float x, float y, float w, float h) const { return x < x1 && x + w > x0 && y < y1 && y + h > y0; }
};
Box box_of(const Widget& w) { return {w.x, w.y, w.x + w.w, w.y + w.h}; }
// A member row right of its portrait (a square as high as the row at most),
// whose initials are the name's first characters.
Box name_part(const Widget& member_row) {
  Box b = box_of(member_row);
  b.x0 += member_row.h;
  return b;
}

// One painted piece of a name: a text, a picture of its emoji, or the "…"
// that stands for what was cut away.
struct Piece {
  std::string what;
  float x, y, w, h;
};

// Whether a painted text is a text field's own (what was typed into it).
bool in_a_field(const Frame& f, const TextSeen& t) {
  return std::any_of(f.widgets.begin(), f.widgets.end(), [&](const Widget& w) {
    return w.role == "text" && t.x >= w.x - 1 && t.y >= w.y - 1 && t.x + t.w <= w.x + w.w + 1 &&
           t.y + t.h <= w.y + w.h + 1;
  });
}

// The pieces of the name painted in (or reaching into) `box`; not the
// words typed into a field (the friend search).
std::vector<Piece> pieces_in(const Frame& f, const NameCase& c, const Box& box) {
  std::vector<Piece> out;
  for (const auto& t : f.texts)
    if ((c.piece(t.text) || t.text == kEllipsis || t.text.find(kMoon) != std::string::npos) &&
        box.meets(t.x, t.y, t.w, t.h) && !in_a_field(f, t))
      out.push_back({t.text.substr(0, 24), t.x, t.y, t.w, t.h});
  for (const auto& p : f.pictures)
    if (p.name == kMoonPicture && box.meets(p.x, p.y, p.w, p.h)) out.push_back({std::string(p.name), p.x, p.y, p.w, p.h});
  return out;
}

// The name drawn in `box`: every piece inside it, all on one line, no
// emoji drawn as characters and no line break in a text.
void expect_one_line_inside(const Frame& f, const NameCase& c, const Box& box, std::string_view place) {
  const auto pieces = pieces_in(f, c, box);
  ASSERT_FALSE(pieces.empty()) << place << ": the name is not drawn";
  bool name_drawn = false;
  const float centre = pieces.front().y + pieces.front().h / 2;
  for (const auto& p : pieces) {
    EXPECT_TRUE(box.holds(p.x, p.y, p.w, p.h))
        << place << ": '" << p.what << "' at " << p.x << "," << p.y << " " << p.w << "x" << p.h << " out of "
        << box.x0 << "," << box.y0 << " - " << box.x1 << "," << box.y1;
    EXPECT_NEAR(p.y + p.h / 2, centre, 4) << place << ": '" << p.what << "' off the line, at " << p.x << "," << p.y
                                         << " " << p.w << "x" << p.h << " (the first at " << pieces.front().x << ","
                                         << pieces.front().y << ")";
    EXPECT_EQ(p.what.find('\n'), std::string::npos) << place;
    EXPECT_EQ(p.what.find(kMoon), std::string::npos) << place << ": an emoji drawn as characters";
    name_drawn = name_drawn || p.what != kEllipsis;
  }
  EXPECT_TRUE(name_drawn) << place << ": only an ellipsis";
}

// A chat row in `feed`: its message's first word "hello " stands on the
// row's first line, the sender's name before it on the same line; no piece
// of the name elsewhere in the feed.
void expect_sender_on_first_line(const Frame& f, const NameCase& c, const Box& feed, std::string_view place) {
  const TextSeen* hello = nullptr;
  for (const auto& t : f.texts)
    if (t.text == "hello " && feed.meets(t.x, t.y, t.w, t.h)) hello = &t;
  ASSERT_NE(hello, nullptr) << place << ": the message is not drawn in the feed";
  EXPECT_TRUE(feed.holds(hello->x, hello->y, hello->w, hello->h)) << place;
  const auto pieces = pieces_in(f, c, feed);
  ASSERT_FALSE(pieces.empty()) << place << ": the sender is not drawn";
  for (const auto& p : pieces) {
    EXPECT_NEAR(p.y + p.h / 2, hello->y + hello->h / 2, hello->h / 2 + 1) << place << ": '" << p.what << "'";
    EXPECT_LE(p.x + p.w, hello->x + 0.5f) << place << ": '" << p.what << "'";
    EXPECT_GE(p.x, feed.x0 - 0.5f) << place;
  }
}

// The widget whose label satisfies `pick`.
const Widget* widget_where(const Frame& f, const std::function<bool(const Widget&)>& pick) {
  for (const auto& w : f.widgets)
    if (pick(w)) return &w;
  return nullptr;
}

class JourneyNames : public SignInJourneys, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(JourneyNames, EveryPlaceDrawsTheNameOnOneLineInsideItsBox) {
  const NameCase& c = name_cases()[GetParam()];
  const std::string& name = c.name;
  const basics::testing::TempDir scratch("brusk-journey-names");
  const fs::path game = scratch.path / "game";
  const auto content = demo_world::game_content({demo_world::built_source_folder(), ""});
  ASSERT_TRUE(content.has_value()) << content.error();
  ASSERT_TRUE(demo_world::write_files(game, *content).has_value());
  std::vector<std::string> args = {"--demo",         "--player-name",   name, "--friend", "N4MEXX|" + name,
                                   "--friend-request", "R3QSTX|" + name, "--whisper-line", "N4MEXX|" + name + "|hello there"};
  if (c.in_rooms) args.insert(args.end(), {"--room-line", "world|N4MEXX|" + name + "|-|hello world"});
  const auto net = start_social_stand_in(args);
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start listening";
  Options o = signed_out_with(*net);
  o.args.insert(o.args.end(), {"-root", game.string()});
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));
  const auto step = [&](std::string_view what, const std::function<bool(const Frame&)>& pred,
                        std::chrono::milliseconds limit = 30s) {
    return j.wait_until(pred, limit) ? ::testing::AssertionSuccess()
                                     : ::testing::AssertionFailure() << "step '" << what << "' did not come";
  };
  // No emoji drawn as characters, but in a text field (the search typed).
  const auto no_emoji_as_characters = [&](std::string_view place) {
    const Frame f = j.frame();
    EXPECT_TRUE(f.emoji_missing.empty()) << place;
    for (const auto& t : f.texts) {
      if (!in_a_field(f, t)) {
        EXPECT_EQ(t.text.find(kMoon), std::string::npos) << place << ": " << t.text.substr(0, 24) << " at " << t.x
                                                         << "," << t.y;
      }
    }
  };

  // The chat window's feed: between the buttons over it (its strip) and
  // its message row (the Emoji button and the field named `field`).
  const auto chat_feed = [](const Frame& f, std::string_view field_name) -> std::optional<Box> {
    const Widget* field = f.find(field_name);
    const Widget* emoji = f.find("Emoji");
    if (!field || !emoji) return std::nullopt;
    Box feed{emoji->x, 0, field->x + field->w, field->y};
    for (const auto& w : f.widgets)
      if (w.role == "button" && w.x < feed.x1 && w.x + w.w > feed.x0 && w.y + w.h <= field->y - 30)
        feed.y0 = std::max(feed.y0, w.y + w.h);
    return feed;
  };
  const auto world_feed = [&](const Frame& f) { return chat_feed(f, "Write to World"); };

  // ---- Home's chat: the World row (the rooms answer one row a line, so no
  // name there holds a line feed).
  if (c.in_rooms) {
    ASSERT_TRUE(step("the World row", [&](const Frame& f) {
      const auto feed = world_feed(f);
      return feed && !pieces_in(f, c, *feed).empty() &&
             std::any_of(f.texts.begin(), f.texts.end(), [](const TextSeen& t) { return t.text == "hello "; });
    }));
    {
      const Frame f = j.frame();
      expect_sender_on_first_line(f, c, *world_feed(f), "World row");
    }
    no_emoji_as_characters("World row");
    j.screenshot("world-row");
  }

  // ---- Home's friends column: the friend's row, found by searching.
  ASSERT_TRUE(step("the friends column", [&](const Frame& f) { return f.find("Search friends") && f.find("Accept"); }));
  j.type_into("Search friends", c.search);
  ASSERT_TRUE(step("the friend's row", [&](const Frame& f) {
    const Widget* row = f.find(name, "button");
    return row && f.find("Favorite " + name) && !pieces_in(f, c, box_of(*row)).empty();
  }));
  {
    const Frame f = j.frame();
    const Widget row = *f.find(name, "button");
    const Widget star = *f.find("Favorite " + name);
    expect_one_line_inside(f, c, box_of(row), "friend row");
    EXPECT_TRUE(box_of(row).holds(star.x, star.y, star.w, star.h)) << "the star left its row";
    EXPECT_GT(star.x, row.x + row.w - 40) << "the star moved from the row's end";
    // The name ends before the presence word (the unread count, with the
    // whisper unread).
    const auto word = std::find_if(f.texts.begin(), f.texts.end(), [&](const TextSeen& t) {
      return (t.text == "Launcher" || t.text.ends_with(" new")) && box_of(row).meets(t.x, t.y, t.w, t.h);
    });
    ASSERT_NE(word, f.texts.end()) << "the presence word is not drawn";
    for (const auto& p : pieces_in(f, c, box_of(row))) EXPECT_LE(p.x + p.w, word->x + 0.5f) << p.what;
    // The initials' square, left of the name (which starts 48 points in
    // from the row's content): the letters, or the emoji as pictures, on
    // the row's middle, inside it.
    const Box square{row.x, row.y, row.x + 50, row.y + row.h};
    std::vector<Piece> initials;
    for (const auto& t : f.texts)
      if (square.meets(t.x, t.y, t.w, t.h)) initials.push_back({t.text, t.x, t.y, t.w, t.h});
    for (const auto& p : f.pictures)
      if (p.name == kMoonPicture && square.meets(p.x, p.y, p.w, p.h)) initials.push_back({p.name, p.x, p.y, p.w, p.h});
    if (c.initials.empty()) {
      ASSERT_EQ(initials.size(), 2u) << "the initials square does not show the name's first two emoji";
      EXPECT_LE(initials[0].x + initials[0].w, initials[1].x + 0.5f) << "the two emoji overlap";
    } else {
      ASSERT_EQ(initials.size(), 1u) << "the initials square";
      EXPECT_EQ(initials[0].what, c.initials);
    }
    for (const auto& p : initials) {
      EXPECT_EQ(p.what.find(kMoon), std::string::npos) << "an emoji of the initials drawn as characters";
      EXPECT_TRUE(square.holds(p.x, p.y, p.w, p.h)) << p.what << " at " << p.x << "," << p.y;
      EXPECT_NEAR(p.y + p.h / 2, row.y + row.h / 2, 2) << p.what << " off the row's middle";
    }
    // The request row: the name before Accept and "x", both in the column.
    bool ours = false;
    for (const auto& accept : f.widgets) {
      if (accept.label != "Accept") continue;
      const Box band{row.x, accept.y - 2, accept.x, accept.y + accept.h + 2};
      if (pieces_in(f, c, band).empty()) continue;
      ours = true;
      expect_one_line_inside(f, c, band, "request row");
      EXPECT_LE(accept.x + accept.w, row.x + row.w + 0.5f) << "Accept left the column";
      for (const auto& x : f.widgets)
        if (x.label == "x" && std::abs(x.y - accept.y) < 2) {
          EXPECT_GT(x.x, accept.x);
          EXPECT_LE(x.x + x.w, row.x + row.w + 0.5f) << "x left the column";
        }
    }
    EXPECT_TRUE(ours) << "the request row with the name is not drawn";
  }
  no_emoji_as_characters("friends column");
  j.screenshot("column");

  // Its hover text: the name one short line, then the row's sentence.
  j.hover(name);
  ASSERT_TRUE(step("the friend row's hover text", [](const Frame& f) {
    return widget_where(f, [](const Widget& w) { return w.label.find("Click to chat") != std::string::npos; });
  }));
  {
    const Frame f = j.frame();
    const Widget* hover =
        widget_where(f, [](const Widget& w) { return w.label.find("Click to chat") != std::string::npos; });
    const std::string& text = hover->label;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_LT(text.size(), 200u) << "the hover holds the whole name";
    EXPECT_TRUE(text.find(std::string(kEllipsis) + ": launcher.") != std::string::npos) << text;
  }
  j.screenshot("hover");

  // ---- A click on the row opens the conversation in Home's chat: the
  // whisper's row, the sender on its first line.
  j.click(name);
  ASSERT_TRUE(step("the conversation", [&](const Frame& f) {
    return f.find("Write a message") &&
           std::any_of(f.texts.begin(), f.texts.end(), [](const TextSeen& t) { return t.text == "hello "; });
  }));
  {
    const Frame f = j.frame();
    const auto feed = chat_feed(f, "Write a message");
    ASSERT_TRUE(feed.has_value());
    expect_sender_on_first_line(f, c, *feed, "conversation row");
  }
  no_emoji_as_characters("conversation");
  j.screenshot("conversation");

  // ---- On another page it is a docked chat box: its title and the row,
  // the box's buttons in place.
  j.click("Patch Notes");
  // The docked box: its field, and over it the header's close button.
  struct DockedBox {
    const Widget* field = nullptr;
    const Widget* close = nullptr;
  };
  const auto docked_box = [](const Frame& f) {
    DockedBox b;
    b.field = f.find("Write a message");
    if (!b.field) return b;
    for (const auto& w : f.widgets)
      if (w.label == "x" && w.x > b.field->x && w.x + w.w <= b.field->x + b.field->w + 12 && w.y < b.field->y &&
          (!b.close || w.y > b.close->y))
        b.close = &w;
    return b;
  };
  ASSERT_TRUE(step("the chat box", [&](const Frame& f) {
    return f.page == 1 && docked_box(f).close &&
           std::any_of(f.texts.begin(), f.texts.end(), [](const TextSeen& t) { return t.text == "hello "; });
  }));
  {
    const Frame f = j.frame();
    const DockedBox box = docked_box(f);
    ASSERT_TRUE(box.field && box.close) << "the chat box went";
    const Widget* field = box.field;
    const Widget* close = box.close;
    const float right = field->x + field->w;
    const Widget* fold = nullptr;
    for (const auto& w : f.widgets)
      if (w.label == "_" && std::abs(w.y - close->y) < 2) fold = &w;
    ASSERT_NE(fold, nullptr) << "the box's fold button is not drawn";
    EXPECT_LT(fold->x + fold->w, close->x + 0.5f) << "the fold button moved";
    EXPECT_GT(fold->x, field->x + 40) << "the fold button moved";
    expect_one_line_inside(f, c, {field->x - 4, close->y - 4, fold->x, close->y + close->h + 4}, "chat box title");
    expect_sender_on_first_line(f, c, {field->x - 4, close->y + close->h + 2, right + 4, field->y}, "chat box row");
  }
  no_emoji_as_characters("chat box");
  j.screenshot("chat-box");
  j.click("Home");
  // The conversation's own Close, in the chat window's bar (the window's
  // title bar has one too).
  const auto conversation_close = [](const Frame& f) -> const Widget* {
    const Widget* settings = f.find("Chat settings");
    if (!settings) return nullptr;
    return widget_where(f, [&](const Widget& w) { return w.label == "Close" && std::abs(w.y - settings->y) < 8; });
  };
  ASSERT_TRUE(step("Home again", [&](const Frame& f) { return f.page == 0 && conversation_close(f); }));

  // ---- Recent chats, once the conversation is closed.
  {
    const Frame f = j.frame();
    const auto [x, y] = f.centre_of(*conversation_close(f));
    j.click_at(x, y);
  }
  ASSERT_TRUE(step("Recent chats", [&](const Frame& f) {
    return widget_where(f, [&](const Widget& w) { return w.label == name + ": " + name + ": hello there"; });
  }));
  {
    const Frame f = j.frame();
    const Widget row =
        *widget_where(f, [&](const Widget& w) { return w.label == name + ": " + name + ": hello there"; });
    expect_one_line_inside(f, c, box_of(row), "Recent chats row");
    const auto there = std::find_if(f.texts.begin(), f.texts.end(), [&](const TextSeen& t) {
      return t.text == "there" && box_of(row).holds(t.x, t.y, t.w, t.h);
    });
    EXPECT_NE(there, f.texts.end()) << "the Recent chats row hides its words";
  }
  no_emoji_as_characters("Recent chats");
  j.screenshot("recent-chats");

  // ---- Brusk Net's Friends page: the request row and the friend's row.
  j.click("Open Brusk Net");
  const Widget close = j.need("Close Brusk Net");
  const float window_right = close.x + close.w;
  ASSERT_TRUE(step("the Friends page", [&](const Frame& f) {
    return f.find("Whisper " + name) && f.find("Decline") && f.find("Their friend code");
  }));
  {
    const Frame f = j.frame();
    const Widget whisper = *f.find("Whisper " + name);
    EXPECT_LE(whisper.x + whisper.w, window_right) << "Whisper left the window";
    const Widget* member = widget_where(f, [](const Widget& w) { return w.label.starts_with("Member "); });
    const float body_left = f.find("Their friend code")->x - 1;
    expect_one_line_inside(f, c, {body_left, whisper.y - 2, whisper.x, whisper.y + whisper.h + 2}, "Friends page row");
    bool ours = false;
    for (const auto& accept : f.widgets) {
      if (accept.label != "Accept" || (member && accept.x > member->x)) continue;
      const Box band{body_left, accept.y - 2, accept.x, accept.y + accept.h + 2};
      if (pieces_in(f, c, band).empty()) continue;
      ours = true;
      expect_one_line_inside(f, c, band, "Friends page request row");
      const auto wants = std::find_if(f.texts.begin(), f.texts.end(), [&](const TextSeen& t) {
        return t.text == " wants to be friends." && band.meets(t.x, t.y, t.w, t.h);
      });
      EXPECT_NE(wants, f.texts.end()) << "the request's sentence is not drawn before Accept";
      for (const auto& d : f.widgets)
        if (d.label == "Decline" && std::abs(d.y - accept.y) < 2) {
          EXPECT_LE(d.x + d.w, window_right) << "Decline";
        }
    }
    EXPECT_TRUE(ours) << "the request row with the name is not drawn";
  }
  no_emoji_as_characters("Friends page");
  j.screenshot("brusk-net-friends");

  // The member list, and the card a click on the member opens.
  ASSERT_TRUE(step("the member row", [&](const Frame& f) { return f.find("Member " + name) != nullptr; }));
  {
    const Frame f = j.frame();
    expect_one_line_inside(f, c, name_part(*f.find("Member " + name)), "member row");
  }
  // Opened over the Mail page, where no other row holds the name.
  j.click("Mail");
  ASSERT_TRUE(step("the Mail page", [](const Frame& f) { return f.find("Open the Post Box") != nullptr; }));
  j.click("Member " + name);
  ASSERT_TRUE(step("the player card", [](const Frame& f) { return f.find("Profile") && f.find("Whisper"); }));
  {
    const Frame f = j.frame();
    const Widget profile = *f.find("Profile");
    const Widget whisper = *f.find("Whisper");
    const Box card{profile.x - 10, whisper.y - 60, profile.x + 150, whisper.y};
    expect_one_line_inside(f, c, card, "player card");
  }
  no_emoji_as_characters("player card");
  j.screenshot("player-card");
  j.click("Member " + name);
  ASSERT_TRUE(step("the card closed", [](const Frame& f) { return f.find("Profile") == nullptr; }));

  // The Whispers page: the row's words after the name.
  j.click("Whispers");
  ASSERT_TRUE(step("the Whispers page", [&](const Frame& f) { return f.find(name + ": hello there") != nullptr; }));
  {
    const Frame f = j.frame();
    const Widget row = *f.find(name + ": hello there");
    expect_one_line_inside(f, c, box_of(row), "Whispers row");
    const auto there = std::find_if(f.texts.begin(), f.texts.end(), [&](const TextSeen& t) {
      return t.text == "there" && box_of(row).holds(t.x, t.y, t.w, t.h);
    });
    EXPECT_NE(there, f.texts.end()) << "the Whispers row hides its words";
  }
  j.screenshot("whispers");

  // ---- A guild's party board after Join: the chip with the player's own
  // name keeps inside its card, and so does the own member row.
  j.click("Emberwatch");
  ASSERT_TRUE(step("the guild", [](const Frame& f) { return f.find("party-board") != nullptr; }));
  j.click("party-board");
  ASSERT_TRUE(step("the party board", [](const Frame& f) { return f.find("Join post 12") != nullptr; }));
  j.click("Join post 12");
  const auto chip_of = [&](const Frame& f) {
    return widget_where(f, [&](const Widget& w) {
      return w.role == "label" && w.label != name &&
             (w.label.ends_with(": " + name) || w.label.ends_with(": " + name + " (asked)"));
    });
  };
  ASSERT_TRUE(step("the chip after Join", [&](const Frame& f) { return f.find("Leave post 12") && chip_of(f); }));
  {
    const Frame f = j.frame();
    const Widget chip = *chip_of(f);
    const Widget leave = *f.find("Leave post 12");
    const Widget* member = widget_where(f, [](const Widget& w) { return w.label.starts_with("Member "); });
    const float card_right = member ? member->x : window_right;
    EXPECT_LE(chip.x + chip.w, card_right) << "the chip runs past its card";
    EXPECT_GE(chip.x, leave.x - 0.5f) << "the chip stands left of the card";
    expect_one_line_inside(f, c, box_of(chip), "party board chip");
    EXPECT_LE(leave.x + leave.w, card_right) << "Leave left the card";
    const Widget* own = f.find("Member " + name);
    ASSERT_NE(own, nullptr) << "the player's own member row is not drawn";
    expect_one_line_inside(f, c, name_part(*own), "own member row");
    const auto you = std::find_if(f.texts.begin(), f.texts.end(), [&](const TextSeen& t) {
      return t.text == " (you)" && box_of(*own).holds(t.x, t.y, t.w, t.h);
    });
    EXPECT_NE(you, f.texts.end()) << "the own row's \" (you)\" gave way to the name";
  }
  no_emoji_as_characters("party board");
  j.screenshot("party-board-chip");
  ASSERT_TRUE(j.running()) << j.output();
}

INSTANTIATE_TEST_SUITE_P(Names, JourneyNames, ::testing::Range<std::size_t>(0, 4),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(name_cases()[info.param].id);
                         });

}  // namespace
}  // namespace brusk::app::journey::names_places
