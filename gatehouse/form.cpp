/*
 * Runs the sign-in form without drawing. submit_request copies the field blocks into a request,
 * wipes the password fields, and hands the request to the backend with a callback tied to a
 * ResultReceiver that it keeps in `pending`. poll_sign_in_results takes that result once, clears
 * `pending`, and moves page, mode and message. form_frame_step picks each frame's drawing from the
 * backend's key state. While `pending` is set, form_busy is true; the enable rules then answer
 * false and the two host_*_sign_in entries do nothing.
 */
#include "gatehouse/form.h"

#include <openssl/crypto.h>

#include "account/sign_up.h"
#include "brusk-pass/form_checks.h"
#include "gatehouse/name_check.h"
#include "gatehouse/worker.h"

namespace brusk::gatehouse {

namespace {

constexpr std::string_view kSignInInviteOnly =
    "Couldn't sign in. Check your e-mail and password. For now only invited players can sign in.";
constexpr std::string_view kAccountMadeMail = "Account made. Now sign in. We also sent a mail to check your address.";
constexpr std::string_view kAccountMade = "Account made. Now sign in.";
constexpr std::string_view kInviteMissing =
    "Kalum Brusk Thandrels is invite-only for now. Sign up with the invite code you were given.";
constexpr std::string_view kInviteRefused =
    "That invite code didn't work. It may be mistyped, used already, too old, or sent to another e-mail.";
constexpr std::string_view kResetSent =
    "If that address has an account, a mail with a code is on its way. The code works for 1 hour.";
constexpr std::string_view kMailChecked = "E-mail checked.";
constexpr std::string_view kMailResent = "If that address has an account waiting to be checked, a new mail is on its way.";
constexpr std::string_view kPasswordChanged = "Password changed. You were signed out everywhere.";

// FormMessage keeps only a view, so every text passed here must outlive the form; the constants
// above are literals.
FormMessage info(std::string_view t) { return {t, MessageKind::Info}; }
FormMessage error(std::string_view t) { return {t, MessageKind::Error}; }
FormMessage problem_message(FormProblem p) { return error(problem_text(p)); }

// A form without a backend counts as signed out.
std::uint8_t key_state(SignInForm& form) { return form.backend ? form.backend->form_key_state() : kSignedOut; }

// An empty text counts as white space only, so an empty invite leaves invite_given false.
bool is_white_space_only(std::string_view text) {
  for (unsigned char c : text)
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) return false;
  return true;
}

// The e-mail check_email gives back, or empty when it does not pass.
std::string checked_or_empty(std::string_view email) {
  auto e = pass::check_email(email);
  return e ? *e : std::string();
}

}  // namespace

// The secret blocks are zeroed explicitly before the members are released, and the toolkit's
// stored edit states of the secret fields are dropped with them.
SignInForm::~SignInForm() {
  password.wipe();
  repeat.wipe();
  mail_code.wipe();
  invite.wipe();
  for (std::string_view key : {"password", "repeat", "invite", "code"}) forget_field_edit_state(key);
  backend.reset();
  pending.reset();
  kit.reset();
}

std::unique_ptr<SignInForm> new_sign_in_form(std::optional<account::AccountHandle> account,
                                             std::optional<account::UnlocksFiles> unlocks) {
  auto form = std::make_unique<SignInForm>();
  // Needs both a handle and a true one; otherwise the form gets no backend and form_frame_step
  // draws nothing.
  if (account && *account) {
    form->backend = std::make_shared<AccountFormBackend>(*account, std::move(unlocks));
    form->account = *account;
  }
  return form;
}

std::unique_ptr<SignInForm> new_sign_in_form_with(std::shared_ptr<FormBackend> backend) {
  auto form = std::make_unique<SignInForm>();
  form->backend = std::move(backend);
  return form;
}

bool form_busy(const SignInForm& form) { return form.pending.has_value(); }

// The e-mail is wiped only once signed in, so a signed-out user keeps the typed address.
void leave_check_mail_page(SignInForm& form) {
  form.page = FormPage::Main;
  form.mail_code.wipe();
  form.mail_checked = false;
  if (key_state(form) != kSignedOut) form.email.wipe();
}

