#pragma once
// A game folder in the system's temporary folder with the fake game's
// programs in bin/, a signed or plain start plan, and a small pass host that
// records what it was asked.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "tools/fake-game/plan.h"

#include "brusk-pass/pass_host.h"
#include "format/package_path.h"
#include "format/plan.h"
#include "platform/job.h"
#include "platform/process_list.h"
#include "brusk-basics/testing/free_port.h"
#include "brusk-basics/testing/temp_folder.h"

namespace start_test {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
inline std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The temporary stream closes at the end of the statement, so the text is on disk when write
// returns.
inline void write(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

inline std::uint16_t free_port() { return brusk::basics::testing::free_loopback_port(); }

struct GameFolder {
  fs::path root;
  fs::path game;
  fs::path work;
  // Chosen once, so plan_json and plan always name the same port for this folder.
  std::uint16_t port = free_port();

  GameFolder() {
    root = brusk::basics::testing::make_temp_folder("brusk-start-game");
    // Throwing here stops the test before any path below is built on an empty root.
    if (root.empty()) throw std::runtime_error("no temporary folder for the game");
    game = root / "Kalum Brusk Thandrels";
    work = game / "game";
    fs::create_directories(game / "bin");
    fs::create_directories(work);
    fs::copy_file(FAKE_GAME, game / "bin/KalumBruskThandrels.exe");
    fs::copy_file(FAKE_SERVER, game / "bin/brusk-server.exe");
    fs::copy_file(FAKE_LOADING, game / "bin/brusk-loading.exe");
  }
  ~GameFolder() {
    // Anything still running from this folder is a fault of the test; end it
    // so that no process outlives the run.
    for (auto name : {"KalumBruskThandrels.exe", "brusk-server.exe", "brusk-loading.exe"})
      for (const auto& p : brusk::platform::find_processes_by_exe_name(name))
        if (p.image && p.image->string().starts_with(root.string())) brusk::platform::terminate_process(p.pid);
    // Runs after the processes are ended, so none of them still uses the folder's files.
    fs::remove_all(root);
  }

  void behave(std::string_view lines) { write(work / "fake-behaviour.txt", lines); }

  nlohmann::json plan_json() const { return brusk::fake_game::plan_json(port); }

  // value() throws if the fake plan does not parse, which fails the test.
  brusk::format::StartPlan plan() const { return brusk::format::parse_start_plan(plan_json().dump()).value(); }

  // Live processes whose program lies in this folder.
  std::vector<int> live() const {
    std::vector<int> out;
    for (auto name : {"KalumBruskThandrels.exe", "brusk-server.exe", "brusk-loading.exe"})
      for (const auto& p : brusk::platform::find_processes_by_exe_name(name))
        if (p.image && p.image->string().starts_with(root.string())) out.push_back(p.pid);
    return out;
  }
};

class FakePassHost final : public brusk::pass::PassHost {
 public:
  explicit FakePassHost(fs::path folder) : folder_(std::move(folder)) { fs::create_directories(folder_); }
  const fs::path& pass_host_folder() const override { return folder_; }
  void set_world_service(std::optional<std::string>) override {}
  std::expected<brusk::basics::SecretBuffer, std::string> request_world_grant() override {
    std::lock_guard g(lock);
    // Like the keeper: no session until serving has seen the game's start.
    if (serves < session_after_serves) return std::unexpected(std::string(brusk::pass::kWorldSignInNoSession));
    // Counted before the refusal check, so a refused grant still counts.
    ++world_grants;
    if (refuse_world) return std::unexpected(std::string("World sign-in was refused."));
    return brusk::basics::SecretBuffer("world-grant-" + std::to_string(world_grants));
  }
  std::expected<brusk::pass::OnlineGrant, std::string> request_online_grant() override {
    std::lock_guard g(lock);
    // As with world grants, a refused online grant is counted too.
    ++online_grants;
    if (refuse_online) return std::unexpected(std::string("Online sign-in was refused."));
    brusk::pass::OnlineGrant grant;
    grant.grant = brusk::basics::SecretBuffer("online-grant-" + std::to_string(online_grants));
    grant.lobby_code = "ABCD12";
    return grant;
  }
  brusk::pass::PlayPassOutcome issue_play_pass(const brusk::pass::StartNumber& start) override {
    std::lock_guard g(lock);
    issued_for = start.start;
    // Tests can check that this file exists after the start issued a play pass.
    write(folder_ / "play-pass.txt", "pass=test\n");
    return {};
  }
  std::optional<brusk::pass::KeeperNote> serve_game_requests() override {
    std::lock_guard g(lock);
    ++serves;
    // Only the first serve returns a note; later serves return nothing.
    if (serves == 1) return brusk::pass::KeeperNote{brusk::pass::RenewedAgain{}};
    return std::nullopt;
  }
  void end_pass_session() override {
    std::lock_guard g(lock);
    ++ended;
  }
  void set_serving_paused(bool) override {}
  std::vector<std::string> take_keeper_events() override { return {}; }

  // The fields below are public for the tests; they are written from the start thread under this
  // lock.
  std::mutex lock;
  int world_grants = 0, online_grants = 0, serves = 0, ended = 0;
  bool refuse_world = false, refuse_online = false;
  int session_after_serves = 0;
  std::string issued_for;

 private:
  fs::path folder_;
};

}  // namespace start_test
