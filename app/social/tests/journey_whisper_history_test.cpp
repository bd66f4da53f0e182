// Journeys through the whispers and guild lines of a link that comes back,
// in the real launcher with real X input, over TLS as a player's link runs:
// the account service and Brusk Net's stand-in answer on "localhost" with a
// test authority the launcher trusts. Brusk Net greets every link with the
// whisper history; the stand-in's scripts end a link after its greeting (or
// after a guild line) so the launcher opens the next one. Screenshots go to
// <build>/journeys/.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/social/tests/secure_services.h"
#include "app/tests/journey.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"

// A namespace of its own: the test files are compiled together.
namespace brusk::app::journey::whisper_history {
using namespace secure;
namespace {

constexpr const char* kMail = "rook@example.invalid";
constexpr const char* kPassword = "demo-password-1";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string send_step(const protocol::ServerMessage& m) {
  return "send " + basics::hex_lower(protocol::write_server_message(m));
}

std::uint64_t seconds_now() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// How many links the stand-in opened (it records each one's head).
int links_opened(const fs::path& record) {
  int n = 0;
  while (fs::exists(record / ("handshake-" + std::to_string(n) + ".txt"))) ++n;
  return n;
}

// Whether the launcher took link `n` up: it asks for the channel list on
// every new link, once it is connected.
bool link_taken_up(const fs::path& record, int n) {
  const std::string list = hex_of(protocol::channel_request(protocol::ListChannels{}));
  return slurp(record / fmt::format("frames-{}.txt", n)).find(list + "\n") != std::string::npos;
}

// The unread count painted on a friend's row ("200 new"), 0 for none.
std::uint64_t count_on_row(const Frame& f, std::string_view name) {
  for (const auto& row : f.widgets) {
    if (row.label != name) continue;
    for (const auto& t : f.texts) {
      if (!t.text.ends_with(" new")) continue;
      const std::string digits = t.text.substr(0, t.text.size() - 4);
      if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      const float middle = t.y + t.h / 2;
      if (middle >= row.y && middle <= row.y + row.h) return std::stoull(digits);
    }
  }
  return 0;
}

// A painted word without the space that follows it.
std::string_view word_of(const TextSeen& t) {
  std::string_view w = t.text;
  while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
  return w;
}

// How many painted words are exactly `word` (a line is painted word by
// word).
std::size_t painted(const Frame& f, std::string_view word) {
  return static_cast<std::size_t>(
      std::count_if(f.texts.begin(), f.texts.end(), [&](const TextSeen& t) { return word_of(t) == word; }));
}

// A script for the stand-in's --script, written into `folder`.
std::string script_in(const basics::testing::TempDir& folder, const std::string& name,
                      const std::vector<std::string>& steps) {
  const fs::path path = folder.path / name;
  std::ofstream out(path);
  for (const auto& s : steps) out << s << "\n";
  return path.string();
}

class JourneyWhisperHistory : public SignInJourneys {
 protected:
  static void SetUpTestSuite() { start_service({.mail = kMail, .password = kPassword, .name = "Rook"}); }

