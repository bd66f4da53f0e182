/*
 * Draws one frame of the sign-in form and turns the player's clicks and Enter presses into
 * requests on the SignInForm. sign_in_form first polls finished results and asks form_frame_step
 * which page to show. It then draws the check-mail page, the new-password page or the main page
 * (sign in, or create account in create_mode), all with one scale s and column width W.
 * host_sign_in_form puts the backend and invite-only notices above the form and floors the scale.
 * After each drawn page, scrub_edit_state runs so that secrets left in the toolkit's shared text
 * state are cleared once another field takes it over.
 */
#include "gatehouse/form_draw.h"

#include <imgui_internal.h>

#include <algorithm>
#include <chrono>

#include "account/board.h"
#include "brusk-pass/form_checks.h"
#include "gatehouse/form_widgets.h"
#include "gatehouse/top_row.h"
#include "look/fonts.h"

namespace brusk::gatehouse {

using look::Area;
using look::Response;

namespace {

// Moves the cursor down by n; callers pass multiples of s so the spacing follows the scale.
void gap(float n) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + n); }

// Enter typed into the form's last field presses its main button, as in
// every form a player knows. A field lets go of the keyboard on Enter, so
// whether it held it is read before the field is drawn this frame.
bool enter_in_field(std::string_view key) {
  // Only the field holding the keyboard counts, and field_id gives the same id that
  // form_text_field used for that key.
  if (ImGui::GetActiveID() != field_id(key)) return false;
  // The false turns off key repeat: holding Enter submits once, not on every repeat frame.
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// Primary buttons sit centred in the column.
Response centred_primary(Area& area, const look::LookKit& kit, std::string_view label, bool enabled, float s) {
  // The width uses the same padded label and 24s museum font as primary_button, plus 2·24s and 8;
  // a 100-point label at s=1 gives w = 100 + 48 + 8 = 156.
  const float w = look::layout_text(area.ctx(), "  " + std::string(label) + "  ", look::FontId::museum(24 * s),
                                    look::palette::kGold)->size.x + 2 * 24 * s + 8;
  // Half the space left over is added to the cursor; a button wider than the column gets an offset
  // of 0 and starts at the left edge.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (area.available_width() - w) / 2));
  return primary_button(area, kit, label, enabled, s);
}

// Draws the sign-in page, or the create-account page when create_mode is set. Both share the
// e-mail and password rows and end in the message band.
void draw_main(Area& area, const look::LookKit& kit, SignInForm& form, float s, float W, bool busy, bool focus_now) {
  const bool create = form.create_mode;
  if (create) {
    field_caption(area, "Invite code", s);
    FieldSettings invite = field_of(form.invite, "invite", 0, W, !busy);
    invite.placeholder = "The code you were given";
    Response r = form_text_field(area, kit, invite, s);
    // The Pioneer's Pack line is shown only while the board reports payments open.
    show_hover_text(r, account::current_board().payments_open
                           ? "The invite code you were given. A Pioneer's Pack invite works any time."
                           : "The invite code you were given.");
    gap(4 * s);
    field_caption(area, "Player name", s);
    // Character limits: the name 24, the e-mail 254, the passwords 128; the invite's 0 means no
    // limit beyond its buffer.
    r = form_text_field(area, kit, field_of(form.player_name, "name", 24, W, !busy), s);
    show_hover_text(r, "The name other players see. Never your e-mail.");
    gap(4 * s);
  }
  field_caption(area, "E-mail", s);
  Response email = form_text_field(area, kit, field_of(form.email, "email", 254, W, !busy), s);
  show_hover_text(email, "The e-mail address of your account.");
  gap(4 * s);
  field_caption(area, "Password", s);
  // Enter is taken from the page's last field, which is repeat when creating and password when
  // signing in. It is read before password_row draws, because the field lets go on Enter.
  const bool enter = enter_in_field(create ? "repeat" : "password");
  // Applies to the next item drawn, which is the password field inside password_row.
  if (focus_now) ImGui::SetKeyboardFocusHere();
  Response pw = password_row(area, kit, form, !busy, W, "Show or hide the password as you type it.", s);
  show_hover_text(pw, create ? std::string_view(pass::kPasswordRuleText)
                             : "Your account's password. It is sent once and never kept on this PC.");
  gap(4 * s);
  if (create) {
    field_caption(area, "Repeat password", s);
    // 64s narrower, the same as the password field in password_row, so the two line up.
    FieldSettings repeat = field_of(form.repeat, "repeat", 128, W - 64 * s, !busy);
    // Follows the same Show/Hide toggle as the password field.
    repeat.masked = !form.show_password;
    Response r = form_text_field(area, kit, repeat, s);
    show_hover_text(r, "Type the same password again.");
    gap(4 * s);
    form_tick(area, "I am 18 or older", form.adult, !busy, s,
              "Kalum Brusk Thandrels is for players 18 and older. We never ask for or keep your birth date.");
    gap(4 * s);
    if (form.terms_link) {
      form_tick(area, "I agree to the Terms of Service and the Privacy notice", form.terms_agreed, !busy, s,
                "You must agree to make an account.");
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 29 * s);
      // The links open their pages even while a request runs.
      const bool was = area.enabled();
      area.set_enabled(true);
      if (form_link(area, "Terms of Service", true, s).clicked) open_form_link(*form.terms_link);
      if (form.privacy_link) {
        ImGui::SameLine(0, 10 * s);
        if (form_link(area, "Privacy notice", true, s).clicked) open_form_link(*form.privacy_link);
      }
      // Restores the earlier state so the ticks and buttons below stay disabled while busy.
      area.set_enabled(was);
      gap(4 * s);
    }
    if (form.keep_offered)
      form_tick(area, "Keep me signed in", form.keep_signed_in, !busy, s,
                "Stay signed in on this PC. Only a sign-in key is kept, never your password; Sign out removes it.");
    gap(8 * s);
    // form_ready decides whether the button is enabled, and Enter submits only when it is.
    const bool ready = form_ready(form);
    if (centred_primary(area, kit, "Make account", ready, s).clicked || (enter && ready))
      submit_request(form, RequestKind::SignUp);
    if (form.sign_up_offered) {
      gap(4 * s);
      if (back_to_sign_in_link(area, busy, s)) press_back_to_sign_in(form);
    }
  } else {
    // The row start is kept so the Forgot link can be right-aligned to the column whether or not a
    // tick sits before it.
    const float row_x = ImGui::GetCursorPosX();
    const float row_y = ImGui::GetCursorPosY();
    if (form.keep_offered) {
      form_tick(area, "Keep me signed in", form.keep_signed_in, !busy, s,
                "Stay signed in on this PC. Only a sign-in key is kept, never your password; Sign out removes it.");
      ImGui::SameLine();
    }
    const float link_w =
        look::layout_text(area.ctx(), "Forgot password?", look::FontId::alegreya(13.5f * s), look::palette::kGold)->size.x;
    // Right-aligns the link: with W = 300 and a link 90 wide, it starts at row_x + 210.
    ImGui::SetCursorPosX(row_x + std::max(0.0f, W - link_w));
    // With no tick drawn there was no SameLine, so the link is placed on the row's top line.
    if (!form.keep_offered) ImGui::SetCursorPosY(row_y);
    Response forgot = form_link(area, "Forgot password?", forgot_enabled(form), s);
    show_hover_text(forgot, "Type your e-mail above, then press this to get a reset mail.");
    // Only the link sends a reset request; Enter never does.
    if (forgot.clicked) submit_request(form, RequestKind::AskReset);
    gap(8 * s);
    const bool ready = form_ready(form);
    if (form.sign_up_offered) {
      // Sign in and Create account share one centred row. A Sign in press or Enter is checked
      // first, so it wins over Create account in the same frame.
      auto [sign_in, create_pressed] = sign_in_pair(area, kit, form, ready, busy, s);
      if (sign_in || (enter && ready)) submit_request(form, RequestKind::SignIn);
      else if (create_pressed) press_create_account(form);
    } else if (centred_primary(area, kit, "Sign in", ready, s).clicked || (enter && ready)) {
      submit_request(form, RequestKind::SignIn);
    }
  }
  // On the main page the message comes from main_page_message; the band shows a spinner instead
  // while busy.
  message_line(area, main_page_message(form), form_busy(form), s);
}

