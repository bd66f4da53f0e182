#pragma once
// Starts the social stand-in on a free port of 127.0.0.1 for one test and
// stops it afterwards.
#include <openssl/ssl.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "brusk-basics/testing/temp_folder.h"
#include "brusk-net-client/social_link.h"
#include "tools/stand-in/stand_in_process.h"

#ifndef BRUSK_STAND_IN_SOCIAL
#error "BRUSK_STAND_IN_SOCIAL names the stand-in program"
#endif

namespace brusk::net_client::testing {

using TempFolder = basics::testing::TempDir;

// Brusk Net's stand-in with `args`; its port is the one it says.
class StandIn : public stand_in::StandInProcess {
 public:
  explicit StandIn(std::vector<std::string> args) : StandInProcess(BRUSK_STAND_IN_SOCIAL, std::move(args)) {}
  int port() const { return ws_port; }
};

// A test authority for "localhost", made by the stand-in: the options that
// serve Brusk Net with its certificate, and a TLS configuration that trusts
// it (or one that trusts nothing).
class TestAuthority {
 public:
  TestAuthority()
      : made_(std::system((std::string(BRUSK_STAND_IN_SOCIAL) + " --make-test-authority " + dir_.path.string() +
                           " localhost").c_str()) == 0) {}
  bool made() const { return made_; }
  std::vector<std::string> serving() const {
    return {"--cert", (dir_.path / "cert.pem").string(), "--key", (dir_.path / "key.pem").string()};
  }
  TlsConfigProvider trusting(bool with_ca = true) const {
    return [with_ca, ca = (dir_.path / "ca.pem").string()](std::string_view) {
      std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
      if (with_ca) SSL_CTX_load_verify_locations(ctx.get(), ca.c_str(), nullptr);
      return ctx;
    };
  }

 private:
  TempFolder dir_;
  bool made_;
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