  void shot(Journey& j, std::string_view name) {
    j.wait_until([](const Frame&) { return false; }, 400ms);
    j.screenshot(name);
  }
};

// Brannoc's whisper history holds 250 lines, more than a conversation
// keeps, and Brusk Net greets every link with all of them. Five links end
// right after their greeting (TLS ended cleanly, or the socket dropped);
// the sixth holds and brings a new line from Hollis. All along Brannoc's row
// counts at most the 200 lines the conversation shows, and never more after
// a reconnect; his conversation holds the newest line once.
TEST_F(JourneyWhisperHistory, AHistoryLongerThanAConversationCountsNoMoreAfterFiveReconnects) {
  std::vector<std::string> net_args{"--demo"};
  for (int i = 0; i < 250; ++i)
    net_args.insert(net_args.end(), {"--whisper-line", fmt::format("B4N8RT|Brannoc|greeting line no{:03}", i)});
  basics::testing::TempDir scripts("brusk-journey-history-scripts");
  auto script = [&](const std::string& name, const std::vector<std::string>& steps) {
    return script_in(scripts, name, steps);
  };
  const std::string ends = script("ends", {"greet", "end"}), drops = script("drops", {"greet", "hangup"});
  for (const auto& s : {ends, drops, ends, drops, ends}) net_args.insert(net_args.end(), {"--script", s});
  net_args.insert(net_args.end(),
                  {"--script", script("stays", {"greet",
                                                send_step(protocol::WhisperLine{"H2LM9X", "Hollis", "all six links",
                                                                                seconds_now(), false}),
                                                "serve"})});
  SecureServices world("brusk-journey-history", account(), net_args);
  ASSERT_TRUE(world.problem.empty()) << world.problem;
  Journey j(world.options);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  put_away_music_player(j);

  std::uint64_t most = 0;
  int most_at_link = 0;
  const bool sixth_held = j.wait_until([&](const Frame& f) {
    const std::uint64_t n = count_on_row(f, "Brannoc");
    if (n > most) {
      most = n;
      most_at_link = links_opened(world.record);
    }
    return links_opened(world.record) >= 6 && count_on_row(f, "Hollis") == 2;
  }, 90s);
  ASSERT_TRUE(sixth_held) << links_opened(world.record) << " links; " << j.frame().labels();
  EXPECT_EQ(most, 200u) << "at link " << most_at_link;
  EXPECT_EQ(count_on_row(j.frame(), "Brannoc"), 200u);
  EXPECT_EQ(links_opened(world.record), 6);
  shot(j, "counted-200-after-five-reconnects");

  j.click("Brannoc");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a message") != nullptr; })) << j.frame().labels();
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return painted(f, "no249") > 0; })) << j.frame().labels();
  EXPECT_EQ(painted(j.frame(), "no249"), 1u);
  shot(j, "newest-line-once");
  ASSERT_TRUE(j.running()) << j.output();
}

// Brannoc writes "ok" twice in one second, then the link ends; the next
// link's greeting repeats both, and Hollis writes once more. Brannoc's row
// counts two and his conversation shows two "ok". The player's own "hi",
// written twice, comes back twice, and so do Brannoc's two answers.
TEST_F(JourneyWhisperHistory, TwoEqualLinesInOneSecondShowAsTwo) {
  const std::uint64_t now = seconds_now();
  const std::string ok = send_step(protocol::WhisperLine{"B4N8RT", "Brannoc", "ok", now, false});
  basics::testing::TempDir scripts("brusk-journey-equal-lines-scripts");
  auto script = [&](const std::string& name, const std::vector<std::string>& steps) {
    return script_in(scripts, name, steps);
  };
  const std::vector<std::string> net_args{
      "--demo", "--script", script("first", {"greet", ok, ok, "end"}), "--script",
      script("second", {"greet", ok, ok,
                        send_step(protocol::WhisperLine{"H2LM9X", "Hollis", "back again", now + 1, false}), "serve"})};
  SecureServices world("brusk-journey-equal-lines", account(), net_args);
  ASSERT_TRUE(world.problem.empty()) << world.problem;
  Journey j(world.options);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  put_away_music_player(j);

  std::uint64_t most = 0;
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    most = std::max(most, count_on_row(f, "Brannoc"));
    return links_opened(world.record) >= 2 && count_on_row(f, "Hollis") == 2;
  }, 60s)) << links_opened(world.record) << " links; " << j.frame().labels();
  EXPECT_EQ(count_on_row(j.frame(), "Brannoc"), 2u);
  EXPECT_EQ(most, 2u);
  shot(j, "two-counted");

  j.click("Brannoc");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Write a message") != nullptr; })) << j.frame().labels();
  EXPECT_TRUE(j.wait_until([](const Frame& f) { return painted(f, "ok") == 2; })) << painted(j.frame(), "ok");
  shot(j, "two-rows");

  for (int i = 0; i < 2; ++i) {
    j.type_into("Write a message", "hi");
    j.key("Return");
  }
  const std::string hi = hex_of(protocol::Whisper{"B4N8RT", "hi"});
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    const auto all = recorded_frames(world.record);
    return std::count(all.begin(), all.end(), hi) == 2;
  })) << "the two lines did not both leave";
  // Each echoed, each answered a moment later.
  EXPECT_TRUE(j.wait_until([](const Frame& f) { return painted(f, "hi") == 2 && painted(f, "way!") == 2; }, 10s))
      << painted(j.frame(), "hi") << " hi, " << painted(j.frame(), "way!") << " answers";
  EXPECT_EQ(painted(j.frame(), "ok"), 2u);
  shot(j, "own-lines-twice");
  ASSERT_TRUE(j.running()) << j.output();
}

