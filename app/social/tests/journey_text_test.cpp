// Text as players write it, in the real launcher window with real X input:
// a line with emoji beyond 16 bits, an accented letter and an accent
// written apart, typed on the keyboard and pasted from the clipboard into
// the World room and into a whisper, and an emoji picked from the picker
// into the whisper shown. The stand-ins receive every byte; the rows drawn
// show the emoji as the game's pictures and the words as they were written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  j.click("Emoji");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Search emoji") != nullptr; })) << j.frame().labels();
  j.type_into("Search emoji", "thumbs up");
  j.click(":thumbsup: thumbs up");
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
