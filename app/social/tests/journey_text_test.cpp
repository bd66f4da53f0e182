// Text as players write it, in the real launcher window with real X input:
// a line with emoji beyond 16 bits, an accented letter and an accent
// written apart, typed on the keyboard and pasted from the clipboard into
// the World room and into a whisper, and an emoji picked from the picker
// into the whisper shown. The stand-ins receive every byte; the rows drawn
// show the emoji as the game's pictures and the words as they were written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/tests/journey.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-protocol/client_message.h"
#include "tools/demo-world/game_content.h"

namespace brusk::app::journey {
namespace {

const std::string kThumbs = "\xF0\x9F\x91\x8D";  // U+1F44D
const std::string kMoon = "\xF0\x9F\x8C\x99";    // U+1F319
const std::string kCafe = "caf\xC3\xA9";         // with U+00E9
const std::string kRenee = "Rene\xCC\x81" "e";   // the accent written apart (U+0301)

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The texts of the whispers the stand-in received, in order.
std::vector<std::string> whispers_sent(const fs::path& record) {
  std::vector<std::string> out;
  for (const auto& line : recorded_frames(record)) {
    const auto bytes = basics::hex_decode(line);
    if (!bytes) continue;
    const auto m = protocol::read_client_message(*bytes);
    if (!m) continue;
    if (const auto* w = std::get_if<protocol::Whisper>(&*m)) out.push_back(w->text);
  }
  return out;
}

// The bodies of the World room's posts the stand-in received.
std::vector<std::string> world_posts(const fs::path& record) {
  std::vector<std::string> out;
  const std::string rooms = read_all(record / "rooms.txt");
  for (std::size_t at = rooms.find("POST /social/world "); at != std::string::npos;
       at = rooms.find("POST /social/world ", at + 1)) {
    const std::string request = rooms.substr(at, rooms.find("\n----\n", at) - at);
    const std::size_t body = request.find("\r\n\r\n");
    if (body != std::string::npos) out.push_back(request.substr(body + 4));
  }
  return out;
}

bool painted(const Frame& f, std::string_view words) {
  for (const auto& t : f.texts)
    if (t.text.find(words) != std::string::npos) return true;
  return false;
}

class JourneyText : public SignInJourneys {};

TEST_F(JourneyText, EmojiAndAccentsTypedPastedAndPickedReachTheServicesWhole) {
  const basics::testing::TempDir scratch("brusk-journey-text");
  const fs::path record = scratch.path / "record";
  fs::create_directories(record);
  // The game's add-on content, for its emoji pictures.
  const fs::path game = scratch.path / "game";
  const auto content = demo_world::game_content({demo_world::built_source_folder(), ""});
  ASSERT_TRUE(content.has_value()) << content.error();
  ASSERT_TRUE(demo_world::write_files(game, *content).has_value());
  const auto net = start_social_stand_in({"--demo", "--record", record.string()});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start listening";
  Options o = signed_out_with(*net);
  o.args.insert(o.args.end(), {"-root", game.string()});
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write to World") && f.find("Hollis"); }, 30s))
      << j.frame().labels();

  // World: half of the line pasted, half typed on the keyboard.
  const std::string pasted = "Hi " + kThumbs + " " + kCafe + " ";
  const std::string typed = kMoon + " " + kRenee + " ok";
  j.set_clipboard(pasted);
  j.type_into("Write to World", "");
  j.key("ctrl+v");
  j.type(typed);
  j.screenshot("world-draft");
  j.key("Return");
  const std::string line = pasted + typed;
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return !world_posts(record).empty(); })) << read_all(record / "rooms.txt");
  const std::string body = world_posts(record).back();
  EXPECT_TRUE(body.ends_with("|" + line)) << basics::hex_lower(body);
  // The row: its words as written, its emoji the game's pictures.
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return painted(f, kRenee) && painted(f, kCafe); })) << j.frame().labels();
  EXPECT_TRUE(j.frame().emoji_missing.empty());
  j.screenshot("world-line");

  // A whisper to Hollis: typed, pasted, then an emoji from the picker.
  j.click("Hollis");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a message") != nullptr; })) << j.frame().labels();
  j.type_into("Write a message", kCafe + " " + kRenee + " ");
  j.set_clipboard(kMoon + kThumbs + " ");
  j.key("ctrl+v");
  // The paste is in the box before the click: a click is taken before keys
  // the launcher holds back for a later frame.
  j.wait_for("the pasted emoji in the box", [&](const Frame& f) { return painted(f, kMoon + kThumbs); });
  j.click("Emoji");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Search emoji") != nullptr; })) << j.frame().labels();
  j.type_into("Search emoji", "thumbs up");
  j.click(":thumbsup: thumbs up");
  j.wait_for("the picked emoji in the box",
             [&](const Frame& f) { return painted(f, kMoon + kThumbs + " " + kThumbs); });
  j.screenshot("emoji-picked");
  j.key("Escape");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Search emoji") == nullptr; }));
  j.type_into("Write a message", "");
  j.screenshot("whisper-draft");
  j.key("Return");
  const std::string whisper = kCafe + " " + kRenee + " " + kMoon + kThumbs + " " + kThumbs;
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    const auto sent = whispers_sent(record);
    return std::find(sent.begin(), sent.end(), whisper) != sent.end();
  })) << [&] {
    std::string all;
    for (const auto& w : whispers_sent(record)) all += basics::hex_lower(w) + "\n";
    return all;
  }();
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return painted(f, kRenee) && f.find("Write a message"); }));
  EXPECT_TRUE(j.frame().emoji_missing.empty());
  j.screenshot("whisper-line");
}

