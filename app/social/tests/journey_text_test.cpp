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

}  // namespace
}  // namespace brusk::app::journey
