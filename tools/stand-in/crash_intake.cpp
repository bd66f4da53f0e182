/*
 * Records each POST under /crash-intake and lets tests read the records back or clear them through
 * /crash-intake-uploads. Each record keeps the path, report id, content type, body and raw
 * request. Both routes share one IntakeState behind a mutex. Uploads are appended in arrival order
 * and listed in that order, with body and raw as hex so any bytes fit in the JSON.
 */
#include "tools/stand-in/crash_intake.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "brusk-basics/hex.h"

namespace brusk::stand_in {
namespace {

// `raw` holds the request as it was received; `body` holds only its content.
struct Upload {
  std::string path;
  std::string report_id;
  std::string content_type;
  std::string body;
  std::string raw;
};

struct IntakeState {
  std::mutex lock;
  std::vector<Upload> uploads;
};

IntakeState& intake() {
  static auto* s = new IntakeState;  // never destroyed: serving threads may outlive main
  return *s;
}

}  // namespace

void add_crash_intake_routes(Server& server) {
  // The longer prefix first: "/crash-intake" is a prefix of it.
  server.add_route("/crash-intake-uploads", [](const Request& req, Connection& conn) {
    IntakeState& s = intake();
    if (req.path == "/crash-intake-uploads/reset" && req.method == "POST") {
      std::lock_guard guard(s.lock);
      s.uploads.clear();
      return conn.send(json_response(200, "{}")), true;
    }
    // Only a GET of the exact path lists the uploads; other paths under this prefix are declined.
    if (req.path != "/crash-intake-uploads" || req.method != "GET") return false;
    nlohmann::json list = nlohmann::json::array();
    {
      std::lock_guard guard(s.lock);
      for (const Upload& u : s.uploads) {
        list.push_back({{"path", u.path},
                        {"report_id", u.report_id},
                        {"content_type", u.content_type},
                        {"body_hex", basics::hex_lower(u.body)},
                        {"raw_hex", basics::hex_lower(u.raw)}});
      }
    }
    conn.send(json_response(200, list.dump()));
    return true;
  });
  server.add_route("/crash-intake", [](const Request& req, Connection& conn) {
    // Other methods are declined, so a GET under /crash-intake gets no answer from this route.
    if (req.method != "POST") return false;
    int status = 202;
    // "?status=N" sets the answer's status when N is from 100 to 599. Anything else keeps 202:
    // "abc" reads as 0.
    if (auto wanted = req.query_value("status")) {
      const int n = std::atoi(wanted->c_str());
      if (n >= 100 && n <= 599) status = n;
    }
    Upload upload;
    upload.path = req.path;
    if (const std::string* id = req.header("X-Report-Id")) upload.report_id = *id;
    if (const std::string* type = req.header("Content-Type")) upload.content_type = *type;
    upload.body = req.body;
    upload.raw = req.raw;
    {
      IntakeState& s = intake();
      std::lock_guard guard(s.lock);
      s.uploads.push_back(std::move(upload));
    }
    conn.send(json_response(status, "{}"));
    return true;
  });
}

}  // namespace brusk::stand_in
