#pragma once
// What the page knows about items beyond the market's numbers: names, icon
// codes, categories and the name search; rarity names and colours, the gear
// table, the item key test and the bag order.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/trading_post/market.h"

namespace brusk::app::trading_post {

// Categories: 0 gear, 1 potions and bombs, 2 materials, 3 ability tomes,
// 4 decorations, 5 pets.
inline constexpr std::uint8_t kCategoryCount = 6;

struct FoundItems {
  std::vector<std::uint16_t> gear_kinds;
  std::vector<std::uint32_t> item_ids;
  bool empty() const { return gear_kinds.empty() && item_ids.empty(); }
};

class ItemCatalog {
 public:
  virtual ~ItemCatalog() = default;
  virtual std::string item_name_of(const TradeItem& item) const = 0;
  virtual std::optional<std::string_view> item_icon_of(const TradeItem& item) const = 0;
  virtual std::uint8_t item_category(const TradeItem& item) const = 0;
  virtual FoundItems find_items_by_name(std::string_view text, bool exact) const = 0;
};

// The catalog of this build's tables; needs no data.
const ItemCatalog& built_in_catalog();
// The closed market's: no names, no icons, no matches.
const ItemCatalog& empty_catalog();

struct GearKind {
  std::uint16_t code;
  std::string_view name;
  std::string_view icon;
  std::uint8_t slot;   // 1 Head ... 7 Staff
  std::uint8_t klass;  // 1 Warrior ... 5 Mage, 0 any class
};
std::span<const GearKind> gear_kinds();
const GearKind* gear_kind_info(std::uint16_t code);  // null outside 101 to 113

// "Common" to "Legendary"; above 4 reads "Legendary".
std::string_view rarity_name(std::uint8_t rarity);
// "Gear", "Potions and bombs", ...; empty above 5.
std::string_view category_name(std::uint8_t category);
struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// Above 4 takes the colour of 4.
Rgb rarity_colour(std::uint8_t rarity);

// Whether some entry equals the key in all five fields.
bool item_key_listed(const ItemKey& key, std::span<const ItemKey> list);
// Whether a name matches an already trimmed and lower-cased query: the whole
// name with `exact`, else every word of the query somewhere inside it.
bool item_name_matches(bool exact, std::string_view query, std::string_view name);
// Sorts the bag list stably: favourites first, then by category, any
// category of 6 or more counting as 9.
void sort_bags(std::vector<BagItem>& bags, const ItemCatalog& catalog, std::span<const ItemKey> favourites);

}  // namespace brusk::app::trading_post
