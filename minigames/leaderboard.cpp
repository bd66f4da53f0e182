/*
 * Online leaderboard client: checks hero names and player ids, builds the score submission body
 * and the top-scores address, parses the server's line-based answer, and runs each request on a
 * detached thread that replies through a channel. leaderboard_tick, called each frame, polls the
 * fetch and report channels, fetches again on a schedule or at once when the level changes, and
 * submits the best score while play is open. OnlineBoard holds all this state, and at most one
 * fetch and one report are in flight at a time.
 */
#include "minigames/leaderboard.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "brusk-basics/text.h"

namespace brusk::minigames {

namespace {

// Valid UTF-8 with every invalid sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes) {
  // Valid input is copied unchanged; the byte-by-byte path runs only on bad input.
  if (basics::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The longest valid sequence starting here, if any.
    std::size_t len = 0;
    // The shortest valid prefix is always exactly one whole character: bytes C3 A9 41 give é then
    // A, while a lone 0xFF gives U+FFFD and moves on one byte.
    for (std::size_t n = 1; n <= 4 && i + n <= bytes.size(); ++n) {
      if (basics::is_valid_utf8(bytes.substr(i, n))) {
        len = n;
        break;
      }
    }
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

template <class F>
void start_worker(F&& body) {
  // A worker that cannot start ends the program after a message on stderr; started workers are
  // detached and never joined.
  try {
    std::thread(std::forward<F>(body)).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "A leaderboard request thread could not start: %s\n", e.what());
    std::abort();
  }
}

}  // namespace

// Accepted only as valid UTF-8 of 1 to 24 characters, with nothing without_controls would remove,
// no '^', no leading or trailing Unicode space and no white-space character anywhere inside.
std::optional<std::string> check_hero_name(std::string_view text) {
  if (!basics::is_valid_utf8(text)) return std::nullopt;
  const std::size_t n = character_count(text);
  if (n < 1 || n > 24) return std::nullopt;
  if (without_controls(text, true).size() != text.size() || text.find('^') != std::string_view::npos)
    return std::nullopt;
  if (basics::trim_unicode_space(text).size() != text.size()) return std::nullopt;
  // White space inside: check every character.
  std::size_t i = 0;
  // Steps one UTF-8 character at a time by skipping continuation bytes (10xxxxxx), and rejects any
  // character that trims to nothing, that is, one that is itself white space.
  while (i < text.size()) {
    const std::size_t start = i;
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    if (basics::trim_unicode_space(text.substr(start, i - start)).empty()) return std::nullopt;
  }
  return std::string(text);
}

// 16 to 64 lowercase hex digits; uppercase letters are refused.
bool is_player_id(std::string_view text) {
  if (text.size() < 16 || text.size() > 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string submission_body(std::uint64_t level, std::int64_t score, std::int64_t hits, double seconds,
                            std::string_view name) {
  // Score and hits clamp to 0..kHighestScore; seconds clamp to 1..86400 and truncate, and NaN
  // becomes 0: 0.4 s gives 1, 90.7 s gives 90.
  const std::int64_t s = std::clamp<std::int64_t>(score, 0, kHighestScore);
  const std::int64_t h = std::clamp<std::int64_t>(hits, 0, kHighestScore);
  const std::int64_t secs = std::isnan(seconds) ? 0 : std::int64_t(std::clamp(seconds, 1.0, 86400.0));
  // One bar-separated line: version tag, game, level, score, hits, seconds and name.
  return fmt::format("v1|{}|{}|{}|{}|{}|{}", "circles", level, s, h, secs, name);
}

std::string fetch_address(std::string_view base, std::uint64_t level) {
  // Level 2, for example, gives the base followed by /loading-top?game=circles&level=2&limit=10.
  return fmt::format("{}{}?game={}&level={}&limit={}", base, "/loading-top", "circles", level, 10);
}

std::vector<ScoreRow> parse_top_scores(std::string_view answer) {
  // Bad UTF-8 is replaced first, so every name kept is valid UTF-8 and a line is not lost to one
  // bad byte.
  const std::string text = replace_invalid_utf8(answer);
  std::vector<ScoreRow> rows;
  std::size_t start = 0;
  // At most ten rows are kept; later lines are not read.
  while (start < text.size() && rows.size() < 10) {
    std::size_t end = text.find('\n', start);
    std::string_view line = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A CR is stripped only from lines ended by a newline; a last line without one keeps it.
    if (end != std::string::npos && line.ends_with('\r')) line.remove_suffix(1);
    start = end == std::string::npos ? text.size() : end + 1;

    // Split on every bar, empty fields included, so v1|a||5 gives four pieces.
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (;;) {
      const std::size_t bar = line.find('|', from);
      pieces.push_back(line.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
      if (bar == std::string_view::npos) break;
      from = bar + 1;
    }
    // Lines with fewer than four fields or without the v1 tag are skipped.
    if (pieces.size() < 4 || pieces[0] != "v1") continue;
    const auto level = parse_signed_decimal(pieces[2]);
    const auto score = parse_signed_decimal(pieces[3]);
    // A level outside 0 to 3 or a score outside 1 to kHighestScore skips the line.
    if (!level || *level < 0 || *level > 3 || !score || *score < 1 || *score > kHighestScore) continue;
    // Controls are removed and space trimmed before the 1 to 24 length check, so a name of only
    // spaces is dropped.
    std::string name(basics::trim_unicode_space(without_controls(pieces[1], false)));
    const std::size_t n = character_count(name);
    if (n < 1 || n > 24) continue;
    // The fifth field, when present, is kept as given, with no check.
    rows.push_back({std::move(name), pieces.size() >= 5 ? std::string(pieces[4]) : std::string(), *score,
                    std::uint64_t(*level), false});
  }
  return rows;
}

void submit_score_job(const LeaderboardTransport& transport, ScoreSubmission submission) {
  // The reply is sent after the post whatever its outcome, or at once when there is no post
  // function; it only marks the report as finished.
  if (transport.post) transport.post(submission.address, submission.body, submission.player_id, submission.allow_local);
  submission.reply.send(true);
}

void fetch_top_scores_job(const LeaderboardTransport& transport, TopScoresRequest request) {
  // No get function or no body sends nullopt, which the tick treats as a failed fetch.
  std::optional<std::string> body = transport.get ? transport.get(request.address, request.allow_local) : std::nullopt;
  if (!body) {
    request.reply.send(std::nullopt);
    return;
  }
  request.reply.send(parse_top_scores(*body));
}

// Any answer, or a dropped sender, frees the slot for the next report; while the channel is Empty
// the report stays in flight.
void poll_report(OnlineBoard& board) {
  if (!board.report_receiver) return;
  std::optional<bool> done;
  if (board.report_receiver->try_receive(done) != ReportChannel::Status::Empty) board.report_receiver.reset();
}

// The report's own name is used if valid, else the fallback name; nothing is sent without a valid
// name and player id, while a report is in flight, without a transport, or unless the score beats
// the last one reported.
void submit_score(OnlineBoard& board, double now, const ScoreReport& report) {
  poll_report(board);
  std::optional<std::string> name = report.name ? check_hero_name(*report.name) : std::nullopt;
  if (!name && board.fallback_name) name = check_hero_name(*board.fallback_name);
  if (!name || !board.player_id || !is_player_id(*board.player_id)) return;
  if (board.report_receiver || report.score <= board.last_reported || !board.transport) return;
  auto [sender, receiver] = ReportChannel::make();
  ScoreSubmission submission{std::move(sender), board.base + "/loading-scores",
                             submission_body(report.level, report.score, report.hits, report.seconds, *name),
                             *board.player_id, board.allow_local};
  start_worker([transport = board.transport, submission = std::move(submission)]() mutable {
    submit_score_job(*transport, std::move(submission));
  });
  board.report_receiver.emplace(std::move(receiver));
  // last_reported moves on when sending, not on the reply, so a score is sent at most once even if
  // its post fails; the next report waits at least 30 seconds.
  board.last_reported = report.score;
  board.next_report = now + 30;
}

void leaderboard_tick(OnlineBoard& board, double now, bool play_open, std::uint64_t level, const ScoreReport& best) {
  // A new level is not kept waiting: the player just asked for it.
  const bool new_level = !board.level_asked || board.board_level != level;
  // For the same level, ticks run at most once a second.
  if (!new_level && now - board.last_board_tick < 1) return;
  board.last_board_tick = now;
  bool fetch_pending = false;
  if (new_level) {
    board.level_asked = true;
    board.board_level = level;
    board.board_entries.clear();
    board.board_loaded = false;
    board.fetch_receiver.reset();  // a late answer for the old level goes nowhere
    board.next_fetch = 0;
  } else if (board.fetch_receiver) {
    std::optional<std::optional<std::vector<ScoreRow>>> answer;
    switch (board.fetch_receiver->try_receive(answer)) {
      case FetchChannel::Status::Empty: fetch_pending = true; break;
      case FetchChannel::Status::Item:
        // A good answer replaces the rows and fetches again in 10 seconds; a failed answer or a
        // lost worker waits 30 seconds.
        if (*answer) {
          board.board_entries = std::move(**answer);
          board.board_loaded = true;
          board.next_fetch = now + 10;
        } else {
          board.next_fetch = now + 30;
        }
        board.fetch_receiver.reset();
        break;
      case FetchChannel::Status::Disconnected:
        board.next_fetch = now + 30;
        board.fetch_receiver.reset();
        break;
    }
  }
  // Starts a fetch when none is waiting and its time has come; next_fetch is set 60 seconds ahead
  // now and rewritten to 10 or 30 seconds once the answer arrives.
  if (!fetch_pending && !board.fetch_receiver && now >= board.next_fetch && board.transport) {
    auto [sender, receiver] = FetchChannel::make();
    TopScoresRequest request{std::move(sender), fetch_address(board.base, level), board.allow_local};
    start_worker([transport = board.transport, request = std::move(request)]() mutable {
      fetch_top_scores_job(*transport, std::move(request));
    });
    board.fetch_receiver.emplace(std::move(receiver));
    board.next_fetch = now + 60;
  }
  poll_report(board);
  // Reports only while play is open and next_report has passed.
  if (play_open && now >= board.next_report) submit_score(board, now, best);
}

}  // namespace brusk::minigames
