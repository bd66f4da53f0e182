#pragma once
// The account side of start-up: the three clients (the pass keeper's, the
// shared account's and the live board's), the key stores, the session with
// its saved name and icon, the process-wide account cell and the
// "game-icon" and "live-board" threads.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account/account.h"
#include "account/unlocks.h"

namespace brusk::account {

// The three clients start-up makes from the same addresses.
struct AccountClients {
  std::unique_ptr<AccountClient> keeper;   // the pass keeper's
  std::unique_ptr<AccountClient> account;  // the shared account's
  std::unique_ptr<AccountClient> board;    // the "live-board" thread's
};

// A refused address gives its message, for "The launcher could not start: {}.".
std::expected<AccountClients, std::string> new_account_clients(const std::optional<std::string>& service,
                                                               const std::optional<std::string>& notice);

struct AccountSetupInput {
  std::optional<std::string> service;  // "-service"; the built-in address when absent
  std::optional<std::string> notice;   // "-notice"
  std::filesystem::path pass_folder;
  std::optional<std::filesystem::path> user_root;
  UnlocksFiles unlocks;
  bool start_threads = true;
};

struct AccountSetup {
  AccountHandle account;
  std::unique_ptr<AccountClient> keeper_client;
  std::unique_ptr<KeySource> returning_keys;
  bool saved_sign_in = false;
  // Left for the caller to start the "live-board" thread with, once
  // features.json has been read (set_up_account_with only).
  std::unique_ptr<AccountClient> board_client;
};

// The key stores, the session with its saved name and icon, the
// process-wide account and (with start_threads) the "game-icon" thread, over
// clients already made; the addresses of `input` are not looked at.
AccountSetup set_up_account_with(const AccountSetupInput& input, AccountClients clients);

// All of it from the addresses, the "live-board" thread too (with
// start_threads). A refused address gives its message.
std::expected<AccountSetup, std::string> set_up_account(const AccountSetupInput& input);

// The process-wide account, set once at start-up before any window opens.
void set_process_account(AccountHandle account);
AccountHandle process_account();

}  // namespace brusk::account
