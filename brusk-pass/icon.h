#pragma once
// The account icon a player picks, with its text form.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

}  // namespace brusk::pass
