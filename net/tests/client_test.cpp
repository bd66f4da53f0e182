/*
 * Runs the HTTP client functions against a separate server process that is started once for the
 * suite. That server can be reset, can be given one raw answer to send, and can list the raw
 * requests it received. Each test first resets the server, makes a fresh temporary folder named by
 * process id, and lets the client use plain http to 127.0.0.1. The checks cover the exact request
 * bytes, the limits when reading an answer's head, size caps and redirects, deadlines, resumed and
 * ranged downloads, stalls and cancelling, the network block, TLS trust and host names, and how
 * much of OpenSSL stays resident.
 */
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "brusk-basics/hex.h"
#include "brusk-basics/loaded_pages.h"
#include "net/fetch.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::net {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Maps an index to one byte. Served files are compared with pattern_bytes(0, N), so every byte is
// checked at its own offset, and a resume that writes at the wrong place shows up as a mismatch.
char pattern(std::uint64_t i) { return static_cast<char>((i * 131 + 7) & 0xFF); }

// Covers the half-open range [from, to). When from >= to the result is empty.
std::string pattern_bytes(std::uint64_t from, std::uint64_t to) {
  std::string out;
  for (auto i = from; i < to; ++i) out.push_back(pattern(i));
  return out;
}

class NetClientTest : public ::testing::Test {
 protected:
  // One server process serves the whole suite. It is reached through this static raw pointer,
  // which TearDownTestSuite deletes and clears.
  static void SetUpTestSuite() { stand_in_ = new stand_in::StandInProcess(BRUSK_STAND_IN, {}); }
  static void TearDownTestSuite() {
    delete stand_in_;
    stand_in_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(stand_in_->running());
    // Clears any scripted answer and the request log, so requests() in a test sees only that
    // test's own traffic.
    stand_in_->request("POST", "/control/reset");
    // The folder is named by pid so that two test binaries running at once do not share it.
    // Anything a crashed earlier run left there is removed first.
    folder_ = fs::temp_directory_path() / ("net-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The server only speaks plain http on the loopback address, so every fetch in these tests
    // needs this permission on the client.
    client_.allow_local_http = true;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(stand_in_->http_port) + std::string(path); }

  // The next answer, whatever the request.
  void script(std::string_view raw, nlohmann::json extra = nlohmann::json::object()) {
    // The raw answer travels as lowercase hex inside the JSON body, so CR, NUL and 0xFF bytes
    // survive. Other fields, such as "then", are passed along unchanged.
    extra["raw_hex"] = basics::hex_lower(raw);
    stand_in_->request("POST", "/control/script", extra.dump());
  }

  std::vector<std::string> requests() const {
    // The server returns a JSON array of hex strings, one per request, in the order the requests
    // arrived.
    auto list = nlohmann::json::parse(stand_in_->body_of("GET", "/control/requests"));
    std::vector<std::string> out;
    for (const auto& h : list) {
      auto bytes = basics::hex_decode(h.get<std::string>());
      out.emplace_back(bytes->begin(), bytes->end());
    }
    return out;
  }

  // cap is the largest body accepted. The deadline is fixed at 5 s.
  std::expected<std::string, NetError> fetch(std::string_view path, std::size_t cap = 65536) {
    return net_get_bytes(client_, url(path), cap, 5s);
  }

  static stand_in::StandInProcess* stand_in_;
  NetClient client_;
  fs::path folder_;
};
// Stays null until SetUpTestSuite runs.
stand_in::StandInProcess* NetClientTest::stand_in_ = nullptr;

// A 404 still comes back as a value with its status and body, not as an error. The expected bytes
// fix the head order: Host, User-Agent, Accept-Encoding, Connection, then the extra headers, then
// Content-Type and Content-Length.
TEST_F(NetClientTest, PostSendsTheExactHeadAndReturnsEveryStatus) {
  std::vector<Header> extra{{"X-Report-Id", "r-1"}};
  std::string body = "{\"a\":1}";
  auto answer = net_post(client_, url("/status/404"), "application/json", body, extra, 5s);
  ASSERT_TRUE(answer) << answer.error().text();
  EXPECT_EQ(answer->status, 404);
  EXPECT_EQ(answer->body, "status 404");
  auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  // Content-Length: 7 is the length of {"a":1}. The Host line carries the server's actual port.
  EXPECT_EQ(sent[0], "POST /status/404 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(stand_in_->http_port) +
                         "\r\nUser-Agent: KalumBruskThandrelsLauncher/0.2.0\r\nAccept-Encoding: identity\r\n"
                         "Connection: close\r\nX-Report-Id: r-1\r\nContent-Type: application/json\r\n"
                         "Content-Length: 7\r\n\r\n{\"a\":1}");

  // Bodies over 4096 bytes: dropped for 2xx and 409, fatal otherwise.
  std::string big(5000, 'x');
  // This body is 5000 bytes, which is over 4096. For a 200 answer it is dropped, so the status
  // still arrives with an empty body.
  script("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + big);
  auto ok = net_post(client_, url("/any"), "text/plain", body, {}, 5s);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_TRUE(ok->body.empty());
  // The same oversized body on a 500 answer turns the whole call into an error.
  script("HTTP/1.1 500 Oops\r\nContent-Length: 5000\r\n\r\n" + big);
  auto bad = net_post(client_, url("/any"), "text/plain", body, {}, 5s);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "the answer is larger than expected");
}

// Three ways to split a request are tried: CR LF inside a value, LF inside a name, and a NUL byte
// inside a value. Each must be refused by both net_post and net_send.
TEST_F(NetClientTest, HeadersThatCouldSplitTheRequestAreRefusedBeforeSending) {
  for (Header h : {Header{"X-A", "a\r\nX-B: b"}, Header{"X-A\n", "a"}, Header{"X-A", std::string("a\0b", 3)}}) {
    std::vector<Header> extra{h};
    auto got = net_post(client_, url("/status/200"), "text/plain", std::string("x"), extra, 5s);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, NetError::Kind::AddressNotAllowed);
    auto sent = net_send(client_, url("/status/200"), extra, std::nullopt, Clock::now() + 5s);
    EXPECT_FALSE(sent);
  }
  // Proves the refusal happens before any connection is made: the server logged nothing.
  EXPECT_TRUE(requests().empty());
}

