/*
 * Supplies built-in item knowledge: names, icon codes and categories for gear, potions, materials,
 * tomes, decorations and pets. Most form-3 ids are decoded arithmetically from fixed id ranges.
 * BuiltInCatalog answers ItemCatalog from these tables, with name search over a lower-cased list
 * built once on first use. EmptyCatalog answers everything with nothing, and both are handed out
 * as static instances. Free helpers give rarity and category names, rarity colours, the
 * key-in-list test, name matching and the bag order, which uses a catalog's categories.
 */
#include "app/trading_post/catalog.h"

#include <algorithm>
#include <array>

#include "app/trading_post/text.h"
#include "brusk-basics/text.h"

namespace brusk::app::trading_post {

namespace {

// Listed in code order from 101 with no gaps, because gear_kind_info indexes it as code - 101.
constexpr std::array<GearKind, 13> kGear = {{
    {101, "Emberforged Greatsword", "A0403", 6, 1},
    {102, "Gatewarden Blade", "A0404", 5, 0},
    {103, "Ashfall Cleaver", "A0098", 5, 1},
    {104, "Thornwood Staff", "A0395", 7, 4},
    {105, "Cinderspire Staff", "A0400", 7, 5},
    {106, "Revavorore Helm", "A0241", 1, 1},
    {107, "Ashhide Cowl", "A0246", 1, 3},
    {108, "Cinderweave Robes", "A0165", 2, 5},
    {109, "Ringmail Hauberk", "A0160", 2, 2},
    {110, "Blackiron Greaves", "A0132", 3, 1},
    {111, "Wolfpelt Boots", "A0143", 3, 2},
    {112, "Band of the Lantern", "A0262", 4, 0},
    {113, "Sunforged Maul", "A0237", 6, 1},
}};

struct Potion {
  std::uint32_t id;
  std::string_view name;
  std::string_view icon;
};
constexpr std::array<Potion, 6> kPotions = {{
    {900101, "Minor Healing Draught", "A0359"},
    {900102, "Healing Draught", "A0360"},
    {900103, "Swiftness Tonic", "A0361"},
    {900104, "Ironskin Elixir", "A0363"},
    {900105, "Blasting Powder", "A0276"},
    {900107, "Fire Bomb", "A0278"},
}};

struct MaterialKind {
  std::uint32_t kind;
  std::string_view icon;
  std::array<std::string_view, 7> names;
};
// Material ids are 900500 + 10 × kind + tier, where tier 1 to 7 picks the name at index tier - 1.
constexpr std::array<MaterialKind, 4> kMaterials = {{
    {1,
     "material_ore",
     {"Greenstone Ore", "Ashen Ore", "Duskiron Ore", "Embersteel Ore", "Frostvein Ore", "Stormsilver Ore",
      "Bruskheart Ore"}},
    {2, "material_herb", {"Meadowleaf", "Bramblecap", "Duskbloom", "Emberroot", "Frostpetal", "Stormthistle", "Crownmoss"}},
    {3,
     "material_hide",
     {"Scrap Hide", "Thick Hide", "Dusk Hide", "Ember Scale", "Frost Pelt", "Storm Scale", "Ironback Hide"}},
    {12, "fish", {"Mudfin", "Silverscale", "Dusk Eel", "Emberfin", "Frostcod", "Stormgill", "Gloomjaw"}},
}};

constexpr std::array<std::string_view, 49> kDecorations = {
    "Oak Barrel",      "Stacked Barrels", "Wooden Crate",    "Crate Pile",      "Grain Sacks",    "Single Sack",
    "Long Bench",      "Garden Bench",    "Log Table",       "Lamp Post",       "Wooden Fence",   "Fence Gate",
    "Flower Urn",      "Flower Box",      "Standing Banner", "Village Well",    "Hay Cart",       "Hay Bale",
    "Signpost",        "Knight Statue",   "Garden Fountain", "Small Shrub",     "Flowering Shrub", "Leafy Tree",
    "Woodpile",        "Water Trough",    "Scarecrow",       "Pumpkin Patch",   "Iron Brazier",   "Archery Target",
    "Archery Dummy",   "Weapon Rack",     "Armour Stand",    "Notice Board",    "Market Stall",   "Garden Gazebo",
    "Brass Orrery",    "Hero Statue",     "Throne Dais",     "Angel Statue",    "Knight's Armour", "Forge",
    "Tannery Rack",    "Loom",            "Alchemy Table",   "Scribe's Desk",   "Workbench",      "Cooking Fire",
    "Pioneer's Hound",
};
constexpr std::uint32_t kFirstDecoration = 71300;
// The name search offers only the first 27 of the 49 decoration names, while id_name names all 49.
constexpr std::uint32_t kSearchedDecorations = 27;  // 71300 to 71326

constexpr std::uint32_t kCat = 72100, kDog = 72101;
constexpr std::array<std::string_view, 5> kTomeRarities = {"Common", "Uncommon", "Rare", "Epic", "Mythic"};
constexpr std::array<std::string_view, 10> kGameClasses = {"",       "Warrior", "Paladin", "Hunter", "Rogue",
                                                           "Priest", "Class",   "Shaman",  "Mage",   "Warlock"};
// Only these class numbers get tomes in the name search.
constexpr std::array<std::uint32_t, 5> kPlayableClasses = {1, 3, 4, 5, 8};

const Potion* potion(std::uint32_t id) {
  for (const auto& p : kPotions)
    if (p.id == id) return &p;
  return nullptr;
}

// A material id's kind and tier (1 to 7), when it is one.
const MaterialKind* material(std::uint32_t id, std::uint32_t* tier) {
  // For example, 900523 gives rest 23, tier 3 and kind 2, which is Duskbloom. An id ending in 0, 8
  // or 9 is no material, and tier is written only on a match.
  if (id < 900500) return nullptr;
  const std::uint32_t rest = id - 900500;
  const std::uint32_t t = rest % 10;
  if (t < 1 || t > 7) return nullptr;
  for (const auto& m : kMaterials)
    if (m.kind == rest / 10) {
      *tier = t;
      return &m;
    }
  return nullptr;
}

bool is_tome(std::uint32_t id) {
  if (id < 900400 || id > 900499) return false;
  const std::uint32_t rest = id - 900400;
  // The last digit is a rarity index from 1 to 4 and the tens digit a class from 1 to 9. For
  // example, 900483 is rarity 3, class 8.
  return rest % 10 >= 1 && rest % 10 <= 4 && rest / 10 >= 1 && rest / 10 <= 9;
}

// Expects an id that passed is_tome; 900483 reads "Epic Mage Tome".
std::string tome_name(std::uint32_t id) {
  const std::uint32_t rest = id - 900400;
  return std::string(kTomeRarities[rest % 10]) + " " + std::string(kGameClasses[rest / 10]) + " Tome";
}

// Expects kCat or kDog; any other id reads as the dog.
std::string pet_name(std::uint32_t id) { return id == kCat ? "Cat companion" : "Dog companion"; }

// Covers 900101 to 900110 except 900106, so ids with no entry in kPotions still count as category
// 1.
bool is_potion_category(std::uint32_t id) { return id >= 900101 && id <= 900110 && id != 900106; }

// Tried in order: potion, material, tome, decoration (71300 to 71348), pet, and "Unknown item" for
// anything else.
std::string id_name(std::uint32_t id) {
  if (const Potion* p = potion(id)) return std::string(p->name);
  std::uint32_t tier = 0;
  if (const MaterialKind* m = material(id, &tier)) return std::string(m->names[tier - 1]);
  if (is_tome(id)) return tome_name(id);
  if (id >= kFirstDecoration && id < kFirstDecoration + kDecorations.size())
    return std::string(kDecorations[id - kFirstDecoration]);
  if (id == kCat || id == kDog) return pet_name(id);
  return "Unknown item";
}

// Every searchable name, lower-cased once.
struct Searchable {
  std::vector<std::pair<std::uint16_t, std::string>> gear;
  std::vector<std::pair<std::uint32_t, std::string>> items;
};

const Searchable& searchable() {
  // Built on the first call. Function-local static initialisation runs once even across threads.
  static const Searchable s = [] {
    Searchable out;
    for (const auto& g : kGear) out.gear.emplace_back(g.code, basics::unicode_lower(g.name));
    auto add = [&](std::uint32_t id) { out.items.emplace_back(id, basics::unicode_lower(id_name(id))); };
    for (const auto& p : kPotions) add(p.id);
    // Adds 28 material ids, 20 tome ids for the five listed classes, the first 27 decorations and
    // the two pets.
    for (const auto& m : kMaterials)
      for (std::uint32_t t = 1; t <= 7; ++t) add(900500 + 10 * m.kind + t);
    for (std::uint32_t c : kPlayableClasses)
      for (std::uint32_t r = 1; r <= 4; ++r) add(900400 + 10 * c + r);
    for (std::uint32_t i = 0; i < kSearchedDecorations; ++i) add(kFirstDecoration + i);
    add(kCat);
    add(kDog);
    return out;
  }();
  return s;
}

class BuiltInCatalog final : public ItemCatalog {
 public:
  std::string item_name_of(const TradeItem& item) const override {
    // Form 0 is gear by kind code and form 3 is an item by id. Any other form uses the name the
    // item carries, or empty.
    if (item.form == 0) {
      const GearKind* g = item.gear_kind ? gear_kind_info(*item.gear_kind) : nullptr;
      return g ? std::string(g->name) : "Unknown gear";
    }
    if (item.form == 3) return id_name(item.item_id.value_or(0));
    return item.name.value_or("");
  }

