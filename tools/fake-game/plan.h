#pragma once
// The start plan that tests sign for a game folder of the fake programs:
// everything in bin/, the world server on the given port of this PC.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace brusk::fake_game {

inline nlohmann::json plan_json(std::uint16_t port) {
  return {
      {"format", 1},
      {"work_dir", "game"},
      {"account", {{"program", "bin/brusk-server.exe"}, {"args", {"new-player"}}, {"login_file", "login.txt"}}},
      {"server",
       {{"program", "bin/brusk-server.exe"},
        {"args", {"--port", std::to_string(port)}},
        {"ready_port", port},
        {"ready_timeout_sec", 10},
        {"stdout", "game/server-log.txt"},
        {"stderr", "game/server-errors.txt"}}},
      {"game",
       {{"program", "bin/KalumBruskThandrels.exe"},
        {"stdout", "game/KalumBruskThandrels-log.txt"},
        {"stderr", "game/KalumBruskThandrels-errors.txt"},
        {"loaded_line", "loading screen: cleared"},
        {"refused_marker", "KBT_ORIGINAL_DATA_REFUSED:"}}},
      {"settings",
       {{{"name", "BRUSK_HOST"}, {"value_of", "server_address"}, {"to", "game"}},
        {{"name", "BRUSK_CHAR"}, {"value_of", "account_name"}}}},
  };
}

}  // namespace brusk::fake_game