// Each case scripts one raw answer and says whether a GET reads "ok" or fails with the exact text
// given.
TEST_F(NetClientTest, AnswerHeadRules) {
  struct Case {
    std::string raw;
    std::optional<std::string> error;  // nullopt: reads "ok"
  };
  std::string filler = "X-Fill: ";
  // A head of exactly 16384 bytes, its empty line included.
  std::string status = "HTTP/1.1 200 OK\r\n";
  std::string tail = "Content-Length: 2\r\n";
  // For the exact case: 16384 − 17 (status line) − 19 (tail) − 2 (CRLF ending the filler line) − 8
  // ("X-Fill: ") − 2 (the empty line) = 16336 letters 'a'. One more letter makes the next case
  // fail.
  std::size_t fill = 16384 - status.size() - tail.size() - 2 - filler.size() - 2;
  std::string exact = status + filler + std::string(fill, 'a') + "\r\n" + tail + "\r\n";
  ASSERT_EQ(exact.size(), 16384u);
  std::string lines100 = status;
  // The status line, 98 filler lines and the tail make 100 head lines before the empty line.
  // lines101 adds one more line, which crosses the limit.
  for (int i = 0; i < 98; ++i) lines100 += "X-L: 1\r\n";
  lines100 += tail;
  std::string lines101 = lines100 + "X-L: 1\r\n";
  // The table shows the reader's rules. Bare LF line ends and a missing reason phrase are
  // accepted. HTTP/2 is refused. Chunk extensions are skipped. A bad chunk size, or a body shorter
  // than Content-Length, reads as no answer. A 204 or 206 answer to a plain GET is an error.
  const Case cases[] = {
      {exact + "ok", std::nullopt},
      {status + filler + std::string(fill + 1, 'a') + "\r\n" + tail + "\r\nok", "the answer is not understood (the answer's head is too long)"},
      {lines100 + "\r\nok", std::nullopt},
      {lines101 + "\r\nok", "the answer is not understood (the answer's head is too long)"},
      {"HTTP/1.0 200\nContent-Length: 2\n\nok", std::nullopt},
      {"HTTP/2 200 OK\r\nContent-Length: 2\r\n\r\nok", "the answer is not understood (no status)"},
      {"HELLO 200 OK\r\n\r\nok", "the answer is not understood (no status)"},
      {"HTTP/1.1 200 OK\r\nno colon here\r\n\r\nok", "the answer is not understood (a bad header)"},
      {"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nok", "the answer is not understood (a bad length)"},
      {"HTTP/1.1 200 OK\r\nX: \xFF\r\n\r\nok", "the answer is not understood (the answer's head is not text)"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;ext=1\r\nok\r\n0\r\n\r\n", std::nullopt},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2g\r\nok\r\n0\r\n\r\n", "the server did not answer"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\nok", std::nullopt},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nok", std::nullopt},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nok", "the server did not answer"},
      {"HTTP/1.1 204 No Content\r\n\r\n", "the server answered 204"},
      {"HTTP/1.1 206 Partial\r\nContent-Length: 2\r\n\r\nok", "the server answered 206"},
  };
  for (const auto& c : cases) {
    script(c.raw);
    auto got = fetch("/any");
    if (c.error) {
      // The first 60 bytes of the raw answer name the failing case in the report.
      ASSERT_FALSE(got) << c.raw.substr(0, 60);
      EXPECT_EQ(got.error().text(), *c.error) << c.raw.substr(0, 60);
    } else {
      // The error text is only read if the assertion fails, which is when got holds an error.
      ASSERT_TRUE(got) << c.raw.substr(0, 60) << ": " << got.error().text();
      EXPECT_EQ(*got, "ok");
    }
  }
}

