/*
 * Carries out the account form's requests (sign-in, sign-up, reset and verification mail, mail
 * verification, new password) on a detached thread and reports one byte per request. Each `run_*`
 * step first checks its input locally, then calls the service through `Account::with_client`,
 * wipes its secrets, and updates the shared session under its lock. Service errors become form
 * codes through `kErrorTable`, which has one row per error code and one column per request kind.
 * `AccountFormBackend` reads that session state for the form and sends submissions to the worker.
 */
#include "gatehouse/worker.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <array>
#include <cstdio>
#include <system_error>
#include <thread>

#include "account/sign_up.h"
#include "brusk-pass/form_checks.h"
#include "brusk-pass/icon.h"
#include "gatehouse/name_check.h"
#include "gatehouse/problems.h"

namespace brusk::gatehouse {

namespace {

using account::ServiceErrorCode;

// Columns: SignIn and SignUp, AskReset, Verify, AskVerify, SetPassword.
constexpr std::array<std::array<std::uint8_t, 5>, 17> kErrorTable = {{
    {28, 28, 19, 28, 24},  // 0 bad-request
    {8, 8, 18, 8, 18},     // 1 bad-proof
    {28, 28, 28, 28, 28},  // 2 proof-reused
    {11, 12, 11, 22, 23},  // 3 not-supported
    {28, 28, 28, 28, 28},  // 4 signed-in-elsewhere
    {28, 28, 28, 28, 28},  // 5 session-ended
    {16, 16, 16, 16, 16},  // 6 update-needed
    {15, 15, 15, 15, 15},  // 7 banned
    {10, 21, 20, 21, 21},  // 8 busy
    {14, 14, 14, 14, 14},  // 9 store-unavailable
    {14, 14, 14, 14, 14},  // 10 internal
    {28, 28, 28, 28, 28},  // 11 world-full
    {28, 28, 28, 28, 28},  // 12 world-down
    {28, 28, 28, 28, 28},  // 13 sign-in-again
    {28, 28, 28, 28, 28},  // 14 not-entitled: no request of the form gets it
    {13, 13, 13, 13, 13},  // 15 no connection
    {14, 14, 14, 14, 14},  // 16 no usable answer
}};

// Sign-in and sign-up share column 0. An enum value outside the switch also falls back to column
// 0.
std::size_t column_of(RequestKind kind) {
  switch (kind) {
    case RequestKind::SignIn:
    case RequestKind::SignUp: return 0;
    case RequestKind::AskReset: return 1;
    case RequestKind::Verify: return 2;
    case RequestKind::AskVerify: return 3;
    case RequestKind::SetPassword: return 4;
  }
  return 0;
}

// Accepts only exactly 64 lowercase hex digits, so uppercase digits or any other length are
// rejected.
bool is_key_text(std::string_view key) {
  if (key.size() != 64) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Sets the flag that `form_invite_only` reports back to the form.
void mark_invite_only(account::Account& account) {
  auto& shared = *account.session();
  std::lock_guard guard(shared.lock);
  shared.session.refused_not_supported = true;
}

// Only the not-supported error (3) on sign-in, sign-up or verify marks the account as invite-only.
// The two e-mail-only requests map the error without setting the flag.
std::uint8_t failure(RequestKind kind, ServiceErrorCode error, account::Account& account) {
  if (error == 3 && (kind == RequestKind::SignIn || kind == RequestKind::SignUp || kind == RequestKind::Verify))
    mark_invite_only(account);
  return form_code_for(kind, error);
}

// Strips ASCII white space from both ends. Text made only of white space becomes empty.
std::string_view trim_white_space(std::string_view text) {
  auto white = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && white(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && white(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The e-mail check's error value is returned as the form code itself. The password is moved into a
// local buffer so that it can be cleared as soon as the service has answered.
std::uint8_t run_sign_in(SignInReq& r, account::Account& account, const std::optional<account::UnlocksFiles>& unlocks) {
  auto email = pass::check_email(r.email);
  if (!email) return static_cast<std::uint8_t>(email.error());
  SecretBuffer password = std::move(r.password);
  auto answer = account.with_client([&](account::AccountClient& client) {
    return client.sign_in({*email, password.view(), account.version_text()});
  });
  password.clear();
  if (!answer) return failure(RequestKind::SignIn, answer.error(), account);
  // A key that is not well-formed text is never stored, and the request reports the service as
  // down.
  if (!is_key_text(answer->key.view())) return code_of(FormProblem::ServiceDown);  // the answer's key wipes itself

  auto& shared = *account.session();
  bool has_key = false;
  {
    std::lock_guard guard(shared.lock);
    account::AccountSession& s = shared.session;
    // Storing may leave no key. The display name is replaced and saved only when a key was stored.
    account::store_sign_in_key(s, answer->key.view(), answer->verified, r.keep);
    if (s.sign_in_key) {
      s.display_name = answer->display_name ? pass::player_name_shape(*answer->display_name) : std::nullopt;
      account::save_account_name(s);
    }
    has_key = s.sign_in_key.has_value();
  }
  // An icon that does not parse is ignored, and the result of saving it is not checked. Neither
  // changes the outcome.
  if (answer->icon) {
    if (auto icon = pass::parse_account_icon(*answer->icon)) {
      std::lock_guard guard(shared.lock);
      shared.session.icon = *icon;
      (void)account::save_account_icon(shared.session);
    }
  }
  {
    std::lock_guard guard(shared.lock);
    shared.session.unlocked_items = answer->unlocks;
  }
  answer->key.clear();
  // The game unlocks are synced after the session lock is released.
  if (unlocks) account::sync_game_unlocks(account, *unlocks);
  // Succeeds only if the session now holds a key, even though the service answered.
  return has_key ? kDone : code_of(FormProblem::Failed);
}

// The local checks run in a fixed order (credentials, adult, name shape, blocked name), and the
// first one that fails decides the code.
std::uint8_t run_sign_up(SignUpReq& r, account::Account& account) {
  auto email = account::check_credentials(r.email, r.password.view(), r.repeat.view());
  if (!email) return static_cast<std::uint8_t>(email.error());
  if (!r.adult) return code_of(FormProblem::NotAdult);
  auto name = pass::player_name_shape(r.player_name);
  if (!name) return code_of(FormProblem::NameShape);
  if (!check_player_name(*name)) return code_of(FormProblem::NameBlocked);
  SecretBuffer password(r.password.view());
  SecretBuffer invite(trim_white_space(r.invite.view()));
  auto answer = account.with_client([&](account::AccountClient& client) {
    return client.sign_up({*email, password.view(), account.version_text(), invite.view(), *name, true});
  });
  password.clear();
  invite.clear();
  if (!answer) return failure(RequestKind::SignUp, answer.error(), account);
  // Stored for `form_take_mail_sent`, which reads and clears it once.
  account.check_mail_sent.store(*answer);
  return kDone;
}

std::uint8_t run_email_only(RequestKind kind, const std::string& text, account::Account& account) {
  auto email = pass::check_email(text);
  if (!email) return static_cast<std::uint8_t>(email.error());
  auto answer = account.with_client([&](account::AccountClient& client) {
    return kind == RequestKind::AskReset ? client.ask_reset(*email) : client.ask_verify_mail(*email);
  });
  return answer ? kDone : failure(kind, answer.error(), account);
}

// The parsed code is copied into a self-wiping buffer, and the temporary string is cleansed over
// its whole capacity, not just its length.
std::uint8_t run_verify(VerifyReq& r, account::Account& account) {
  auto code = account::code_from_mail_text(r.code.view());
  if (!code) return code_of(FormProblem::NotACode);
  SecretBuffer copy(*code);
  OPENSSL_cleanse(code->data(), code->capacity());
  auto answer = account.with_client([&](account::AccountClient& client) { return client.verify_mail(copy.view()); });
  copy.clear();
  r.code.clear();
  if (!answer) return failure(RequestKind::Verify, answer.error(), account);
  auto& shared = *account.session();
  std::lock_guard guard(shared.lock);
  // The verified flag is set only while a sign-in key is held.
  if (shared.session.sign_in_key) shared.session.mail_verified = true;
  return kDone;
}

std::uint8_t run_set_password(SetPasswordReq& r, account::Account& account) {
  auto code = account::code_from_mail_text(r.code.view());
  if (!code) return code_of(FormProblem::NotACode);
  SecretBuffer code_copy(*code);
  OPENSSL_cleanse(code->data(), code->capacity());
  // The e-mail only serves the password check here; one that does not pass
  // is no problem.
  auto email = pass::check_email(r.email);
  // A failing e-mail is checked as an empty string. The password check comes before the repeat
  // comparison, so a weak password is reported first.
  auto checked = pass::check_password(r.password.view(), email ? *email : std::string());
  if (!checked) return static_cast<std::uint8_t>(checked.error());
  if (r.password.view() != r.repeat.view()) return code_of(FormProblem::PasswordsDiffer);
  SecretBuffer password(r.password.view());
  auto answer = account.with_client(
      [&](account::AccountClient& client) { return client.set_password({code_copy.view(), password.view()}); });
  password.clear();
  code_copy.clear();
  // Maps the error directly instead of through `failure`, so not-supported here never marks the
  // account invite-only.
  if (!answer) return form_code_for(RequestKind::SetPassword, answer.error());
  // The service signed the account out everywhere; so does this PC.
  account::sign_out_local(*account.session());
  return kDone;
}

}  // namespace

// Error codes at or above the table's 17 rows give Failed. For example, error 8 on AskReset reads
// row 8, column 1, which is 21.
std::uint8_t form_code_for(RequestKind kind, account::ServiceErrorCode error) {
  if (error >= kErrorTable.size()) return code_of(FormProblem::Failed);
  return kErrorTable[error][column_of(kind)];
}

void sign_in_worker(SignInRequest request, account::AccountHandle account, SendSignInResult done,
                    const std::optional<account::UnlocksFiles>& unlocks) {
  // Starts as Failed, so a thrown exception still reports Failed through `done`.
  std::uint8_t result = code_of(FormProblem::Failed);
  try {
    result = std::visit(
        [&](auto& r) -> std::uint8_t {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, SignInReq>) return run_sign_in(r, *account, unlocks);
          else if constexpr (std::is_same_v<R, SignUpReq>) return run_sign_up(r, *account);
          else if constexpr (std::is_same_v<R, AskResetReq>) return run_email_only(RequestKind::AskReset, r.email, *account);
          else if constexpr (std::is_same_v<R, VerifyReq>) return run_verify(r, *account);
          else if constexpr (std::is_same_v<R, AskVerifyReq>) return run_email_only(RequestKind::AskVerify, r.email, *account);
          else return run_set_password(r, *account);
        },
        request);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sign-in request failed (%s)\n", e.what());
  }
  // The request's secrets are SecretBuffers: they wipe themselves as the
  // request goes, before the account reference is released.
  request = AskResetReq{};
  done(result);
  account.reset();
}

void start_sign_in_worker(SignInRequest request, account::AccountHandle account, SendSignInResult done,
                          std::optional<account::UnlocksFiles> unlocks) {
  try {
    std::jthread([request = std::move(request), account = std::move(account), done = std::move(done),
                  unlocks = std::move(unlocks)]() mutable {
      // `unlocks` is passed by reference into the lambda's own copy, which lives as long as the
      // thread.
      sign_in_worker(std::move(request), std::move(account), std::move(done), unlocks);
    }).detach();
  } catch (const std::system_error& e) {
    // The callback went with the thread's arguments: the request ends as
    // Failed and the form is usable again.
    std::fprintf(stderr, "%s\n", fmt::format("sign-in worker could not start ({})", e.what()).c_str());
  }
}

// Three states: no key, a key with a verified mail, or a key whose mail is not yet verified.
std::uint8_t AccountFormBackend::form_key_state() {
  auto key = account::session_key_and_flags(*account_->session());
  if (!key) return kSignedOut;
  return key->mail_verified ? kKeyChecked : kKeyUnchecked;
}

bool AccountFormBackend::form_invite_only() {
  auto& shared = *account_->session();
  std::lock_guard guard(shared.lock);
  return shared.session.refused_not_supported;
}

// Reads and clears the flag in one atomic step, so each sent mail is reported once.
bool AccountFormBackend::form_take_mail_sent() { return account_->check_mail_sent.exchange(false); }

bool AccountFormBackend::form_key_not_saved() {
  auto& shared = *account_->session();
  std::lock_guard guard(shared.lock);
  return shared.session.key_save_failed;
}

void AccountFormBackend::form_sign_out() { account::sign_out_local(*account_->session()); }

void AccountFormBackend::form_submit(SignInRequest request, SendSignInResult done) {
  // Passes a copy of the account handle, which keeps the account alive until the worker releases
  // it.
  start_sign_in_worker(std::move(request), account_, std::move(done), unlocks_);
}

}  // namespace brusk::gatehouse
