// The online leaderboard: the report's body, the fetch address, the answer's
// rows, and the tick's traffic against a recording transport: level
// changes, the refresh and back-off times, the report gates and the wait
// when a record goes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "minigames/leaderboard.h"
#include "minigames/record.h"

namespace brusk::minigames {
namespace {

TEST(LeaderboardFormats, ReportBody) {
  EXPECT_EQ(submission_body(2, 12345, 40, 95.7, "Ann"), "v1|circles|2|12345|40|95|Ann");
  EXPECT_EQ(submission_body(0, -5, -1, 0.4, "Bo"), "v1|circles|0|0|0|1|Bo");
  EXPECT_EQ(submission_body(3, 9000000000, 1, 2 * 86400.0, "Cy"), "v1|circles|3|2147483647|1|86400|Cy");
  EXPECT_EQ(submission_body(1, 5, 1, std::nan(""), "Di"), "v1|circles|1|5|1|0|Di");
  EXPECT_EQ(fetch_address("http://127.0.0.1:9/lb", 2), "http://127.0.0.1:9/lb/loading-top?game=circles&level=2&limit=10");
}

TEST(LeaderboardFormats, AnswerRows) {
  struct Case {
    const char* line;
    std::optional<ScoreRow> row;
  };
  const Case cases[] = {
      {"v1|Ann|2|500|2026-01-02", ScoreRow{"Ann", "2026-01-02", 500, 2, false}},
      {"v1|Ann|2|500", ScoreRow{"Ann", "", 500, 2, false}},
      {"v1|  Ann |2|500|d|x|y", ScoreRow{"Ann", "d", 500, 2, false}},
      {"V1|Ann|2|500", std::nullopt},
      {"v1|Ann|2", std::nullopt},
      {"v1|Ann| 2|500", std::nullopt},
      {"v1|Ann|4|500", std::nullopt},
      {"v1|Ann|2|0", std::nullopt},
      {"v1|Ann|2|2147483648", std::nullopt},
      {"v1|   |2|500", std::nullopt},
      {"v1|abcdefghijklmnopqrstuvwxy|2|500", std::nullopt},
      {"v1|A\xFF|1|5", ScoreRow{"A\xEF\xBF\xBD", "", 5, 1, false}},
  };
  for (const Case& c : cases) {
    const auto rows = parse_top_scores(c.line);
    if (!c.row) {
      EXPECT_TRUE(rows.empty()) << c.line;
    } else {
      ASSERT_EQ(rows.size(), 1u) << c.line;
      EXPECT_EQ(rows[0], *c.row) << c.line;
    }
  }
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += fmt::format("v1|p{}|1|{}\r\n", i, 10 + i);
  const auto rows = parse_top_scores(twelve);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0].score, 10);  // the answer's order, unsorted
  EXPECT_EQ(rows[9].name, "p9");
}

// A transport that records requests and answers from a script.
struct Recorder {
  std::mutex lock;
  std::vector<std::string> posts, gets;
  std::vector<std::string> bodies, ids;
  std::optional<std::string> answer = std::string("v1|Zed|1|900\n");
  std::chrono::milliseconds post_delay{0};

  std::shared_ptr<const LeaderboardTransport> transport() {
    auto t = std::make_shared<LeaderboardTransport>();
    t->post = [this](const std::string& a, const std::string& b, const std::string& id, bool) {
      std::this_thread::sleep_for(post_delay);
      std::lock_guard g(lock);
      posts.push_back(a), bodies.push_back(b), ids.push_back(id);
    };
    t->get = [this](const std::string& a, bool) {
      std::lock_guard g(lock);
      gets.push_back(a);
      return answer;
    };
    return t;
  }
  std::size_t get_count() {
    std::lock_guard g(lock);
    return gets.size();
  }
  std::size_t post_count() {
    std::lock_guard g(lock);
    return posts.size();
  }
};

OnlineBoard board_for(Recorder& r) {
  OnlineBoard b;
  b.base = "http://127.0.0.1:1/lb";
  b.player_id = "0123456789abcdef";
  b.fallback_name = "Fallback";
  b.allow_local = true;
  b.transport = r.transport();
  return b;
}

