#pragma once
// The collection: the fixed list of cosmetic items a player earns by playing
// (yard decorations, account icons, titles, glows, pets, emotes, bigger
// yards), each named by a key "kind:id", and the reading of an account's
// unlocks file into the set of keys it has unlocked. The table is constant
// and may be read from any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace brusk::ui_catalogs {

enum class CollectionKind : std::uint8_t { Decor, Icon, Title, Banner, Screen, Glow, Pet, Emote, Yard };

// "decor", "icon", "title", "banner", "screen", "glow", "pet", "emote", "yard".
std::string_view kind_text(CollectionKind kind);

struct CollectionItem {
  std::string_view earned_by;  // the game progress that earns it
  std::string_view id;         // unique within its kind
  std::string_view name;       // shown to the player; empty for decorations
  CollectionKind kind = CollectionKind::Decor;
};

// The 75 rows in lookup order.
std::span<const CollectionItem> collection_items();
// One more title, kept apart from the table and looked up after it.
const CollectionItem& pioneer_title();

// "kind:id".
std::string collection_key(const CollectionItem& item);

// The row whose key equals `key` byte for byte (table first, then the
// pioneer title), or none.
const CollectionItem* find_collection_item(std::string_view key);

// The row of a kind and id (the icon chooser, the profile editor and the
// account-icon reader look rows up this way), or none.
const CollectionItem* find_collection_item(CollectionKind kind, std::string_view id);

// The keys an account has unlocked, ordered by their bytes, each once; only
// keys of catalog rows.
using AccountUnlocks = std::set<std::string>;

// An unlocks file larger than this reads as empty: the "game-icon" thread and
// the interface both read it.
inline constexpr std::size_t kUnlocksFileCap = 4 * 1024 * 1024;

// "unlocks/NAME.txt" in the user root, the name trimmed and upper-cased; none
// for a name that is empty, longer than 64 bytes or holds anything but ASCII
// letters, digits, "-" and "_", or without a user root.
std::optional<std::filesystem::path> unlocks_path(std::string_view account);
std::optional<std::filesystem::path> unlocks_path(std::string_view account,
                                                  const std::optional<std::filesystem::path>& user_root);

// The account's unlocked keys; every problem gives an empty set.
AccountUnlocks read_account_unlocks(std::string_view account);
// The keys of one unlocks file's text (empty when it is not UTF-8).
AccountUnlocks unlocks_from_text(std::string_view text);

}  // namespace brusk::ui_catalogs
