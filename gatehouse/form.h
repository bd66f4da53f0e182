#pragma once
// The sign-in form's whole state, its pages and modes, the interface through
// which it reaches the account side, and the form logic that needs no
// drawing: applying results, the controls' actions, the enable rules and the
// message line's choice.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "account/account.h"
#include "account/unlocks.h"
#include "gatehouse/fixed_text.h"
#include "gatehouse/links.h"
#include "gatehouse/problems.h"
#include "gatehouse/request.h"
#include "look/kit.h"

namespace brusk::gatehouse {

enum class FormPage : std::uint8_t { Main = 0, CheckMail = 1, NewPassword = 2 };
enum class MessageKind : std::uint8_t { Info = 0, Error = 1 };

struct FormMessage {
  std::string_view text;  // always one of the form's fixed texts
  MessageKind kind = MessageKind::Info;
  friend bool operator==(const FormMessage&, const FormMessage&) = default;
};

// Key states of `form_key_state`.
inline constexpr std::uint8_t kKeyUnchecked = 0;
inline constexpr std::uint8_t kKeyChecked = 1;
inline constexpr std::uint8_t kSignedOut = 2;

// The account side as the form sees it. Lives on the interface thread only.
class FormBackend {
 public:
  virtual ~FormBackend() = default;
  // 2 signed out; else 1 when the account's e-mail is checked, 0 when not.
  virtual std::uint8_t form_key_state() = 0;
  virtual bool form_invite_only() = 0;
  // Reads and clears the "a check mail was sent" flag of the last sign-up.
  virtual bool form_take_mail_sent() = 0;
  virtual bool form_key_not_saved() = 0;
  virtual void form_sign_out() = 0;
  // Runs the request on a worker of its own; the callback gets its result.
  virtual void form_submit(SignInRequest request, SendSignInResult done) = 0;
};

inline constexpr std::string_view kCheckMailText =
    "E-mail not checked yet. Open the link in the mail or paste the code here.";

// Field blocks: room for the character limit in UTF-8 plus the final NUL.
// The invite code has no character limit of its own; 1023 bytes is far
// beyond any code.
struct SignInForm {
  std::optional<ResultReceiver> pending;
  std::optional<look::LookKit> kit;
  FixedText<254 * 4 + 1> email;
  FixedText<128 * 4 + 1> password;
  FixedText<128 * 4 + 1> repeat;
  FixedText<24 * 4 + 1> player_name;
  FixedText<1024> invite;
  FixedText<2048 * 4 + 1> mail_code;
  std::optional<FormMessage> message;
  std::string_view check_mail_text = kCheckMailText;
  std::shared_ptr<FormBackend> backend;
  // This build's pages (gatehouse/links.h); without a terms page the form
  // asks for no agreement.
  std::optional<std::string_view> terms_link = terms_of_service_link();
  std::optional<std::string_view> privacy_link = privacy_notice_link();
  float scale = 1.0f;
  bool create_mode = false;
  bool sign_up_offered = true;
  bool keep_offered = true;
  bool terms_agreed = false;
  bool invite_given = false;
  bool adult = false;
  bool show_password = false;
  bool keep_signed_in = true;
  bool mail_checked = false;
  bool mail_check_off = false;
  bool focus_password = false;
  FormPage page = FormPage::Main;
  std::optional<account::AccountHandle> account;
  // The sign-in pair's width measured on the last frame, for centring.
  float pair_width = 0;
  // The toolkit's text edit owner at the end of the last frame.
  std::uint32_t last_edit_id = 0;

  SignInForm() = default;
  SignInForm(const SignInForm&) = delete;
  SignInForm& operator=(const SignInForm&) = delete;
  // Wipes the secrets first, then lets the rest go; a worker still running
  // then sends into a closed channel.
  ~SignInForm();
};

// With an account: the backend over it (the worker of gatehouse/worker.h);
// `unlocks` lets a sign-in bring the game's unlocks to the account.
std::unique_ptr<SignInForm> new_sign_in_form(std::optional<account::AccountHandle> account,
                                             std::optional<account::UnlocksFiles> unlocks = std::nullopt);
// With any backend (none: the form is never drawn).
std::unique_ptr<SignInForm> new_sign_in_form_with(std::shared_ptr<FormBackend> backend);

bool form_busy(const SignInForm& form);

// Applies a finished result; never waits.
void poll_sign_in_results(SignInForm& form);
void leave_check_mail_page(SignInForm& form);

// What a frame of the form does after polling, before drawing.
enum class FrameStep : std::uint8_t { DrawNothing, Done, DrawCheckMail, DrawMain, DrawNewPassword };
// Steps 2-4 of a frame: may leave a signed-out CheckMail page.
FrameStep form_frame_step(SignInForm& form);

// ---- actions -------------------------------------------------------------

// The submit routine. Returns false when a sign-up is refused up front.
bool submit_request(SignInForm& form, RequestKind kind);
void press_create_account(SignInForm& form);
void press_back_to_sign_in(SignInForm& form);      // create-account mode
void press_new_password_back(SignInForm& form);    // NewPassword page
void press_leave_check_mail(SignInForm& form);     // "Later" and "Continue"
void press_show_hide(SignInForm& form);
// The host's entries.
void host_show_sign_in(SignInForm& form);
void host_reopen_sign_in(SignInForm& form);
void host_sign_out(SignInForm& form);
// The host's wish for the tall card, and the card's title.
bool form_wants_tall_card(SignInForm& form);
std::string_view form_title(SignInForm& form);

// Zeroes both password blocks and forgets the text edits' stored states
// (cursor and undo) of the two password fields.
void wipe_password_fields(SignInForm& form);
// Forgets the toolkit's stored edit state of the form's field `key`; a no-op
// without a toolkit context.
void forget_field_edit_state(std::string_view key);
// After the text edit moved from a secret field to another one, zeroes what
// the new owner's buffers and undo records may still hold beyond its text.
void scrub_edit_state(SignInForm& form);
// Whether the pasted text holds a mail code; the code copy is wiped.
bool has_mail_code(std::string_view pasted);

// ---- enable rules and the message line -----------------------------------

bool form_ready(const SignInForm& form);
bool forgot_enabled(const SignInForm& form);
bool check_enabled(const SignInForm& form);
bool send_again_enabled(const SignInForm& form);
bool set_password_enabled(const SignInForm& form);
// The message line of the Main page: the first local problem, else the
// form's message.
std::optional<FormMessage> main_page_message(const SignInForm& form);
std::optional<FormProblem> new_password_problem(const SignInForm& form);
std::optional<FormMessage> new_password_message(const SignInForm& form);

inline constexpr std::string_view kFormId = "brusk-sign-in";

}  // namespace brusk::gatehouse
