#include "tools/demo-world/world_options.h"

namespace brusk::demo_world {

// The account goes as a single "mail:password:name" argument, "--demo-world" takes the keys folder
// as its value, and the feed is paced with kDownloadSeconds.
std::vector<std::string> services_options(const WorldPlaces& places, int http_port, int https_port) {
  return {"--port", std::to_string(http_port), "--tls-port", std::to_string(https_port), "--demo-account",
          std::string(kDemoMail) + ":" + std::string(kDemoPassword) + ":" + std::string(kDemoName),
          "--keep-keys", (places.data / "service-keys.txt").string(), "--demo-leaderboard", "--demo-world",
          places.keys.string(), "--feed-seconds", std::to_string(kDownloadSeconds)};
}

// Each --room-line value holds five "|"-separated fields: room, code, name, a tag such as "Wave
// 10+" or "-" for none, then the text.
std::vector<std::string> brusk_net_options(const WorldPlaces& places) {
  return {"--cert", (places.keys / "tls/server.pem").string(), "--key", (places.keys / "tls/server.key").string(),
          "--demo", "--player-name", std::string(kDemoName), "--keep-state",
          (places.data / "social-state.txt").string(),
          // Hollis's line carries his Listen Together party; Kestrel, new
          // here, gives a friend code to add.
          "--room-line", "world|B4N8RT|Brannoc|-|Wave 12 cleared! Anyone up for 13? {bruskitem:4412}",
          "--room-line", "world|H2LM9X|Hollis|-|Listening to the old songs: listen-together:c0ffee00c0ffee00c0ffee00c0ffee00",
          "--room-line", "world|M5TS3K|Mirelle|-|Good evening, Brusk Net \xF0\x9F\x8C\x99",
          "--room-line", "world|K7QD2M|Kestrel|-|New here! Add me as a friend: my friend code is K7QD2M",
          "--room-line", "lfg|C9VE1P|Corvane|Wave 10+|Healer looking for a run tonight",
          "--room-line", "lfg|T3AW6Q|Tamsin|-|Need one more for the Gloamwood gate \xE2\x9A\x94"};
}

// Only APPDATA is set, pointed inside the data folder, so a kept sign-in belongs to that folder
// alone.
std::vector<std::pair<std::string, std::string>> launcher_environment(const std::filesystem::path& data) {
  return {{"APPDATA", (data / "config").string()}};
}

}  // namespace brusk::demo_world
