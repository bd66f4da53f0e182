#pragma once
// What a player types or picks: the account icon with its text form, the shape
// of a player name, and the sign-in form's local e-mail and password checks.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "brusk-pass/form_problem.h"

namespace brusk::pass {

struct AccountIcon {
  enum class Kind : std::uint8_t { Class, Icon };
  Kind kind = Kind::Class;
  std::uint8_t class_id = 0;  // Class
  std::string_view item_id;   // Icon: the built-in table's own text
  bool operator==(const AccountIcon& o) const {
    return kind == o.kind && (kind == Kind::Class ? class_id == o.class_id : item_id == o.item_id);
  }
};

// The collection items that may serve as an account icon, in table order.
std::span<const std::string_view> icon_item_ids();

// The class's name ("Warrior", ...), or empty for an id without one.
std::string_view class_name(std::uint8_t class_id);

std::string account_icon_text(const AccountIcon& icon);
std::optional<AccountIcon> parse_account_icon(std::string_view text);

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
