// brusk-demo-world: the demo world's keys and game content for `scripts/run`.
//
//   brusk-demo-world keys FOLDER
//   brusk-demo-world content GAME-FOLDER [LEADERBOARD-ADDRESS]
//   brusk-demo-world pages SERVICES-ADDRESS
//   brusk-demo-world player
//   brusk-demo-world services KEY-FOLDER DATA-FOLDER HTTP-PORT HTTPS-PORT
//   brusk-demo-world brusk-net KEY-FOLDER DATA-FOLDER
//   brusk-demo-world launcher-env DATA-FOLDER
//
// keys makes the demo signing keys in FOLDER the first time (private halves
// readable by the user only) and prints the launcher's build settings that
// trust them, one "NAME=VALUE" a line.
// content lays the fake game's add-on content (the files its release in the
// feed carries for the launcher: emoji, How to Play, music, the developer
// page and the leaderboard address) into GAME-FOLDER.
// pages prints the launcher's build settings that link to the demo world's
// own web pages (terms, privacy notice, community pages) under the
// services' address, one "NAME=VALUE" a line.
// player prints the demo account's mail, password and name, one a line.
// services and brusk-net print the options brusk-stand-in and
// brusk-stand-in-social are started with (world_options.h), one a line.
// launcher-env prints what the demo launcher's environment adds for that
// data folder (world_options.h), one "NAME=VALUE" a line.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tools/demo-world/demo_pages.h"
#include "tools/demo-world/demo_world.h"
#include "tools/demo-world/game_content.h"
#include "tools/demo-world/world_options.h"

namespace {

// The demo world's own pages as the demo launcher's build settings.
int print_page_settings(const char* base) {
  for (const auto& line : brusk::demo_world::demo_page_settings(base)) std::printf("%s\n", line.c_str());
  return 0;
}

// One a line: a value holding a line break cannot be told apart, so none
// is printed then.
int print_lines(const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    if (line.find_first_of("\r\n") != std::string::npos) {
      std::fprintf(stderr, "brusk-demo-world: a folder or option holds a line break: %s\n", line.c_str());
      return 1;
    }
  for (const auto& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

std::optional<int> port_of(const char* text) {
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || port < 0 || port > 65535) return std::nullopt;
  return int(port);
}

}  // namespace

int main(int argc, char** argv) {
  namespace dw = brusk::demo_world;
  const std::string verb = argc >= 2 ? argv[1] : "";
  if (verb == "content" && (argc == 3 || argc == 4)) {
    auto files = dw::game_content({dw::built_source_folder(), argc == 4 ? argv[3] : ""});
    auto written = files ? dw::write_files(argv[2], *files) : std::unexpected(files.error());
    if (!written) {
      std::fprintf(stderr, "brusk-demo-world: %s\n", written.error().c_str());
      return 1;
    }
    return 0;
  }
  if (verb == "pages" && argc == 3) return print_page_settings(argv[2]);
  if (verb == "player" && argc == 2)
    return print_lines({std::string(dw::kDemoMail), std::string(dw::kDemoPassword), std::string(dw::kDemoName)});
  if (verb == "brusk-net" && argc == 4)
    return print_lines(dw::brusk_net_options({dw::fs::absolute(argv[2]), dw::fs::absolute(argv[3])}));
  if (verb == "launcher-env" && argc == 3) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : dw::launcher_environment(dw::fs::absolute(argv[2])))
      lines.push_back(name + "=" + value);
    return print_lines(lines);
  }
  if (verb == "services" && argc == 6) {
    const auto http = port_of(argv[4]), https = port_of(argv[5]);
    if (!http || !https) {
      std::fprintf(stderr, "brusk-demo-world: the ports are numbers from 0 to 65535\n");
      return 2;
    }
    return print_lines(dw::services_options({dw::fs::absolute(argv[2]), dw::fs::absolute(argv[3])}, *http, *https));
  }
  if (verb != "keys" || argc != 3) {
    std::fprintf(stderr, "usage: brusk-demo-world keys FOLDER\n       brusk-demo-world content GAME-FOLDER [LEADERBOARD-ADDRESS]\n"
                         "       brusk-demo-world pages SERVICES-ADDRESS\n       brusk-demo-world player\n"
                         "       brusk-demo-world services KEY-FOLDER DATA-FOLDER HTTP-PORT HTTPS-PORT\n"
                         "       brusk-demo-world brusk-net KEY-FOLDER DATA-FOLDER\n"
                         "       brusk-demo-world launcher-env DATA-FOLDER\n");
    return 2;
  }
  const dw::fs::path folder = dw::fs::absolute(argv[2]);
  auto keys = dw::load_or_make_keys(folder);
  if (!keys) {
    std::fprintf(stderr, "brusk-demo-world: %s\n", keys.error().c_str());
    return 1;
  }
  std::printf("BRUSK_TRUSTED_KEY_LIST=%s\n", (folder / dw::kTrustedKeyListFile).c_str());
  std::printf("BRUSK_START_PLAN_SIGNERS=%s\n", dw::plan_signer_hex(*keys).c_str());
  std::printf("BRUSK_TOKEN_KEY_LIVE_1=%s\n", dw::token_key_hex(*keys).c_str());
  return 0;
}