  std::optional<std::string_view> item_icon_of(const TradeItem& item) const override {
    if (item.form == 0) {
      const GearKind* g = item.gear_kind ? gear_kind_info(*item.gear_kind) : nullptr;
      if (g) return g->icon;
      return std::nullopt;
    }
    if (item.form != 3) return std::nullopt;
    const std::uint32_t id = item.item_id.value_or(0);
    if (const Potion* p = potion(id)) return p->icon;
    std::uint32_t tier = 0;
    if (const MaterialKind* m = material(id, &tier)) return m->icon;
    if (id == kCat || id == kDog) return std::string_view("F02");
    if (is_tome(id)) return std::string_view("A0281");
    // Any other form-3 id, decorations and unknown ids alike, gets this default icon.
    return std::string_view("A0110");
  }

  std::uint8_t item_category(const TradeItem& item) const override {
    // Forms other than 3 all count as gear (0).
    if (item.form != 3) return 0;
    const std::uint32_t id = item.item_id.value_or(0);
    std::uint32_t tier = 0;
    if (is_potion_category(id)) return 1;
    if (material(id, &tier)) return 2;
    if (is_tome(id)) return 3;
    if (id == kCat || id == kDog) return 5;
    // Any form-3 id not matched above, unknown ones included, counts as a decoration.
    return 4;
  }