// Waits (with a deadline) for a worker's message to arrive.
template <class F>
void settle(F&& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(LeaderboardTick, FetchesPerLevelWithRefreshAndBackOff) {
  Recorder r;
  OnlineBoard b = board_for(r);
  const ScoreReport none{};
  leaderboard_tick(b, 0, true, 1, none);
  settle([&] { return r.get_count() == 1; });
  EXPECT_EQ(r.gets.at(0), "http://127.0.0.1:1/lb/loading-top?game=circles&level=1&limit=10");
  leaderboard_tick(b, 0.5, true, 1, none);  // at most once a second
  settle([&] { return b.fetch_receiver && b.fetch_receiver->ready(); });
  leaderboard_tick(b, 1.0, true, 1, none);
  ASSERT_TRUE(b.board_loaded);
  ASSERT_EQ(b.board_entries.size(), 1u);
  EXPECT_EQ(b.next_fetch, 11);  // the next list 10 s later
  leaderboard_tick(b, 5, true, 1, none);
  EXPECT_EQ(r.get_count(), 1u);
  // A new level clears the list and fetches at once, dropping the old fetch.
  leaderboard_tick(b, 6, true, 3, none);
  EXPECT_FALSE(b.board_loaded);
  EXPECT_TRUE(b.board_entries.empty());
  settle([&] { return r.get_count() == 2; });
  EXPECT_NE(r.gets.at(1).find("level=3"), std::string::npos);
  // A failed fetch waits 30 s.
  {
    std::lock_guard g(r.lock);
    r.answer.reset();
  }
  leaderboard_tick(b, 20, true, 0, none);
  settle([&] { return b.fetch_receiver && b.fetch_receiver->ready(); });
  leaderboard_tick(b, 21, true, 0, none);
  EXPECT_EQ(b.next_fetch, 51);
  leaderboard_tick(b, 50, true, 0, none);
  EXPECT_EQ(r.get_count(), 3u);
  leaderboard_tick(b, 51, true, 0, none);
  settle([&] { return r.get_count() == 4; });
  EXPECT_EQ(r.get_count(), 4u);
}

TEST(LeaderboardTick, ANewLevelDoesNotWaitForTheSecond) {
  Recorder r;
  OnlineBoard b = board_for(r);
  const ScoreReport none{};
  leaderboard_tick(b, 10, true, 0, none);
  settle([&] { return b.fetch_receiver && b.fetch_receiver->ready(); });
  leaderboard_tick(b, 11, true, 0, none);
  ASSERT_TRUE(b.board_loaded);
  // A tenth of a second later the board's level changes: the rows go and the
  // new level is asked for in the same call.
  leaderboard_tick(b, 11.1, true, 2, none);
  EXPECT_FALSE(b.board_loaded);
  EXPECT_TRUE(b.board_entries.empty());
  EXPECT_EQ(b.board_level, 2u);
  settle([&] { return r.get_count() == 2; });
  ASSERT_EQ(r.get_count(), 2u);
  EXPECT_NE(r.gets.at(1).find("level=2"), std::string::npos);
  // The same level again keeps the once-a-second pace: its answer is filed
  // a second later, not at once.
  settle([&] { return b.fetch_receiver && b.fetch_receiver->ready(); });
  leaderboard_tick(b, 11.5, true, 2, none);
  EXPECT_FALSE(b.board_loaded);
  leaderboard_tick(b, 12.1, true, 2, none);
  EXPECT_TRUE(b.board_loaded);
  EXPECT_EQ(r.get_count(), 2u);
}

TEST(BoardLevel, PickedOrTheCircleGames) {
  MiniGames g = new_mini_games(1, 1, GameChoice::CircleOnly);
  EXPECT_EQ(board_level(g), 0u);
  g.circle.difficulty = 2;
  EXPECT_EQ(board_level(g), 2u);
  pick_board_level(g, 3);
  EXPECT_EQ(board_level(g), 3u);
  pick_board_level(g, 4);  // no such level: the pick stands
  EXPECT_EQ(board_level(g), 3u);
  pick_board_level(g, 0);
  EXPECT_EQ(board_level(g), 0u);
}

TEST(LeaderboardTick, ReportsOnlyWhatTheGatesLetThrough) {
  Recorder r;
  OnlineBoard b = board_for(r);
  ScoreReport best{"Ann", 500, 2, 7, 95.7};
  leaderboard_tick(b, 100, true, 2, best);
  settle([&] { return r.post_count() == 1; });
  EXPECT_EQ(r.posts.at(0), "http://127.0.0.1:1/lb/loading-scores");
  EXPECT_EQ(r.bodies.at(0), "v1|circles|2|500|7|95|Ann");
  EXPECT_EQ(r.ids.at(0), "0123456789abcdef");
  settle([&] { return b.report_receiver && b.report_receiver->ready(); });
  best.score = 800;
  leaderboard_tick(b, 120, true, 2, best);  // within 30 s of the last report
  leaderboard_tick(b, 131, true, 2, best);
  settle([&] { return r.post_count() == 2; });
  EXPECT_EQ(r.post_count(), 2u);
  settle([&] { return b.report_receiver && b.report_receiver->ready(); });
  leaderboard_tick(b, 170, true, 2, best);  // no higher score: nothing
  EXPECT_EQ(r.post_count(), 2u);
  // A hero name the rules refuse gives the fallback name; a bad player id sends nothing.
  Recorder r2;
  OnlineBoard b2 = board_for(r2);
  submit_score(b2, 0, {"Two words", 10, 0, 0, 5});
  settle([&] { return r2.post_count() == 1; });
  EXPECT_EQ(r2.bodies.at(0), "v1|circles|0|10|0|5|Fallback");
  Recorder r3;
  OnlineBoard b3 = board_for(r3);
  b3.player_id = "0123456789ABCDEF";
  submit_score(b3, 0, {"Ann", 10, 0, 0, 5});
  b3.player_id.reset();
  submit_score(b3, 0, {"Ann", 10, 0, 0, 5});
  b3.player_id = "0123456789abcdef";
  b3.fallback_name.reset();
  submit_score(b3, 0, {"A^b", 10, 0, 0, 5});
  // No report was started, so none can come later.
  EXPECT_FALSE(b3.report_receiver.has_value());
  EXPECT_EQ(r3.post_count(), 0u);
}

TEST(LeaderboardTick, RetiringWaitsForTheLastReport) {
  Recorder r;
  r.post_delay = std::chrono::milliseconds(300);
  MiniGames g = new_mini_games(1, 1, GameChoice::CircleOnly);
  g.online = board_for(r);
  g.runner.hero_name = "Ann";
  g.circle.score = 42;
  g.play_started = 0;
  g.last_now = 12.5;
  const auto started = std::chrono::steady_clock::now();
  retire_mini_games(g);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
  EXPECT_FALSE(g.online->report_receiver);
  ASSERT_EQ(r.post_count(), 1u);
  EXPECT_EQ(r.bodies.at(0), "v1|circles|0|42|0|12|Ann");
  // A report that outlasts the wait is left to finish on its own.
  Recorder slow;
  slow.post_delay = std::chrono::milliseconds(1500);
  MiniGames h = new_mini_games(1, 1, GameChoice::CircleOnly);
  h.online = board_for(slow);
  h.circle.score = 1;
  const auto t0 = std::chrono::steady_clock::now();
  retire_mini_games(h, std::chrono::milliseconds(200));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1200));
  settle([&] { return slow.post_count() == 1; });
  // Dropping a record waits at most half a second for its report: the
  // interface thread does the dropping.
  Recorder slower;
  slower.post_delay = std::chrono::milliseconds(1500);
  MiniGames k = new_mini_games(1, 1, GameChoice::CircleOnly);
  k.online = board_for(slower);
  k.circle.score = 1;
  const auto t1 = std::chrono::steady_clock::now();
  retire_mini_games(k);
  const auto waited = std::chrono::steady_clock::now() - t1;
  EXPECT_GE(waited, std::chrono::milliseconds(450));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  settle([&] { return slower.post_count() == 1; });
}

TEST(LeaderboardNames, HeroNameRule) {
  for (const char* ok : {"Ann", "A", "Ünïcödé", "abcdefghijklmnopqrstuvwx"}) EXPECT_EQ(check_hero_name(ok), ok);
  for (const char* bad : {"", "Two words", "a|b", "a^b", "tab\there", "abcdefghijklmnopqrstuvwxy", "nbsp\xC2\xA0x",
                          "ctl\xC2\x85x", " lead"})
    EXPECT_EQ(check_hero_name(bad), std::nullopt) << bad;
  EXPECT_TRUE(is_player_id("0123456789abcdef"));
  EXPECT_FALSE(is_player_id("0123456789abcde"));
  EXPECT_FALSE(is_player_id("0123456789abcdeg"));
}

}  // namespace
}  // namespace brusk::minigames
