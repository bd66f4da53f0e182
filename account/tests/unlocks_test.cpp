#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "account/unlocks.h"
#include "brusk-basics/hex.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::account {
namespace {

namespace fs = std::filesystem;

class AccountFlows : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<stand_in::StandInProcess>(BRUSK_STAND_IN, std::vector<std::string>{"--demo-account", "hero@example.com:a long password:Hero"});
    ASSERT_TRUE(service_->running());
    root_ = fs::temp_directory_path() / ("account-flows-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "unlocks");
    auto client = new_account_client("http://127.0.0.1:" + std::to_string(service_->http_port), std::nullopt);
    ASSERT_TRUE(client);
    auto session = new_account_session(memory_key_store());
    session->session.icon_file = root_ / "account-icon.txt";
    account_ = std::make_shared<Account>("0.2.0", session, std::move(*client));
    // Each name maps to unlocks/<name>.txt, so the display name HERO set in sign_in yields the
    // request file HERO.icon.txt.
    files_.unlocks_path = [this](std::string_view name) -> std::optional<fs::path> {
      return root_ / "unlocks" / (std::string(name) + ".txt");
    };
    // The game's unlocks are whatever game_unlocks_ holds at call time.
    files_.read_account_unlocks = [this](std::string_view) { return game_unlocks_; };
  }
  void TearDown() override { fs::remove_all(root_); }

  void sign_in() {
    auto answer = account_->with_client([](AccountClient& c) { return c.sign_in({"hero@example.com", "a long password", "0.2.0"}); });
    ASSERT_TRUE(answer);
    std::lock_guard guard(account_->session()->lock);
    // The session lock is held while the key and display name are stored.
    store_sign_in_key(account_->session()->session, answer->key.view(), answer->verified, false);
    account_->session()->session.display_name = "HERO";
  }
  int requests_to(std::string_view path) {
    int n = 0;
    for (const auto& h : nlohmann::json::parse(service_->body_of("GET", "/control/requests"))) {
      auto bytes = basics::hex_decode(h.get<std::string>());
      std::string raw(bytes->begin(), bytes->end());
      // Matches the path anywhere in the raw request bytes.
      if (raw.find(path) != std::string::npos) ++n;
    }
    return n;
  }

  std::unique_ptr<stand_in::StandInProcess> service_;
  fs::path root_;
  AccountHandle account_;
  UnlocksFiles files_;
  std::set<std::string> game_unlocks_;
};

TEST_F(AccountFlows, GameIconRequestAndUnlocks) {
  const fs::path request = root_ / "unlocks" / "HERO.icon.txt";
  // Signed out: nothing happens, the request stays.
  std::ofstream(request) << "boss_ashfield\n";
  // With no key stored, sync leaves the request file in place.
  sync_game_unlocks(*account_, files_);
  EXPECT_TRUE(fs::exists(request));

  sign_in();
  game_unlocks_ = {"well", "crate_wood"};
  sync_game_unlocks(*account_, files_);
  EXPECT_FALSE(fs::exists(request));
  // Unlocks come back sorted, and the chosen icon is written to the icon file with its icon:
  // prefix.
  EXPECT_EQ(unlocked_items(*account_->session()), (std::vector<std::string>{"crate_wood", "well"}));
  std::ifstream icon_file(root_ / "account-icon.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(icon_file), {}), "icon:boss_ashfield");
  EXPECT_EQ(requests_to("/v1/account/unlocks"), 1);
  EXPECT_EQ(requests_to("/v1/account/icon"), 1);

  // Known unlocks: no report, the icon is still chosen. Unknown or wrongly
  // spelled ids are consumed without effect.
  std::ofstream(request) << "boss_gloamwood";
  // With nothing new unlocked, no report is sent, but the icon request still goes out.
  sync_game_unlocks(*account_, files_);
  EXPECT_EQ(requests_to("/v1/account/unlocks"), 1);
  EXPECT_EQ(requests_to("/v1/account/icon"), 2);
  // Upper-case, unknown and empty ids are each consumed with no icon request.
  for (const char* bad : {"BOSS_ASHFIELD", "barrel_oak", ""}) {
    std::ofstream(request) << bad;
    sync_game_unlocks(*account_, files_);
    EXPECT_FALSE(fs::exists(request)) << bad;
  }
  EXPECT_EQ(requests_to("/v1/account/icon"), 2);

  // A refused report leaves the list as it was; the icon is still applied.
  service_->request("POST", "/control/script",
                    R"({"raw":"HTTP/1.1 503 X\r\nContent-Length: 16\r\n\r\n{\"error\":\"busy\"}"})");
  game_unlocks_.insert("scarecrow");
  // With the 503 scripted, the report fails and the local list keeps its two items, while the icon
  // request still goes out.
  icon_choice_worker(account_, game_unlocks_, *pass::parse_account_icon("icon:boss_cairnmoor"));
  EXPECT_EQ(unlocked_items(*account_->session()).size(), 2u);
  EXPECT_EQ(requests_to("/v1/account/icon"), 3);
}

TEST_F(AccountFlows, SocialPassOutcomes) {
  // Signed out, the call fails with 17 before any request.
  EXPECT_EQ(fetch_social_pass(*account_).error(), 17);
  sign_in();
  EXPECT_TRUE(fetch_social_pass(*account_));
  service_->request("POST", "/control/script",
                    R"({"raw":"HTTP/1.1 403 X\r\nContent-Length: 18\r\n\r\n{\"error\":\"banned\"}"})");
  // banned gives 15 and drops the stored key.
  EXPECT_EQ(fetch_social_pass(*account_).error(), 15);
  EXPECT_FALSE(session_key(*account_->session()));
  sign_in();
  service_->request("POST", "/control/script",
                    R"({"raw":"HTTP/1.1 400 X\r\nContent-Length: 25\r\n\r\n{\"error\":\"not-supported\"}"})");
  // not-supported gives 11, sets the session flag and keeps the key.
  EXPECT_EQ(fetch_social_pass(*account_).error(), 11);
  EXPECT_TRUE(account_->session()->session.refused_not_supported);
  EXPECT_TRUE(session_key(*account_->session()));
}

}  // namespace
}  // namespace brusk::account
