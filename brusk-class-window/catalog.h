#pragma once
// The classes' built-in catalogs: each class's five abilities (its starting
// attack first, then its kit in slot order) with their tooltip facts, and
// its three talent trees with their talents. Pictures and clips are the
// embedded files the records name; nothing here is read from disk.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::class_window {

enum class StatKind : std::uint8_t {
  ManaCost = 0,
  RageCost = 1,
  EnergyCost = 2,
  CastTime = 3,
  Range = 4,
  Area = 5,
  Cooldown = 6,
  Ranks = 7,
  Tier = 8,
};

enum class EffectKind : std::uint8_t {
  Damage = 0,
  Healing = 1,
  Protection = 2,
  Control = 3,
  Slow = 4,
  Movement = 5,
  Resource = 6,
  Mechanic = 7,
  Note = 8,
  BossRule = 9,
};

struct StatLine {
  StatKind kind = StatKind::ManaCost;
  std::string text;
  bool operator==(const StatLine&) const = default;
};

// A piece of text; highlighted runs are numbers, shares, distances and
// durations, drawn in gold.
struct TextRun {
  std::string text;
  bool highlighted = false;
  bool operator==(const TextRun&) const = default;
};

struct EffectLine {
  std::vector<TextRun> runs;
  EffectKind kind = EffectKind::Damage;
  bool dimmed = false;
};

using Bytes = std::span<const std::uint8_t>;

struct ClassAbility {
  std::optional<std::string> school;
  std::vector<StatLine> stats;
  std::vector<EffectLine> effects;
  Bytes icon;  // TGA, empty when missing
  std::string name;
  std::string description;
  std::string clip_name;  // "ability-<class>-<id>"
  Bytes clip;             // MP4
  Bytes still;            // PNG
  std::uint32_t id = 0;
  std::uint8_t slot = 0;  // 0 the starting attack, 1 to 4 the kit
};

// Five lists of five, by class index then ability index.
const std::array<std::array<ClassAbility, 5>, 5>& class_abilities();

// "**90%** weapon damage" into runs; "**" switches the highlight.
std::vector<TextRun> parse_runs(std::string_view marked);
// A line's whole text.
std::string runs_text(const std::vector<TextRun>& runs);

// The placeholder clip a missing ability clip is carried as; an ability
// whose clip equals it shows no clip.
Bytes placeholder_clip();
bool is_placeholder_clip(Bytes clip);

// The tooltip pictures, in their fixed order.
inline constexpr std::array<std::string_view, 18> kTipIconNames = {
    "DarkFantasyMenus_Currency_Gem_01",     "DarkFantasyMenus_Eye_01",
    "DarkFantasyMenus_Hand_01",             "DarkFantasyMenus_Menu_Lock_Closed_01",
    "DarkFantasyMenus_Sigil_04",            "DarkFantasyMenus_Spell_01",
    "DarkFantasyMenus_Spell_02",            "DarkFantasyMenus_Sword_01",
    "FantasyScreens_Inventory_Boots_01",    "FantasyScreens_Inventory_Potions_01",
    "FantasyScreens_Inventory_Shields_01",  "ModernMenus_Death_01",
    "ModernMenus_Health_01",                "ModernMenus_Info_01",
    "ModernMenus_Lightning_01",             "ModernMenus_Medal_01",
    "ModernMenus_Star_02",                  "ModernMenus_Timer_01",
};
Bytes tip_icon_png(std::string_view name);

// ---------------------------------------------------------------- talents

struct TalentParagraph {
  std::vector<TextRun> runs;
  std::vector<std::string> rank_values;  // none, or one per rank
};

struct Cell {
  std::uint8_t row = 0, column = 0;
  bool operator==(const Cell&) const = default;
};

struct Talent {
  Bytes icon;  // PNG
  std::string name;
  std::vector<StatLine> stats;  // its ranks, then its tier
  std::vector<TalentParagraph> paragraphs;
  Cell cell;
  std::uint8_t max_rank = 1;
  std::optional<Cell> prerequisite;
};

struct Range {
  float from = 0, to = 0;
};

struct TalentTree {
  std::string name;
  std::string description;
  std::vector<Talent> talents;
  Bytes icon;
  std::optional<Bytes> border;
  std::vector<Range> squeeze;
  std::optional<Bytes> chosen_border;
  std::array<float, 4> inner{};  // left, right, top, bottom
  Bytes background;
};

using TalentTrees = std::array<std::array<TalentTree, 3>, 5>;

// Reads the talent catalog text (one line a record: tree, talent, para,
// ranks); an error names the line at fault.
std::optional<std::string> read_talent_catalog(std::string_view text, TalentTrees& trees);
// The embedded catalog ("classes/talents.txt"), read once.
const TalentTrees& class_talent_trees();

}  // namespace brusk::class_window
