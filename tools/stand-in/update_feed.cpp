/*
 * Runs an in-memory update feed for a test server. Control routes store files, queue misbehaviours
 * and report hits, and /updates/ routes serve the stored files with optional ranges, pacing, cuts,
 * stalls and scripted statuses. All state lives in one process-wide Feed guarded by its mutex.
 * serve copies what it needs under the lock and writes the body after releasing it, so a slow
 * paced download does not hold up control calls.
 */
#include "tools/stand-in/update_feed.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace brusk::stand_in {
namespace {

// One scripted answer: at counts body bytes sent before a cut or stall, and status is used only by
// the "status" mode.
struct Behaviour {
  std::string mode;
  std::uint64_t at = 0;
  int status = 500;
};

struct FeedFile {
  std::string bytes;
  // Used front first, one per request, so queued answers apply in the order they were added.
  std::deque<Behaviour> behaviours;
  std::uint64_t hits = 0;
  std::vector<std::string> ranges;  // the Range header of each request, "" without one
  bool package = false;  // a download the feed's seconds pace
};

struct Feed {
  std::mutex lock;
  std::map<std::string, FeedFile> files;
  std::uint64_t pace = 0;  // bytes a second for file bodies; 0 is as fast as the link goes
  std::uint64_t seconds = 0;  // a whole package takes this long, when set (before pace)
};

Feed& the_feed() {
  static Feed* feed = new Feed;  // lives as long as the server
  return *feed;
}

std::uint64_t number(const std::optional<std::string>& v, std::uint64_t fallback) {
  // strtoull reads non-numeric text as 0, so times=abc queues nothing and status=abc scripts
  // status 0.
  return v ? std::strtoull(v->c_str(), nullptr, 10) : fallback;
}

bool control(Feed& feed, const Request& req, Connection& conn) {
  const std::string name = req.query_value("name").value_or("");
  std::lock_guard guard(feed.lock);
  if (req.path == "/control/update-feed/file") {
    // operator[] creates the entry if needed; the package flag, hits and queued behaviours stay as
    // they were.
    feed.files[name].bytes = req.body;
  } else if (req.path == "/control/update-feed/behave") {
    Behaviour b{req.query_value("mode").value_or(""), number(req.query_value("at"), 0),
                static_cast<int>(number(req.query_value("status"), 500))};
    const std::uint64_t times = number(req.query_value("times"), 1);
    // times=3 queues three copies for the next three requests. Queuing for an unknown name creates
    // an empty file, which then answers 200 with no body rather than 404.
    for (std::uint64_t i = 0; i < times; ++i) feed.files[name].behaviours.push_back(b);
  } else if (req.path == "/control/update-feed/hits") {
    nlohmann::json answer = {{"count", 0}, {"ranges", nlohmann::json::array()}};
    // An unknown name answers count 0 and no ranges, and no entry is created.
    if (auto it = feed.files.find(name); it != feed.files.end()) {
      answer["count"] = it->second.hits;
      answer["ranges"] = it->second.ranges;
    }
    conn.send(json_response(200, answer.dump()));
    return true;
  } else if (req.path == "/control/update-feed/pace") {
    feed.pace = number(req.query_value("bytes_per_second"), 0);
  } else if (req.path == "/control/update-feed/reset") {
    // Pace and seconds survive a reset.
    feed.files.clear();
  } else {
    return false;
  }
  conn.send(json_response(200, "{}"));
  return true;
}

bool serve(Feed& feed, const Request& req, Connection& conn) {
  // The name is everything after the route prefix.
  const std::string name = req.path.substr(std::string("/updates/").size());
  std::string bytes;
  std::optional<Behaviour> behaviour;
  const std::string* range = req.header("range");
  std::uint64_t pace = 0;
  {
    std::lock_guard guard(feed.lock);
    pace = feed.pace;
    auto it = feed.files.find(name);
    // Only packages: the notice and its signature answer at once, as the
    // update check gives up long before a paced one would end.
    if (it != feed.files.end() && it->second.package && feed.seconds > 0)
      pace = std::max<std::uint64_t>(it->second.bytes.size() / feed.seconds, 1);
    if (it == feed.files.end()) {
      conn.send(Response{404, "text/plain", {}, "no such file"});
      return true;
    }
    FeedFile& f = it->second;
    // Counted before any behaviour applies, so scripted failures show in hits.
    ++f.hits;
    f.ranges.push_back(range ? *range : std::string());
    bytes = f.bytes;
    if (!f.behaviours.empty()) {
      behaviour = f.behaviours.front();
      f.behaviours.pop_front();
    }
  }
  const std::uint64_t size = bytes.size();
  std::uint64_t from = 0;
  bool partial = false;
  // Only the start offset is read, and any end is ignored: "bytes=400-499" serves from 400 to the
  // end of the file.
  if (range && range->starts_with("bytes=")) {
    from = std::strtoull(range->c_str() + 6, nullptr, 10);
    partial = true;
  }
  const std::string mode = behaviour ? behaviour->mode : "";
  if (mode == "status") {
    conn.send(Response{behaviour->status, "text/plain", {}, "scripted status"});
    return true;
  }
  if (mode == "416" || (partial && mode != "ignore-range" && from >= size)) {
    conn.send(Response{416, "text/plain", {{"Content-Range", "bytes */" + std::to_string(size)}}, "range"});
    return true;
  }
  if (mode == "ignore-range") {
    partial = false;
    from = 0;
  }
  std::string head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
  // Size 1000 from 400 gives "bytes 400-999/1000" and Content-Length 600.
  if (partial) head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" + std::to_string(size) + "\r\n";
  head += "Content-Length: " + std::to_string(size - from) + "\r\n\r\n";
  if (!conn.write(head)) return true;
  std::uint64_t end = size;
  // Content-Length still announces the whole remainder, so the client sees a short body. From 400
  // with at 100, sending ends at 500.
  if (mode == "cut" || mode == "stall") end = std::min(size, from + behaviour->at);
  if (pace == 0) {
    if (!conn.write(std::string_view(bytes).substr(from, end - from))) return true;
  } else {
    // Paced in tenths of a second, so a person sees a download move.
    const std::uint64_t slice = std::max<std::uint64_t>(pace / 10, 1);
    for (std::uint64_t at = from; at < end; at += slice) {
      if (!conn.write(std::string_view(bytes).substr(at, std::min(slice, end - at)))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Keeps the connection open, sending nothing, until the client closes it or the wait ends.
  if (mode == "stall") conn.wait_for_close(120000);
  return true;
}

}  // namespace

void put_feed_file(const std::string& name, std::string bytes, FeedFileKind kind) {
  Feed& feed = the_feed();
  std::lock_guard guard(feed.lock);
  // Replaces only the bytes and the kind; hits and queued behaviours stay.
  feed.files[name].bytes = std::move(bytes);
  feed.files[name].package = kind == FeedFileKind::Package;
}

void set_feed_pace(std::uint64_t bytes_per_second) {
  Feed& feed = the_feed();
  std::lock_guard guard(feed.lock);
  feed.pace = bytes_per_second;
}

void set_feed_seconds(std::uint64_t seconds) {
  Feed& feed = the_feed();
  std::lock_guard guard(feed.lock);
  feed.seconds = seconds;
}

void add_update_feed_routes(Server& server) {
  Feed* feed = &the_feed();
  server.add_route("/control/update-feed/", [feed](const Request& req, Connection& conn) { return control(*feed, req, conn); });
  server.add_route("/updates/", [feed](const Request& req, Connection& conn) { return serve(*feed, req, conn); });
}

}  // namespace brusk::stand_in
