/*
 * Serves a status endpoint whose answer a test switches between up, down and stall through control
 * routes, and counts every status request. Both routes share one StatusDesk, whose mode and count
 * are guarded by its lock.
 */
#include "tools/stand-in/service_status.h"

#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace brusk::stand_in {
namespace {

struct StatusDesk {
  std::mutex lock;
  std::string mode = "up";
  std::uint64_t hits = 0;
};

// Handles only the three control paths and passes anything else under the prefix on. An unknown
// mode gets 400 and leaves the mode as it was. The hits count is answered for any method.
bool control(StatusDesk& desk, const Request& req, Connection& conn) {
  std::lock_guard guard(desk.lock);
  if (req.path == "/control/service-status" && req.method == "POST") {
    const std::string mode = req.query_value("mode").value_or("");
    if (mode != "up" && mode != "down" && mode != "stall") return conn.send(error_word(400, "bad-request")), true;
    desk.mode = mode;
  } else if (req.path == "/control/service-status/hits") {
    conn.send(json_response(200, nlohmann::json{{"count", desk.hits}}.dump()));
    return true;
  } else if (req.path == "/control/service-status/reset" && req.method == "POST") {
    desk.mode = "up";
    desk.hits = 0;
  } else {
    return false;
  }
  conn.send(json_response(200, "{}"));
  return true;
}

bool serve(StatusDesk& desk, const Request& req, Connection& conn) {
  // Registered under "/", this sees every request. It matches any GET path ending in /v1/status,
  // so "/api/v1/status" counts too. A stalled request is counted before it waits up to 120 seconds
  // without an answer.
  if (req.method != "GET" || !req.path.ends_with("/v1/status")) return false;
  std::string mode;
  {
    std::lock_guard guard(desk.lock);
    ++desk.hits;
    mode = desk.mode;
  }
  if (mode == "stall") {
    conn.wait_for_close(120000);
  } else if (mode == "down") {
    conn.send(json_response(503, R"({"error":"unavailable"})"));
  } else {
    conn.send(json_response(200, R"({"status":"up"})"));
  }
  return true;
}

}  // namespace

void add_service_status_routes(Server& server) {
  auto* desk = new StatusDesk;  // lives as long as the server
  server.add_route("/control/service-status", [desk](const Request& req, Connection& conn) { return control(*desk, req, conn); });
  server.add_route("/", [desk](const Request& req, Connection& conn) { return serve(*desk, req, conn); });
}

}  // namespace brusk::stand_in
