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

#include "brusk-basics/testing/free_port.h"
#include "brusk-basics/testing/temp_folder.h"
#include "net/connect.h"
#include "net/fetch.h"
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
    // The package takes about half a minute: it is not whole in five seconds.
    const auto package = net::net_get_bytes(client, way.updates + "files/game.zip", std::size_t(1) << 30, 5s);
    EXPECT_FALSE(package) << "the package came whole, " << package->size() << " bytes";
  }
}

}  // namespace
}  // namespace brusk::app
