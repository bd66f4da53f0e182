// The Mini-games page through the real launcher window with real X input:
// the Circle game played by clicks timed to the closing rings, the score
// plate, the stand-in's leaderboard rows and the report of a new best with
// its fetch for the level, every Circle game difficulty with the Bullshit
// confirmation, the Runner started with Space and an obstacle cleared on
// each of its difficulties, the kalum picker, and at the close the local top ten in the
// game folder; and the leaderboard in the Brusk Net column: a level picked
// fetches that level, the Circle game's difficulty takes the board back, and
// the foot's toggle reaches the friends list and returns. The game folder is
// a fake one whose settings name the
// stand-in's leaderboard; screenshots go to <build>/journeys/. The games run
// on a clock twice as fast as a player's, and each game is played until the
// journey has seen what it looks for, so no time goes by in waiting for the
// next circle, obstacle or leaderboard refresh.
#include <gtest/gtest.h>

#include <cctype>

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
#include "app/tests/mini_games_play.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::journey {
namespace {

constexpr const char* kPlayerId = "5eed0c0ffee0c0de";
// Game seconds in a second (BRUSK_MINIGAMES_CLOCK). The page records its
// seconds to a circle's moment or an obstacle's arrival in real seconds.
constexpr double kGameClock = 2;
using games::score_of;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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
    ASSERT_FALSE(game.empty()) << "no temporary folder";
    fs::create_directories(game / "data");
    fs::create_directories(game / "brusk-settings");
    std::ofstream(game / "data" / "settings.txt")
        << "leaderboard_url = http://127.0.0.1:" << service().http_port << "/leaderboard\n";
    std::ofstream(game / "data" / "player-id.txt") << kPlayerId << "\n";
    std::ofstream(game / "data" / "last-character.txt") << "Demo\n";
  }

  nlohmann::json board_log() const {
    return nlohmann::json::parse(service().body_of("GET", "/control/leaderboard/log"));
  }

  basics::testing::TempDir folder{"brusk-mini-games"};
  const fs::path& game = folder.path;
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
  Widget board;
  {
    // The leaderboard stands in the Brusk Net column, in the friends list's
    // place at the window's right, clear of the games.
    const Frame f = j.frame();
    board = *f.find("Leaderboard: Zarnet");
    const Widget* score = f.find("Score");
    ASSERT_NE(score, nullptr);
    EXPECT_GT(board.x, score->x + score->w);
    EXPECT_GT(board.x + board.w, f.window_w / f.zoom - 300);
    EXPECT_EQ(f.find("Search friends"), nullptr) << f.labels();
  }
  j.screenshot("page");

  // The Circle game on Easy, played by clicks until it scored.
  const int clicks = games::play_circles(j, 6, 40s, [&](const Frame& f) {
    for (const Widget& w : f.widgets)
      if (w.label.starts_with("Circle ") && w.label.size() > 7 && std::isdigit(static_cast<unsigned char>(w.label[7]))) {
        EXPECT_LE(w.x + w.w, board.x) << w.label;
      }
    return score_of(f) > 0;
  });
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
  games::play_circles(j, 2, 8s);
  j.screenshot("circles-medium");
  j.click("Circle game: Hard");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return chosen(f, "Circle game: Hard") != nullptr; }));
  games::play_circles(j, 2, 6s);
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
  games::play_circles(j, 2, 5s);
  j.screenshot("circles-bullshit");

  // The Runner alone: Space starts the run and jumps; each difficulty.
  j.click("Circle game");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    const Widget* c = f.find("Circle game", "button");
    return c && !c->selected && f.find("Runner: Easy");
  })) << j.frame().labels();
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Runner hero") != nullptr; })) << j.frame().labels();
  j.hover("Score");  // away from the switch and its hover text
  // Each difficulty is run until the hero cleared an obstacle, as the
  // page's records tell it (the Combo plate counts clean passes; a knock,
  // which also moves the score, sets it back).
  for (const char* level : {"Runner: Easy", "Runner: Medium", "Runner: Hard"}) {
    if (level != std::string("Runner: Easy")) {
      j.click(level);
      ASSERT_TRUE(j.wait_until([&](const Frame& f) { return chosen(f, level) != nullptr; })) << level;
    }
    const games::Run run = games::run_and_jump(j, kGameClock, 1, 60s);
    EXPECT_TRUE(run.jumped) << level;
    EXPECT_GE(run.cleared, 1) << level << ": no obstacle cleared in " << run.jumps << " jumps";
    j.screenshot(level == std::string("Runner: Easy")     ? "runner-easy"
                 : level == std::string("Runner: Medium") ? "runner-medium"
                                                          : "runner-hard");
  }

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

