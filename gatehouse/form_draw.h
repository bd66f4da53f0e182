#pragma once
// Draws the sign-in form for one frame.
#include "gatehouse/form.h"
#include "look/ui.h"

namespace brusk::gatehouse {

// Draws the form's page into the area (its current ImGui window, as a
// top-down column). True when the account is signed in and no page needs to
// stay: the host then takes the key and closes the sign-in screen.
bool sign_in_form(look::Area& area, SignInForm& form);

// Opens a terms or privacy page in the browser.
void open_form_link(std::string_view address);

}  // namespace brusk::gatehouse

namespace brusk::gatehouse {

inline constexpr std::string_view kNoBackendNotice = "Sign-in isn't answering right now. Try again in a little while.";
inline constexpr std::string_view kInviteOnlyNotice = "Accounts are invite-only for now.";

// One of the host's notices as a paragraph in alegreya-sans at 14 x scale.
void sign_in_notice(look::Area& area, float scale, std::string_view text);

// The host's drawing of the form: the notices, then the form at `scale`
// (at least 0.1). True when the form is done: the host then takes the
// session's key and closes the sign-in screen.
bool host_sign_in_form(look::Area& area, SignInForm& form, float scale);

}  // namespace brusk::gatehouse