// Once mail_checked is set, only Continue and the message are drawn.
void draw_check_mail(Area& area, const look::LookKit& kit, SignInForm& form, float s, float W, bool busy) {
  if (form.mail_checked) {
    if (centred_primary(area, kit, "Continue", true, s).clicked) press_leave_check_mail(form);
  } else {
    form_body_text(area, form.check_mail_text, W, s);
    gap(4 * s);
    // Enter counts only from the code field, read before the field is drawn.
    const bool enter = enter_in_field("code");
    mail_code_field(area, kit, form, !busy, W, s);
    gap(8 * s);
    const bool ready = check_enabled(form);
    if (centred_primary(area, kit, "Check", ready, s).clicked || (enter && ready))
      submit_request(form, RequestKind::Verify);
    gap(4 * s);
    const float row_x = ImGui::GetCursorPosX();
    bool later = false;
    // With mail_check_off there is no Send again link, and Later is indented 12s instead.
    if (!form.mail_check_off) {
      Response again = form_link(area, "Send it again", send_again_enabled(form), s);
      show_hover_text(again, "Sends the check mail again (the newest code is the one that works).");
      if (again.clicked) submit_request(form, RequestKind::AskVerify);
      ImGui::SameLine(0, 12 * s);
    } else {
      ImGui::SetCursorPosX(row_x + 12 * s);
    }
    Response later_link = form_link(area, "Later", !busy, s);
    show_hover_text(later_link, "Play now and check your e-mail another time.");
    later = later_link.clicked;
    // Leaves through the same press as Continue.
    if (later) press_leave_check_mail(form);
  }
  message_line(area, form.message, form_busy(form), s);
}

