/*
 * Serves a mini-game leaderboard from one Board kept in memory. Reports under any base path file
 * scores into one of four level lists, and fetches answer a level's ten best as text lines.
 * /control/leaderboard scripts answers, switches failure modes, returns the log and resets. Every
 * handler takes the board's mutex, but serve releases it while sleeping out the delay. Report and
 * fetch log times count from the board's creation.
 */
#include "tools/stand-in/leaderboard.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace brusk::stand_in {
namespace {

struct Row {
  std::string name;
  long long score = 0;
  std::string date;
};

struct Board {
  std::mutex lock;
  // One list per level, 0 to 3, in arrival order; sorting happens only when a fetch is answered.
  std::array<std::vector<Row>, 4> rows;
  // A scripted text for a level replaces the answer computed from its rows.
  std::map<int, std::string> answers;  // scripted answers by level
  // "ok", "404" or "oversize"; only fetches act on it.
  std::string mode = "ok";
  int delay_ms = 0;
  nlohmann::json reports = nlohmann::json::array();
  nlohmann::json fetches = nlohmann::json::array();
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  bool demo = false;

  long long now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  }
  void reset() {
    for (auto& r : rows) r.clear();
    answers.clear();
    mode = "ok";
    delay_ms = 0;
    reports = nlohmann::json::array();
    fetches = nlohmann::json::array();
    // The champion gets 3000*(level+1) and the names get 900*(level+1)*(3-i). Level 0 gives 3000,
    // 2700, 1800 and 900, so on every level the champion leads.
    if (demo) {
      // Three names on every level and one champion of each level's own,
      // so that a board shows which level it holds.
      static const char* kNames[] = {"Zarnet", "Ashveil", "Moorwen"};
      static const char* kChampions[] = {"Pebblewick", "Marrowind", "Grimsell", "Vexmoor"};
      for (int level = 0; level < 4; ++level) {
        auto& board = rows[std::size_t(level)];
        board.push_back({kChampions[level], 3000LL * (level + 1), "2026-01-01"});
        for (int i = 0; i < 3; ++i) board.push_back({kNames[i], 900LL * (level + 1) * (3 - i), "2026-01-01"});
      }
    }
  }
};

// Splits at every '|' and keeps empty fields: "a||b" gives "a", "", "b", and "" gives one empty
// field.
std::vector<std::string> split_bars(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto bar = s.find('|', start);
    out.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

bool control(Board& b, const Request& req, Connection& conn) {
  std::lock_guard guard(b.lock);
  if (req.path == "/control/leaderboard/answer" && req.method == "POST") {
    const auto level = req.query_value("level");
    // The level is required; a value that is not a number files the answer under level 0.
    if (!level || level->empty()) return conn.send(error_word(400, "bad-request")), true;
    b.answers[std::atoi(level->c_str())] = req.body;
  } else if (req.path == "/control/leaderboard/mode" && req.method == "POST") {
    const std::string mode = req.query_value("mode").value_or("ok");
    // An unknown mode answers 400 and leaves both the mode and the delay as they were.
    if (mode != "ok" && mode != "404" && mode != "oversize") return conn.send(error_word(400, "bad-request")), true;
    b.mode = mode;
    b.delay_ms = std::atoi(req.query_value("delay_ms").value_or("0").c_str());
  } else if (req.path == "/control/leaderboard/log") {
    conn.send(json_response(200, nlohmann::json{{"reports", b.reports}, {"fetches", b.fetches}}.dump()));
    return true;
  } else if (req.path == "/control/leaderboard/reset" && req.method == "POST") {
    b.reset();
  } else {
    return false;
  }
  conn.send(json_response(200, "{}"));
  return true;
}

bool serve(Board& b, const Request& req, Connection& conn) {
  // Requests are matched by the end of the path only, so these work under any base path; all other
  // requests are declined.
  const bool report = req.method == "POST" && req.path.ends_with("/loading-scores");
  const bool fetch = req.method == "GET" && req.path.ends_with("/loading-top");
  if (!report && !fetch) return false;
  int delay = 0;
  std::string mode;
  {
    std::lock_guard guard(b.lock);
    delay = b.delay_ms;
    mode = b.mode;
  }
  // The sleep runs without the lock, and the lock is taken again after it.
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  std::lock_guard guard(b.lock);
  if (report) {
    // The head is the raw request minus its last body-length bytes.
    b.reports.push_back({{"at_ms", b.now_ms()}, {"head", req.raw.substr(0, req.raw.size() - req.body.size())}, {"body", req.body}});
    const auto p = split_bars(req.body);
    // Only a seven-field "v1|circles|..." report is filed. Its level is clamped to 0..3, so "9"
    // files under 3. Fields 4 and 5 are not used, and the date is fixed. Every report answers "ok"
    // whether it was filed or not.
    if (p.size() == 7 && p[0] == "v1" && p[1] == "circles") {
      const int level = std::clamp(std::atoi(p[2].c_str()), 0, 3);
      b.rows[std::size_t(level)].push_back({p[6], std::atoll(p[3].c_str()), "2026-06-01"});
    }
    conn.send(Response{200, "text/plain", {}, "ok"});
    return true;
  }
  // A missing level reads as -1. The fetch is logged before the mode is applied.
  const int level = std::atoi(req.query_value("level").value_or("-1").c_str());
  b.fetches.push_back({{"at_ms", b.now_ms()}, {"target", req.target}, {"level", level}});
  if (mode == "404") return conn.send(Response{404, "text/plain", {}, "not here"}), true;
  if (mode == "oversize") return conn.send(Response{200, "text/plain", {}, std::string(70000, 'v')}), true;
  std::string text;
  // A scripted answer wins even for a level outside 0..3. Without one, such a level gets an empty
  // 200.
  if (auto scripted = b.answers.find(level); scripted != b.answers.end()) {
    text = scripted->second;
  } else if (level >= 0 && level <= 3) {
    std::vector<Row> rows = b.rows[std::size_t(level)];
    // The sort is stable, so equal scores keep their arrival order; only the ten best are kept.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.score > y.score; });
    if (rows.size() > 10) rows.resize(10);
    for (const Row& r : rows) text += "v1|" + r.name + "|" + std::to_string(level) + "|" + std::to_string(r.score) + "|" + r.date + "\n";
  }
  conn.send(Response{200, "text/plain; charset=utf-8", {}, text});
  return true;
}

}  // namespace

void add_leaderboard_routes(Server& server, bool demo_rows) {
  // The board is never freed; both routes hold its pointer.
  auto* board = new Board;  // lives as long as the server
  board->demo = demo_rows;
  board->reset();
  server.add_route("/control/leaderboard", [board](const Request& req, Connection& conn) { return control(*board, req, conn); });
  // This catch-all route declines everything except reports and fetches.
  server.add_route("/", [board](const Request& req, Connection& conn) { return serve(*board, req, conn); });
}

}  // namespace brusk::stand_in
