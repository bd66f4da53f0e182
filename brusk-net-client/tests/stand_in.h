#pragma once
// Starts the social stand-in on a free port of 127.0.0.1 for one test and
// stops it afterwards.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/stand-in/stand_in_process.h"

#ifndef BRUSK_STAND_IN_SOCIAL
#error "BRUSK_STAND_IN_SOCIAL names the stand-in program"
#endif

namespace brusk::net_client::testing {

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/brusk-social-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Brusk Net's stand-in with `args`; its port is the one it says.
class StandIn : public stand_in::StandInProcess {
 public:
  explicit StandIn(std::vector<std::string> args) : StandInProcess(BRUSK_STAND_IN_SOCIAL, std::move(args)) {}
  int port() const { return ws_port; }
};

inline std::string write_script(const std::filesystem::path& folder, const std::string& name,
                                const std::vector<std::string>& steps) {
  auto path = folder / name;
  std::ofstream out(path);
  for (const auto& s : steps) out << s << "\n";
  return path.string();
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace brusk::net_client::testing