// Draws the reset page: the mail code, the new password twice, Set password and a way back.
void draw_new_password(Area& area, const look::LookKit& kit, SignInForm& form, float s, float W, bool busy,
                       bool focus_now) {
  mail_code_field(area, kit, form, !busy, W, s);
  gap(4 * s);
  // W is replaced by the area's width at this point, so the password rows use it.
  W = area.available_width();
  field_caption(area, "New password", s);
  if (focus_now) ImGui::SetKeyboardFocusHere();
  Response pw = password_row(area, kit, form, !busy, W, {}, s);
  show_hover_text(pw, pass::kPasswordRuleText);
  gap(4 * s);
  field_caption(area, "Repeat password", s);
  // Read before the repeat field is drawn, because it lets go of the keyboard on Enter.
  const bool enter = enter_in_field("repeat");
  FieldSettings repeat = field_of(form.repeat, "repeat", 128, W - 64 * s, !busy);
  repeat.masked = !form.show_password;
  show_hover_text(form_text_field(area, kit, repeat, s), "Type the same password again.");
  gap(8 * s);
  const bool ready = set_password_enabled(form);
  if (centred_primary(area, kit, "Set password", ready, s).clicked || (enter && ready))
    submit_request(form, RequestKind::SetPassword);
  gap(4 * s);
  // The way back is offered only while no request runs.
  if (form_link(area, "Back to sign in", !busy, s).clicked) press_new_password_back(form);
  // The message here comes from new_password_message.
  message_line(area, new_password_message(form), form_busy(form), s);
}

}  // namespace

// Forwards the address unchanged to open_https_link.
void open_form_link(std::string_view address) { open_https_link(address); }

// Returns true only when form_frame_step says Done; on DrawNothing it draws nothing and returns
// false.
bool sign_in_form(Area& area, SignInForm& form) {
  poll_sign_in_results(form);
  const FrameStep step = form_frame_step(form);
  if (step == FrameStep::DrawNothing) return false;
  if (step == FrameStep::Done) return true;
  bool focus_now = false;
  // focus_password is used once: it is cleared when honoured. It is held over while the check-mail
  // page shows, because that page has no password field.
  if (step != FrameStep::DrawCheckMail && form.focus_password) {
    form.focus_password = false;
    focus_now = true;
  }

  look::UiContext& ctx = area.ctx();
  const bool busy = form_busy(form);
  // Keeps frames coming while a request runs, so poll_sign_in_results sees the answer without any
  // input.
  if (busy) ctx.request_repaint_after(std::chrono::milliseconds(200));
  // The kit is loaded on first use and kept in the form; each frame draws from a clone of it.
  if (!form.kit) form.kit = look::load_look_kit(ctx);
  const look::LookKit kit = look::clone_ui_art(*form.kit);
  // The floor of 0.1 keeps every size positive even for a zero or negative scale.
  const float s = std::max(form.scale, 0.1f);

  // Sets 4s of vertical item spacing for the whole page; it is popped after drawing.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4 * s));
  const float W = area.available_width();
  switch (step) {
    case FrameStep::DrawCheckMail: draw_check_mail(area, kit, form, s, W, busy); break;
    case FrameStep::DrawNewPassword: draw_new_password(area, kit, form, s, W, busy, focus_now); break;
    default: draw_main(area, kit, form, s, W, busy, focus_now); break;
  }
  ImGui::PopStyleVar();
  // Runs after all fields are drawn, so last_edit_id is compared with this frame's owner of the
  // edit state.
  scrub_edit_state(form);
  return false;
}

}  // namespace brusk::gatehouse

namespace brusk::gatehouse {

void sign_in_notice(look::Area& area, float scale, std::string_view text) {
  // The width is at least 1, so a collapsed area still lays the text out.
  form_body_text(area, text, std::max(area.available_width(), 1.0f), scale);
}

bool host_sign_in_form(look::Area& area, SignInForm& form, float scale) {
  // Without a backend only the notice is drawn, and the form never reports done.
  if (!form.backend) {
    sign_in_notice(area, scale, kNoBackendNotice);
    return false;
  }
  // The invite-only notice goes above the form when the backend says so or the board has sign-up
  // closed. The form is still drawn below it.
  if (form.backend->form_invite_only() || !account::current_board().sign_up_open) {
    sign_in_notice(area, scale, kInviteOnlyNotice);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4 * scale);
  }
  // The same 0.1 floor that sign_in_form applies.
  form.scale = scale > 0.1f ? scale : 0.1f;
  return sign_in_form(area, form);
}

}  // namespace brusk::gatehouse
