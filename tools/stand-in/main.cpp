// brusk-stand-in: plays the maker's online services on 127.0.0.1 for tests
// and for `scripts/run`.
//
//   brusk-stand-in [--port N] [--tls-port N --cert FILE --key FILE]
//                  [--demo-account email:password[:name]]... [--demo-leaderboard]
//                  [--role-display KEYID:SEED:ROLE]
//                  [--demo-world KEY-FOLDER [--demo-world-port N]] [--feed-rate BYTES-A-SECOND]
//                  [--feed-seconds N]
//                  [--keep-keys FILE]
//   brusk-stand-in --make-test-authority FOLDER HOST
//
// --demo-world publishes a release of the fake game in the update feed,
// signed with the keys of KEY-FOLDER (made there when missing), with its
// signed notice at /updates/feed/current.json, and signs world sign-in
// grants with the folder's token key. The release's world server answers on
// port N (27350 by default: the port is part of the signed start plan).
// With --tls-port and no --cert, the service also answers over TLS with a
// test authority for "localhost" made in KEY-FOLDER/tls (its ca.pem is what
// the launcher must trust): world sign-in grants are only asked over TLS.
//
// --feed-rate sends the feed's files at that many bytes a second;
// --feed-seconds paces each whole package of the demo world's release to
// take about N seconds whatever its size (a download slow enough to pause);
// the notice and its signature answer at once.
//
// --keep-keys keeps the account service's sign-in keys in FILE (mode 0600),
// so "Keep me signed in" outlives the service (the demo world keeps them in
// its data folder).
//
// Prints "http PORT" and, with TLS, "https PORT" on standard output once it
// listens, then serves until it is ended.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tools/demo-world/demo_world.h"
#include "tools/stand-in/crash_intake.h"
#include "tools/stand-in/demo_pages.h"
#include "tools/stand-in/leaderboard.h"
#include "tools/stand-in/role_display.h"
#include "tools/stand-in/server.h"
#include "tools/stand-in/service_status.h"
#include "tools/stand-in/update_feed.h"

