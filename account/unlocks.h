#pragma once
// Brings the game's unlocks and icon requests to the account: reports new
// unlocked items to the service, adds them to the session, and sets the
// account icon locally and on the service.
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "account/account.h"

namespace brusk::account {

// The account's unlocks file and its recorded item ids, by display name
// (the theme and catalog side provides both).
struct UnlocksFiles {
  std::function<std::optional<std::filesystem::path>(std::string_view display_name)> unlocks_path;
  std::function<std::set<std::string>(std::string_view display_name)> read_account_unlocks;
};

// Applies the game's icon request (the unlocks file with ".icon.txt") and
// reports the account's new unlocks. Every failure ends quietly.
void sync_game_unlocks(Account& account, const UnlocksFiles& files);
// The body of the "account-icon" thread.
void icon_choice_worker(AccountHandle account, std::set<std::string> items, pass::AccountIcon icon);
// Sets the icon locally, then on the service when signed in.
void choose_account_icon(Account& account, const pass::AccountIcon& icon);

// Starts "game-icon" (one sync) or "account-icon"; false when the thread
// could not start.
bool start_game_icon_thread(AccountHandle account, UnlocksFiles files);
bool start_icon_choice_thread(AccountHandle account, std::set<std::string> items, pass::AccountIcon icon);

}  // namespace brusk::account
