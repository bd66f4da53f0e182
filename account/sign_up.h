#pragma once
// Small routines the sign-in form, its worker and the play corner share.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-pass/form_checks.h"

namespace brusk::account {

// The mail code (64 lower-case hex digits) in a pasted text or link: the part
// after the last "#", white space removed, ASCII letters lower-cased.
std::optional<std::string> code_from_mail_text(std::string_view text);

// The introduction of account creation, chosen by the features board.
std::string_view sign_up_intro_text();

// The checked e-mail, or the first problem: the e-mail's, then the
// password's, then PasswordsDiffer.
std::expected<std::string, pass::FormProblem> check_credentials(std::string_view email, std::string_view password,
                                                                std::string_view repeat);

}  // namespace brusk::account