namespace {

// The fake game's release in the feed, and the signer of world grants.
bool publish_demo_world(const std::string& key_folder, std::uint16_t world_port, int http_port) {
  namespace dw = brusk::demo_world;
  auto keys = dw::load_or_make_keys(key_folder);
  if (!keys) {
    std::fprintf(stderr, "stand-in: the demo keys: %s\n", keys.error().c_str());
    return false;
  }
  dw::ReleaseOptions options;
  options.world_port = world_port;
  // The game names this service's leaderboard (served with --demo-leaderboard).
  options.leaderboard_url = "http://127.0.0.1:" + std::to_string(http_port) + "/leaderboard";
  auto files = dw::release_files(*keys, dw::Programs{FAKE_GAME, FAKE_SERVER, FAKE_LOADING}, options);
  auto zip = files ? dw::zip_of(*files) : std::unexpected(files.error());
  const std::string base = "http://127.0.0.1:" + std::to_string(http_port) + "/updates/";
  // The launcher entry names this launcher's own version: nothing to replace.
  const std::string launcher = "the launcher is not replaced in the demo world";
  auto notice = zip ? dw::signed_notice(*keys, options.version, base + "files/game.zip", *zip, base + "files/launcher.exe", launcher)
                    : std::unexpected(zip.error());
  if (!notice) {
    std::fprintf(stderr, "stand-in: the demo release: %s\n", notice.error().c_str());
    return false;
  }
  using namespace brusk::stand_in;
  put_feed_file("files/game.zip", std::move(*zip), FeedFileKind::Package);
  put_feed_file("files/launcher.exe", launcher, FeedFileKind::Package);
  put_feed_file("feed/current.json", notice->notice);
  put_feed_file("feed/current.json.sig", notice->signature);
  // The demo world's news: the Welcome card with a post to open, and the
  // Trading Post's own card.
  set_service_news(R"({"items":[)"
                   R"({"id":"demo-welcome","date":"2026-12-01","tag":"Demo","title":"Welcome to the demo world",)"
                   R"("text":"Everything here runs on this PC: sign in, install the demo game and press PLAY.",)"
                   R"("body":"The demo world plays the maker's services on 127.0.0.1. Install fetches a signed )"
                   R"(release of a small stand-in game; PLAY starts it with its play pass and a signed world )"
                   R"(sign-in; Close the game ends it.","picture":null,"link":null},)"
                   R"({"id":"trading-post","date":"2026-12-01","tag":"Feature","title":"Trading Post",)"
                   R"("text":"Buy and sell with other players.","picture":null,"link":null}]})");
  sign_world_grants_with([keys = *keys](const std::string& account, const std::string& start,
                                        const std::string& service_id) -> std::optional<std::string> {
    auto grant = dw::world_grant(keys, {account, start, service_id, static_cast<std::uint64_t>(std::time(nullptr))});
    if (!grant) return std::nullopt;
    return *grant;
  });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brusk::stand_in;
  ::signal(SIGPIPE, SIG_IGN);
  int port = 0;
  int tls_port = -1;
  std::string cert, key;
  std::vector<std::string> demo;
  bool demo_leaderboard = false;
  std::string demo_world;
  int demo_world_port = 27350;
  long long feed_rate = 0, feed_seconds = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "stand-in: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--make-test-authority") {
      std::string folder = next();
      std::string host = next();
      return make_test_authority(folder, host) ? 0 : 1;
    } else if (a == "--port") port = std::stoi(next());
    else if (a == "--tls-port") tls_port = std::stoi(next());
    else if (a == "--cert") cert = next();
    else if (a == "--key") key = next();
    else if (a == "--demo-account") demo.push_back(next());
    else if (a == "--demo-leaderboard") demo_leaderboard = true;
    else if (a == "--role-display") set_role_display(next());
    else if (a == "--demo-world") demo_world = next();
    else if (a == "--demo-world-port") demo_world_port = std::stoi(next());
    else if (a == "--feed-rate") feed_rate = std::stoll(next());
    else if (a == "--feed-seconds") feed_seconds = std::stoll(next());
    else if (a == "--keep-keys") {
      const std::string file = next();
      if (!keep_sign_in_keys(file)) {
        std::fprintf(stderr, "stand-in: the kept sign-in keys in %s could not be read\n", file.c_str());
        return 1;
      }
    }
    else {
      std::fprintf(stderr, "stand-in: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  auto* server = new Server;  // lives until the process ends
  add_control_routes(*server);
  add_file_routes(*server);
  add_account_routes(*server, demo);
  add_crash_intake_routes(*server);
  add_update_feed_routes(*server);
  add_service_status_routes(*server);
  add_leaderboard_routes(*server, demo_leaderboard);
  add_demo_page_routes(*server);
  int plain = server->listen_plain(port);
  if (feed_rate > 0) set_feed_pace(static_cast<std::uint64_t>(feed_rate));
  if (feed_seconds > 0) set_feed_seconds(static_cast<std::uint64_t>(feed_seconds));
  // Published before the port is told, so a client never sees an empty feed.
  if (!demo_world.empty() &&
      !publish_demo_world(demo_world, static_cast<std::uint16_t>(demo_world_port), plain))
    return 1;
  std::printf("http %d\n", plain);
  if (tls_port >= 0 && cert.empty() && !demo_world.empty()) {
    // The demo world's own test authority for "localhost", made once; the
    // launcher trusts its ca.pem through SSL_CERT_FILE.
    const std::string tls = demo_world + "/tls";
    cert = tls + "/server.pem";
    key = tls + "/server.key";
    if (!std::filesystem::exists(cert) || !std::filesystem::exists(key)) {
      std::filesystem::create_directories(tls);
      if (!make_test_authority(tls, "localhost")) {
        std::fprintf(stderr, "stand-in: the demo world's test authority could not be made in %s\n", tls.c_str());
        return 1;
      }
    }
  }
  if (tls_port >= 0) std::printf("https %d\n", server->listen_tls(tls_port, cert, key));
  std::fflush(stdout);
  server->run();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