// The painted pieces of a text that starts with `start`, seen inside
// [left, right] (points): how many lines they stand on.
std::size_t lines_inside(const Frame& f, std::string_view start, float left, float right) {
  std::set<int> ys;
  for (const auto& t : f.texts)
    if (t.text.starts_with(start) && t.w > 0 && t.x >= left - 0.5f && t.x + t.w <= right + 0.5f)
      ys.insert(static_cast<int>(std::lround(t.y)));
  return ys.size();
}

// A widget inside the launcher's window (points).
bool inside_window(const Frame& f, const Widget& w) { return w.x >= 0 && w.x + w.w <= f.window_w / f.zoom + 0.5f; }

// Where the painted name stands in the row [top, bottom]: its right end
// (0 when it is not painted there).
float name_end_in(const Frame& f, std::string_view start, float top, float bottom) {
  float end = 0;
  for (const auto& t : f.texts)
    if (t.text.starts_with(start) && t.y >= top - 1 && t.y + t.h <= bottom + 1) end = std::max(end, t.x + t.w);
  return end;
}

// A friend and a friend request whose names have 20,000 characters, and a
// World row with a link wider than any feed: in Home's friends column and
// on the Brusk Net window's Friends page every button of their rows stays
// inside the window, the name cut before the row's other parts; the link
// goes on over lines in the column's chat and on Brusk Net's World page.
TEST_F(JourneyText, LongNamesKeepTheirButtonsInPlaceAndALongLinkWraps) {
  const std::string name(20'000, 'L');
  const std::string start(10, 'L');
  std::string link = "https://example.invalid/";
  for (int i = 0; i < 60; ++i) link += "brusk/";
  const std::string link_start = "https://example.invalid/brusk/";
  const auto net = start_social_stand_in({"--demo", "--friend", "L0NGNM|" + name, "--friend-request", "R3QST1|" + name,
                                         "--room-line", "world|B4N8RT|Brannoc|-|look " + link + " there"});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start listening";
  Options o = signed_out_with(*net);
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));

  // Home's column: the friend's row with its star and its word (found by
  // searching, the list being longer than the column), the requests with
  // their buttons.
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.find(name, "button") && f.find("Accept"); }, 30s))
      << j.frame().labels().size();
  j.type_into("Search friends", "LLLL");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    const Widget* row = f.find(name, "button");
    const Widget* star = f.find("Favorite " + name);
    return row && star && f.find("Accept") && name_end_in(f, start, row->y, row->y + row->h) > 0;
  }, 30s)) << j.frame().labels().size();
  {
    const Frame f = j.frame();
    const Widget row = *f.find(name, "button");
    const Widget star = *f.find("Favorite " + name);
    EXPECT_TRUE(inside_window(f, row));
    EXPECT_TRUE(inside_window(f, star));
    EXPECT_LE(star.x + star.w, row.x + row.w + 0.5f);
    // The name ends before the word ("Launcher"), which ends before the star.
    float word_x = 0;
    for (const auto& t : f.texts)
      if (t.text == "Launcher" && t.y >= row.y && t.y + t.h <= row.y + row.h) word_x = t.x;
    ASSERT_GT(word_x, 0);
    const float end = name_end_in(f, start, row.y, row.y + row.h);
    EXPECT_LE(end, word_x);
    EXPECT_GT(end, row.x + 60);  // cut where its room ends, not hidden
    for (const auto& w : f.widgets)
      if (w.label == "Accept" || w.label == "x") {
        EXPECT_TRUE(inside_window(f, w)) << w.label << " at " << w.x;
        EXPECT_LE(name_end_in(f, start, w.y - 2, w.y + w.h + 2), w.x) << w.label;
      }
  }
  // The column's chat: the link over several lines, inside the chat's box.
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    const Widget* emoji = f.find("Emoji");
    const Widget* field = f.find("Write to World");
    return emoji && field && lines_inside(f, link_start, emoji->x, field->x + field->w) >= 2;
  }, 30s)) << j.frame().labels().size();
  j.screenshot("column-long-name-and-link");

  // The Brusk Net window, which opens on its Friends page; what is looked
  // for there is looked for among its own controls, not Home's behind it.
  const Region window = brusk_net_window();
  j.click_until("open Brusk Net", "Open Brusk Net", showing(window, "Close Brusk Net"));
  const Widget close = j.need_in(window, "Close Brusk Net");
  j.wait_for("Brusk Net's Friends page", chosen(window, "Friends"));
  j.wait_for("the long names' rows on Brusk Net's Friends page", [&](const Frame& f) {
    return f.find_in(window, "Whisper " + name) && f.find_in(window, "Decline");
  });
  {
    const Frame f = j.frame();
    const float right = close.x + close.w;
    const Widget* whisper = f.find_in(window, "Whisper " + name);
    EXPECT_LE(whisper->x + whisper->w, right) << whisper->x;
    EXPECT_LE(name_end_in(f, start, whisper->y - 2, whisper->y + whisper->h + 2), whisper->x);
    for (const auto& w : f.widgets) {
      if (w.label == "Whisper" || w.label == "Decline" || w.label == "Accept") {
        EXPECT_TRUE(inside_window(f, w)) << w.label;
      }
      if (w.label == "Decline") {
        EXPECT_LE(w.x + w.w, right) << w.x;
      }
    }
  }
  j.screenshot("brusk-net-friends-long-name");

  // Brusk Net's World page: the link over several lines inside the window.
  // Revavorore opens on its World room.
  j.click_until("Revavorore's World room", window, "Revavorore", chosen(window, "World"));
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    const Widget* field = f.find_in(window, "Write a line...");
    return field && lines_inside(f, link_start, field->x, close.x + close.w) >= 2;
  }, 20s)) << j.frame().labels().size();
  j.screenshot("brusk-net-world-long-link");
  ASSERT_TRUE(j.running()) << j.output();
}

