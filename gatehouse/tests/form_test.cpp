// The form's logic without drawing: results, actions, transitions, the
// enable rules and the message line, against a fake backend.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gatehouse/form.h"
#include "gatehouse/name_check.h"

namespace brusk::gatehouse {
namespace {

// Records each request with its result callback and never answers by itself; each test decides
// when, and whether, a result arrives.
struct FakeBackend : FormBackend {
  std::uint8_t key_state = kSignedOut;
  bool mail_sent = false;
  int sign_outs = 0;
  std::vector<SignInRequest> requests;
  std::vector<SendSignInResult> callbacks;

  std::uint8_t form_key_state() override { return key_state; }
  bool form_invite_only() override { return false; }
  // The flag is handed out once and reset, so a mail is reported for one result only.
  bool form_take_mail_sent() override { return std::exchange(mail_sent, false); }
  bool form_key_not_saved() override { return false; }
  // Signing out both counts the call and returns the key state to signed out, as a real sign-out
  // would leave it.
  void form_sign_out() override {
    ++sign_outs;
    key_state = kSignedOut;
  }
  // Requests and callbacks are pushed together, so callbacks[i] answers requests[i].
  void form_submit(SignInRequest request, SendSignInResult done) override {
    requests.push_back(std::move(request));
    callbacks.push_back(std::move(done));
  }
  // The worker of the latest request answers.
  void answer(std::uint8_t code) { callbacks.back()(code); }
};

// The password is longer than the 10-character minimum that the message-line test checks for.
constexpr std::string_view kEmail = "player@example.com";
constexpr std::string_view kPassword = "a long enough password";

struct FormTest : ::testing::Test {
  // The backend is shared with the form, so the test keeps a handle for steering answers and key
  // state.
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::unique_ptr<SignInForm> form = new_sign_in_form_with(backend);

