// File routes for the general client: downloads with ranges, redirects and
// answers that cut, stall or trickle on request.
//   /files/<size>?mode=ignore-range|always-416&start=N&total=M|star&cut=N&stall=N
//                 &chunked=1&nolength=1&trickle_ms=K
//   /redirect/<n>   302 to /redirect/<n-1>, 200 "arrived" at 0; ?to=<address> at 0 instead
//   /status/<code>  that status with a short body
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tools/stand-in/server.h"

namespace brusk::stand_in {
namespace {

// Builds a 1 MiB block once, where byte i is (i*131+7)&0xFF, so it starts 7, 138, 13. The block
// length is a multiple of 256, so file byte k has that same value for any k.
const std::vector<char>& pattern_block() {
  static const std::vector<char> block = [] {
    std::vector<char> b(1 << 20);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return b;
  }();
  return block;
}

// Sends the file's bytes [from, to) in blocks.
bool send_pattern(Connection& conn, std::uint64_t from, std::uint64_t to, bool chunked, int trickle_ms) {
  const auto& block = pattern_block();
  std::uint64_t at = from;
  while (at < to) {
    // Taking `at` modulo the block length lets a send start at any offset and continue the same
    // pattern. Each write stops at the block's end.
    std::size_t offset = static_cast<std::size_t>(at % block.size());
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, block.size() - offset));
    // Trickling sends 16 bytes at a time and sleeps after each piece.
    if (trickle_ms > 0) n = std::min<std::size_t>(n, 16);
    std::string_view piece(block.data() + offset, n);
    if (chunked) {
      // In chunked mode each piece is framed by a hex size line and a CRLF; the final zero chunk
      // is left to the caller.
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      if (!conn.write(size) || !conn.write(piece) || !conn.write("\r\n")) return false;
    } else if (!conn.write(piece)) {
      return false;
    }
    at += n;
    if (trickle_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(trickle_ms));
  }
  return true;
}

// A missing value gives `fallback`; text that is not a number reads as 0.
std::uint64_t number(const std::optional<std::string>& v, std::uint64_t fallback) {
  return v ? std::strtoull(v->c_str(), nullptr, 10) : fallback;
}

bool serve_file(const Request& req, Connection& conn) {
  // The size is the number after "/files/". Only the start of a "bytes=N-..." range is read, and
  // its end is ignored. Size 1000 with "bytes=400-" answers 206 with "bytes 400-999/1000" and 600
  // bytes.
  std::uint64_t size = std::strtoull(req.path.substr(7).c_str(), nullptr, 10);
  std::string mode = req.query_value("mode").value_or("");
  std::uint64_t from = 0;
  const std::string* range = req.header("range");
  bool partial = false;
  if (range && mode != "ignore-range" && range->starts_with("bytes=")) {
    from = std::strtoull(range->c_str() + 6, nullptr, 10);
    partial = true;
  }
  // A range starting at or past the size answers 416, so a size of 0 with any range is always 416.
  if (mode == "always-416" || (partial && from >= size)) {
    conn.send(Response{416, "text/plain", {{"Content-Range", "bytes */" + std::to_string(size)}}, "no"});
    return true;
  }
  bool chunked = req.query_value("chunked").has_value();
  bool no_length = req.query_value("nolength").has_value();
  std::uint64_t length = size - from;
  std::string head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
  // "start", "total" ("star" gives "*") and "length" change only what the headers claim; the bytes
  // sent stay the same.
  if (partial) {
    std::string start = std::to_string(number(req.query_value("start"), from));
    std::string total = req.query_value("total").value_or(std::to_string(size));
    if (total == "star") total = "*";
    head += "Content-Range: bytes " + start + "-" + std::to_string(size - 1) + "/" + total + "\r\n";
  }
  if (chunked) head += "Transfer-Encoding: chunked\r\n";
  else if (!no_length) head += "Content-Length: " + std::to_string(number(req.query_value("length"), length)) + "\r\n";
  head += "\r\n";
  // Once the request is matched, every path returns true, even when a write fails, so the request
  // counts as handled.
  if (!conn.write(head)) return true;
  int trickle = static_cast<int>(number(req.query_value("trickle_ms"), 0));
  std::uint64_t end = size;
  // cut, stall and extra set the end in that order, and a later one wins. cut stops early and,
  // when chunked, drops the final chunk. stall sends up to its point and then keeps the connection
  // up to 60 s. extra sends bytes past the size.
  if (auto cut = req.query_value("cut")) end = std::min(size, from + number(cut, 0));
  if (auto stall = req.query_value("stall")) end = std::min(size, from + number(stall, 0));
  if (auto extra = req.query_value("extra")) end = size + number(extra, 0);
  if (!send_pattern(conn, from, end, chunked, trickle)) return true;
  if (req.query_value("stall")) {
    conn.wait_for_close(60000);
    return true;
  }
  if (chunked && !req.query_value("cut")) conn.write("0\r\n\r\n");
  return true;
}

}  // namespace

void add_file_routes(Server& server) {
  server.add_route("/files/", serve_file);
  server.add_route("/redirect/", [](const Request& req, Connection& conn) {
    // The number is read after "/redirect/". "/redirect/2?x=1" goes to /redirect/1?x=1, then
    // /redirect/0?x=1, then "arrived". The query is passed along each hop, so a "?to=" reaches the
    // last hop.
    int n = std::atoi(req.path.c_str() + 10);
    if (n <= 0) {
      if (auto to = req.query_value("to")) {
        conn.send(Response{302, "text/plain", {{"Location", *to}}, ""});
        return true;
      }
      conn.send(Response{200, "text/plain", {}, "arrived"});
      return true;
    }
    std::string next = "/redirect/" + std::to_string(n - 1) + (req.query.empty() ? "" : "?" + req.query);
    conn.send(Response{302, "text/plain", {{"Location", next}}, ""});
    return true;
  });
  server.add_route("/status/", [](const Request& req, Connection& conn) {
    // The code is the number after "/status/"; text that is not a number gives 0.
    int code = std::atoi(req.path.c_str() + 8);
    conn.send(Response{code, "text/plain", {}, "status " + std::to_string(code)});
    return true;
  });
}

}  // namespace brusk::stand_in
