#pragma once
// One market search of the Shopping tab, its one-line text form (the
// settings file, the lists' export and import) and its sentence for the
// player.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::app::trading_post {

inline constexpr std::uint8_t kAnyKind = 255;

struct SearchFilter {
  std::string words;                 // empty: any name
  bool exact = false;                // the whole name must equal the words
  std::uint8_t kind = kAnyKind;      // 0 Gear ... 5 Pets, 255 any kind
  std::optional<std::uint8_t> slot;  // 1 Head ... 7 Staff
  std::optional<std::uint8_t> klass;  // the class: 1 Warrior ... 5 Mage
  std::uint8_t level_low = 1;
  std::uint8_t level_high = 60;
  std::uint8_t rarity = 0;        // the lowest rarity
  std::uint32_t price_low = 0;    // for one; 0: no bound
  std::uint32_t price_high = 0;
  std::uint16_t qty = 1;          // how many to buy, 1 to 20
  bool operator==(const SearchFilter&) const = default;
};

// Words first ("|" written as a blank), then " | "-led parts for whatever
// differs from the empty search.
std::string search_to_text(const SearchFilter& search);
// Reads that form back; never fails (what does not read keeps its default).
SearchFilter parse_search_text(std::string_view line);
// "Everything" or the quoted words, then the filters in words, ", "-joined.
std::string describe_search(const SearchFilter& search);

// The kinds' sentence names: "Gear", "Potions and bombs", ... (empty
// outside 0 to 5).
std::string_view kind_name(std::uint8_t kind);
std::string_view slot_name(std::uint8_t slot);   // empty outside 1 to 7
std::string_view class_name(std::uint8_t klass);  // empty outside 1 to 5

}  // namespace brusk::app::trading_post
