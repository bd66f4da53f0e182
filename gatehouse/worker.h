#pragma once
// The sign-in form's request worker and the app's backend over the shared
// account: each request runs on a thread of its own, checks its input
// locally, makes one account service call with the client lock held, stores
// what a sign-in brings, and sends exactly one result.
#include <cstdint>
#include <optional>

#include "account/account.h"
#include "account/unlocks.h"
#include "gatehouse/form.h"
#include "gatehouse/request.h"

namespace brusk::gatehouse {

// The form's result code for a failed service call of a request kind.
std::uint8_t form_code_for(RequestKind kind, account::ServiceErrorCode error);

// Runs one request to its end and calls `done` once, after every store.
// `unlocks`: where the game's unlocks live, for the sync after a sign-in
// (none: no sync).
void sign_in_worker(SignInRequest request, account::AccountHandle account, SendSignInResult done,
                    const std::optional<account::UnlocksFiles>& unlocks);

// Starts the worker on a detached thread. When no thread can be made it
// says so on standard error and the request ends as Failed.
void start_sign_in_worker(SignInRequest request, account::AccountHandle account, SendSignInResult done,
                          std::optional<account::UnlocksFiles> unlocks);

// The app's backend: one shared reference to the account.
class AccountFormBackend final : public FormBackend {
 public:
  explicit AccountFormBackend(account::AccountHandle account,
                              std::optional<account::UnlocksFiles> unlocks = std::nullopt)
      : account_(std::move(account)), unlocks_(std::move(unlocks)) {}

  std::uint8_t form_key_state() override;
  bool form_invite_only() override;
  bool form_take_mail_sent() override;
  bool form_key_not_saved() override;
  void form_sign_out() override;
  void form_submit(SignInRequest request, SendSignInResult done) override;

  void set_unlocks_files(std::optional<account::UnlocksFiles> unlocks) { unlocks_ = std::move(unlocks); }

 private:
  account::AccountHandle account_;
  std::optional<account::UnlocksFiles> unlocks_;
};

}  // namespace brusk::gatehouse
