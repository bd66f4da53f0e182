// The demo world's update feed as scripts/run starts it (the options of
// tools/demo-world/world_options.h): the launcher's update check gets the
// signed notice within its own time limit, over plain HTTP and over TLS,
// while the game's package comes slowly enough to be paused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brusk-basics/testing/free_port.h"
#include "brusk-basics/testing/temp_folder.h"
#include "net/connect.h"
#include "net/fetch.h"
#include "net/http.h"
#include "package/keys.h"
#include "tools/demo-world/demo_world.h"
#include "tools/demo-world/world_options.h"
#include "tools/stand-in/stand_in_process.h"
#include "update/check.h"

namespace brusk::app {
namespace {

namespace dw = demo_world;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What came of a download watched for a while: the answer's status and
// length, and how many body bytes had come by half the time and by its end.
struct Receipt {
  std::string error;  // the request's failure, empty when it was answered
  int status = 0;
  std::uint64_t length = 0;
  std::uint64_t by_half = 0, by_end = 0;
};

// Reads the body of `address` for `watch`, then hangs up.
Receipt receive_for(net::NetClient& client, const std::string& address, std::chrono::seconds watch) {
  Receipt r;
  const auto start = std::chrono::steady_clock::now();
  auto answer = net::net_send(client, address, {}, std::nullopt, start + watch);
  if (!answer) {
    r.error = answer.error().text();
    return r;
  }
  r.status = answer->status;
  const auto framing = net::body_framing(answer->headers);
  if (!framing || framing->kind != net::BodyFraming::Kind::Length) {
    r.error = "the answer gives no length";
    return r;
  }
  r.length = framing->length;
  net::BodyReader body(*framing, *answer->reader);
  std::vector<char> buffer(65536);
  const auto half = start + watch / 2;
  answer->stream->set_deadline(start + watch);
  // Ends at the deadline, at the body's end or at any failure; the bytes
  // that had come by the half are those read before it.
  for (;;) {
    const auto n = body.read(buffer);
    if (!n || *n == 0) break;
    r.by_end += *n;
    if (std::chrono::steady_clock::now() < half) r.by_half = r.by_end;
  }
  return r;
}

TEST(DemoWorldFeed, TheNoticeAnswersAtOnceAndOnlyThePackageIsPaced) {
  basics::testing::TempDir t("brusk-demo-feed");
  const dw::WorldPlaces places{t.path / "keys", t.path / "data"};
  fs::create_directories(places.data);
  std::vector<std::string> options = dw::services_options(places, 0, 0);
  options.insert(options.end(), {"--demo-world-port", std::to_string(basics::testing::free_loopback_port())});
  stand_in::StandInProcess world(BRUSK_STAND_IN, options);
  ASSERT_TRUE(world.running() && world.https_port > 0);

  const auto keys = package::check_key_list(slurp(places.keys / dw::kTrustedKeyListFile));
  ASSERT_TRUE(keys) << keys.error();
  // The demo world's own authority for "localhost", as the demo launcher
  // trusts it.
  ::setenv("SSL_CERT_FILE", (places.keys / "tls/ca.pem").c_str(), 1);
  const auto tls = net::build_tls_config();
  ASSERT_TRUE(tls) << tls.error();

  struct Way {
    const char* name;
    std::string updates;
  };
  for (const Way& way : {Way{"plain", "http://127.0.0.1:" + std::to_string(world.http_port) + "/updates/"},
                         Way{"TLS", "https://localhost:" + std::to_string(world.https_port) + "/updates/"}}) {
    SCOPED_TRACE(way.name);
    net::NetClient client;
    client.allow_local_http = true;
    client.tls_config = *tls;
    // The check fetches the notice and its signature within ten seconds.
    std::optional<std::string> last_issued;
    const auto offer = update::check_for_update_at(client, way.updates + "feed/current.json", *keys, last_issued,
                                                   std::nullopt, static_cast<std::int64_t>(std::time(nullptr)));
    ASSERT_TRUE(offer) << offer.error();
    EXPECT_EQ(offer->current.game.version, "1.4.0");
    EXPECT_TRUE(offer->game_update_needed);
    // The package the notice names, over this way: it is sent from the
    // start and takes about half a minute, so five seconds bring part of it.
    const std::string& url = offer->current.game.full.url;
    const std::size_t path_at = url.find("/updates/");
    ASSERT_NE(path_at, std::string::npos) << url;
    const Receipt got = receive_for(client, way.updates + url.substr(path_at + 9), 5s);
    ASSERT_TRUE(got.error.empty()) << got.error;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.length, offer->current.game.full.size);
    EXPECT_GT(got.by_half, 0u) << "no byte of the package came in the first half";
    EXPECT_GT(got.by_end, got.by_half) << "the package stopped coming after " << got.by_half << " bytes";
    EXPECT_LT(got.by_end, got.length) << "the package came whole within five seconds";
  }
}

}  // namespace
}  // namespace brusk::app
