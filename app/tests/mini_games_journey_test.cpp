// The Mini-games page through the real launcher window with real X input:
// the Circle game played by clicks timed to the closing rings, the score
// plate, the stand-in's leaderboard rows and the report of a new best with
// its fetch for the level, every Circle game difficulty with the Bullshit
// confirmation, the Runner started and jumped with Space on each of its
// difficulties, the kalum picker, and at the close the local top ten in the
// game folder. The game folder is a fake one whose settings name the
// stand-in's leaderboard; screenshots go to <build>/journeys/. The games run
// on a clock twice as fast as a player's, and each game is played until the
// journey has seen what it looks for, so no time goes by in waiting for the
// next circle, obstacle or leaderboard refresh.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/tests/journey.h"

namespace brusk::app::journey {
namespace {

constexpr const char* kPlayerId = "5eed0c0ffee0c0de";
// Game seconds in a second (BRUSK_MINIGAMES_CLOCK). The page records its
// seconds to a circle's moment or an obstacle's arrival in real seconds.
constexpr double kGameClock = 2;
using Clock = std::chrono::steady_clock;

std::chrono::milliseconds game_time(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 / kGameClock));
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double score_of(const Frame& f) {
  const Widget* w = f.find("Score");
  return w ? w->value : -1;
}

// A shown circle, "Circle N" (not the game's switch or its buttons).
bool is_circle(const Widget& w) {
  return w.role == "button" && w.label.size() > 7 && w.label.starts_with("Circle ") &&
         w.label.find_first_not_of("0123456789", 7) == std::string::npos;
}

const Widget* chosen(const Frame& f, std::string_view label) {
  const Widget* w = f.find(label, "button");
  return w && w->selected ? w : nullptr;
}

class MiniGamesJourney : public SignInJourneys {
 protected:
  static void SetUpTestSuite() { start_service({}, {"--demo-leaderboard"}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SignInJourneys::SetUp());
    std::string pattern = (fs::temp_directory_path() / "brusk-mini-games-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    game = pattern;
    fs::create_directories(game / "data");
    fs::create_directories(game / "brusk-settings");
    std::ofstream(game / "data" / "settings.txt")
        << "leaderboard_url = http://127.0.0.1:" << service().http_port << "/leaderboard\n";
    std::ofstream(game / "data" / "player-id.txt") << kPlayerId << "\n";
    std::ofstream(game / "data" / "last-character.txt") << "Demo\n";
  }
  void TearDown() override {
    std::error_code ec;
    if (!game.empty()) fs::remove_all(game, ec);
  }

  nlohmann::json board_log() const {
    return nlohmann::json::parse(service().body_of("GET", "/control/leaderboard/log"));
  }

  // Fresh records as they come, with the measured time between frames.
  // The records give a target's seconds to its moment as of the start of
  // the frame that wrote them; that frame was drawn before the records were
  // seen, and input counts at the start of the frame after it arrives:
  // about one and a half frame times in all.
  struct Frames {
    explicit Frames(Journey& journey) : j(journey) {}
    Journey& j;
    std::uint64_t last = 0;
    std::uint64_t first_frame = 0;  // 0 until the first fresh frame
    Clock::time_point first_seen{};
    double frame_time = 0.05;
    // The next fresh frame and when it was seen.
    std::pair<Frame, Clock::time_point> next() {
      for (;;) {
        Frame f = j.frame();
        if (f.frame == last) {
          std::this_thread::sleep_for(3ms);
          continue;
        }
        last = f.frame;
        const auto seen = Clock::now();
        if (first_frame == 0) {
          first_frame = f.frame;
          first_seen = seen;
        } else if (f.frame > first_frame + 10) {
          frame_time = std::chrono::duration<double>(seen - first_seen).count() / double(f.frame - first_frame);
        }
        return {std::move(f), seen};
      }
    }
    // When an event sent now counts, less `seconds` ahead of `seen`.
    Clock::time_point send_at(Clock::time_point seen, double seconds) const {
      return seen + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds - 1.5 * frame_time));
    }
  };

