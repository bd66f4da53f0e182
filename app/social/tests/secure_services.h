#pragma once
// What the journeys over a secure Brusk Net share: the account service and
// Brusk Net's stand-in over TLS with a test authority the launcher trusts,
// and the frames the stand-in recorded.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/journey.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-protocol/client_message.h"

namespace brusk::app::journey::secure {

// A message as the stand-in records it.
inline std::string hex_of(const protocol::ClientMessage& m) {
  return basics::hex_lower(protocol::write_client_message(m));
}

// Recorded frames a line each, for a failure's message.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// How often the stand-in recorded the frame `hex`.
inline std::size_t times_sent(const std::filesystem::path& record, const std::string& hex) {
  const auto all = recorded_frames(record);
  return static_cast<std::size_t>(std::count(all.begin(), all.end(), hex));
}

// The account service and Brusk Net's stand-in (with `net_args`, recording
// into `record`) over TLS, and the options of a launcher that trusts them.
// `problem` says what did not start.
struct SecureServices {
  basics::testing::TempDir scratch;
  std::filesystem::path record, tls;
  std::unique_ptr<stand_in::StandInProcess> service, net;
  Options options;
  std::string problem;

  SecureServices(const char* name, const DemoAccount& account, std::vector<std::string> net_args)
      : scratch(name), record(scratch.path / "record"), tls(scratch.path / "tls") {
    std::filesystem::create_directories(record);
    std::filesystem::create_directories(tls);
    if (!make_localhost_authority(tls)) {
      problem = "the test authority could not be made";
      return;
    }
    const std::vector<std::string> certificate{"--cert", (tls / "cert.pem").string(), "--key",
                                               (tls / "key.pem").string()};
    std::vector<std::string> service_args{"--tls-port", "0"};
    service_args.insert(service_args.end(), certificate.begin(), certificate.end());
    service = start_account_service(account, service_args);
    if (!service->running() || service->https_port <= 0) {
      problem = "the secure account service did not start";
      return;
    }
    net_args.insert(net_args.end(), certificate.begin(), certificate.end());
    net_args.insert(net_args.end(), {"--record", record.string()});
    net = start_social_stand_in(net_args);
    if (net->ws_port <= 0) {
      problem = "Brusk Net's stand-in did not start";
      return;
    }
    options.args = {"-service", "https://localhost:" + std::to_string(service->https_port) + "/"};
    options.env["SSL_CERT_FILE"] = (tls / "ca.pem").string();
    options.env["BRUSK_TEXT_RECORDS"] = "1";
    reach_brusk_net(options, *net);
  }
};

}  // namespace brusk::app::journey::secure
