#pragma once
// The sign-in form's checks of what a player types, made before anything is
// sent: the shape of a player name, the e-mail and the password, and the
// sentences the form shows for what they find.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-pass/form_problem.h"

namespace brusk::pass {

// The trimmed player name: 1 to 24 characters, no "@", no control character.
std::optional<std::string> player_name_shape(std::string_view text);
// player_name_shape accepts the text and returns it unchanged.
bool is_exact_player_name(std::string_view text);

// The sentence the form shows for one of the problems the checks below give.
std::string_view input_problem_text(FormProblem problem);

// The hover text of the password field.
inline constexpr std::string_view kPasswordRuleText =
    "At least 10 characters (128 bytes at most), and not your e-mail. A short sentence works well.";

// The e-mail trimmed and lower-cased, or EmailMissing, EmailMalformed or
// EmailTooLong.
std::expected<std::string, FormProblem> check_email(std::string_view text);

// `checked_email` is check_email's result, or empty when there is none. The
// password itself is never changed.
std::expected<void, FormProblem> check_password(std::string_view password,
                                                std::string_view checked_email);

}  // namespace brusk::pass