  // Clicks the oldest circle as its closing ring meets the inner border,
  // until `enough` clicks are sent and `done` holds (or for `limit`).
  static int play_circles(Journey& j, int enough, std::chrono::milliseconds limit,
                          const std::function<bool(const Frame&)>& done = [](const Frame&) { return true; }) {
    Frames frames(j);
    int clicks = 0;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      const auto [f, seen] = frames.next();
      if (clicks >= enough && done(f)) break;
      const Widget* next = nullptr;
      for (const Widget& w : f.widgets)
        if (is_circle(w) && w.enabled && (!next || w.value > next->value)) next = &w;
      // Far off: look again at a later frame.
      if (!next || next->value < -0.4) continue;
      const auto [x, y] = f.centre_of(*next);
      // click_at moves onto the point and waits 25 ms before it presses.
      std::this_thread::sleep_until(frames.send_at(seen, -next->value - 0.025));
      j.click_at(x, y);
      ++clicks;
    }
    return clicks;
  }

  // Starts the Runner and jumps each obstacle until `enough` are jumped (or
  // for `limit`): a jump clears an obstacle from 0.06 s to 0.78 s of game
  // time after it starts, so it starts 0.2 s before the obstacle reaches the
  // hero.
  struct Run {
    int jumps = 0;
    bool score_moved = false;  // some frame showed a score other than the one before it
  };
  static Run run_and_jump(Journey& j, int enough, std::chrono::milliseconds limit) {
    j.key("space");  // the run starts
    Frames frames(j);
    Run run;
    double last_score = score_of(j.frame());
    const auto watch = [&](const Frame& f) {
      const double s = score_of(f);
      if (s != last_score) run.score_moved = true;
      last_score = s;
    };
    const double lead = 0.2 / kGameClock;
    const auto end = Clock::now() + limit;
    while (run.jumps < enough && Clock::now() < end) {
      const auto [f, seen] = frames.next();
      watch(f);
      const Widget* next = nullptr;
      for (const Widget& w : f.widgets)
        if (w.label == "Obstacle" && w.enabled && w.value > 0 && (!next || w.value < next->value)) next = &w;
      if (!next || next->value > lead + 2 * frames.frame_time + 0.3 / kGameClock) continue;
      std::this_thread::sleep_until(frames.send_at(seen, next->value - lead));
      j.key("space");
      ++run.jumps;
      // Up in the air until this obstacle is behind.
      std::this_thread::sleep_for(game_time(0.8));
    }
    // A pass (or a knock) may land a little after the last jump on a busy machine.
    const auto settle = Clock::now() + game_time(3);
    while (!run.score_moved && Clock::now() < settle) watch(frames.next().first);
    return run;
  }

  fs::path game;
};

