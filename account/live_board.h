#pragma once
// The "live-board" thread: every 60 seconds it asks the service for the
// features board and the news through a client of its own, replaces the
// process-wide board, and rewrites features.json and news.json in the pass
// folder when their text changed.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account/account_api.h"

namespace brusk::account {

class LiveBoard {
 public:
  LiveBoard(std::filesystem::path pass_folder, std::unique_ptr<AccountApi> client);
  // One cycle: features, then news.
  void cycle();
  const std::optional<std::string>& last_features() const { return last_features_; }
  const std::optional<std::string>& last_news() const { return last_news_; }

 private:
  std::filesystem::path pass_folder_;
  std::unique_ptr<AccountApi> client_;
  std::optional<std::string> last_features_;
  std::optional<std::string> last_news_;
};

inline constexpr std::chrono::seconds kLiveBoardPeriod{60};

// Starts the thread (detached; it runs until the process ends). A thread
// that cannot start is reported on standard error as
// "live board not started ({})" and the launcher runs on without it.
bool start_live_board(std::filesystem::path pass_folder, std::unique_ptr<AccountApi> client);

// Reads features.json text into the process-wide board at start-up; a text
// the board reader refuses leaves the board as it was.
void load_features_board(std::string_view text);

}  // namespace brusk::account
