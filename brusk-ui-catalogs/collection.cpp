/*
 * Holds the fixed catalog of collectible items and reads which of them an account has unlocked.
 * Each item is addressed by its kind text, a colon and its id, as collection_key builds it.
 * find_collection_item matches such a key against every item, so the unlocks reader keeps only
 * lines that name a catalog item. The pioneer title sits outside the main array, so
 * collection_items does not list it, yet both lookups find it. Account names map to an upper-case
 * file name under the user folder's unlocks directory.
 */
#include "brusk-ui-catalogs/collection.h"

#include <array>

#include "brusk-basics/files.h"
#include "brusk-basics/text.h"
#include "brusk-basics/user_folder.h"

namespace brusk::ui_catalogs {

namespace {

using K = CollectionKind;

// More entries than 75 fail to compile, while fewer would leave value-initialized items at the end
// that collection_items still returns. Entries that share their first string, such as "winall" for
// a decor and a title, are separate items, since lookups go by kind and id.
constexpr std::array<CollectionItem, 75> kItems = {{
    {"firstkill", "barrel_oak", "", K::Decor},
    {"win1", "crate_wood", "", K::Decor},
    {"boss1", "war_banner", "", K::Decor},
    {"level10", "bench_long", "", K::Decor},
    {"wave5", "grain_sack", "", K::Decor},
    {"kills100", "log_pile", "", K::Decor},
    {"hollowmere", "fence_wood", "", K::Decor},
    {"ashfield", "fence_gate", "", K::Decor},
    {"gloamwood", "bush_round", "", K::Decor},
    {"content.crafts.1", "table_log", "", K::Decor},
    {"content.goblins.1", "sack_pile", "", K::Decor},
    {"gold100", "barrel_stack", "", K::Decor},
    {"content.rares.1", "signpost", "", K::Decor},
    {"wave10", "hay_bale", "", K::Decor},
    {"loot10", "crate_stack", "", K::Decor},
    {"kills500", "flowering_bush", "", K::Decor},
    {"level20", "bench_backed", "", K::Decor},
    {"win5", "planter_box", "", K::Decor},
    {"boss10", "street_lamp", "", K::Decor},
    {"classes2", "water_trough", "", K::Decor},
    {"wave15", "hay_cart", "", K::Decor},
    {"kills1000", "scarecrow", "", K::Decor},
    {"tanglewater", "flower_urn", "", K::Decor},
    {"cairnmoor", "round_tree", "", K::Decor},
    {"allkalums", "well", "", K::Decor},
    {"bosses8", "statue_knight", "", K::Decor},
    {"winall", "garden_fountain", "", K::Decor},
    {"kills5000", "exterminator", "the Exterminator", K::Title},
    {"wave30", "wave_breaker", "Wave Breaker", K::Title},
    {"wave50", "unbroken", "the Unbroken", K::Title},
    {"endless10", "endless", "the Endless", K::Title},
    {"win10", "champion", "Champion of the Brusk", K::Title},
    {"winall", "kalum_master", "Kalum Master", K::Title},
    {"bossesall", "bossbane", "Bane of Bosses", K::Title},
    {"level60", "veteran", "the Veteran", K::Title},
    {"allclasses", "many_paths", "of Many Paths", K::Title},
    {"gold1000", "wealthy", "the Wealthy", K::Title},
    {"legendary", "lucky", "the Lucky", K::Title},
    {"content.goblins.10", "goblin_bane", "Goblin Bane", K::Title},
    {"content.rares.10", "rare_hunter", "Rare Hunter", K::Title},
    {"content.crafts.50", "master_smith", "Master Smith", K::Title},
    {"content.legendcrafts.1", "legendsmith", "Legendsmith", K::Title},
    {"content.legendenchants.1", "enchanter", "the Enchanter", K::Title},
    {"content.twitchevents.10", "crowd_favourite", "Crowd Favourite", K::Title},
    {"content.powerups.50", "rune_runner", "Rune Runner", K::Title},
    {"allkalums", "bruskbreaker", "Bruskbreaker", K::Title},
    {"content.treasures.1", "treasure_seeker", "Treasure Seeker", K::Title},
    {"brinehook", "of_brinehook", "of Brinehook Cove", K::Title},
    {"cinderhollow", "of_cinderhollow", "of Cinderhollow", K::Title},
    {"hollowmere", "boss_hollowmere", "Hollowmere Boss", K::Icon},
    {"ashfield", "boss_ashfield", "Ashfield Boss", K::Icon},
    {"gloamwood", "boss_gloamwood", "Gloamwood Boss", K::Icon},
    {"tanglewater", "boss_tanglewater", "Tanglewater Boss", K::Icon},
    {"cairnmoor", "boss_cairnmoor", "Cairnmoor Boss", K::Icon},
    {"brinehook", "boss_brinehook", "Brinehook Cove Boss", K::Icon},
    {"cinderhollow", "boss_cinderhollow", "Cinderhollow Boss", K::Icon},
    {"content.bombs.25", "ember", "Ember", K::Glow},
    {"content.totems.3", "verdant", "Verdant", K::Glow},
    {"content.enchants.10", "arcane", "Arcane", K::Glow},
    {"content.ambushers.10", "venom", "Venom", K::Glow},
    {"boss10", "crimson", "Crimson", K::Glow},
    {"content.goblinzone.10", "gilded", "Gilded", K::Glow},
    {"content.rarespecies.3", "silver", "Silver", K::Glow},
    {"content.fish.1", "cat", "Cat", K::Pet},
    {"kills5000", "dog", "Loyal Hound", K::Pet},
    {"win1", "cheer", "Cheer", K::Emote},
    {"endlessstart", "salute", "Salute", K::Emote},
    {"content.twitchhelp.1", "wave", "Wave to Chat", K::Emote},
    {"content.twitchchaos.1", "taunt", "Taunt", K::Emote},
    {"content.dualgiants.1", "flex", "Flex", K::Emote},
    {"content.pan.1", "dance", "Dance", K::Emote},
    {"content.spellvariety.10", "bow", "Bow", K::Emote},
    {"content.crafts.10", "1", "Bigger Yard I", K::Yard},
    {"content.affixcollection.10", "2", "Bigger Yard II", K::Yard},
    {"bossesall", "3", "Bigger Yard III", K::Yard},
}};

constexpr CollectionItem kPioneerTitle{"pioneer-pack", "pioneer", "Pioneer", K::Title};

// kind_text indexes this by the enum's numeric value, so the texts must keep the order of
// CollectionKind's enumerators; a value past the ninth gives an empty text.
constexpr std::array<std::string_view, 9> kKindTexts = {"decor", "icon",  "title", "banner", "screen",
                                                        "glow",  "pet",   "emote", "yard"};

bool has_key(const CollectionItem& item, std::string_view key) {
  const std::string_view kind = kind_text(item.kind);
  // The length check runs first, so key[kind.size()] is in range; for kind "glow" and id "x", only
  // the 6-byte "glow:x" matches.
  return key.size() == kind.size() + 1 + item.id.size() && key.starts_with(kind) && key[kind.size()] == ':' &&
         key.substr(kind.size() + 1) == item.id;
}

bool allowed_name_byte(char c) {
  // Lower-case letters are absent because unlocks_path upper-cases them before this check.
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string_view kind_text(CollectionKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kKindTexts.size() ? kKindTexts[i] : std::string_view();
}

std::span<const CollectionItem> collection_items() { return kItems; }

const CollectionItem& pioneer_title() { return kPioneerTitle; }

std::string collection_key(const CollectionItem& item) {
  std::string key(kind_text(item.kind));
  key += ':';
  key += item.id;
  return key;
}

const CollectionItem* find_collection_item(std::string_view key) {
  // A linear scan over the 75 entries, then the pioneer title; the first match wins.
  for (const CollectionItem& item : kItems)
    if (has_key(item, key)) return &item;
  if (has_key(kPioneerTitle, key)) return &kPioneerTitle;
  return nullptr;
}

const CollectionItem* find_collection_item(CollectionKind kind, std::string_view id) {
  for (const CollectionItem& item : kItems)
    if (item.kind == kind && item.id == id) return &item;
  if (kPioneerTitle.kind == kind && kPioneerTitle.id == id) return &kPioneerTitle;
  return nullptr;
}

std::optional<std::filesystem::path> unlocks_path(std::string_view account,
                                                  const std::optional<std::filesystem::path>& user_root) {
  std::string name(basics::trim_unicode_space(account));
  // The 64 limit counts bytes of the trimmed name, before its characters are checked.
  if (name.empty() || name.size() > 64) return std::nullopt;
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // ASCII letters fold to upper case first, so "kbt-9" and "KBT-9" share one file; any byte
    // outside A-Z, 0-9, '-' and '_' refuses the name, which keeps it a single file name with no
    // dots or slashes.
    if (!allowed_name_byte(c)) return std::nullopt;
  }
  // The name is checked even when there is no user folder; either failure gives none.
  if (!user_root) return std::nullopt;
  // E.g. " kbt_9 " becomes <user folder>/unlocks/KBT_9.txt.
  return *user_root / "unlocks" / (name + ".txt");
}

std::optional<std::filesystem::path> unlocks_path(std::string_view account) {
  return unlocks_path(account, basics::user_root_folder());
}

AccountUnlocks unlocks_from_text(std::string_view text) {
  AccountUnlocks keys;
  // Invalid UTF-8 anywhere discards the whole file, not just the bad line.
  if (!basics::is_valid_utf8(text)) return keys;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A CR is dropped only before a newline; the last line, with no newline after it, goes
    // straight to trimming.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    line = basics::trim_unicode_space(line);
    // Lines that are not a catalog key, blank ones included, are ignored rather than failing the
    // read.
    if (find_collection_item(line)) keys.emplace(line);
    // Without this break, start = npos + 1 would wrap to 0 and the loop would read the text again.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return keys;
}

AccountUnlocks read_account_unlocks(std::string_view account) {
  const auto path = unlocks_path(account);
  // A refused account name, a missing user folder or a failed read all give an empty set, the same
  // as an account with no unlocks.
  if (!path) return {};
  auto text = basics::read_file_capped(*path, kUnlocksFileCap, /*refuse_link=*/false);
  if (!text) return {};
  return unlocks_from_text(*text);
}

}  // namespace brusk::ui_catalogs
