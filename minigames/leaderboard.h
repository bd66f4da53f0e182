#pragma once
// The online leaderboard: the fetch of one level's top ten and the report of
// a best result, each on an unnamed thread of its own that reports once over
// a channel; the once-a-second tick that keeps the shown list fresh and
// reports new bests; and the formats of both requests. The requests
// themselves go through an injected transport, so the rules here run
// without a network.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-basics/channel.h"
#include "minigames/runner_game.h"
#include "minigames/scores.h"

namespace brusk::minigames {

inline constexpr std::size_t kTopScoresCap = 65536;

// The two requests. `post` sends a report and its outcome is not looked at;
// `get` gives the answer's body for a 200 answer of at most 65,536 bytes,
// none for any failure. Both end within their time limit.
struct LeaderboardTransport {
  std::function<void(const std::string& address, const std::string& body, const std::string& player_id,
                     bool allow_local)>
      post;
  std::function<std::optional<std::string>(const std::string& address, bool allow_local)> get;
};

using ReportChannel = basics::Channel<bool>;
using FetchChannel = basics::Channel<std::optional<std::vector<ScoreRow>>>;

struct ScoreSubmission {
  ReportChannel::Sender reply;
  std::string address;  // base + "/loading-scores"
  std::string body;
  std::string player_id;
  bool allow_local = false;
};

struct TopScoresRequest {
  FetchChannel::Sender reply;
  std::string address;  // base + "/loading-top?game=circles&level=N&limit=10"
  bool allow_local = false;
};

// What a report carries.
struct ScoreReport {
  std::optional<std::string> name;  // the hero's name
  std::int64_t score = 0;
  std::uint64_t level = 0;
  std::int64_t hits = 0;
  double seconds = 0;
};

// The leaderboard of one record, present when the game folder names one.
struct OnlineBoard {
  std::string base;  // without a trailing "/"
  std::optional<std::string> player_id;
  std::optional<std::string> fallback_name;  // the hero the game folder names
  bool allow_local = false;
  std::shared_ptr<const LeaderboardTransport> transport;

  bool level_asked = false;  // entries for board_level are held or being fetched
  std::uint64_t board_level = ~std::uint64_t(0);
  std::optional<FetchChannel::Receiver> fetch_receiver;
  std::optional<ReportChannel::Receiver> report_receiver;
  std::vector<ScoreRow> board_entries;
  double next_fetch = 0;
  double next_report = 0;
  std::int64_t last_reported = 0;
  bool board_loaded = false;
  double last_board_tick = -1;
};

// The leaderboard name rule: 1 to 24 characters, no white space, no control
// character, no "^" and no "|".
std::optional<std::string> check_hero_name(std::string_view text);

// "v1|circles|{level}|{score}|{hits}|{seconds}|{name}": the score and hits at
// least 0 (and at most 2,147,483,647), the seconds clamped to 1..86400 and
// cut to a whole number (not a number gives 0).
std::string submission_body(std::uint64_t level, std::int64_t score, std::int64_t hits, double seconds,
                            std::string_view name);
std::string fetch_address(std::string_view base, std::uint64_t level);
// The rows of a top-ten answer: "v1|name|level|score[|date]" lines, at most
// 10, in the answer's order.
std::vector<ScoreRow> parse_top_scores(std::string_view answer);

// The jobs' bodies: one request, then one message.
void submit_score_job(const LeaderboardTransport& transport, ScoreSubmission submission);
void fetch_top_scores_job(const LeaderboardTransport& transport, TopScoresRequest request);

// Starts a report when the gates allow: a usable name (the hero's, else the
// game folder's), a well-formed player id, no report under way and a score
// above the last one reported. The next tick may report 30 s later.
void submit_score(OnlineBoard& board, double now, const ScoreReport& report);
// Takes the completion of a report under way, if any.
void poll_report(OnlineBoard& board);
// The once-a-second tick: the level shown (`level`, the board's), the fetch,
// the report of a new best. A level other than the one asked for runs the
// tick at once, whenever the last one ran: the old rows go and the new
// level's fetch starts.
void leaderboard_tick(OnlineBoard& board, double now, bool play_open, std::uint64_t level, const ScoreReport& best);
// A player id as the game writes it: 16 to 64 lower-case hexadecimal digits.
bool is_player_id(std::string_view text);

}  // namespace brusk::minigames
