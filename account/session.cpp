/*
 * Keeps the account session that several threads share. A SharedSession pairs an AccountSession
 * with a mutex, and the functions taking a SharedSession copy out or change the key, flags, name,
 * unlocks and icon under that mutex. The functions taking an AccountSession directly take no lock,
 * so their callers must already hold s.lock, as sign_out_local does. Each change of sign-in key
 * bumps change_count, so a caller holding an older snapshot can tell that the key moved. Small
 * state files are written through a temporary file and are skipped when the file or its folder is
 * a link.
 */
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "account/account.h"
#include "brusk-basics/files.h"
#include "brusk-pass/folder.h"
#include "brusk-pass/text.h"

namespace brusk::account {
namespace {

// "permission denied": the kind of an I/O error in words.
std::string error_kind_words(const IoError& e) {
  // A code of 0 means the error carries its own text. The first letter is lowered to fit inside
  // "(...)": "Permission denied" becomes "permission denied".
  std::string text = e.code ? std::string(std::strerror(e.code)) : e.own_text;
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Written whole through a temporary file; a linked file or folder is left
// alone.
std::expected<void, IoError> write_state_file(const std::filesystem::path& path, std::string_view bytes) {
  // Only the file itself and its immediate folder are checked for being links.
  if (basics::is_link(path) || basics::is_link(path.parent_path()))
    return std::unexpected(IoError{EACCES, "the file or its folder is a link"});
  std::filesystem::path tmp = path;
  // Appended piece by piece: "." + a string makes g++ 12 at -O3 warn of an
  // overlapping copy that cannot happen (GCC bug 105329).
  tmp += ".";
  // The random hex part gives each write its own temporary name beside the target.
  tmp += pass::random_hex32();
  tmp += ".tmp";
  return basics::write_file_atomically(path, tmp, bytes);
}

// Removal is silent both when it is skipped for a link and when it fails.
void remove_state_file(const std::filesystem::path& path) {
  if (basics::is_link(path) || basics::is_link(path.parent_path())) return;
  (void)basics::remove_file_if_present(path);
}

}  // namespace

AccountSession::AccountSession(std::unique_ptr<KeyStore> store) : key_store(std::move(store)) {}

Account::Account(std::string version_text, SessionHandle session, std::unique_ptr<AccountClient> client)
    : version_text_(std::move(version_text)), session_(std::move(session)), client_(std::move(client)) {}

SessionHandle new_account_session(std::unique_ptr<KeyStore> store) {
  auto shared = std::make_shared<SharedSession>(std::move(store));
  // The stored key is loaded once, at creation. Without a key store the session starts signed out.
  if (shared->session.key_store) shared->session.sign_in_key = shared->session.key_store->load();
  return shared;
}

std::optional<SecretBuffer> session_key(SharedSession& s) {
  std::lock_guard guard(s.lock);
  return s.session.sign_in_key;
}

std::optional<KeyAndFlags> session_key_and_flags(SharedSession& s) {
  std::lock_guard guard(s.lock);
  if (!s.session.sign_in_key) return std::nullopt;
  return KeyAndFlags{*s.session.sign_in_key, s.session.mail_verified, s.session.keep_signed_in};
}

SessionSnapshot session_snapshot(SharedSession& s) {
  std::lock_guard guard(s.lock);
  // change_count and the key are read under the same lock, so a snapshot never pairs a new key
  // with an old count.
  SessionSnapshot snap{s.session.change_count, std::nullopt};
  if (s.session.sign_in_key)
    snap.key = KeyAndFlags{*s.session.sign_in_key, s.session.mail_verified, s.session.keep_signed_in};
  return snap;
}

std::optional<std::string> session_display_name(SharedSession& s) {
  std::lock_guard guard(s.lock);
  if (!s.session.sign_in_key) return std::nullopt;
  return s.session.display_name;
}

std::vector<std::string> unlocked_items(SharedSession& s) {
  std::lock_guard guard(s.lock);
  return s.session.unlocked_items;
}

void add_unlocks(SharedSession& s, const std::vector<std::string>& ids) {
  std::lock_guard guard(s.lock);
  auto& list = s.session.unlocked_items;
  // Duplicates are dropped and the first-seen order is kept. Each id costs a linear scan of the
  // list.
  for (const auto& id : ids)
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

void set_local_icon(SharedSession& s, const pass::AccountIcon& icon) {
  std::lock_guard guard(s.lock);
  s.session.icon = icon;
  (void)save_account_icon(s.session);
}

void sign_out_local(SharedSession& s) {
  std::lock_guard guard(s.lock);
  AccountSession& a = s.session;
  if (a.key_store) a.key_store->erase();
  ++a.change_count;
  a.sign_in_key.reset();  // the buffer wipes itself
  a.key_save_failed = false;
  a.display_name.reset();
  // The key was just reset, so save_account_name removes the name file.
  save_account_name(a);
}

void store_sign_in_key(AccountSession& a, std::string_view key, bool mail_verified, bool keep_signed_in) {
  // Text that is not key text changes nothing: not the store, not the flags, not change_count.
  if (!is_key_text(key)) return;
  if (keep_signed_in) {
    // Without a key store a keep-signed-in key counts as saved.
    auto saved = a.key_store ? a.key_store->save(key) : std::expected<void, IoError>{};
    if (!saved) {
      std::fprintf(stderr, "account key not saved (%s)\n", error_kind_words(saved.error()).c_str());
      a.key_save_failed = true;
    } else {
      a.key_save_failed = false;
    }
  } else {
    if (a.key_store) a.key_store->erase();
    a.key_save_failed = false;
  }
  // The key is taken for this run even when saving it failed; key_save_failed records that
  // failure.
  ++a.change_count;
  a.sign_in_key = SecretBuffer(key);
  a.mail_verified = mail_verified;
  a.keep_signed_in = keep_signed_in;
  // This clears the flag that fetch_social_pass sets on error code 3, so a new key is tried
  // afresh.
  a.refused_not_supported = false;
}

void save_account_name(AccountSession& a) {
  if (!a.name_file) return;
  // The name is kept on disk only for a kept, signed-in session that has a name. In every other
  // case any old name file is removed.
  if (a.sign_in_key && a.keep_signed_in && a.display_name) {
    (void)write_state_file(*a.name_file, *a.display_name);
  } else {
    remove_state_file(*a.name_file);
  }
}

std::expected<void, IoError> save_account_icon(AccountSession& a) {
  if (!a.icon_file || !a.icon) return {};
  return write_state_file(*a.icon_file, pass::account_icon_text(*a.icon));
}

std::optional<std::string> read_small_state_file(const std::filesystem::path& path) {
  // Files over 1024 bytes are not read.
  auto text = basics::read_file_capped(path, 1024, true);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::expected<SecretBuffer, AccountOutcome> fetch_social_pass(Account& account) {
  auto key = session_key(*account.session());
  // With no key the service is not asked at all.
  if (!key) return std::unexpected(AccountOutcome{17});
  auto answer = account.with_client([&](AccountClient& client) { return client.social_pass(key->view()); });
  // The local copy of the key is dropped right after the call.
  key.reset();  // wiped
  if (answer) return std::move(*answer);
  // Codes 1 and 7 also sign out locally before answering. Code 3 marks the session
  // refused_not_supported under its lock. Codes without a case all map to one catch-all outcome.
  switch (answer.error()) {
    case 1:
      sign_out_local(*account.session());
      return std::unexpected(AccountOutcome{8});
    case 3: {
      auto& s = *account.session();
      std::lock_guard guard(s.lock);
      s.session.refused_not_supported = true;
      return std::unexpected(AccountOutcome{11});
    }
    case 6: return std::unexpected(AccountOutcome{16});
    case 7:
      sign_out_local(*account.session());
      return std::unexpected(AccountOutcome{15});
    case 8: return std::unexpected(AccountOutcome{10});
    case 9:
    case 10:
    case 16: return std::unexpected(AccountOutcome{14});
    case 15: return std::unexpected(AccountOutcome{13});
    default: return std::unexpected(AccountOutcome{28});
  }
}

std::expected<SecretBuffer, AccountOutcome> social_pass_refresh(Account& account) {
  auto pass = fetch_social_pass(account);
  // On any failure the pass file is cleared rather than left holding an old pass.
  if (pass) (void)pass::write_social_pass(pass->view());
  else (void)pass::write_social_pass(std::nullopt);
  return pass;
}

std::optional<SecretBuffer> social_pass_for(Account& account) {
  auto pass = fetch_social_pass(account);
  if (!pass) return std::nullopt;
  return std::move(*pass);
}

std::optional<std::string> session_display_name_for(Account& account) {
  return session_display_name(*account.session());
}

// The key source is read first, and the held key is used only when the source has none. A key that
// is not key text is dropped, and present is told whether a usable key remains.
std::optional<SecretBuffer> check_key_hex64(KeySource& source, const std::optional<SecretBuffer>& held,
                                            const std::function<void(bool)>& present) {
  std::optional<SecretBuffer> key = source.load();
  if (!key && held) key = *held;
  if (key && !is_key_text(key->view())) key.reset();
  if (present) present(key.has_value());
  return key;
}

}  // namespace brusk::account