// Whether `word` is painted inside the guild channel's composer field, or
// (`inside` false) elsewhere: in the channel's lines.
bool painted_in_composer(const Frame& f, std::string_view word, bool inside = true) {
  const Widget* field = f.find("Write a line...");
  if (!field) return false;
  return std::any_of(f.texts.begin(), f.texts.end(), [&](const TextSeen& t) {
    const float x = t.x + t.w / 2, y = t.y + t.h / 2;
    const bool in = x >= field->x && x <= field->x + field->w && y >= field->y && y <= field->y + field->h;
    return word_of(t) == word && in == inside;
  });
}

// A guild line said after the link came back shows and frees the composer,
// as the first one did: Brusk Net numbers the player's lines once, not
// afresh on each link.
TEST_F(JourneyWhisperHistory, AGuildLineSaidAfterAReconnectShows) {
  basics::testing::TempDir scripts("brusk-journey-guild-scripts");
  auto script = [&](const std::string& name, const std::vector<std::string>& steps) {
    return script_in(scripts, name, steps);
  };
  SecureServices world("brusk-journey-guild-reconnect", account(),
                       {"--demo", "--script", script("once", {"greet", "serve 1", "end"}), "--script",
                        script("stays", {"greet", "serve"})});
  ASSERT_TRUE(world.problem.empty()) << world.problem;
  Journey j(world.options);
  ASSERT_NO_FATAL_FAILURE(sign_in(j, "Open Brusk Net", 60s));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));
  j.click("Open Brusk Net");
  j.need("Emberwatch", 30s);
  j.click("Emberwatch");
  j.need("rules");
  j.click("rules");
  j.need("Accept the rules");
  j.click("Accept the rules");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Accept the rules") == nullptr; })) << j.frame().labels();
  j.click("general");

  auto say = [&](const std::string& word) {
    j.type_into("Write a line...", word);
    ASSERT_TRUE(j.wait_until([&](const Frame& f) { return painted_in_composer(f, word); })) << j.frame().labels();
    j.key("Return");
    const std::string line = hex_of(protocol::group_request(protocol::SayInGroup{41, 1, word, 0, false}));
    ASSERT_TRUE(j.wait_until([&](const Frame&) {
      const auto all = recorded_frames(world.record);
      return std::find(all.begin(), all.end(), line) != all.end();
    })) << word << " did not leave";
    // Echoed: its line stands, the composer is empty and nothing waits.
    ASSERT_TRUE(j.wait_until([&](const Frame& f) {
      return painted_in_composer(f, word, false) && !painted_in_composer(f, word) && !f.find("Not delivered");
    }, 10s)) << word << ": " << j.frame().labels();
  };
  ASSERT_NO_FATAL_FAILURE(say("before-the-reconnect"));
  shot(j, "first-line");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return link_taken_up(world.record, 1); }, 30s))
      << links_opened(world.record) << " links";
  ASSERT_NO_FATAL_FAILURE(say("after-the-reconnect"));
  EXPECT_TRUE(painted_in_composer(j.frame(), "before-the-reconnect", false)) << j.frame().labels();
  shot(j, "line-after-reconnect");
  ASSERT_TRUE(j.running()) << j.output();
}

}  // namespace
}  // namespace brusk::app::journey::whisper_history
