// The Mini-games page's app side: the leaderboard's requests over the HTTPS
// client against the stand-in (the exact report, the answer, 404, an answer
// too large, the 8-second limit), and when the page pauses or offers the
// developer look preview.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "app/host_texts.h"
#include "app/mini_games.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::app {
namespace {

class LeaderboardOverNet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = new stand_in::StandInProcess(BRUSK_STAND_IN, {}); }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(service->running());
    // The reset comes first so that the log holds only this test's requests.
    // FailedFetchesGiveNothing relies on this when it counts exactly 3 fetches.
    service->request("POST", "/control/leaderboard/reset");
    base = "http://127.0.0.1:" + std::to_string(service->http_port) + "/lb";
  }
  // The parsed log lists "reports" (each with the head and body as received) and "fetches".
  nlohmann::json log() const { return nlohmann::json::parse(service->body_of("GET", "/control/leaderboard/log")); }
  static stand_in::StandInProcess* service;
  std::string base;
  std::shared_ptr<const minigames::LeaderboardTransport> transport = net_leaderboard_transport();
};
stand_in::StandInProcess* LeaderboardOverNet::service = nullptr;

TEST_F(LeaderboardOverNet, ReportArrivesExactlyAndIsFiled) {
  // The final true is the local permission that lets a plain-HTTP address through. Without it the
  // transport gives nothing, as the fetch at the end of this test shows.
  transport->post(base + "/loading-scores", "v1|circles|2|12345|40|95|Ann", "0123456789abcdef", true);
  const auto l = log();
  ASSERT_EQ(l["reports"].size(), 1u);
  const std::string head = l["reports"][0]["head"];
  EXPECT_TRUE(head.starts_with("POST /lb/loading-scores HTTP/1.1\r\n")) << head;
  EXPECT_NE(head.find("X-Player: 0123456789abcdef\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos) << head;
  EXPECT_EQ(l["reports"][0]["body"], "v1|circles|2|12345|40|95|Ann");
  // The level-2 fetch returns the filed report as one row: Ann with 12345, the report's last and
  // fourth fields.
  const auto body = transport->get(minigames::fetch_address(base, 2), true);
  ASSERT_TRUE(body);
  const auto rows = minigames::parse_top_scores(*body);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Ann");
  EXPECT_EQ(rows[0].score, 12345);
  // Plain HTTP goes nowhere without the local permission.
  EXPECT_FALSE(transport->get(minigames::fetch_address(base, 2), false));
}

TEST_F(LeaderboardOverNet, FailedFetchesGiveNothing) {
  service->request("POST", "/control/leaderboard/mode?mode=404");
  EXPECT_FALSE(transport->get(minigames::fetch_address(base, 0), true));
  service->request("POST", "/control/leaderboard/mode?mode=oversize");
  EXPECT_FALSE(transport->get(minigames::fetch_address(base, 0), true));
  // The answer holds one well-formed row and one line that is not. parse_top_scores keeps only the
  // row, so its size is 1.
  service->request("POST", "/control/leaderboard/answer?level=1", "v1|Zed|1|900\nnot a row\n");
  service->request("POST", "/control/leaderboard/mode?mode=ok");
  const auto body = transport->get(minigames::fetch_address(base, 1), true);
  ASSERT_TRUE(body);
  EXPECT_EQ(minigames::parse_top_scores(*body).size(), 1u);
  // The 404, the oversize answer and the good answer each count as a fetch, even where the
  // transport gave nothing.
  EXPECT_EQ(log()["fetches"].size(), 3u);
}

TEST_F(LeaderboardOverNet, AWholeRequestEndsWithinEightSeconds) {
  service->request("POST", "/control/leaderboard/mode?mode=ok&delay_ms=20000");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(transport->get(minigames::fetch_address(base, 0), true));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(7500));
  EXPECT_LT(took, std::chrono::milliseconds(9500));
}

TEST(MiniGamesFacts, PauseAndLookPreview) {
  // Each of four inputs alone pauses the games: a view open, the second argument, a Running start,
  // or the last argument. With none of them set, Idle and Starting keep the games running.
  EXPECT_FALSE(mini_games_paused(kViewNone, false, start_state::Idle{}, false));
  EXPECT_FALSE(mini_games_paused(kViewNone, false, start_state::Starting{"a", "b", 1}, false));
  EXPECT_TRUE(mini_games_paused(kViewSettings, false, start_state::Idle{}, false));
  EXPECT_TRUE(mini_games_paused(kViewNone, true, start_state::Idle{}, false));
  EXPECT_TRUE(mini_games_paused(kViewNone, false, start_state::Running{}, false));
  EXPECT_TRUE(mini_games_paused(kViewNone, false, start_state::Idle{}, true));
  // The Dev role allows the preview either way and Gm never does. With role None, or no role, the
  // second argument decides.
  EXPECT_TRUE(look_preview_allowed(pass::DisplayRole::Dev, false));
  EXPECT_FALSE(look_preview_allowed(pass::DisplayRole::Gm, true));
  EXPECT_TRUE(look_preview_allowed(pass::DisplayRole::None, true));
  EXPECT_TRUE(look_preview_allowed(std::nullopt, true));
  EXPECT_FALSE(look_preview_allowed(std::nullopt, false));
}

}  // namespace
}  // namespace brusk::app