TEST_F(NetClientTest, SizeCapAndRedirects) {
  EXPECT_EQ(*fetch("/files/4096", 4096), pattern_bytes(0, 4096));
  EXPECT_EQ(fetch("/files/4097", 4096).error().kind, NetError::Kind::TooLarge);
  EXPECT_EQ(fetch("/files/4097?chunked=1", 4096).error().kind, NetError::Kind::TooLarge);
  EXPECT_EQ(*fetch("/redirect/5"), "arrived");
  EXPECT_EQ(fetch("/redirect/6").error().text(), "the address is not allowed (too many redirects)");
  script("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(fetch("/any").error().text(), "the answer is not understood (a redirect without an address)");
  EXPECT_EQ(fetch("/redirect/0?to=//other.example/x").error().text(),
            "the address is not allowed (the address must start with https://)");
}

TEST_F(NetClientTest, AStalledAnswerEndsAtItsDeadline) {
  // The server sends 3 of the 10 promised bytes and then holds the connection open. Only the 700
  // ms deadline can end the call.
  script("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", {{"then", "hold"}});
  auto start = Clock::now();
  auto got = net_get_bytes(client_, url("/any"), 100, 700ms);
  auto took = Clock::now() - start;
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, NetError::Kind::NoAnswer);
  // The window from 650 ms to 1500 ms shows the call waited for its deadline and not much longer.
  EXPECT_GE(took, 650ms);
  EXPECT_LT(took, 1500ms);
}