TEST_F(MiniGamesJourney, TheColumnBoardPicksALevelAndTogglesToTheFriendsList) {
  Options o = signed_out();
  o.args.insert(o.args.end(), {"-root", game.string()});
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j, "Mini-games"));
  j.click("Mini-games");
  // Easy, as the Circle game: the stand-in's Easy rows with Easy's champion.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 3 && f.find("Leaderboard: Pebblewick"); }, 15s))
      << j.frame().labels();
  {
    const Frame f = j.frame();
    for (const char* level : {"Leaderboard level: Easy", "Leaderboard level: Medium", "Leaderboard level: Hard",
                              "Leaderboard level: Bullshit", "Leaderboard", "Friends"})
      EXPECT_NE(f.find(level, "button"), nullptr) << level << ": " << f.labels();
    EXPECT_TRUE(chosen(f, "Leaderboard level: Easy"));
    EXPECT_TRUE(chosen(f, "Leaderboard"));
    EXPECT_EQ(f.find("Search friends"), nullptr);
    // The board's parts stand in the column, from its top down: the levels,
    // the rows in their well, the toggle at the foot.
    const Widget* easy = f.find("Leaderboard level: Easy");
    const Widget* row = f.find("Leaderboard: Pebblewick");
    const Widget* toggle = f.find("Friends", "button");
    ASSERT_TRUE(easy && row && toggle);
    EXPECT_GT(easy->x, f.window_w / f.zoom - 300);
    EXPECT_LE(easy->y + easy->h, row->y);
    EXPECT_LE(row->y + row->h, toggle->y);
    EXPECT_EQ(f.find("Leaderboard: Pebblewick")->value, 3000);
  }
  j.screenshot("board-easy");

  // Hard picked on the board: the stand-in is asked for Hard at once, and
  // its rows replace Easy's while the game stays on Easy.
  const auto fetches_before = board_log()["fetches"].size();
  j.click("Leaderboard level: Hard");
  ASSERT_TRUE(j.wait_until(
      [&](const Frame&) {
        const nlohmann::json log = board_log();
        for (std::size_t i = fetches_before; i < log["fetches"].size(); ++i)
          if (log["fetches"][i]["level"] == 2) return true;
        return false;
      },
      5s));
  EXPECT_EQ(board_log()["fetches"].back()["target"], "/leaderboard/loading-top?game=circles&level=2&limit=10");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Leaderboard: Grimsell") != nullptr; }, 10s))
      << j.frame().labels();
  {
    const Frame f = j.frame();
    EXPECT_EQ(f.find("Leaderboard: Grimsell")->value, 9000);
    EXPECT_EQ(f.find("Leaderboard: Zarnet")->value, 8100);
    EXPECT_EQ(f.find("Leaderboard: Pebblewick"), nullptr);
    EXPECT_TRUE(chosen(f, "Leaderboard level: Hard"));
    EXPECT_FALSE(chosen(f, "Leaderboard level: Easy"));
    EXPECT_TRUE(chosen(f, "Circle game: Easy"));
  }
  j.hover("Score");  // away from the level's hover text
  j.screenshot("board-hard");

  // The toggle: the friends list with Add a friend and Open Brusk Net in
  // the board's place, the toggle where it was.
  const Widget toggle_before = *j.frame().find("Friends", "button");
  j.click("Friends");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Search friends") && chosen(f, "Friends"); }, 10s))
      << j.frame().labels();
  {
    const Frame f = j.frame();
    EXPECT_NE(f.find("Add a friend"), nullptr) << f.labels();
    EXPECT_NE(f.find("Open Brusk Net"), nullptr) << f.labels();
    EXPECT_EQ(f.find("Leaderboard: Grimsell"), nullptr);
    EXPECT_EQ(f.find("Leaderboard level: Hard"), nullptr);
    const Widget* toggle = f.find("Friends", "button");
    EXPECT_EQ(toggle->y, toggle_before.y);
    EXPECT_LE(f.find("Open Brusk Net")->y + f.find("Open Brusk Net")->h, toggle->y);
  }
  j.hover("Score");
  j.screenshot("friends-in-the-column");
  // Open Brusk Net works from here.
  j.click("Open Brusk Net");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Close Brusk Net") != nullptr; }, 10s))
      << j.frame().labels();
  j.screenshot("brusk-net-opened");
  j.click("Close Brusk Net");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Close Brusk Net") == nullptr; }, 10s));

  // And back: the board on the level picked.
  j.click("Leaderboard");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Leaderboard: Grimsell") && chosen(f, "Leaderboard"); }, 10s))
      << j.frame().labels();
  EXPECT_EQ(j.frame().find("Search friends"), nullptr);
  EXPECT_TRUE(chosen(j.frame(), "Leaderboard level: Hard"));

  // The Circle game's difficulty chosen again: the board follows the game.
  j.click("Circle game: Medium");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Leaderboard: Marrowind") != nullptr; }, 10s))
      << j.frame().labels();
  EXPECT_TRUE(chosen(j.frame(), "Leaderboard level: Medium"));
  j.screenshot("board-follows-medium");
}

}  // namespace
}  // namespace brusk::app::journey