void poll_sign_in_results(SignInForm& form) {
  if (!form.pending) return;
  std::optional<ResultMessage> got = form.pending->try_take();
  if (!got) return;
  form.pending.reset();
  const auto [kind, code] = *got;
  // submit_request already wiped the password fields for these three kinds, so a failure sends
  // focus back to type it again.
  if (code != kDone && (kind == RequestKind::SignIn || kind == RequestKind::SignUp || kind == RequestKind::SetPassword))
    form.focus_password = true;

  const bool done = code == kDone;
  // The code is read as a FormProblem only for the comparisons below; unmatched codes go to the
  // generic text at the end.
  const auto problem = static_cast<FormProblem>(code);
  switch (kind) {
    case RequestKind::SignIn:
      if (done) {
        form.create_mode = false;
        // An unchecked e-mail leads to the CheckMail page unless a sign-up already found that no
        // check mail was sent.
        if (form.backend && form.backend->form_key_state() == kKeyUnchecked && !form.mail_check_off) {
          form.page = FormPage::CheckMail;
          form.mail_checked = false;
          form.check_mail_text = kCheckMailText;
        } else {
          form.email.wipe();
        }
        form.message.reset();
        return;
      }
      if (problem == FormProblem::InviteOnly) {
        form.message = error(kSignInInviteOnly);
        return;
      }
      break;
    case RequestKind::SignUp:
      if (done) {
        const bool mail_sent = form.backend && form.backend->form_take_mail_sent();
        // With no mail sent, the later sign-in skips the CheckMail page.
        if (!mail_sent) form.mail_check_off = true;
        form.create_mode = false;
        form.invite.wipe();
        form.message = info(mail_sent ? kAccountMadeMail : kAccountMade);
        return;
      }
      if (problem == FormProblem::InviteOnly) {
        // invite_given was recorded at submit, after which the invite block was wiped, so it still
        // tells a refused code from a missing one.
        form.message = error(form.invite_given ? kInviteRefused : kInviteMissing);
        return;
      }
      break;
    case RequestKind::AskReset:
      if (done) {
        // The NewPassword page opens whether or not the address has an account, matching the
        // neutral message.
        form.page = FormPage::NewPassword;
        form.message = info(kResetSent);
        return;
      }
      break;
    case RequestKind::Verify:
      if (done) {
        form.mail_checked = true;
        form.mail_code.wipe();
        form.message = info(kMailChecked);
        return;
      }
      break;
    case RequestKind::AskVerify:
      if (done) {
        form.message = info(kMailResent);
        return;
      }
      // The server does no mail check, so the page is left and no message is shown.
      if (problem == FormProblem::NoMailCheck) {
        form.mail_check_off = true;
        if (form.page == FormPage::CheckMail) leave_check_mail_page(form);
        form.message.reset();
        return;
      }
      break;
    case RequestKind::SetPassword:
      if (done) {
        form.page = FormPage::Main;
        form.mail_code.wipe();
        form.message = info(kPasswordChanged);
        return;
      }
      break;
  }
  // Every failure not handled above ends here, with the text for its code.
  form.message = error(problem_text(code));
}

FrameStep form_frame_step(SignInForm& form) {
  if (!form.backend) return FrameStep::DrawNothing;
  // Signed in: only a CheckMail page is still drawn; otherwise the form is finished.
  if (form.backend->form_key_state() != kSignedOut)
    return form.page == FormPage::CheckMail ? FrameStep::DrawCheckMail : FrameStep::Done;
  // A CheckMail page left open after signing out falls back to Main, with the code and the checked
  // flag cleared.
  if (form.page == FormPage::CheckMail) {
    form.page = FormPage::Main;
    form.mail_code.wipe();
    form.mail_checked = false;
  }
  return form.page == FormPage::NewPassword ? FrameStep::DrawNewPassword : FrameStep::DrawMain;
}

// ---- actions -------------------------------------------------------------