// net_download takes the URL and the expected size, the part file, a cancel flag and a progress
// callback. The progress callback is called with (done, total).
TEST_F(NetClientTest, DownloadResumes) {
  std::atomic<bool> cancel{false};
  const fs::path file = folder_ / "pack.part";
  const std::uint64_t size = 300000;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  auto track = [&](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); };
  auto download = [&](std::string_view query) {
    return net_download(client_, {url("/files/300000" + std::string(query)), size}, file, cancel, track);
  };
  auto content = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  // A body that ends early keeps the part; the next call resumes with Range.
  ASSERT_EQ(download("?cut=1000").error().text(), "the server did not answer");
  EXPECT_EQ(fs::file_size(file), 1000u);
  ASSERT_TRUE(download(""));
  EXPECT_EQ(content(), pattern_bytes(0, size));
  // progress collects reports from both calls, so its first entry comes from the first attempt at
  // 0 and its last entry from the finished resume.
  EXPECT_EQ(progress.front().first, 0u);
  EXPECT_EQ(progress.back().first, size);
  auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  // The second request asks for bytes=1000-, which is exactly the size of the part on disk.
  EXPECT_NE(sent[1].find("\r\nRange: bytes=1000-\r\n"), std::string::npos);
  EXPECT_EQ(sent[0].find("Range:"), std::string::npos);

  // Complete already: no request at all.
  stand_in_->request("POST", "/control/reset");
  // The part already holds all 300000 bytes, so the download finishes without contacting the
  // server.
  ASSERT_TRUE(download(""));
  EXPECT_TRUE(requests().empty());

  // A 200 answer to a ranged request rewrites the file from its start.
  fs::resize_file(file, 1000);
  // The part is cut back to 1000 bytes and its first 4 bytes are overwritten. If the client
  // appended after a 200 answer, those bytes would stay wrong. The content check proves it
  // rewrites from offset 0.
  std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out).write("XXXX", 4);
  ASSERT_TRUE(download("?mode=ignore-range"));
  EXPECT_EQ(content(), pattern_bytes(0, size));

  // A part longer than expected is deleted and fetched whole.
  std::ofstream(file, std::ios::binary | std::ios::app).write("extra", 5);
  stand_in_->request("POST", "/control/reset");
  ASSERT_TRUE(download(""));
  EXPECT_EQ(content(), pattern_bytes(0, size));
  EXPECT_EQ(requests().at(0).find("Range:"), std::string::npos);
}

