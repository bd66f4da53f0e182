/*
 * Keeps features.json and news.json in the pass folder current from the account service. A
 * detached thread calls cycle once every kLiveBoardPeriod for as long as the process runs, and
 * each cycle fetches the feature board and news. A file is written only when its text changed
 * since the last successful write. The feature board also replaces the shared board cell, which
 * load_features_board can fill from saved text.
 */
#include "account/live_board.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "brusk-pass/folder.h"

namespace brusk::account {

LiveBoard::LiveBoard(std::filesystem::path pass_folder, std::unique_ptr<AccountApi> client)
    : pass_folder_(std::move(pass_folder)), client_(std::move(client)) {}

void LiveBoard::cycle() {
  // Skips text identical to the last written copy and remembers text only after its write
  // succeeds, so a failed write is tried again next cycle.
  auto keep = [this](std::optional<std::string>& last, std::string_view name, std::string text) {
    if (last && *last == text) return;
    if (pass::write_pass_folder_file(pass_folder_, name, text)) last = std::move(text);
  };
  if (auto board = client_->features()) {
    std::string text = board_json(*board);
    // The board cell is replaced even when the file text is unchanged or its write fails.
    replace_board(std::move(*board));
    keep(last_features_, "features.json", std::move(text));
  }
  if (auto feed = client_->news()) keep(last_news_, "news.json", news_feed_json(*feed));
}

bool start_live_board(std::filesystem::path pass_folder, std::unique_ptr<AccountApi> client) {
  try {
    // The thread owns its board state; it touches no global but the board
    // cell, which is never destroyed.
    std::jthread([board = std::make_shared<LiveBoard>(std::move(pass_folder), std::move(client))] {
      pthread_setname_np(pthread_self(), "live-board");
      for (;;) {
        board->cycle();
        std::this_thread::sleep_for(kLiveBoardPeriod);
      }
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    std::string words = e.code().message();
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
    std::fprintf(stderr, "live board not started (%s)\n", words.c_str());
    return false;
  }
}

// Text that does not parse leaves the current board as it is.
void load_features_board(std::string_view text) {
  if (auto board = parse_board(text)) replace_board(std::move(*board));
}

}  // namespace brusk::account
