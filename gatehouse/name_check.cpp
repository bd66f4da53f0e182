/*
 * Keeps one process-wide name check, guarded by a mutex, that tests can replace; when it is empty,
 * names go to the chat guard's list.
 */
#include "gatehouse/name_check.h"

#include <mutex>

#include "brusk-chat-guard/names.h"

namespace brusk::gatehouse {

namespace {
std::mutex& check_lock() {
  static std::mutex m;
  return m;
}
PlayerNameCheck& current_check() {
  static PlayerNameCheck check;
  return check;
}
}  // namespace

void set_player_name_check(PlayerNameCheck check) {
  std::lock_guard guard(check_lock());
  current_check() = std::move(check);
}

bool check_player_name(std::string_view trimmed_name) {
  PlayerNameCheck check;
  {
    std::lock_guard guard(check_lock());
    // The check is copied under the lock and called after the lock is released, so a slow check
    // never holds the lock.
    check = current_check();
  }
  return check ? check(trimmed_name) : chat_guard::check_player_name(trimmed_name);
}

}  // namespace brusk::gatehouse