// partial() leaves a correct 1000-byte part before each check.
TEST_F(NetClientTest, DownloadRangeAnswers) {
  std::atomic<bool> cancel{false};
  const fs::path file = folder_ / "pack.part";
  auto partial = [&] {
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << pattern_bytes(0, 1000);
  };
  auto download = [&](std::string path, std::uint64_t size = 300000) {
    return net_download(client_, {url(path), size}, file, cancel, {});
  };
  partial();
  // start=999 makes the server send a 206 that begins one byte early. The answer is refused, and
  // the part is left at 1000 bytes.
  EXPECT_EQ(download("/files/300000?start=999").error().text(),
            "the answer is not understood (the server sent another part)");
  EXPECT_EQ(fs::file_size(file), 1000u);
  // total=299999 makes the total in the 206 answer disagree with the expected size, so it is
  // refused. A total given as "*" is accepted.
  EXPECT_EQ(download("/files/300000?total=299999").error().text(),
            "the answer is not understood (the server sent another part)");
  EXPECT_TRUE(download("/files/300000?total=star"));

  // 416 deletes the part and asks again for the whole file; twice fails.
  partial();
  stand_in_->request("POST", "/control/reset");
  // Only the first answer is scripted. The retry after the 416 gets the real file, and the second
  // logged request has no Range header.
  script("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(download("/files/300000"));
  EXPECT_EQ(fs::file_size(file), 300000u);
  EXPECT_EQ(requests().at(1).find("Range:"), std::string::npos);
  partial();
  // A second 416 in a row is not retried again.
  EXPECT_EQ(download("/files/300000?mode=always-416").error().text(), "the server answered 416");
  partial();
  EXPECT_EQ(download("/status/404").error().text(), "the server answered 404");

  // Too large: a length past the expected size fails before the file is
  // touched; a chunked body that grows past it is deleted.
  partial();
  // A declared length of 400000 is past the expected size. It fails before the part is written, so
  // the part stays at 1000 bytes.
  EXPECT_EQ(download("/files/300000?length=400000").error().kind, NetError::Kind::TooLarge);
  EXPECT_EQ(fs::file_size(file), 1000u);
  // A chunked body that grows 5 bytes past the expected size is noticed while streaming, and the
  // part is removed.
  EXPECT_EQ(download("/files/300000?chunked=1&extra=5").error().kind, NetError::Kind::TooLarge);
  EXPECT_FALSE(fs::exists(file));
  // This scripted 206 carries no range at all, so it is reported as a bad range.
  script("HTTP/1.1 206 Partial\r\nContent-Length: 0\r\n\r\n");
  partial();
  EXPECT_EQ(download("/files/300000").error().text(), "the answer is not understood (a bad range)");
}

TEST_F(NetClientTest, DownloadStallSlownessAndCancel) {
  std::atomic<bool> cancel{false};
  const fs::path file = folder_ / "pack.part";
  // With the stall limit set to 1 s, the server below sends 500 bytes and then goes silent.
  client_.stall_limit = 1s;
  auto start = Clock::now();
  auto stalled = net_download(client_, {url("/files/100000?stall=500"), 100000}, file, cancel, {});
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().text(), "the download stopped (nothing arrived for a while)");
  // The call ends within 2.5 s, well before any generous deadline, and the 500 bytes received stay
  // in the part.
  EXPECT_LT(Clock::now() - start, 2500ms);
  EXPECT_EQ(fs::file_size(file), 500u);

  // Slow but alive: 16 bytes every 200 ms stays under the stall limit.
  fs::remove(file);
  // 64 bytes arrive 16 at a time every 200 ms, about 800 ms in all. Every gap is under the 1 s
  // stall limit, so the download succeeds.
  ASSERT_TRUE(net_download(client_, {url("/files/64?trickle_ms=200"), 64}, file, cancel, {}));

  // Cancel is seen within a quarter second, and the part stays: the cancel
  // comes once the 700 bytes before the stall are in the part.
  fs::remove(file);
  // With a 30 s stall limit, only the cancel flag can end the next download within the test's
  // time.
  client_.stall_limit = 30s;
  // Written by the canceller thread and read after net_download returns. It is atomic because two
  // threads touch it.
  std::atomic<Clock::time_point> set_at{};
  std::jthread canceller([&] {
    const auto in_part = [&] {
      std::error_code ec;
      const auto size = fs::file_size(file, ec);
      return ec ? 0 : size;
    };
    // Polls every 5 ms until the part holds 700 bytes, giving up after 20 s. Before the file
    // exists, its size counts as 0.
    for (const auto end = Clock::now() + 20s; Clock::now() < end && in_part() < 700;) std::this_thread::sleep_for(5ms);
    set_at = Clock::now();
    cancel = true;
  });
  auto cancelled = net_download(client_, {url("/files/100000?stall=700"), 100000}, file, cancel, {});
  // Reaction time is measured from when the flag was set, not from the start of the download.
  auto reacted = Clock::now() - set_at.load();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().text(), "cancelled");
  // The bound is 300 ms rather than 250 ms, which leaves room for thread scheduling.
  EXPECT_LT(reacted, 300ms);
  EXPECT_EQ(fs::file_size(file), 700u);
}

