/*
 * Builds the account side of start-up from one service address and an optional notice address. It
 * makes three separate clients, key stores and a session: file-backed under the user root when
 * there is one, memory-only without one. It also fills a process-wide account cell. set_up_account
 * makes the clients and hands them to set_up_account_with, which leaves the board client in its
 * result. set_up_account then passes that client to the live board thread. The cell keeps only the
 * first account given to it.
 */
#include "account/account_setup.h"

#include <mutex>

#include "account/live_board.h"
#include "account/service_settings.h"
#include "brusk-basics/user_folder.h"
#include "brusk-pass/form_checks.h"

namespace brusk::account {
namespace {

struct AccountCell {
  std::mutex lock;
  AccountHandle account;
};
AccountCell& cell() {
  static auto* c = new AccountCell;  // never destroyed: threads may read it at exit
  return *c;
}

}  // namespace

// The cell is filled only while it is empty; once it holds an account, every later call changes
// nothing.
void set_process_account(AccountHandle account) {
  std::lock_guard guard(cell().lock);
  if (!cell().account) cell().account = std::move(account);
}

AccountHandle process_account() {
  std::lock_guard guard(cell().lock);
  return cell().account;
}

std::expected<AccountClients, std::string> new_account_clients(const std::optional<std::string>& service_given,
                                                               const std::optional<std::string>& notice_given) {
  const std::string service = service_given ? *service_given : std::string(built_in_service_address());
  std::optional<std::string_view> notice;
  if (notice_given) notice = *notice_given;
  AccountClients clients;
  // Each slot gets its own client built from the same addresses; the first refusal returns its
  // message, and any clients already made are dropped along with `clients`.
  for (auto* slot : {&clients.keeper, &clients.account, &clients.board}) {
    auto client = new_account_client(service, notice);
    if (!client) return std::unexpected(client.error());
    *slot = std::move(*client);
  }
  return clients;
}

AccountSetup set_up_account_with(const AccountSetupInput& input, AccountClients clients) {
  AccountSetup out;
  std::unique_ptr<KeyStore> store;
  // Without a user root, both the returning-key source and the key store live only in memory, so
  // nothing is read from or written to disk.
  if (input.user_root) {
    out.returning_keys = key_file_source(*input.user_root / "returning-key.dat");
    store = key_file_store(*input.user_root / "account-key.dat");
  } else {
    out.returning_keys = memory_key_source();
    store = memory_key_store();
  }
  SessionHandle session = new_account_session(std::move(store));
  {
    std::lock_guard guard(session->lock);
    AccountSession& s = session->session;
    // Reports whether the freshly made session already holds a sign-in key.
    out.saved_sign_in = s.sign_in_key.has_value();
    if (input.user_root) {
      s.name_file = *input.user_root / "account-name.txt";
      // The saved name is read only when a key is held, while the icon is read in every case,
      // since an icon is kept over a sign-out.
      if (s.sign_in_key)
        if (auto text = read_small_state_file(*s.name_file)) s.display_name = pass::player_name_shape(*text);
      s.icon_file = *input.user_root / "account-icon.txt";
      if (auto text = read_small_state_file(*s.icon_file)) s.icon = pass::parse_account_icon(*text);
    }
  }
  out.account = std::make_shared<Account>(std::string(basics::kLauncherVersion), session, std::move(clients.account));
  out.keeper_client = std::move(clients.keeper);
  out.board_client = std::move(clients.board);
  // If another account was set earlier, this setup still returns its own account, but the
  // process-wide cell keeps pointing at the first.
  set_process_account(out.account);
  if (input.start_threads) start_game_icon_thread(out.account, input.unlocks);
  return out;
}

std::expected<AccountSetup, std::string> set_up_account(const AccountSetupInput& input) {
  auto clients = new_account_clients(input.service, input.notice);
  if (!clients) return std::unexpected(clients.error());
  AccountSetup out = set_up_account_with(input, std::move(*clients));
  // The board client is moved into the thread only here, so the returned `out.board_client` is
  // null afterwards.
  if (input.start_threads) start_live_board(input.pass_folder, std::move(out.board_client));
  return out;
}

}  // namespace brusk::account
