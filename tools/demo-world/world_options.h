#pragma once
// How the demo world's two stand-ins are started, and what the demo
// launcher's environment adds. scripts/run reads these through
// `brusk-demo-world player|services|brusk-net|launcher-env` and the
// afternoon tour calls them directly, so the world a person plays and the
// one the tour drives are started alike.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brusk::demo_world {

// The demo account; its name is the player's one name everywhere (the
// account, Brusk Net and the game's last character).
inline constexpr std::string_view kDemoMail = "demo@example.invalid";
inline constexpr std::string_view kDemoPassword = "demo-password-1";
inline constexpr std::string_view kDemoName = "Rook";

// About how long the game's package takes to download: long enough to see
// it move and to pause it. The notice and everything else answer at once.
inline constexpr int kDownloadSeconds = 30;

// Where one demo world keeps its things.
struct WorldPlaces {
  std::filesystem::path keys;  // the signing keys and TLS authority (load_or_make_keys)
  std::filesystem::path data;  // the run's data: the services' sign-in keys, Brusk Net's kept world
};

// brusk-stand-in's options: the ports (0 for any free one), the demo
// account, the leaderboard, the fake game's release signed with the keys
// and paced, and the sign-in keys kept in the data folder.
std::vector<std::string> services_options(const WorldPlaces& places, int http_port, int https_port);

// brusk-stand-in-social's options but its port: TLS with the demo world's
// certificate for "localhost", the demo player's world kept in the data
// folder, and the lines already written in the World and LFG rooms.
std::vector<std::string> brusk_net_options(const WorldPlaces& places);

// What the demo launcher's environment adds for the data folder `data`
// (absolute): APPDATA, the roaming application-data folder, in which the
// launcher keeps the key that locks a kept sign-in key. In the data folder,
// "Keep me signed in" holds from one run to the next and deleting the
// folder starts over; no other program on Linux reads it.
std::vector<std::pair<std::string, std::string>> launcher_environment(const std::filesystem::path& data);

}  // namespace brusk::demo_world
