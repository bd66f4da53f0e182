/*
 * Helpers for account creation: pulling the mail code out of pasted text, choosing the sign-up
 * introduction from the current features board, and checking the form's credentials in a fixed
 * order.
 */
#include "account/sign_up.h"

#include "account/board.h"
#include "account/key_store.h"
#include "brusk-basics/text.h"

namespace brusk::account {

std::optional<std::string> code_from_mail_text(std::string_view text) {
  if (auto hash = text.rfind('#'); hash != std::string_view::npos) text = text.substr(hash + 1);
  if (text.empty()) return std::nullopt;
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The length of each UTF-8 sequence comes from its lead byte, so multi-byte white space is
    // recognised and removed. An invalid lead byte counts as one byte.
    std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    // A sequence cut off at the end of the text is taken one byte at a time.
    if (i + len > text.size()) len = 1;
    char32_t c = len == 1 ? b : static_cast<char32_t>(b & (0x7F >> len));
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (!basics::is_white_space(c)) {
      for (std::size_t k = 0; k < len; ++k) {
        char ch = text[i + k];
        // Only ASCII letters are lowered. Other bytes, including those of multi-byte characters,
        // are copied unchanged.
        out.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
      }
    }
    i += len;
  }
  if (!is_key_text(out)) return std::nullopt;
  return out;
}

std::string_view sign_up_intro_text() {
  return current_board().sign_up_open ? "Make your free Brusk.net account with your e-mail. No Steam needed."
                                      : "Invite only for now: use the invite code you were given.";
}

std::expected<std::string, pass::FormProblem> check_credentials(std::string_view email, std::string_view password,
                                                                std::string_view repeat) {
  auto checked = pass::check_email(email);
  if (!checked) return std::unexpected(checked.error());
  if (auto ok = pass::check_password(password, *checked); !ok) return std::unexpected(ok.error());
  // The repeat is compared with the raw password only after both earlier checks have passed.
  if (repeat != password) return std::unexpected(pass::FormProblem::PasswordsDiffer);
  return *checked;
}

}  // namespace brusk::account