  FoundItems find_items_by_name(std::string_view text, bool exact) const override {
    // The stored names were lower-cased in searchable(), so the query is trimmed and lower-cased
    // here to compare alike.
    const std::string query = basics::unicode_lower(trim(text));
    FoundItems found;
    const Searchable& s = searchable();
    for (const auto& [code, name] : s.gear)
      if (item_name_matches(exact, query, name)) found.gear_kinds.push_back(code);
    for (const auto& [id, name] : s.items)
      if (item_name_matches(exact, query, name)) found.item_ids.push_back(id);
    return found;
  }
};

class EmptyCatalog final : public ItemCatalog {
 public:
  std::string item_name_of(const TradeItem&) const override { return {}; }
  std::optional<std::string_view> item_icon_of(const TradeItem&) const override { return std::nullopt; }
  std::uint8_t item_category(const TradeItem&) const override { return 0; }
  FoundItems find_items_by_name(std::string_view, bool) const override { return {}; }
};

}  // namespace

const ItemCatalog& built_in_catalog() {
  // One shared instance, so references to it stay valid for the program's life.
  static const BuiltInCatalog catalog;
  return catalog;
}

const ItemCatalog& empty_catalog() {
  static const EmptyCatalog catalog;
  return catalog;
}

std::span<const GearKind> gear_kinds() { return kGear; }

const GearKind* gear_kind_info(std::uint16_t code) {
  // Relies on kGear holding codes 101 to 113 in order.
  if (code < 101 || code > 113) return nullptr;
  return &kGear[code - 101];
}

std::string_view rarity_name(std::uint8_t rarity) {
  constexpr std::array<std::string_view, 5> kNames = {"Common", "Uncommon", "Rare", "Epic", "Legendary"};
  // Any rarity above 4 reads as entry 4.
  return kNames[std::min<std::uint8_t>(rarity, 4)];
}

std::string_view category_name(std::uint8_t category) {
  constexpr std::array<std::string_view, 6> kNames = {"Gear",          "Potions and bombs", "Materials",
                                                      "Ability Tomes", "Decorations",       "Pets"};
  return category < kNames.size() ? kNames[category] : std::string_view();
}

Rgb rarity_colour(std::uint8_t rarity) {
  // The fractions 0.66/0.69/0.72, 0.40/0.86/0.38, 0.30/0.73/1.0,
  // 0.73/0.45/1.0 and 1.0/0.61/0.20, times 255 and truncated.
  constexpr std::array<Rgb, 5> kColours = {{{168, 175, 183}, {102, 219, 96}, {76, 186, 255}, {186, 114, 255},
                                            {255, 155, 51}}};
  return kColours[std::min<std::uint8_t>(rarity, 4)];
}

bool item_key_listed(const ItemKey& key, std::span<const ItemKey> list) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

bool item_name_matches(bool exact, std::string_view query, std::string_view name) {
  const std::string lower = basics::unicode_lower(name);
  // Exact compares the whole lower-cased name. Otherwise each query word must appear somewhere, in
  // any order, so "dra heal" matches "healing draught".
  if (exact) return query == lower;
  for (std::string_view word : split_white_space(query))
    if (lower.find(word) == std::string::npos) return false;
  return true;
}

void sort_bags(std::vector<BagItem>& bags, const ItemCatalog& catalog, std::span<const ItemKey> favourites) {
  auto rank = [&](const BagItem& b) {
    // Rank is 16 for a non-favourite, 0 for a favourite, plus the category. Categories top out at
    // 9, below 16, so every favourite sorts before every other item. A favourite potion ranks 1,
    // plain gear 16 and an unknown category 25.
    const int favourite = item_key_listed(key_of(b.item), favourites) ? 0 : 1;
    std::uint8_t category = catalog.item_category(b.item);
    if (category >= kCategoryCount) category = 9;
    return favourite * 16 + category;
  };
  // Stable, so items of equal rank keep the order they came in.
  std::stable_sort(bags.begin(), bags.end(), [&](const BagItem& a, const BagItem& b) { return rank(a) < rank(b); });
}

}  // namespace brusk::app::trading_post
