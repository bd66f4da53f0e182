/*
 * Turns a SearchFilter into its one-line text form and back, and into a sentence for the player.
 * search_to_text writes the words, then a " | key=value" part only for each field that differs
 * from a default SearchFilter. parse_search_text splits on "|" and applies each known key in turn,
 * so a later part overrides an earlier one and unknown keys are ignored. The word tables below
 * serve both directions and the name lookups; index 0 of the slot and class tables is left empty
 * because those numbers start at 1.
 */
#include "app/trading_post/search_text.h"

#include <array>
#include <vector>

#include <fmt/format.h>

#include "app/trading_post/text.h"
#include "brusk-basics/civil.h"

namespace brusk::app::trading_post {

namespace {

// The lowercase words of the text form. A kind's number is its index, so the order must match
// kKindNames and the kind numbers.
constexpr std::array<std::string_view, 6> kKindWords = {"gear", "supplies", "materials", "tomes", "decorations", "pets"};
constexpr std::array<std::string_view, 6> kKindNames = {"Gear",          "Potions and bombs", "Materials",
                                                        "Ability Tomes", "Decorations",       "Pets"};
// Indexed by slot number, so the empty entry at 0 makes 1 the first named slot.
constexpr std::array<std::string_view, 8> kSlots = {"", "Head", "Chest", "Feet", "Finger", "Main hand", "Two-handed", "Staff"};
constexpr std::array<std::string_view, 6> kClasses = {"", "Warrior", "Hunter", "Rogue", "Priest", "Mage"};

// Both sides of the first "-", trimmed, read as numbers no larger than `largest`.
std::optional<std::pair<std::uint64_t, std::uint64_t>> read_range(std::string_view value, std::uint64_t largest) {
  // Only the first dash splits the value. Either side failing to read makes the whole range
  // absent, and the two sides are never compared with each other.
  const auto dash = value.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto low = read_unsigned(trim(value.substr(0, dash)), largest);
  const auto high = read_unsigned(trim(value.substr(dash + 1)), largest);
  if (!low || !high) return std::nullopt;
  return std::pair{*low, *high};
}

}  // namespace

// Out-of-range numbers, kAnyKind among them, give an empty view rather than reading past the
// table.
std::string_view kind_name(std::uint8_t kind) { return kind < kKindNames.size() ? kKindNames[kind] : std::string_view(); }
std::string_view slot_name(std::uint8_t slot) { return slot < kSlots.size() ? kSlots[slot] : std::string_view(); }
std::string_view class_name(std::uint8_t klass) { return klass < kClasses.size() ? kClasses[klass] : std::string_view(); }

std::string search_to_text(const SearchFilter& s) {
  // Blanking every "|" in the words keeps parse_search_text from splitting them as a part
  // boundary.
  std::string out = s.words;
  for (char& c : out)
    if (c == '|') c = ' ';
  auto part = [&](std::string_view text) {
    out += " | ";
    out += text;
  };
  if (s.exact) part("exact");
  // kAnyKind (255) falls outside the table, so an any-kind search writes no kind part.
  if (s.kind < kKindWords.size()) part(fmt::format("kind={}", kKindWords[s.kind]));
  // Slot and class are written as their numbers, not their names.
  if (s.slot) part(fmt::format("slot={}", *s.slot));
  if (s.klass) part(fmt::format("class={}", *s.klass));
  // Written whenever either bound differs from the 1 to 60 default, e.g. "level=10-60".
  if (s.level_low != 1 || s.level_high != 60) part(fmt::format("level={}-{}", s.level_low, s.level_high));
  if (s.rarity != 0) part(fmt::format("rarity={}", s.rarity));
  // Both bounds go out together, so a lone upper bound of 500 becomes "price=0-500" and reads back
  // as low 0 (no bound), high 500.
  if (s.price_low != 0 || s.price_high != 0) part(fmt::format("price={}-{}", s.price_low, s.price_high));
  // A quantity of 1, or 0, counts as the default and is left out.
  if (s.qty >= 2) part(fmt::format("qty={}", s.qty));
  return out;
}

SearchFilter parse_search_text(std::string_view line) {
  SearchFilter s;
  std::size_t bar = line.find('|');
  // Everything before the first bar is the words; with no bar the whole line is, and the loop
  // never runs.
  s.words = std::string(trim(line.substr(0, bar)));
  while (bar != std::string_view::npos) {
    // Drops the part just read and its bar, so the next find starts on the following part.
    line.remove_prefix(bar + 1);
    bar = line.find('|');
    const std::string_view piece = trim(line.substr(0, bar));
    // Empty parts, as in "a || b" or a trailing bar, are skipped; bar has already moved on, so the
    // loop still advances.
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    const std::string_view key = piece.substr(0, eq);
    // A key without "=" gets an empty value; "exact" needs none and ignores one if given.
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    if (key == "exact") {
      s.exact = true;
    } else if (key == "kind") {
      // An unknown kind word opens the search to any kind rather than keeping an earlier kind
      // part.
      s.kind = kAnyKind;
      for (std::size_t i = 0; i < kKindWords.size(); ++i)
        if (value == kKindWords[i]) s.kind = static_cast<std::uint8_t>(i);
    } else if (key == "slot" || key == "class") {
      std::optional<std::uint8_t> v;
      // An unreadable number clears the slot or class instead of keeping the old value.
      if (auto n = read_unsigned(value, 255)) v = static_cast<std::uint8_t>(*n);
      (key == "slot" ? s.slot : s.klass) = v;
    } else if (key == "level") {
      // Unlike price, an unreadable level range leaves both bounds as they were.
      if (auto r = read_range(value, 255)) {
        s.level_low = static_cast<std::uint8_t>(r->first);
        s.level_high = static_cast<std::uint8_t>(r->second);
      }
    } else if (key == "rarity") {
      const auto n = read_unsigned(value, 255);
      // Rarities above 4 clamp to 4; an unreadable value means no lowest rarity.
      s.rarity = n ? static_cast<std::uint8_t>(std::min<std::uint64_t>(*n, 4)) : 0;
    } else if (key == "price") {
      const auto r = read_range(value, 0xFFFFFFFFu);
      s.price_low = r ? static_cast<std::uint32_t>(r->first) : 0;
      s.price_high = r ? static_cast<std::uint32_t>(r->second) : 0;
    } else if (key == "qty") {
      const auto n = read_unsigned(value, 0xFFFF);
      // Clamped to 1 to 20: "qty=50" gives 20, "qty=0" or an unreadable value gives 1.
      s.qty = !n || *n == 0 ? 1 : static_cast<std::uint16_t>(std::min<std::uint64_t>(*n, 20));
    }
  }
  return s;
}

std::string describe_search(const SearchFilter& s) {
  std::vector<std::string> parts;
  if (s.words.empty()) parts.emplace_back("Everything");
  else parts.push_back(fmt::format("{}\"{}\"", s.exact ? "Exactly " : "", s.words));
  // Any kind (255) adds nothing to the sentence.
  if (s.kind < kKindNames.size()) parts.emplace_back(kKindNames[s.kind]);
  // Slot and class numbers outside their named ranges are left out of the sentence.
  if (s.slot && *s.slot >= 1 && *s.slot <= 7) parts.push_back(fmt::format("slot {}", kSlots[*s.slot]));
  if (s.klass && *s.klass >= 1 && *s.klass <= 5) parts.push_back(fmt::format("for {}", kClasses[*s.klass]));
  if (s.level_low != 1 || s.level_high != 60) parts.push_back(fmt::format("level {}-{}", s.level_low, s.level_high));
  if (s.rarity != 0) {
    constexpr std::array<std::string_view, 5> kRarities = {"", "Uncommon", "Rare", "Epic", "Legendary"};
    // The clamp keeps a rarity above 4 from reading past the table.
    parts.push_back(fmt::format("{} or better", kRarities[std::min<std::uint8_t>(s.rarity, 4)]));
  }
  // Two bounds give a range; a single bound gives "from" or "up to" wording.
  if (s.price_low != 0 && s.price_high != 0)
    parts.push_back(fmt::format("{}-{} Gold", basics::group_thousands(s.price_low), basics::group_thousands(s.price_high)));
  else if (s.price_low != 0)
    parts.push_back(fmt::format("from {} Gold", basics::group_thousands(s.price_low)));
  else if (s.price_high != 0)
    parts.push_back(fmt::format("up to {} Gold", basics::group_thousands(s.price_high)));
  if (s.qty >= 2) parts.push_back(fmt::format("buy {}", s.qty));
  // The parts are joined with ", ", e.g. "Everything, Gear, level 10-20".
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

}  // namespace brusk::app::trading_post
