// Test control: scripted answers for the next requests, the log of the
// requests received, and a reset.
#include <nlohmann/json.hpp>

#include "brusk-basics/hex.h"
#include "tools/stand-in/server.h"

namespace brusk::stand_in {

// Adds /control/ paths for queueing scripted answers, reading the request log and clearing both.
// All three work on the server's Shared state under its lock.
void add_control_routes(Server& server) {
  Shared& shared = server.shared();
  server.add_route("/control/", [&shared](const Request& req, Connection& conn) {
    if (req.path == "/control/script" && req.method == "POST") {
      auto doc = nlohmann::json::parse(req.body, nullptr, false);
      // A body that is not a JSON object answers 400 and queues nothing.
      if (doc.is_discarded() || !doc.is_object()) return conn.send(error_word(400, "bad-request")), true;
      Script s;
      // "raw_hex" takes precedence over "raw"; hex that does not decode answers 400.
      if (doc.contains("raw_hex")) {
        auto bytes = basics::hex_decode(doc["raw_hex"].get<std::string>());
        if (!bytes) return conn.send(error_word(400, "bad-request")), true;
        s.raw.assign(bytes->begin(), bytes->end());
      } else {
        s.raw = doc.value("raw", "");
      }
      s.delay_ms = doc.value("delay_ms", 0);
      s.trickle_ms = doc.value("trickle_ms", 0);
      s.then = doc.value("then", "close");
      // The script is queued `repeat` times, once by default. Zero or less queues nothing but
      // still answers 200.
      int repeat = doc.value("repeat", 1);
      std::lock_guard guard(shared.lock);
      for (int i = 0; i < repeat; ++i) shared.scripts.push_back(s);
      conn.send(json_response(200, "{}"));
      return true;
    }
    if (req.path == "/control/requests") {
      nlohmann::json list = nlohmann::json::array();
      {
        std::lock_guard guard(shared.lock);
        // Each logged request is sent as hex, so any bytes fit in the JSON list.
        for (const auto& r : shared.requests) list.push_back(basics::hex_lower(r));
      }
      conn.send(json_response(200, list.dump()));
      return true;
    }
    if (req.path == "/control/reset") {
      std::lock_guard guard(shared.lock);
      shared.requests.clear();
      shared.scripts.clear();
      conn.send(json_response(200, "{}"));
      return true;
    }
    // Other /control/ paths are declined.
    return false;
  });
}

}  // namespace brusk::stand_in