TEST_F(NetClientTest, NetworkBlockRefusesEverything) {
  // EXPECT_EXIT runs the block in a child process, so the global network block does not reach
  // later tests. The exit code carries the result of both checks.
  EXPECT_EXIT(
      {
        basics::set_network_blocked();
        auto got = fetch("/files/10");
        auto lookup = net_connect("localhost", 80);
        bool ok = !got && got.error().text() == "the address is not allowed (no network in a picture or test start)" &&
                  !lookup && lookup.error().own_text == "no network in a picture or test start";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The parent checks that the blocked fetch never reached the server.
  EXPECT_TRUE(requests().empty());
}

TEST(NetTls, TrustsTheTestAuthorityAndChecksTheHostName) {
  auto folder = fs::temp_directory_path() / ("net-tls-" + std::to_string(::getpid()));
  fs::create_directories(folder / "right");
  fs::create_directories(folder / "wrong");
  // The helper runs once with --make-test-authority and writes ca.pem, server.pem and server.key
  // for the given host into the folder. It lasts only for this lambda's body.
  auto make = [&](const char* sub, const char* host) {
    stand_in::StandInProcess maker(BRUSK_STAND_IN, {"--make-test-authority", (folder / sub).string(), host});
  };
  make("right", "localhost");
  make("wrong", "stand-in.invalid");
  ::setenv("SSL_CERT_FILE", (folder / "right" / "ca.pem").c_str(), 1);
  for (const char* sub : {"right", "wrong"}) {
    auto dir = folder / sub;
    stand_in::StandInProcess server(BRUSK_STAND_IN, {"--tls-port", "0", "--cert", (dir / "server.pem").string(),
                                                     "--key", (dir / "server.key").string()});
    // Port 0 lets the server pick a port. A positive value means it started and reported that
    // port.
    ASSERT_GT(server.https_port, 0);
    if (std::string(sub) == "wrong") {
      // Served by the same authority's sibling for another name: refused.
      ::setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
    }
    NetClient client;
    auto got = net_get_bytes(client, "https://localhost:" + std::to_string(server.https_port) + "/files/10", 100, 5s);
    if (std::string(sub) == "right") {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(*got, pattern_bytes(0, 10));
      // The configuration is built once and kept.
      ASSERT_TRUE(client.tls_config);
      // The pointer held by the shared configuration. It must stay the same after a second
      // request.
      auto first = client.tls_config->get();
      EXPECT_TRUE(net_get_bytes(client, "https://localhost:" + std::to_string(server.https_port) + "/files/3", 100, 5s));
      EXPECT_EQ(client.tls_config->get(), first);
    } else {
      ASSERT_FALSE(got);
      // A failed TLS handshake is reported as NoAnswer.
      EXPECT_EQ(got.error().kind, NetError::Kind::NoAnswer);
    }
  }
  // No usable root: every secure request fails.
  std::ofstream(folder / "empty.pem") << "not a certificate\n";
  ::setenv("SSL_CERT_FILE", (folder / "empty.pem").c_str(), 1);
  NetClient client;
  EXPECT_EQ(net_get_bytes(client, "https://localhost:1/x", 100, 2s).error().kind, NetError::Kind::NoAnswer);
  EXPECT_FALSE(build_tls_config());
  ::unsetenv("SSL_CERT_FILE");
  fs::remove_all(folder);
}

// Building the TLS settings parses the system's root certificates through
// much of OpenSSL; what that left resident of its libraries' file pages goes
// back, and the settings still make a working handshake (above).
TEST(NetClient, TlsSettingsLeaveLittleOfOpenSslResident) {
  // Any address inside the TLS and crypto libraries works here. It only picks out which mapped
  // objects to measure.
  const void* held[] = {TLS_client_method(), OpenSSL_version(OPENSSL_VERSION)};
  const std::vector<basics::PageRun> tls = basics::object_spans_holding(held);
  ASSERT_FALSE(tls.empty());
  auto resident = [&] {
    std::size_t bytes = 0;
    // Adds up the lengths of the resident file-page runs within those objects.
    for (const basics::PageRun& r : basics::resident_file_pages(tls)) bytes += r.end - r.begin;
    return bytes;
  };
  const std::size_t before = resident();
  // The resident size is measured before and after building the settings. The skip comes only
  // after both measurements.
  auto built = build_tls_config();
  const std::size_t after = resident();
  if (!built) GTEST_SKIP() << "no root certificates on this machine: " << built.error();
  // After building, at most 512 KiB of those libraries' file pages may stay resident.
  EXPECT_LT(after, 512u * 1024u) << before / 1024 << " KiB before, " << after / 1024 << " KiB after";
}

}  // namespace
}  // namespace brusk::net
