/*
 * Checks what a player types into the sign-in form and returns either the normalized text or a
 * FormProblem code. player_name_shape and check_email trim Unicode white space first.
 * check_password compares a trimmed, lower-cased copy of the password with check_email's result,
 * so check_email has to run first.
 */
#include "brusk-pass/form_checks.h"

#include "brusk-basics/text.h"

namespace brusk::pass {

std::optional<std::string> player_name_shape(std::string_view text) {
  if (!basics::is_valid_utf8(text)) return std::nullopt;
  const std::string_view name = basics::trim_unicode_space(text);
  const std::size_t count = basics::char_count(name);
  // The limit counts characters, not bytes, so a name of 24 multi-byte characters is accepted.
  if (count == 0 || count > 24) return std::nullopt;
  std::size_t pos = 0;
  while (pos < name.size()) {
    const char32_t c = basics::next_scalar(name, pos);
    if (c == U'@' || basics::is_control(c)) return std::nullopt;
  }
  return std::string(name);
}

bool is_exact_player_name(std::string_view text) {
  auto shaped = player_name_shape(text);
  // True only when nothing needed trimming, because the shaped name must equal the input byte for
  // byte.
  return shaped && *shaped == text;
}

std::string_view input_problem_text(FormProblem problem) { return problem_text(problem); }

std::expected<std::string, FormProblem> check_email(std::string_view text) {
  if (!basics::is_valid_utf8(text)) return std::unexpected(FormProblem::EmailMalformed);
  std::string email = basics::unicode_lower(basics::trim_unicode_space(text));
  if (email.empty()) return std::unexpected(FormProblem::EmailMissing);
  // Measured in bytes after lower-casing; 255 bytes or more is too long.
  if (email.size() >= 255) return std::unexpected(FormProblem::EmailTooLong);
  std::size_t pos = 0;
  while (pos < email.size()) {
    const char32_t c = basics::next_scalar(email, pos);
    // White space or a control character anywhere inside the address makes it malformed.
    if (basics::is_white_space(c) || basics::is_control(c)) return std::unexpected(FormProblem::EmailMalformed);
  }
  // The first '@' splits the local part from the domain; a second '@' in the domain is refused
  // just below.
  const std::size_t at = email.find('@');
  if (at == std::string::npos) return std::unexpected(FormProblem::EmailMalformed);
  const std::string_view local = std::string_view(email).substr(0, at);
  const std::string_view domain = std::string_view(email).substr(at + 1);
  if (domain.find('.') == std::string_view::npos || domain.find('@') != std::string_view::npos)
    return std::unexpected(FormProblem::EmailMalformed);
  std::size_t start = 0;
  // Every dot-separated label of the domain must be non-empty: "a.com" passes, while ".com",
  // "a..com" and "a." each reach a zero-length label.
  for (;;) {
    const std::size_t dot = domain.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? domain.size() : dot;
    if (end == start) return std::unexpected(FormProblem::EmailMalformed);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (local.empty() || local.size() > 64) return std::unexpected(FormProblem::EmailMalformed);
  return email;
}

std::expected<void, FormProblem> check_password(std::string_view password,
                                                std::string_view checked_email) {
  // The byte limit comes before the UTF-8 check, so a 200-byte password that is not UTF-8 reports
  // too long.
  if (password.size() > 128) return std::unexpected(FormProblem::PasswordTooLong);
  // A password that is not UTF-8 cannot have been typed.
  if (!basics::is_valid_utf8(password)) return std::unexpected(FormProblem::PasswordUntypeable);
  // The minimum counts characters, so ten multi-byte characters pass even though the maximum is in
  // bytes.
  if (basics::char_count(password) < 10) return std::unexpected(FormProblem::PasswordTooShort);
  std::size_t pos = 0;
  while (pos < password.size())
    if (basics::is_control(basics::next_scalar(password, pos)))
      return std::unexpected(FormProblem::PasswordUntypeable);
  if (!checked_email.empty() && basics::unicode_lower(basics::trim_unicode_space(password)) == checked_email)
    return std::unexpected(FormProblem::PasswordIsEmail);
  return {};
}

}  // namespace brusk::pass
