#pragma once
// The launcher's one shared account object: its version text, the signed-in
// state (`AccountSession`) and the account service client, each of the last
// two behind its own lock. No code holds both locks at once: a request copies
// the key under the session lock, releases it, then takes the client lock.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_api.h"
#include "account/key_store.h"
#include "brusk-basics/secret.h"
#include "brusk-pass/icon.h"

namespace brusk::account {

struct AccountSession {
  explicit AccountSession(std::unique_ptr<KeyStore> store);

  std::optional<SecretBuffer> sign_in_key;  // 64 lower-case hex digits
  bool mail_verified = false;
  bool keep_signed_in = true;
  std::optional<std::string> display_name;
  std::optional<pass::AccountIcon> icon;  // kept over a sign-out
  std::vector<std::string> unlocked_items;
  std::optional<std::filesystem::path> name_file;  // account-name.txt
  std::optional<std::filesystem::path> icon_file;  // account-icon.txt
  std::unique_ptr<KeyStore> key_store;
  std::uint64_t change_count = 1;
  bool refused_not_supported = false;  // the form's "invite only" byte
  bool key_save_failed = false;
};

// The session and its lock, shared by every holder.
struct SharedSession {
  explicit SharedSession(std::unique_ptr<KeyStore> store) : session(std::move(store)) {}
  std::mutex lock;
  AccountSession session;
};
using SessionHandle = std::shared_ptr<SharedSession>;

class Account {
 public:
  Account(std::string version_text, SessionHandle session, std::unique_ptr<AccountClient> client);

  const std::string& version_text() const { return version_text_; }
  const SessionHandle& session() const { return session_; }

  // Runs `work` with the client lock held for its whole run, so requests
  // through one `Account` never overlap. Never call it with the session lock
  // held.
  template <class F>
  decltype(auto) with_client(F&& work) {
    std::lock_guard guard(client_lock_);
    return std::forward<F>(work)(static_cast<AccountClient&>(*client_));
  }

  // Stored by the sign-in worker after a sign-up; taken by the form.
  std::atomic<bool> check_mail_sent{false};

 private:
  std::string version_text_;
  SessionHandle session_;
  std::mutex client_lock_;
  std::unique_ptr<AccountClient> client_;
};
using AccountHandle = std::shared_ptr<Account>;

// ---- session operations (each takes the session lock itself) ---------------

SessionHandle new_account_session(std::unique_ptr<KeyStore> store);
std::optional<SecretBuffer> session_key(SharedSession& s);

struct KeyAndFlags {
  SecretBuffer key;
  bool mail_verified = false;
  bool keep_signed_in = true;
};
std::optional<KeyAndFlags> session_key_and_flags(SharedSession& s);

struct SessionSnapshot {
  std::uint64_t change_count = 0;
  std::optional<KeyAndFlags> key;
};
SessionSnapshot session_snapshot(SharedSession& s);
std::optional<std::string> session_display_name(SharedSession& s);
std::vector<std::string> unlocked_items(SharedSession& s);
void add_unlocks(SharedSession& s, const std::vector<std::string>& ids);
// Sets the icon and writes account-icon.txt.
void set_local_icon(SharedSession& s, const pass::AccountIcon& icon);
void sign_out_local(SharedSession& s);

// ---- with the session lock held by the caller -------------------------------

// Stores a new key; a key that is not 64 lower-case hex digits changes nothing.
void store_sign_in_key(AccountSession& locked, std::string_view key, bool mail_verified,
                       bool keep_signed_in);
// Writes or removes account-name.txt; errors dropped.
void save_account_name(AccountSession& locked);
// Writes account-icon.txt when there is an icon and a file.
std::expected<void, IoError> save_account_icon(AccountSession& locked);

// Reads account-name.txt / account-icon.txt with a small cap; none for a
// missing, linked, oversized or unreadable file.
std::optional<std::string> read_small_state_file(const std::filesystem::path& path);

// ---- requests on behalf of others -------------------------------------------

// Account outcome codes shared with the sign-in form's worker.
using AccountOutcome = std::uint8_t;
std::expected<SecretBuffer, AccountOutcome> fetch_social_pass(Account& account);
// fetch_social_pass, then social-pass.txt written with the pass, or removed.
std::expected<SecretBuffer, AccountOutcome> social_pass_refresh(Account& account);
// The pass, or none on any failure.
std::optional<SecretBuffer> social_pass_for(Account& account);
std::optional<std::string> session_display_name_for(Account& account);

// The returning key when it is 64 lower-case hex digits, else none. `held`
// is the key kept in memory, used when the source gives none; `present`
// receives whether a key was kept (the keeper sets its flag under its lock).
std::optional<SecretBuffer> check_key_hex64(KeySource& source,
                                            const std::optional<SecretBuffer>& held,
                                            const std::function<void(bool)>& present);

}  // namespace brusk::account