void wipe_password_fields(SignInForm& form) {
  form.password.wipe();
  form.repeat.wipe();
  forget_field_edit_state("password");
  forget_field_edit_state("repeat");
}

bool submit_request(SignInForm& form, RequestKind kind) {
  if (!form.backend) return false;
  // A refused sign-up returns false before any field is copied or wiped.
  if (kind == RequestKind::SignUp && (!form.sign_up_offered || (form.terms_link && !form.terms_agreed))) return false;

  // Copies are taken before the password fields are wiped; the secrets go into SecretBuffers.
  std::string email(form.email.view());
  SecretBuffer mail_code(form.mail_code.view());
  SecretBuffer invite(form.invite.view());
  std::string player_name(form.player_name.view());
  if (kind == RequestKind::SignUp) form.invite_given = !is_white_space_only(form.invite.view());

  SecretBuffer password, repeat;
  // Only kinds that send a password copy and wipe the password fields; AskReset, Verify and
  // AskVerify leave them as typed.
  if (kind == RequestKind::SignIn || kind == RequestKind::SignUp || kind == RequestKind::SetPassword) {
    password = SecretBuffer(form.password.view());
    repeat = SecretBuffer(form.repeat.view());
    wipe_password_fields(form);
  }

  SignInRequest request;
  switch (kind) {
    case RequestKind::SignIn:
      // Keeping the sign-in needs both the user's choice and the offer.
      request = SignInReq{std::move(email), std::move(password), form.keep_signed_in && form.keep_offered};
      break;
    case RequestKind::SignUp:
      request = SignUpReq{std::move(email), std::move(password), std::move(repeat), std::move(invite),
                          std::move(player_name), form.adult};
      break;
    case RequestKind::AskReset:
      request = AskResetReq{std::move(email)};
      break;
    case RequestKind::Verify:
      request = VerifyReq{std::move(mail_code)};
      break;
    case RequestKind::AskVerify:
      request = AskVerifyReq{std::move(email)};
      break;
    case RequestKind::SetPassword:
      request = SetPasswordReq{std::move(email), std::move(mail_code), std::move(password), std::move(repeat)};
      break;
  }

  ResultReceiver receiver;
  // The callback is bound to the receiver before the receiver moves into `pending`, where
  // poll_sign_in_results reads it.
  SendSignInResult callback(receiver, kind);
  form.backend->form_submit(std::move(request), std::move(callback));
  form.pending = std::move(receiver);
  form.message.reset();
  // The copies that did not go into the request are SecretBuffers and wipe
  // themselves as they go out of scope here.
  return true;
}

void press_create_account(SignInForm& form) {
  // Create mode opens only where sign-up is offered; the stale repeat text is wiped either way.
  form.create_mode = form.sign_up_offered;
  form.repeat.wipe();
  forget_field_edit_state("repeat");
  form.message.reset();
}

void press_back_to_sign_in(SignInForm& form) {
  form.create_mode = false;
  form.repeat.wipe();
  forget_field_edit_state("repeat");
  form.message.reset();
}

void press_new_password_back(SignInForm& form) {
  form.message.reset();
  wipe_password_fields(form);
  leave_check_mail_page(form);
}

void press_leave_check_mail(SignInForm& form) {
  form.message.reset();
  leave_check_mail_page(form);
}

void press_show_hide(SignInForm& form) { form.show_password = !form.show_password; }

void host_show_sign_in(SignInForm& form) {
  if (form_busy(form) || !form.create_mode) return;
  form.create_mode = false;
  form.repeat.wipe();
  forget_field_edit_state("repeat");
  form.message.reset();
}

void host_reopen_sign_in(SignInForm& form) {
  // Does nothing while busy or when the mode already matches the offer.
  if (form_busy(form) || form.create_mode == form.sign_up_offered) return;
  form.create_mode = form.sign_up_offered;
  form.repeat.wipe();
  forget_field_edit_state("repeat");
  form.message.reset();
}

void host_sign_out(SignInForm& form) {
  if (form.backend) form.backend->form_sign_out();
  form.message.reset();
}

