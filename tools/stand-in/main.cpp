// brusk-stand-in: plays the maker's online services on 127.0.0.1 for tests
// and for `scripts/run`.
//
//   brusk-stand-in [--port N] [--tls-port N --cert FILE --key FILE]
//                  [--demo-account email:password[:name]]... [--demo-leaderboard]
//                  [--role-display KEYID:SEED:ROLE]
//   brusk-stand-in --make-test-authority FOLDER HOST
//
// Prints "http PORT" and, with TLS, "https PORT" on standard output once it
// listens, then serves until it is ended.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/stand-in/crash_intake.h"
#include "tools/stand-in/leaderboard.h"
#include "tools/stand-in/role_display.h"
#include "tools/stand-in/server.h"
#include "tools/stand-in/service_status.h"
#include "tools/stand-in/update_feed.h"

int main(int argc, char** argv) {
  using namespace brusk::stand_in;
  ::signal(SIGPIPE, SIG_IGN);
  int port = 0;
  int tls_port = -1;
  std::string cert, key;
  std::vector<std::string> demo;
  bool demo_leaderboard = false;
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
  int plain = server->listen_plain(port);
  std::printf("http %d\n", plain);
  if (tls_port >= 0) std::printf("https %d\n", server->listen_tls(tls_port, cert, key));
  std::fflush(stdout);
  server->run();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