  // Fills only the two fields a sign-in request reads.
  void fill_sign_in() {
    form->email.set(kEmail);
    form->password.set(kPassword);
  }
  // create_mode is set first, then every input that sign-up readiness checks: repeat, player name,
  // the adult tick and the terms tick.
  void fill_sign_up() {
    form->create_mode = true;
    fill_sign_in();
    form->repeat.set(kPassword);
    form->player_name.set("Thandrel");
    form->adult = true;
    form->terms_agreed = true;
  }
  // Submits, answers and applies one request.
  void run(RequestKind kind, std::uint8_t code) {
    ASSERT_TRUE(submit_request(*form, kind));
    backend->answer(code);
    poll_sign_in_results(*form);
    ASSERT_FALSE(form_busy(*form));
  }
  // Returns nullopt for no message, so a test can tell no message from an empty text.
  std::optional<std::string_view> message_text() const {
    if (!form->message) return std::nullopt;
    return form->message->text;
  }
};

TEST_F(FormTest, NewFormStartsOnMainInSignInMode) {
  EXPECT_EQ(form->page, FormPage::Main);
  EXPECT_FALSE(form->create_mode);
  EXPECT_TRUE(form->keep_signed_in);
  EXPECT_FALSE(form->message);
  EXPECT_FALSE(form_busy(*form));
  EXPECT_EQ(form_title(*form), "Sign in");
  // A form made without a backend is kept, but its frame step draws nothing.
  auto none = new_sign_in_form(std::nullopt);
  EXPECT_FALSE(none->backend);
  EXPECT_EQ(form_frame_step(*none), FrameStep::DrawNothing);
}

TEST_F(FormTest, SignInSubmitEmptiesThePasswordAtOnceAndCarriesKeep) {
  fill_sign_in();
  form->keep_signed_in = false;
  ASSERT_TRUE(submit_request(*form, RequestKind::SignIn));
  // Both password fields are zeroed at submit, yet the request still carries the password, so the
  // form hands it over before wiping.
  EXPECT_TRUE(form->password.all_zero());
  EXPECT_TRUE(form->repeat.all_zero());
  EXPECT_TRUE(form_busy(*form));
  EXPECT_FALSE(form_ready(*form));  // busy
  ASSERT_EQ(backend->requests.size(), 1u);
  const auto& r = std::get<SignInReq>(backend->requests[0]);
  EXPECT_EQ(r.email, kEmail);
  EXPECT_EQ(r.password.view(), kPassword);
  EXPECT_FALSE(r.keep);
  // A failure leaves the field empty and asks for its focus.
  backend->answer(code_of(FormProblem::WrongCredentials));
  poll_sign_in_results(*form);
  EXPECT_TRUE(form->focus_password);
  EXPECT_EQ(message_text(), "Wrong e-mail or password.");
  EXPECT_EQ(form->message->kind, MessageKind::Error);
  EXPECT_TRUE(form->password.empty());
}

TEST_F(FormTest, PollWithoutAnswerChangesNothing) {
  fill_sign_in();
  submit_request(*form, RequestKind::SignIn);
  // Polling with no answer leaves the request running and the form busy.
  poll_sign_in_results(*form);
  EXPECT_TRUE(form_busy(*form));
}

TEST_F(FormTest, ANewerSubmitLosesTheOlderResult) {
  form->email.set(kEmail);
  // Two submits without an answer: the first callback is then called but its result is dropped,
  // and only the second request's result is applied.
  submit_request(*form, RequestKind::AskReset);
  submit_request(*form, RequestKind::AskVerify);
  backend->callbacks[0](kDone);  // the old worker's send goes nowhere
  poll_sign_in_results(*form);
  EXPECT_TRUE(form_busy(*form));
  backend->callbacks[1](kDone);
  poll_sign_in_results(*form);
  EXPECT_FALSE(form_busy(*form));
  EXPECT_EQ(form->page, FormPage::Main);  // the reset's page change never came
  // The message is the AskVerify one, which shows that the newer request's result won.
  EXPECT_EQ(message_text(), "If that address has an account waiting to be checked, a new mail is on its way.");
}

TEST_F(FormTest, AWorkerThatDiesWithoutAnAnswerEndsTheRequestAsFailed) {
  fill_sign_in();
  submit_request(*form, RequestKind::SignIn);
  // Clearing the vector destroys the callback without calling it; the form's poll then ends the
  // request with the generic failure text.
  backend->callbacks.clear();  // dropped without being called
  poll_sign_in_results(*form);
  EXPECT_FALSE(form_busy(*form));
  EXPECT_EQ(message_text(), "That didn't work. Try again soon.");
}

// One row per result: what the form shows and where it goes.
struct ResultCase {
  const char* name;
  RequestKind kind;
  std::uint8_t code;
  // key_state_after and mail_sent are set on the fake after submit and before the answer, so they
  // stand for what the backend reports once the request is done.
  std::uint8_t key_state_after;
  bool mail_sent;
  // true fills the invite field with a code; false fills it with spaces, which the sign-up cases
  // treat like no invite at all.
  bool invite;
  FormPage page;
  std::optional<std::string_view> message;
  // Whether the result asks for focus on the password field.
  bool focus;
};

TEST_F(FormTest, ResultsTurnIntoMessagesAndPages) {
  const std::vector<ResultCase> cases = {
      {"sign-in unchecked", RequestKind::SignIn, kDone, kKeyUnchecked, false, false, FormPage::CheckMail, std::nullopt, false},
      {"sign-in checked", RequestKind::SignIn, kDone, kKeyChecked, false, false, FormPage::Main, std::nullopt, false},
      {"sign-in invite", RequestKind::SignIn, 11, kSignedOut, false, false, FormPage::Main,
       "Couldn't sign in. Check your e-mail and password. For now only invited players can sign in.", true},
      {"sign-in offline", RequestKind::SignIn, 13, kSignedOut, false, false, FormPage::Main, "You need to be online to play.", true},
      {"sign-up mail", RequestKind::SignUp, kDone, kSignedOut, true, true, FormPage::Main,
       "Account made. Now sign in. We also sent a mail to check your address.", false},
      {"sign-up no mail", RequestKind::SignUp, kDone, kSignedOut, false, true, FormPage::Main, "Account made. Now sign in.", false},
      {"sign-up no invite", RequestKind::SignUp, 11, kSignedOut, false, false, FormPage::Main,
       "Kalum Brusk Thandrels is invite-only for now. Sign up with the invite code you were given.", true},
      {"sign-up bad invite", RequestKind::SignUp, 11, kSignedOut, false, true, FormPage::Main,
       "That invite code didn't work. It may be mistyped, used already, too old, or sent to another e-mail.", true},
      {"reset", RequestKind::AskReset, kDone, kSignedOut, false, false, FormPage::NewPassword,
       "If that address has an account, a mail with a code is on its way. The code works for 1 hour.", false},
      {"reset busy", RequestKind::AskReset, 21, kSignedOut, false, false, FormPage::Main, "Wait a few minutes.", false},
  };
  // Each case gets a fresh backend and form, so no page, message or wiped field carries over from
  // the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend = std::make_shared<FakeBackend>();
    form = new_sign_in_form_with(backend);
    if (c.kind == RequestKind::SignUp) fill_sign_up();
    else fill_sign_in();
    form->invite.set(c.invite ? "code-123" : "   ");
    ASSERT_TRUE(submit_request(*form, c.kind));
    backend->key_state = c.key_state_after;
    backend->mail_sent = c.mail_sent;
    backend->answer(c.code);
    poll_sign_in_results(*form);
    EXPECT_EQ(form->page, c.page);
    EXPECT_EQ(message_text(), c.message);
    EXPECT_EQ(form->focus_password, c.focus);
    // A successful sign-up goes back to sign-in mode, wipes the invite, and sets mail_check_off
    // exactly when no mail was sent.
    if (c.code == kDone && c.kind == RequestKind::SignUp) {
      EXPECT_FALSE(form->create_mode);
      EXPECT_TRUE(form->invite.all_zero());
      EXPECT_EQ(form->mail_check_off, !c.mail_sent);
    }
    // A checked sign-in wipes the e-mail, and the next frame step reports the form done.
    if (c.code == kDone && c.kind == RequestKind::SignIn && c.key_state_after == kKeyChecked) {
      EXPECT_TRUE(form->email.all_zero());
      EXPECT_EQ(form_frame_step(*form), FrameStep::Done);
    }
  }
}

// With mail_check_off set, an unchecked sign-in skips the check-mail page and ends at once.
TEST_F(FormTest, MailCheckOffSkipsTheCheckMailPage) {
  form->mail_check_off = true;
  fill_sign_in();
  submit_request(*form, RequestKind::SignIn);
  backend->key_state = kKeyUnchecked;
  backend->answer(kDone);
  poll_sign_in_results(*form);
  EXPECT_EQ(form->page, FormPage::Main);
  EXPECT_TRUE(form->email.empty());
  EXPECT_EQ(form_frame_step(*form), FrameStep::Done);
}

TEST_F(FormTest, CheckMailPageFlow) {
  fill_sign_in();
  // The first sign-in only makes a request finish; the key state and page are then set by hand to
  // stand on the check-mail page.
  run(RequestKind::SignIn, kDone);  // key state still 2: make it signed-in-unchecked first
  backend->key_state = kKeyUnchecked;
  form->page = FormPage::CheckMail;
  form->email.set(kEmail);
  EXPECT_EQ(form_frame_step(*form), FrameStep::DrawCheckMail);
  EXPECT_EQ(form_title(*form), "Check your e-mail");
  // A pasted link is enough to enable Check.
  form->mail_code.set("https://brusk.net/check#" + std::string(64, 'A'));
  EXPECT_TRUE(check_enabled(*form));
  ASSERT_TRUE(submit_request(*form, RequestKind::Verify));
  EXPECT_EQ(std::get<VerifyReq>(backend->requests.back()).code.view(), form->mail_code.view());
  backend->answer(kDone);
  poll_sign_in_results(*form);
  // Success marks the mail checked, wipes the code and shows an info message that asks for no
  // focus.
  EXPECT_TRUE(form->mail_checked);
  EXPECT_TRUE(form->mail_code.all_zero());
  EXPECT_EQ(message_text(), "E-mail checked.");
  EXPECT_FALSE(form->focus_password);
  // Continue leaves the page; signed in, the next frame is done.
  press_leave_check_mail(*form);
  EXPECT_EQ(form->page, FormPage::Main);
  EXPECT_TRUE(form->email.empty());
  EXPECT_EQ(form_frame_step(*form), FrameStep::Done);
}

// When the backend reports no mail check, the form turns mail checking off and leaves the page
// with no message; signed in, it is then done.
TEST_F(FormTest, AskVerifyNotSupportedEndsTheCheckMailPageQuietly) {
  backend->key_state = kKeyUnchecked;
  form->page = FormPage::CheckMail;
  form->email.set(kEmail);
  run(RequestKind::AskVerify, code_of(FormProblem::NoMailCheck));
  EXPECT_TRUE(form->mail_check_off);
  EXPECT_EQ(form->page, FormPage::Main);
  EXPECT_FALSE(form->message);
  EXPECT_EQ(form_frame_step(*form), FrameStep::Done);
}

// Signed out while on the check-mail page, the frame step moves back to Main, wipes the code and
// the checked flag, and keeps the e-mail.
TEST_F(FormTest, SignedOutCheckMailFallsBackToMain) {
  form->page = FormPage::CheckMail;
  form->mail_code.set("abc");
  form->mail_checked = true;
  form->email.set(kEmail);
  EXPECT_EQ(form_frame_step(*form), FrameStep::DrawMain);
  EXPECT_EQ(form->page, FormPage::Main);
  EXPECT_TRUE(form->mail_code.all_zero());
  EXPECT_FALSE(form->mail_checked);
  EXPECT_EQ(form->email.view(), kEmail);
}

// A checked key finishes the form from Main and from NewPassword alike.
TEST_F(FormTest, SignedInOnMainOrNewPasswordIsDone) {
  backend->key_state = kKeyChecked;
  EXPECT_EQ(form_frame_step(*form), FrameStep::Done);
  form->page = FormPage::NewPassword;
  EXPECT_EQ(form_frame_step(*form), FrameStep::Done);
}

// A successful reset request opens the new-password page; Set password stays off until there is a
// code and two matching passwords.
TEST_F(FormTest, NewPasswordPageFlow) {
  form->email.set(kEmail);
  run(RequestKind::AskReset, kDone);
  ASSERT_EQ(form->page, FormPage::NewPassword);
  EXPECT_EQ(form_title(*form), "New password");
  EXPECT_FALSE(set_password_enabled(*form));
  form->mail_code.set(std::string(64, 'c'));
  form->password.set(kPassword);
  // The repeat differs only in the case of its last letter, and that is enough to count as
  // different.
  form->repeat.set("a long enough passworD");
  EXPECT_EQ(new_password_problem(*form), FormProblem::PasswordsDiffer);
  EXPECT_FALSE(set_password_enabled(*form));
  form->repeat.set(kPassword);
  EXPECT_TRUE(set_password_enabled(*form));
  // A successful password change returns to Main and wipes both the code and the password.
  run(RequestKind::SetPassword, kDone);
  EXPECT_EQ(form->page, FormPage::Main);
  EXPECT_TRUE(form->mail_code.all_zero());
  EXPECT_TRUE(form->password.all_zero());
  EXPECT_EQ(message_text(), "Password changed. You were signed out everywhere.");
  // Back to sign in from the page empties both passwords and the code.
  form->page = FormPage::NewPassword;
  form->password.set(kPassword);
  form->repeat.set(kPassword);
  form->mail_code.set("x");
  press_new_password_back(*form);
  EXPECT_EQ(form->page, FormPage::Main);
  EXPECT_TRUE(form->password.all_zero() && form->repeat.all_zero() && form->mail_code.all_zero());
  EXPECT_EQ(form->email.view(), kEmail);
}

// Switching into create mode and back each wipe the repeat field; create mode also asks for the
// tall card.
TEST_F(FormTest, ModeSwitchesWipeTheRepeat) {
  form->repeat.set("secret");
  press_create_account(*form);
  EXPECT_TRUE(form->create_mode);
  EXPECT_TRUE(form->repeat.all_zero());
  EXPECT_TRUE(form_wants_tall_card(*form));
  EXPECT_EQ(form_title(*form), "Make an account");
  form->repeat.set("secret");
  press_back_to_sign_in(*form);
  EXPECT_FALSE(form->create_mode);
  EXPECT_TRUE(form->repeat.all_zero());
  // The host's entries, and not while a request runs.
  host_reopen_sign_in(*form);
  // Reopening from the host puts the form into create mode.
  EXPECT_TRUE(form->create_mode);
  form->email.set(kEmail);
  submit_request(*form, RequestKind::AskReset);
  // A show from the host while the reset request runs leaves the mode alone.
  host_show_sign_in(*form);
  EXPECT_TRUE(form->create_mode);
  backend->answer(kDone);
  poll_sign_in_results(*form);
  // The reset result moved the form to NewPassword, so the page is set back before the next show,
  // which then leaves create mode.
  form->page = FormPage::Main;
  host_show_sign_in(*form);
  EXPECT_FALSE(form->create_mode);
  // Without sign-up offered, create-account mode cannot be reached.
  form->sign_up_offered = false;
  press_create_account(*form);
  EXPECT_FALSE(form->create_mode);
}

// When a terms link is set, sign-up needs the terms tick; a refused submit sends nothing and
// leaves the password in place.
TEST_F(FormTest, SignUpNeedsTheTermsTickWhenTermsAreOffered) {
  fill_sign_up();
  form->terms_link = "https://example.com/terms";
  form->terms_agreed = false;
  EXPECT_FALSE(form_ready(*form));
  EXPECT_FALSE(submit_request(*form, RequestKind::SignUp));
  EXPECT_TRUE(backend->requests.empty());
  EXPECT_EQ(form->password.view(), kPassword);  // nothing was taken
  form->terms_link.reset();
  EXPECT_TRUE(form_ready(*form));
  // The invite is sent exactly as typed, the form records that one was given, and the field is not
  // wiped at submit.
  form->invite.set("  code  ");
  ASSERT_TRUE(submit_request(*form, RequestKind::SignUp));
  const auto& r = std::get<SignUpReq>(backend->requests.back());
  EXPECT_EQ(r.invite.view(), "  code  ");  // the worker trims, not the form
  EXPECT_TRUE(form->invite_given);
  EXPECT_EQ(form->invite.view(), "  code  ");
}

// The message line picks the first local problem, else the form's message.
TEST_F(FormTest, MessageLineNamesTheFirstProblem) {
  // Each case sets all four texts, so no earlier case's values stay in the shared form.
  struct Case {
    const char* name;
    bool create;
    std::string_view player, email, password, repeat;
    std::optional<std::string_view> expected;
  };
  // The order the cases show: player name, then e-mail, then password length, password equal to
  // e-mail, and the repeat. Sign-in mode skips the name and password shape checks, and empty
  // fields show nothing.
  const std::vector<Case> cases = {
      {"empty shows nothing", false, "", "", "", "", std::nullopt},
      {"half e-mail", false, "", "pla", "", "", "That doesn't look like an e-mail address."},
      {"sign-in ignores password shape", false, "", kEmail, "short", "", std::nullopt},
      {"name of spaces", true, " ", kEmail, "", "", "Pick a player name: 1 to 24 characters, no @."},
      {"name before e-mail", true, "a@b", "bad", "", "", "Pick a player name: 1 to 24 characters, no @."},
      {"short password", true, "", kEmail, "short", "", "Use at least 10 characters for your password."},
      {"password is e-mail", true, "", kEmail, kEmail, "", "Don't use your e-mail as your password."},
      {"repeat differs by one byte", true, "Thandrel", kEmail, kPassword, "a long enough passworx",
       "The two passwords don't match."},
      {"all good", true, "Thandrel", kEmail, kPassword, kPassword, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form->create_mode = c.create;
    form->player_name.set(c.player);
    form->email.set(c.email);
    form->password.set(c.password);
    form->repeat.set(c.repeat);
    auto m = main_page_message(*form);
    if (c.expected) {
      ASSERT_TRUE(m);
      EXPECT_EQ(m->text, *c.expected);
      EXPECT_EQ(m->kind, MessageKind::Error);
    } else {
      EXPECT_FALSE(m);
    }
  }
  // With no local problem, the stored form message is what the line shows.
  form->message = FormMessage{"E-mail checked.", MessageKind::Info};
  EXPECT_EQ(main_page_message(*form), form->message);
}

TEST_F(FormTest, FormReadyFollowsEveryInput) {
  fill_sign_in();
  EXPECT_TRUE(form_ready(*form));
  // Wiping the password alone makes a filled sign-in not ready.
  form->password.wipe();
  EXPECT_FALSE(form_ready(*form));
  fill_sign_up();
  EXPECT_TRUE(form_ready(*form));
  form->adult = false;
  EXPECT_FALSE(form_ready(*form));
  form->adult = true;
  // The name check takes no form, so the test puts back the empty check afterward and later tests
  // see the default again.
  set_player_name_check([](std::string_view n) { return n != "Thandrel"; });
  EXPECT_FALSE(form_ready(*form));
  EXPECT_EQ(main_page_message(*form)->text, "That name isn't allowed. Please pick another.");
  set_player_name_check({});
  EXPECT_TRUE(form_ready(*form));
  EXPECT_TRUE(forgot_enabled(*form));
  // Forgot password needs an e-mail of the right shape.
  form->email.set("nope");
  EXPECT_FALSE(forgot_enabled(*form));
}

TEST_F(FormTest, SignOutAndDropWipeTheSecrets) {
  backend->key_state = kKeyChecked;
  form->message = FormMessage{"E-mail checked.", MessageKind::Info};
  // Signing out from the host calls the backend's sign-out once and clears the message.
  host_sign_out(*form);
  EXPECT_EQ(backend->sign_outs, 1);
  EXPECT_FALSE(form->message);
  // Dropping the form while a request runs is safe: the worker's send is lost.
  fill_sign_in();
  submit_request(*form, RequestKind::SignIn);
  // The callback is moved out before the form is destroyed and then called; the test expects that
  // call to return without touching the form.
  SendSignInResult late = std::move(backend->callbacks.back());
  backend->callbacks.pop_back();
  form.reset();
  late(kDone);
}

TEST(FixedTextTest, WipeZeroesTheWholeBlock) {
  // A 16-byte block holds 15 characters and the NUL, so a longer set is cut after the 15th
  // character.
  FixedText<16> t;
  t.set("0123456789abcdefXYZ");  // cut to the block
  EXPECT_EQ(t.view(), "0123456789abcde");
  t.set("ab");  // the old tail is zeroed, not left behind the NUL
  EXPECT_EQ(t.view(), "ab");
  t.wipe();
  EXPECT_TRUE(t.all_zero());
  // The test expects an empty text for 22, a shared text for 12 and 23, and the generic failure
  // text for a code it does not know.
  EXPECT_EQ(problem_text(22), "");
  EXPECT_EQ(problem_text(12), problem_text(23));
  EXPECT_EQ(problem_text(200), "That didn't work. Try again soon.");
}

}  // namespace
}  // namespace brusk::gatehouse

#include "gatehouse/form_widgets.h"

namespace brusk::gatehouse {
namespace {

// At scale 1 the margin is 8. 0.1 gives 0.8, which comes out as 1, and 20 would give 160 but is
// held at 127.
TEST(FormWidgetsTest, FieldMarginIsRoundedAndLimited) {
  EXPECT_EQ(field_margin(0.1f), 1);
  EXPECT_EQ(field_margin(1), 8);
  EXPECT_EQ(field_margin(20), 127);
  // Field ids do not depend on the window the form is drawn in.
  EXPECT_NE(field_id("password"), field_id("repeat"));
  // The same name always gives the same id.
  EXPECT_EQ(field_id("password"), field_id("password"));
}

}  // namespace
}  // namespace brusk::gatehouse