bool form_wants_tall_card(SignInForm& form) {
  if (form.page == FormPage::Main) return form.create_mode;
  // On CheckMail the tall card is wanted only while signed out in create mode.
  if (form.page == FormPage::CheckMail) return form.create_mode && key_state(form) == kSignedOut;
  return false;
}

std::string_view form_title(SignInForm& form) {
  if (form.page == FormPage::NewPassword) return "New password";
  if (form.page == FormPage::CheckMail && form.backend && form.backend->form_key_state() != kSignedOut)
    return "Check your e-mail";
  return form.create_mode ? "Make an account" : "Sign in";
}

// ---- enable rules and the message line -----------------------------------

bool has_mail_code(std::string_view pasted) {
  auto code = account::code_from_mail_text(pasted);
  if (!code) return false;
  // The whole block is cleansed, not just the code's length, before the copy goes.
  OPENSSL_cleanse(code->data(), code->capacity());
  return true;
}

bool form_ready(const SignInForm& form) {
  if (form_busy(form)) return false;
  // Sign-in mode needs only a valid e-mail and some password. Create mode also needs credentials
  // that pass, the adult box, a name of good shape that is not blocked, and agreed terms when a
  // terms page exists.
  if (!form.create_mode) return pass::check_email(form.email.view()).has_value() && !form.password.empty();
  if (!account::check_credentials(form.email.view(), form.password.view(), form.repeat.view())) return false;
  if (!form.adult) return false;
  auto name = pass::player_name_shape(form.player_name.view());
  if (!name || !check_player_name(*name)) return false;
  return !form.terms_link || form.terms_agreed;
}

bool forgot_enabled(const SignInForm& form) {
  return !form_busy(form) && pass::check_email(form.email.view()).has_value();
}

bool check_enabled(const SignInForm& form) {
  return !form_busy(form) && has_mail_code(form.mail_code.view());
}

bool send_again_enabled(const SignInForm& form) { return forgot_enabled(form); }

// The first problem in the order name, e-mail, password, repeat wins. With a bad e-mail and a
// differing repeat, the e-mail's problem is shown.
std::optional<FormMessage> main_page_message(const SignInForm& form) {
  if (form.create_mode && !form.player_name.empty()) {
    auto name = pass::player_name_shape(form.player_name.view());
    if (!name) return problem_message(FormProblem::NameShape);
    if (!check_player_name(*name)) return problem_message(FormProblem::NameBlocked);
  }
  auto email = pass::check_email(form.email.view());
  if (!form.email.empty() && !email) return problem_message(email.error());
  if (form.create_mode && !form.password.empty()) {
    // A failing e-mail is replaced by an empty string, so the password is still judged.
    auto p = pass::check_password(form.password.view(), email ? *email : std::string());
    if (!p) return problem_message(p.error());
  }
  if (form.create_mode && !form.repeat.empty() && form.repeat.view() != form.password.view())
    return problem_message(FormProblem::PasswordsDiffer);
  return form.message;
}

std::optional<FormProblem> new_password_problem(const SignInForm& form) {
  // An empty password reports nothing, so the line falls back to the form's message.
  if (form.password.empty()) return std::nullopt;
  auto p = pass::check_password(form.password.view(), checked_or_empty(form.email.view()));
  if (!p) return p.error();
  if (!form.repeat.empty() && form.repeat.view() != form.password.view()) return FormProblem::PasswordsDiffer;
  return std::nullopt;
}

std::optional<FormMessage> new_password_message(const SignInForm& form) {
  if (auto p = new_password_problem(form)) return problem_message(*p);
  return form.message;
}

bool set_password_enabled(const SignInForm& form) {
  // new_password_problem accepts an empty repeat, so equality is also required here; "abc" against
  // an empty repeat stays disabled.
  return !form_busy(form) && has_mail_code(form.mail_code.view()) &&
         !form.password.empty() && !new_password_problem(form) && form.repeat.view() == form.password.view();
}

}  // namespace brusk::gatehouse