TEST_F(MiniGamesJourney, PlayBothGamesSeeTheLeaderboardAndKeepTheBest) {
  Options o = signed_out();
  o.args.insert(o.args.end(), {"-root", game.string()});
  o.env["BRUSK_MINIGAMES_CLOCK"] = std::to_string(int(kGameClock));
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j, "Mini-games"));

  // The page: both game switches, the Circle game's four difficulties, the
  // plates, and the stand-in's top three for Easy.
  j.click("Mini-games");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 3 && f.find("Score") && f.find("Circle game: Easy"); }))
      << j.frame().labels();
  for (const char* label : {"Circle game", "Runner", "Circle game: Medium", "Circle game: Hard", "Circle game: Bullshit",
                            "Combo", "Kalum background: Cairnmoor"})
    EXPECT_TRUE(j.shows(label)) << label;
  EXPECT_TRUE(chosen(j.frame(), "Circle game: Easy"));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Leaderboard: Zarnet") != nullptr; }, 15s))
      << j.frame().labels();
  EXPECT_EQ(j.frame().find("Leaderboard: Zarnet")->value, 2700);
  j.screenshot("page");

  // The Circle game on Easy, played by clicks until it scored.
  const int clicks = play_circles(j, 6, 20s, [](const Frame& f) { return score_of(f) > 0; });
  EXPECT_GT(clicks, 5);
  const double easy_score = score_of(j.frame());
  EXPECT_GT(easy_score, 0) << clicks << " clicks";
  j.screenshot("circles-easy");

  // The new best went to the stand-in at once, with the player's id and name.
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return !board_log()["reports"].empty(); }, 10s));
  {
    const auto report = board_log()["reports"][0];
    const std::string head = report["head"], body = report["body"];
    EXPECT_TRUE(head.starts_with("POST /leaderboard/loading-scores HTTP/1.1\r\n")) << head;
    EXPECT_NE(head.find(std::string("X-Player: ") + kPlayerId + "\r\n"), std::string::npos) << head;
    EXPECT_TRUE(body.starts_with("v1|circles|0|")) << body;
    EXPECT_TRUE(body.ends_with("|Demo")) << body;
  }
  // The shown top ten refreshes within ten seconds and then holds the
  // player's reported row from the service.
  const auto fetches_before = board_log()["fetches"].size();
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return board_log()["fetches"].size() > fetches_before; }, 15s));
  EXPECT_EQ(board_log()["fetches"].back()["target"], "/leaderboard/loading-top?game=circles&level=0&limit=10");
  EXPECT_TRUE(j.wait_until(
      [](const Frame& f) {
        // The service's row, besides the panel's own row for the result now.
        for (const Widget& w : f.widgets)
          if (w.label == "Leaderboard: Demo" && !w.selected) return true;
        return false;
      },
      5s))
      << j.frame().labels();
  j.screenshot("leaderboard-with-own-row");

  // Medium: a new level fetches its own top ten at once.
  j.click("Circle game: Medium");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return chosen(f, "Circle game: Medium") != nullptr; }));
  EXPECT_TRUE(j.wait_until(
      [&](const Frame&) {
        const nlohmann::json log = board_log();
        for (const auto& fetch : log["fetches"])
          if (fetch["level"] == 1) return true;
        return false;
      },
      5s));
  play_circles(j, 2, 8s);
  j.screenshot("circles-medium");
  j.click("Circle game: Hard");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return chosen(f, "Circle game: Hard") != nullptr; }));
  play_circles(j, 2, 6s);
  j.screenshot("circles-hard");

  // Bullshit asks first: No keeps Hard, Yes switches.
  j.click("Circle game: Bullshit");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Yes") && f.find("No"); })) << j.frame().labels();
  j.screenshot("bullshit-confirmation");
  j.click("No");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Yes"); }));
  EXPECT_TRUE(chosen(j.frame(), "Circle game: Hard"));
  j.click("Circle game: Bullshit");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Yes") != nullptr; })) << j.frame().labels();
  j.click("Yes");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return chosen(f, "Circle game: Bullshit") != nullptr; }))
      << j.frame().labels();
  play_circles(j, 2, 5s);
  j.screenshot("circles-bullshit");

  // The Runner alone: Space starts the run and jumps; each difficulty.
  j.click("Circle game");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    const Widget* c = f.find("Circle game", "button");
    return c && !c->selected && f.find("Runner: Easy");
  })) << j.frame().labels();
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Runner hero") != nullptr; })) << j.frame().labels();
  j.hover("Score");  // away from the switch and its hover text
  const double before_run = score_of(j.frame());
  Run run = run_and_jump(j, 1, 20s);
  int jumps = run.jumps;
  bool score_moved = run.score_moved;
  j.screenshot("runner-easy");
  for (const char* level : {"Runner: Medium", "Runner: Hard"}) {
    j.click(level);
    ASSERT_TRUE(j.wait_until([&](const Frame& f) { return chosen(f, level) != nullptr; })) << level;
    run = run_and_jump(j, 1, 10s);
    jumps += run.jumps;
    score_moved = score_moved || run.score_moved;
    j.screenshot(level == std::string("Runner: Medium") ? "runner-medium" : "runner-hard");
  }
  EXPECT_GT(jumps, 2);
  // A pass and a knock can cancel out (a Hard pass is worth what a knock
  // costs), so the score is watched as it goes, not only at the end.
  EXPECT_TRUE(score_moved) << "the Runner's passes and knocks move the score (it stayed " << before_run << ")";

  // The kalum picker: unfolds, another kalum is chosen.
  j.click("Kalum background: Cairnmoor");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    const Widget* w = f.find("Kalum background: Ashfield");
    return w && w->enabled;
  })) << j.frame().labels();
  std::this_thread::sleep_for(400ms);
  j.screenshot("kalum-picker");
  j.click("Kalum background: Ashfield");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    const Widget* w = f.find("Kalum background: Ashfield");
    return w && w->selected && !f.find("Kalum background: Cairnmoor");
  })) << j.frame().labels();
  std::this_thread::sleep_for(800ms);
  j.screenshot("ashfield");

  // Closing ends the play period: the best result joins the local top ten.
  const double best = score_of(j.frame());
  j.click("Close");
  ASSERT_EQ(j.wait_exit(30s), std::optional<int>(0));
  const std::string scores = read_text(game / "brusk-settings" / "loading-scores.txt");
  EXPECT_FALSE(scores.empty());
  EXPECT_NE(scores.find("|Demo|"), std::string::npos) << scores;
  EXPECT_TRUE(scores.ends_with("Z\r\n")) << scores;
  EXPECT_GE(std::stoll(scores.substr(0, scores.find('|'))), std::min<long long>(easy_score, best)) << scores;
}

}  // namespace
}  // namespace brusk::app::journey