// A player on a German keyboard: ü, ö and ß on keys of their own, é made
// with the dead acute key and e, typed into the sign-in form's e-mail field
// and into the World room; a long paste into the e-mail field keeps what
// fits; a line too long for the room says so beside the box and is not
// sent; the man mage, one emoji of four characters, is one picture in the
// box as in the lines.
TEST_F(JourneyText, AGermanKeyboardsLettersAndDeadKeysArriveWhole) {
  const basics::testing::TempDir scratch("brusk-journey-text");
  const fs::path record = scratch.path / "record";
  fs::create_directories(record);
  const fs::path game = scratch.path / "game";
  const auto content = demo_world::game_content({demo_world::built_source_folder(), ""});
  ASSERT_TRUE(content.has_value()) << content.error();
  ASSERT_TRUE(demo_world::write_files(game, *content).has_value());
  const auto net = start_social_stand_in({"--demo", "--record", record.string()});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start listening";
  Options o = signed_out_with(*net);
  o.args.insert(o.args.end(), {"-root", game.string()});
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  o.keyboard_layout = "de";
  Journey j(o);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4 && f.find("email"); })) << j.frame().labels();

  // The e-mail field: typed on the keyboard's own keys...
  j.type_into("email", "gr");
  j.key("udiaeresis");
  j.key("ssharp");
  j.type("e.caf");
  j.key("dead_acute");
  j.key("e");
  const std::string typed_mail = "gr\xC3\xBC\xC3\x9F" "e.caf\xC3\xA9";
  EXPECT_TRUE(j.wait_until([&](const Frame& f) { return painted(f, typed_mail); })) << j.frame().labels();
  j.screenshot("email-typed");
  // ...then a paste of 300 characters in place of it: the first 254 stay,
  // cut between two characters.
  const std::string long_mail = std::string(250, 'a') + "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC" + std::string(46, 'b');
  j.set_clipboard(long_mail);
  j.key("ctrl+a");
  j.key("ctrl+v");
  const double kept_bytes = 250 + 4 * 2;
  EXPECT_TRUE(j.wait_until([&](const Frame& f) {
    const Widget* w = f.find("email");
    return w && w->value == kept_bytes;
  })) << j.frame().find("email")->value;
  j.screenshot("email-pasted");
  j.key("ctrl+a");
  j.key("BackSpace");
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write to World") && f.find("Hollis"); }, 30s))
      << j.frame().labels();

  // World: the same keys.
  j.type_into("Write to World", "Gr");
  j.key("udiaeresis");
  j.key("ssharp");
  j.type("e aus K");
  j.key("odiaeresis");
  j.type("ln, caf");
  j.key("dead_acute");
  j.key("e");
  const std::string line = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, caf\xC3\xA9";
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return painted(f, line); })) << j.frame().labels();
  j.screenshot("world-typed");
  j.key("Return");
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    const auto posts = world_posts(record);
    return !posts.empty() && posts.back().ends_with("|" + line);
  })) << read_all(record / "rooms.txt");

  // 3,000 characters pasted: the box keeps 2,000 and says by how much the
  // line is too long for the room; Enter sends nothing.
  j.set_clipboard(std::string(3000, 'x'));
  j.type_into("Write to World", "");
  j.key("ctrl+v");
  const std::string too_long = "Too long by 1,760 characters";
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.find(too_long) != nullptr; })) << j.frame().labels();
  {
    const Frame f = j.frame();
    const Widget* box = f.find("Write to World");
    const Widget* notice = f.find(too_long);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(notice->y + notice->h / 2, box->y + box->h / 2, 2) << "beside the box";
    EXPECT_GE(notice->x, box->x + box->w) << "beside the box";
  }
  j.screenshot("too-long");
  j.key("Return");
  j.key("ctrl+a");
  j.key("BackSpace");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.find(too_long) == nullptr; })) << j.frame().labels();

  // The man mage: one picture in the box, the same picture in the line.
  const std::string mage = "\xF0\x9F\xA7\x99\xE2\x80\x8D\xE2\x99\x82\xEF\xB8\x8F";
  j.set_clipboard(mage + " ok");
  j.key("ctrl+v");
  auto pictures_in = [](const Frame& f, const Widget& w) {
    std::vector<std::string> out;
    for (const auto& p : f.pictures)
      if (p.x >= w.x && p.x + p.w <= w.x + w.w && p.y >= w.y && p.y + p.h <= w.y + w.h) out.push_back(p.name);
    return out;
  };
  std::vector<std::string> in_box;
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    const Widget* box = f.find("Write to World");
    if (!box || !painted(f, mage + " ok")) return false;
    in_box = pictures_in(f, *box);
    return true;
  })) << j.frame().labels();
  ASSERT_EQ(in_box.size(), 1u) << "one picture for the four characters";
  j.screenshot("mage-in-the-box");
  j.key("Return");
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    const auto posts = world_posts(record);
    return !posts.empty() && posts.back().ends_with("|" + mage + " ok");
  })) << read_all(record / "rooms.txt");
  const auto posts = world_posts(record);
  EXPECT_EQ(posts.size(), 2u) << "the line too long was never sent";
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.picture(in_box[0]) && f.picture(in_box[0])->y < f.find("Write to World")->y; }))
      << "the line's picture is the box's";
  EXPECT_TRUE(j.frame().emoji_missing.empty());
  j.screenshot("mage-in-the-line");
}

}  // namespace
}  // namespace brusk::app::journey
