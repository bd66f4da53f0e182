// Journeys over a slow link: Brusk Net's stand-in holds every answer a few
// seconds, over TLS with a test authority the launcher trusts. A guild line
// and a private channel line stay in their composer until their echo; Enter
// pressed again on them meanwhile sends nothing (the composer says
// "Sending…"), so the service hears each line once and the window shows it
// once. Screenshots go to <build>/journeys/.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/social/tests/secure_services.h"
#include "app/tests/journey.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-protocol/client_message.h"

// A namespace of its own: the test files are compiled together.
namespace brusk::app::journey::slow_link {
using namespace secure;
namespace {

constexpr const char* kMail = "rook@example.invalid";
constexpr const char* kPassword = "demo-password-1";
constexpr std::string_view kSending = "Sending\xE2\x80\xA6";
// Long enough that the second Enter surely falls inside it on a busy machine.
constexpr const char* kHeldMs = "4000";

std::string_view word_of(const TextSeen& t) {
  std::string_view w = t.text;
  while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
  return w;
}

// How often the one-word line `word` is painted inside the field with the
// hint `field`, or (`inside` false) outside it: in the lines of the window.
std::size_t painted(const Frame& f, std::string_view field, std::string_view word, bool inside) {
  const Widget* box = f.find(field);
  if (!box) return 0;
  return static_cast<std::size_t>(std::count_if(f.texts.begin(), f.texts.end(), [&](const TextSeen& t) {
    const float x = t.x + t.w / 2, y = t.y + t.h / 2;
    const bool in = x >= box->x && x <= box->x + box->w && y >= box->y && y <= box->y + box->h;
    return word_of(t) == word && in == inside;
  }));
}

// The greyed rows of the player's lines waiting for their echo.
std::size_t rows_waiting(const Frame& f, const std::string& word) {
  return static_cast<std::size_t>(
      std::count_if(f.widgets.begin(), f.widgets.end(), [&](const Widget& w) { return w.label == "You: " + word; }));
}

class JourneySlowLink : public SignInJourneys {
 protected:
  static void SetUpTestSuite() { start_service({.mail = kMail, .password = kPassword, .name = "Rook"}); }
};

// The account service and Brusk Net's stand-in over TLS, Brusk Net holding
// its answers; a launcher that trusts them.
struct SlowWorld : SecureServices {
  explicit SlowWorld(const DemoAccount& account)
      : SecureServices("brusk-journey-slow-link", account, {"--demo", "--answer-delay", kHeldMs}) {}
};

// Types the one-word line into the field, presses Enter, waits until the
// service has it, then presses Enter again while its answer is held; the
// composer keeps the word and says it is sending. Then the echo: the word
// stands once in the lines, the composer is empty, the service heard it once.
void say_twice(Journey& j, const SlowWorld& world, std::string_view field, const std::string& word,
               const std::string& line, std::string_view shot) {
  j.type_into(field, word);
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return painted(f, field, word, true) == 1; })) << j.frame().labels();
  j.key("Return");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return times_sent(world.record, line) == 1; }))
      << joined(recorded_frames(world.record));
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.find(kSending) && painted(f, field, word, true) == 1; }))
      << "the composer did not say the line is on its way: " << j.frame().labels();
  j.key("Return");
  // Still on its way: the word in the composer, one greyed row for it.
  EXPECT_TRUE(j.wait_until([&](const Frame& f) {
    return f.find(kSending) && painted(f, field, word, true) == 1 && rows_waiting(f, word) == 1;
  }, 2s)) << "the line was not shown on its way: " << j.frame().labels();
  j.screenshot(std::string(shot) + "-sending");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    return !f.find(kSending) && rows_waiting(f, word) == 0 && painted(f, field, word, true) == 0 &&
           painted(f, field, word, false) >= 1;
  }, 20s)) << "the echo did not come back: " << j.frame().labels();
  EXPECT_EQ(painted(j.frame(), field, word, false), 1u) << "the line shows once";
  EXPECT_EQ(times_sent(world.record, line), 1u) << joined(recorded_frames(world.record));
  EXPECT_EQ(j.frame().find("Not delivered"), nullptr);
  j.screenshot(std::string(shot) + "-once");
}

TEST_F(JourneySlowLink, ADoubleEnterSendsAGuildAndAPrivateChannelLineOnce) {
  SlowWorld world(account());
  ASSERT_TRUE(world.problem.empty()) << world.problem;
  Journey j(world.options);
  ASSERT_NO_FATAL_FAILURE(sign_in(j, "Open Brusk Net", 60s));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));

  // The private channel, in the chat window.
  j.need("Raiders \xF0\x9F\x94\xA5", 30s);
  j.click("Raiders \xF0\x9F\x94\xA5");
  j.need("Write to channel");
  const std::string raiders = hex_of(
      protocol::channel_request(protocol::SayInChannel{protocol::ChannelKey::private_channel(7), "muster"}));
  ASSERT_NO_FATAL_FAILURE(say_twice(j, world, "Write to channel", "muster", raiders, "raiders"));

  // The guild's general channel, in the Brusk Net window.
  j.click("Open Brusk Net");
  j.need("Emberwatch", 30s);
  j.click("Emberwatch");
  j.need("rules");
  j.click("rules");
  j.need("Accept the rules");
  j.click("Accept the rules");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Accept the rules") == nullptr; }, 20s))
      << j.frame().labels();
  j.click("general");
  j.need("Write a line...");
  const std::string general = hex_of(protocol::group_request(protocol::SayInGroup{41, 1, "gathering", 0, false}));
  ASSERT_NO_FATAL_FAILURE(say_twice(j, world, "Write a line...", "gathering", general, "guild"));
  ASSERT_TRUE(j.running()) << j.output();
}

}  // namespace
}  // namespace brusk::app::journey::slow_link
