/*
 * Brings the game's icon choice and unlocked items to the account. sync_game_unlocks reads a
 * one-line icon request beside the display name's unlocks file and removes it. It checks the id
 * against the known icon items, reports unlocks the session lacks, then sets the icon. The thread
 * starters run this, or the given items and icon, on a detached thread with a name.
 */
#include "account/unlocks.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "brusk-basics/files.h"
#include "net/text_rules.h"

namespace brusk::account {
namespace {

// Reports the ids that the session lacks; adds them once the service took them.
void report_new_unlocks(Account& account, const std::set<std::string>& items) {
  auto known = unlocked_items(*account.session());
  std::vector<std::string> fresh;
  // `fresh` keeps the set's ascending order.
  for (const auto& id : items)  // ascending
    if (std::find(known.begin(), known.end(), id) == known.end()) fresh.push_back(id);
  if (fresh.empty()) return;
  auto key = session_key(*account.session());
  // Without a session key nothing is reported.
  if (!key) return;
  auto done = account.with_client([&](AccountClient& c) { return c.report_unlocks({key->view(), fresh}); });
  key.reset();
  // Ids join the session only after the service accepts them; after a failure they stay missing
  // and are reported on the next sync.
  if (done) add_unlocks(*account.session(), fresh);
}

template <class F>
bool start_named(const char* name, F body) {
  try {
    // Constructing the thread throws std::system_error when it cannot start, which is caught
    // below.
    std::jthread([name, body = std::move(body)]() mutable {
      // Linux limits thread names to 15 characters; "game-icon" and "account-icon" fit.
      pthread_setname_np(pthread_self(), name);
      body();
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "%s not started (%s)\n", name, e.code().message().c_str());
    return false;
  }
}

}  // namespace

void sync_game_unlocks(Account& account, const UnlocksFiles& files) {
  auto name = session_display_name(*account.session());
  if (!name || !files.unlocks_path) return;
  auto path = files.unlocks_path(*name);
  if (!path || path->extension() != ".txt") return;
  std::filesystem::path request = *path;
  // "name.txt" becomes "name.icon.txt"; only ".txt" paths are accepted above.
  request.replace_extension("icon.txt");
  auto text = basics::read_file_capped(request, 4096, true);
  if (!text) return;
  (void)basics::remove_file_if_present(request);
  std::string_view id = net::trim_ascii(*text);
  auto icons = pass::icon_item_ids();
  if (id.empty() || std::find(icons.begin(), icons.end(), id) == icons.end()) return;
  auto icon = pass::parse_account_icon("icon:" + std::string(id));
  if (!icon) return;
  std::set<std::string> items;
  // With no reader, `items` stays empty and nothing is reported.
  if (files.read_account_unlocks) items = files.read_account_unlocks(*name);
  report_new_unlocks(account, items);
  choose_account_icon(account, *icon);
}

void icon_choice_worker(AccountHandle account, std::set<std::string> items, pass::AccountIcon icon) {
  report_new_unlocks(*account, items);
  choose_account_icon(*account, icon);
}

void choose_account_icon(Account& account, const pass::AccountIcon& icon) {
  set_local_icon(*account.session(), icon);
  auto key = session_key(*account.session());
  if (!key) return;
  std::string text = pass::account_icon_text(icon);
  (void)account.with_client([&](AccountClient& c) { return c.set_icon({key->view(), text}); });
}

bool start_game_icon_thread(AccountHandle account, UnlocksFiles files) {
  return start_named("game-icon", [account = std::move(account), files = std::move(files)] {
    sync_game_unlocks(*account, files);
  });
}

bool start_icon_choice_thread(AccountHandle account, std::set<std::string> items, pass::AccountIcon icon) {
  return start_named("account-icon", [account = std::move(account), items = std::move(items), icon] {
    icon_choice_worker(account, items, icon);
  });
}

}  // namespace brusk::account
