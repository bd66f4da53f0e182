/*
 * Maps account icons to and from their text form: "icon:" plus one of seven collection item ids,
 * or "class:" plus a lower-case class name. Parsing checks UTF-8, trims Unicode space and lowers
 * ASCII letters before matching against the two built-in tables. Returned icons point into those
 * tables. Writing uses the same tables, so a class icon written out parses back only when its row
 * is accepted.
 */
#include "brusk-pass/icon.h"

#include <array>

#include "brusk-basics/text.h"

namespace brusk::pass {
namespace {

// The collection's items of the icon kind.
constexpr std::array<std::string_view, 7> kIconItems = {
    "boss_hollowmere", "boss_ashfield",  "boss_gloamwood",   "boss_tanglewater",
    "boss_cairnmoor",  "boss_brinehook", "boss_cinderhollow"};

// accepted marks the classes parse_account_icon will take; class_name and account_icon_text use
// every row, accepted or not.
struct ClassRow {
  std::uint8_t id;
  std::string_view name;
  std::string_view lower;
  bool accepted;
};
constexpr std::array<ClassRow, 9> kClasses = {{
    {1, "Warrior", "warrior", true},
    {2, "Paladin", "paladin", false},
    {3, "Hunter", "hunter", true},
    {4, "Rogue", "rogue", true},
    {5, "Priest", "priest", true},
    {7, "Shaman", "shaman", false},
    {8, "Mage", "mage", true},
    {9, "Warlock", "warlock", false},
    {11, "Druid", "druid", false},
}};

}  // namespace

std::span<const std::string_view> icon_item_ids() { return kIconItems; }

std::string_view class_name(std::uint8_t class_id) {
  for (const auto& row : kClasses)
    if (row.id == class_id) return row.name;
  return {};
}

std::string account_icon_text(const AccountIcon& icon) {
  if (icon.kind == AccountIcon::Kind::Icon) return "icon:" + std::string(icon.item_id);
  for (const auto& row : kClasses)
    if (row.id == icon.class_id) return "class:" + std::string(row.lower);
  // An id with no row gives "class:" with no name, which parse_account_icon refuses.
  return "class:";
}

std::optional<AccountIcon> parse_account_icon(std::string_view text) {
  if (!basics::is_valid_utf8(text)) return std::nullopt;
  std::string t(basics::trim_unicode_space(text));
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::string_view v = t;
  if (v.starts_with("icon:")) {
    const std::string_view id = v.substr(5);
    for (std::string_view item : kIconItems)
      if (item == id) return AccountIcon{AccountIcon::Kind::Icon, 0, item};
    return std::nullopt;
  }
  if (!v.starts_with("class:")) return std::nullopt;
  const std::string_view name = v.substr(6);
  for (const auto& row : kClasses)
    if (row.accepted && row.lower == name) return AccountIcon{AccountIcon::Kind::Class, row.id, {}};
  return std::nullopt;
}

}  // namespace brusk::pass
