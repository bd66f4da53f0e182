/*
 * Builds the class window's catalog: each class's five abilities and its talent trees, with their
 * embedded icons, clips and images. Ability data lives in a fixed table of rows that
 * class_abilities converts once, on first call, into ClassAbility records, parsing each effect's
 * "**" marks into highlighted runs and loading assets named by class id and ability id. Talent
 * trees come from a line-based text that read_talent_catalog parses record by record into
 * caller-owned TalentTrees, and class_talent_trees runs it once over the embedded catalog. Asset
 * lookups give empty bytes when a name is absent, so a missing picture never stops a build.
 */
#include "brusk-class-window/catalog.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "brusk-class-window/card_layout.h"

namespace brusk::class_window {
namespace {

using S = StatKind;
using E = EffectKind;

// One stat line as written in the table: its kind and its display text.
struct StatRow {
  S kind;
  const char* text;
};
// One effect line whose text marks highlighted parts with "**"; dimmed is carried through to the
// built effect unchanged.
struct EffectRow {
  E kind;
  const char* marked;
  bool dimmed = false;
};
// One ability as written in the table; id names its asset files and its clip.
struct AbilityRow {
  std::uint32_t id;
  const char* name;
  const char* school;  // null: none
  std::vector<StatRow> stats;
  const char* description;
  std::vector<EffectRow> effects;
};

// The five classes' abilities, the starting attack first.
const std::array<std::array<AbilityRow, 5>, 5>& ability_rows() {
  // Indexed first by class in class_ids order, then by slot; the inner position becomes
  // ClassAbility::slot.
  static const std::array<std::array<AbilityRow, 5>, 5> rows = {{
      {{
          {40258, "Cleaving Arc", "physical", {{S::CastTime, "Instant"}, {S::Area, "AOE"}, {S::Cooldown, "6 sec cooldown"}},
           "Sweeps the blade in a wide arc in front of you, dealing 90% weapon damage to up to 4 enemies within 8 yards. "
           "Gain 5 Rage for each enemy hit.",
           {{E::Damage, "**90%** weapon damage to up to **4** enemies in a wide arc in front of you"},
            {E::Resource, "Gain **5** Rage for each enemy hit"}}},
          {40109, "Charge", "physical", {{S::CastTime, "Instant"}, {S::Range, "8-25 yd"}, {S::Cooldown, "15 sec cooldown"}},
           "Rush to your target, stun it for 1.5 sec and gain 20 Rage. Your target and enemies within 8 yards of it "
           "attack you for 3 sec.",
           {{E::Movement, "Rush to your target"},
            {E::Control, "Stuns it for **1.5 sec**"},
            {E::Resource, "Gain **20** Rage"},
            {E::Control, "Your target and enemies within **8 yards** of it attack you for **3 sec**"}}},
          {40111, "Whirlwind", "physical",
           {{S::RageCost, "20 Rage"}, {S::CastTime, "Instant"}, {S::Area, "AOE"}, {S::Cooldown, "8 sec cooldown"}},
           "Deals 70% weapon damage to every enemy within 8 yards.",
           {{E::Damage, "**70%** weapon damage to every enemy within **8 yards**"}}},
          {40192, "Execute", "physical",
           {{S::RageCost, "20 Rage"}, {S::CastTime, "Instant"}, {S::Range, "Melee"}, {S::Cooldown, "8 sec cooldown"}},
           "Deal 90% weapon damage, or 180% against enemies below 35% health.",
           {{E::Damage, "**90%** weapon damage"}, {E::Damage, "**180%** against enemies below **35%** health"}}},
          {40195, "Shield Wall", "physical",
           {{S::RageCost, "10 Rage"}, {S::CastTime, "Instant"}, {S::Cooldown, "30 sec cooldown"}},
           "Take 50% less damage for 8 sec. No shield required; with one, it stacks with your block.",
           {{E::Protection, "Take **50%** less damage for **8 sec**"},
            {E::Note, "No shield required; with one, it stacks with your block", true}}},
      }},
      {{
          {40005, "Auto Shot", nullptr, {}, "Shoots your bow or gun at the target, again and again until you stop.", {}},
          {40103, "Quick Shot", "physical",
           {{S::ManaCost, "3 Mana"}, {S::CastTime, "Instant"}, {S::Range, "8-35 yd"}, {S::Cooldown, "4 sec cooldown"}},
           "An instant shot that deals your attack damage plus 70%.",
           {{E::Damage, "An instant shot for your attack damage plus **70%**"}}},
          {40122, "Tri-shot", "physical",
           {{S::ManaCost, "10 Mana"}, {S::CastTime, "Instant"}, {S::Range, "8-35 yd"}, {S::Cooldown, "6 sec cooldown"}},
           "Shoots your target and up to 2 enemies near it for 100% of your ranged damage.",
           {{E::Damage, "Your target and up to **2** enemies near it take **100%** of your ranged damage"}}},
          {40125, "Explosive Trap", "fire",
           {{S::ManaCost, "15 Mana"}, {S::CastTime, "Instant"}, {S::Area, "AOE"}, {S::Cooldown, "15 sec cooldown"}},
           "Drops a trap at your feet. The first enemy to step on it sets it off for 50% of your ranged damage to every "
           "enemy within 8 yards, and they burn for 40% more over 10 sec and move 30% slower for 4 sec.",
           {{E::Mechanic, "Drops a trap at your feet; the first enemy to step on it sets it off"},
            {E::Damage, "**50%** of your ranged damage to every enemy within **8 yards**"},
            {E::Damage, "They burn for **40%** more over **10 sec**"},
            {E::Slow, "They move **30%** slower for **4 sec**"}}},
          {40126, "Volley", "arcane",
           {{S::ManaCost, "25 Mana"}, {S::CastTime, "6 sec channel"}, {S::Range, "35 yd"}, {S::Cooldown, "20 sec cooldown"}},
           "Channeled for 6 sec, standing still: arrows rain on the spot you pick, 6 times dealing 30% of your ranged "
           "damage to every enemy within 8 yards.",
           {{E::Mechanic, "Channeled for **6 sec**, standing still"},
            {E::Damage,
             "Arrows rain **6** times on the spot you pick, each dealing **30%** of your ranged damage to every enemy "
             "within **8 yards**"}}},
      }},
      {{
          {40101, "Dirty Cut", "physical", {{S::EnergyCost, "30 Energy"}, {S::CastTime, "Instant"}, {S::Range, "Melee"}},
           "An instant strike that deals your attack damage plus 15%. Builds 1 combo point.",
           {{E::Damage, "An instant strike for your attack damage plus **15%**"},
            {E::Resource, "Builds **1** combo point"}}},
          {40129, "Quick Strike", "physical", {{S::EnergyCost, "35 Energy"}, {S::CastTime, "Instant"}, {S::Range, "Melee"}},
           "Finisher: spends your combo points to strike for 60% weapon damage plus 60% per point. A killing finisher "
           "gives back 2 combo points and 15 Energy. While Poison Blades is up, it also adds a poison stack per combo "
           "point.",
           {{E::Mechanic, "Finisher: spends your combo points"},
            {E::Damage, "**60%** weapon damage plus **60%** per point"},
            {E::Resource, "A killing finisher gives back **2** combo points and **15** Energy"},
            {E::Note, "While Poison Blades is up, it also adds a poison stack per combo point", true}}},
          {40131, "Poison Blades", "nature",
           {{S::EnergyCost, "20 Energy"}, {S::CastTime, "Instant"}, {S::Cooldown, "20 sec cooldown"}},
           "For 15 sec, each of your hits adds a poison stack (up to 10): each stack deals 8% of your weapon damage as "
           "Nature damage every 2 sec for 12 sec.",
           {{E::Mechanic, "For **15 sec**, each of your hits adds a poison stack (up to **10**)"},
            {E::Damage, "Each stack deals **8%** of your weapon damage as Nature damage every **2 sec** for **12 sec**"}}},
          {40133, "Evasion", "physical", {{S::CastTime, "Instant"}, {S::Cooldown, "30 sec cooldown"}},
           "You dodge 50% of attacks for 5 sec.", {{E::Protection, "Dodge **50%** of attacks for **5 sec**"}}},
          {40215, "Phantom Barrage", "physical",
           {{S::EnergyCost, "25 Energy"}, {S::CastTime, "Instant"}, {S::Range, "15 yd"}, {S::Cooldown, "15 sec cooldown"}},
           "Blink between up to 5 enemies within 15 yards, striking each for 160% weapon damage. Each strike builds 1 "
           "combo point.",
           {{E::Movement, "Blink between up to **5** enemies within **15 yards**"},
            {E::Damage, "Strikes each for **160%** weapon damage"},
            {E::Resource, "Each strike builds **1** combo point"}}},
      }},
      {{
          {40106, "Smite", "holy", {{S::ManaCost, "3 Mana"}, {S::CastTime, "2.0 sec cast"}, {S::Range, "35 yd"}},
           "Smites an enemy for 60% of your spell power as Holy damage. Atonement: 20% of the damage heals the ally you "
           "target, or you.",
           {{E::Damage, "**60%** of your spell power as Holy damage"},
            {E::Healing, "Atonement: **20%** of the damage heals the ally you target, or you"}}},
          {40221, "Thought Lance", "shadow",
           {{S::ManaCost, "10 Mana"}, {S::CastTime, "1.5 sec cast"}, {S::Range, "30 yd"}, {S::Cooldown, "8 sec cooldown"}},
           "Blast your target for 110% spell power as Shadow damage. Atonement: 20% of the damage heals the ally you "
           "target, or you.",
           {{E::Damage, "**110%** spell power as Shadow damage to your target"},
            {E::Healing, "Atonement: **20%** of the damage heals the ally you target, or you"}}},
          {40134, "Radiant Pulse", "holy",
           {{S::ManaCost, "12 Mana"}, {S::CastTime, "Instant"}, {S::Area, "AOE"}, {S::Cooldown, "8 sec cooldown"}},
           "Deals 40% of your spell power as Holy damage to every enemy within 10 yards, and heals you and your allies "
           "within 10 yards for 27% of your spell power. Atonement: 10% of its damage heals the ally you target, or you.",
           {{E::Damage, "**40%** of your spell power as Holy damage to every enemy within **10 yards**"},
            {E::Healing, "Heals you and your allies within **10 yards** for **27%** of your spell power"},
            {E::Healing, "Atonement: **10%** of its damage heals the ally you target, or you"}}},
          {40224, "Swift Mending", "holy", {{S::ManaCost, "15 Mana"}, {S::CastTime, "1.5 sec cast"}, {S::Range, "40 yd"}},
           "Heal the ally you target (or yourself, with no ally targeted) for 155% of your spell power, then 51% more "
           "over 6 sec.",
           {{E::Healing,
             "Heals the ally you target (or yourself, with no ally targeted) for **155%** of your spell power"},
            {E::Healing, "Then **51%** more over **6 sec**"}}},
          {40137, "Halo Ward", "holy",
           {{S::ManaCost, "15 Mana"}, {S::CastTime, "Instant"}, {S::Range, "40 yd"}, {S::Cooldown, "8 sec cooldown"}},
           "Shields the ally you target (or yourself, with no ally targeted), absorbing damage equal to 411% of your "
           "spell power. Lasts 30 sec.",
           {{E::Protection,
             "Shields the ally you target (or yourself, with no ally targeted), absorbing damage equal to **411%** of "
             "your spell power for **30 sec**"}}},
      }},
      {{
          {40104, "Fireball", "fire", {{S::ManaCost, "3 Mana"}, {S::CastTime, "2.0 sec cast"}, {S::Range, "35 yd"}},
           "Hurls a fiery ball that deals 90% of your spell power as Fire damage. A critical hit gives back 3% of your "
           "maximum mana.",
           {{E::Damage, "**90%** of your spell power as Fire damage"},
            {E::Resource, "A critical hit gives back **3%** of your maximum mana"}}},
          {40149, "Fire Blast", "fire",
           {{S::ManaCost, "10 Mana"}, {S::CastTime, "Instant"}, {S::Range, "20 yd"}, {S::Cooldown, "8 sec cooldown"}},
           "Deals 135% of your spell power as Fire damage to your target.",
           {{E::Damage, "**135%** of your spell power as Fire damage to your target"}}},
          {40146, "Rime Burst", "frost",
           {{S::ManaCost, "10 Mana"}, {S::CastTime, "Instant"}, {S::Area, "AOE"}, {S::Cooldown, "18 sec cooldown"}},
           "Freezes every enemy within 10 yards in place for 3 sec (they cannot move or attack) and deals 40% of your "
           "spell power as Frost damage. Bosses resist the freeze but are chilled (slowed by 40%) for as long.",
           {{E::Control, "Freezes every enemy within **10 yards** in place for **3 sec** (they cannot move or attack)"},
            {E::Damage, "**40%** of your spell power as Frost damage"},
            {E::BossRule, "Bosses resist the freeze but are chilled (slowed by **40%**) for as long", true}}},
          {40147, "Blink", "arcane", {{S::ManaCost, "10 Mana"}, {S::CastTime, "Instant"}, {S::Cooldown, "15 sec cooldown"}},
           "Teleports you 20 yards forward, out of whatever surrounds you.",
           {{E::Movement, "Teleports you **20 yards** forward, out of whatever surrounds you"}}},
          {40150, "Hailstorm", "frost",
           {{S::ManaCost, "25 Mana"}, {S::CastTime, "6 sec channel"}, {S::Range, "30 yd"}, {S::Cooldown, "20 sec cooldown"}},
           "Channeled for 6 sec, standing still: an ice storm on the spot you pick strikes 6 times for 25% of your spell "
           "power as Frost damage to every enemy within 8 yards; they move 30% slower.",
           {{E::Mechanic, "Channeled for **6 sec**, standing still"},
            {E::Damage,
             "An ice storm on the spot you pick strikes **6** times for **25%** of your spell power as Frost damage to "
             "every enemy within **8 yards**"},
            {E::Slow, "They move **30%** slower"}}},
      }},
  }};
  return rows;
}

// Absent assets give empty bytes, so callers test for emptiness rather than presence.
Bytes embedded(const std::string& name) {
  const auto found = assets::find(name);
  return found ? *found : Bytes{};
}

}  // namespace

// Each "**" toggles highlighting and empty pieces are dropped, so "a **90%** b" gives "a " plain,
// "90%" highlighted and " b" plain; an unclosed mark leaves the rest highlighted.
std::vector<TextRun> parse_runs(std::string_view marked) {
  std::vector<TextRun> runs;
  bool highlighted = false;
  while (true) {
    const auto at = marked.find("**");
    const std::string_view piece = marked.substr(0, at);
    if (!piece.empty()) runs.push_back({std::string(piece), highlighted});
    if (at == std::string_view::npos) break;
    marked.remove_prefix(at + 2);
    highlighted = !highlighted;
  }
  return runs;
}

// Joins the runs' text back together, which gives the marked text without its "**" marks.
std::string runs_text(const std::vector<TextRun>& runs) {
  std::string out;
  for (const auto& r : runs) out += r.text;
  return out;
}

const std::array<std::array<ClassAbility, 5>, 5>& class_abilities() {
  // Built once in a function-local static; each of the 25 records takes its stats, effects and
  // names from the matching row.
  static const std::array<std::array<ClassAbility, 5>, 5> abilities = [] {
    std::array<std::array<ClassAbility, 5>, 5> out;
    for (std::size_t k = 0; k < 5; ++k)
      for (std::size_t i = 0; i < 5; ++i) {
        const AbilityRow& row = ability_rows()[k][i];
        ClassAbility& a = out[k][i];
        // A null school leaves the field at its default.
        if (row.school) a.school = row.school;
        for (const auto& s : row.stats) a.stats.push_back({s.kind, s.text});
        for (const auto& e : row.effects) a.effects.push_back({parse_runs(e.marked), e.kind, e.dimmed});
        // All three asset names share one stem, so warrior's 40258 looks for
        // "classes/abilities/warrior-40258" with .tga, .mp4 and .png added.
        const std::string stem = fmt::format("classes/abilities/{}-{}", class_ids[k], row.id);
        a.icon = embedded(stem + ".tga");
        a.name = row.name;
        a.description = row.description;
        // The clip name uses the same class id and ability id, as in "ability-warrior-40258".
        a.clip_name = fmt::format("ability-{}-{}", class_ids[k], row.id);
        a.clip = embedded(stem + ".mp4");
        a.still = embedded(stem + ".png");
        a.id = row.id;
        // The slot is the position within the class's row, 0 for the first listed ability.
        a.slot = std::uint8_t(i);
      }
    return out;
  }();
  return abilities;
}

Bytes placeholder_clip() { return embedded("classes/placeholder.mp4"); }

// A clip counts as the placeholder only when its bytes equal it exactly; with no placeholder asset
// nothing matches, not even an empty clip.
bool is_placeholder_clip(Bytes clip) {
  const Bytes p = placeholder_clip();
  // Comparing sizes first skips the byte comparison for clips of a different length.
  return !p.empty() && clip.size() == p.size() && std::equal(clip.begin(), clip.end(), p.begin());
}

// Looks up "classes/tips/<name>.png"; an unknown name gives empty bytes.
Bytes tip_icon_png(std::string_view name) { return embedded(fmt::format("classes/tips/{}.png", name)); }

// ---------------------------------------------------------------- talents

namespace {

// A cell is written "row.column" with a row digit from 0 to 6 and a second digit from 0 to 3, so
// "2.1" gives row 2 and 1.
std::optional<Cell> read_cell(std::string_view text) {
  // The length and the dot are checked before the digits, so "12.3" and "1,2" both fail.
  if (text.size() != 3 || text[1] != '.') return std::nullopt;
  if (text[0] < '0' || text[0] > '6' || text[2] < '0' || text[2] > '3') return std::nullopt;
  return Cell{std::uint8_t(text[0] - '0'), std::uint8_t(text[2] - '0')};
}

std::optional<float> read_float(std::string_view text) {
  float v = 0;
  // The whole text must parse as a float; "0.5x" fails because from_chars stops before the x, and
  // an empty word fails with an error code.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// The next word of `rest`, taken off it.
std::string_view word(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // Leading spaces are skipped, and only one space after the word is consumed; the next call skips
  // any more.
  const auto end = rest.find(' ');
  const std::string_view w = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return w;
}

// Strips spaces and tabs from both ends, and carriage returns from the end only.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// Returns none on success and a "line N: ..." message at the first fault, leaving trees partly
// filled. A "tree" record selects and resets one tree; later records fill that tree, and "para"
// and "ranks" attach to its most recent talent.
std::optional<std::string> read_talent_catalog(std::string_view text, TalentTrees& trees) {
  TalentTree* tree = nullptr;
  Talent* talent = nullptr;
  std::size_t class_index = 0, tree_index = 0;
  std::size_t line_number = 0;
  // Lines are split on '\n' alone; the last line needs no newline.
  while (!text.empty()) {
    ++line_number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Only one trailing carriage return is dropped per line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // line_number counts every line, blank and comment ones included, so messages point at the
    // text's own lines.
    auto fault = [&](std::string_view what) { return fmt::format("line {}: {}", line_number, what); };
    std::string_view rest = line;
    const std::string_view key = word(rest);
    // A tree line reads "tree <class id> <0-2> <name...>", and the name is the rest of the line.
    if (key == "tree") {
      const std::string_view id = word(rest);
      const auto at = std::find(class_ids.begin(), class_ids.end(), id);
      const std::string_view k = word(rest);
      // The class id must equal one of class_ids exactly, so "Warrior" with a capital is an
      // unknown tree.
      if (at == class_ids.end() || k.size() != 1 || k[0] < '0' || k[0] > '2') return fault("unknown tree");
      class_index = std::size_t(at - class_ids.begin());
      tree_index = std::size_t(k[0] - '0');
      tree = &trees[class_index][tree_index];
      *tree = TalentTree{};
      // trimmed keeps inner spaces, so a multi-word name survives whole.
      tree->name = trimmed(rest);
      if (tree->name.empty()) return fault("a tree needs a name");
      const std::string stem = fmt::format("classes/trees/{}-{}", id, tree_index);
      tree->icon = embedded(stem + "-icon.png");
      tree->background = embedded(stem + "-background.png");
      // The border is optional, and the chosen border is kept only when a border exists and its
      // own asset is found.
      if (const Bytes b = embedded(stem + "-border.png"); !b.empty()) tree->border = b;
      if (const Bytes b = embedded(stem + "-chosen.png"); tree->border && !b.empty()) tree->chosen_border = b;
      // Clearing the talent stops para and ranks lines from attaching to a talent of the previous
      // tree.
      talent = nullptr;
      continue;
    }
    // Every other record applies to the current tree, so a tree line must come first.
    if (!tree) return fault("a record before its tree");
    if (key == "about") {
      tree->description = trimmed(rest);
    } else if (key == "squeeze") {
      // Each squeeze line appends one pair, so a tree may have several.
      const auto a = read_float(word(rest)), b = read_float(word(rest));
      if (!a || !b) return fault("squeeze wants two fractions");
      tree->squeeze.push_back({*a, *b});
    } else if (key == "inner") {
      // inner is filled in place, one float per element; a short line fails at its first missing
      // value.
      for (auto& v : tree->inner) {
        const auto f = read_float(word(rest));
        if (!f) return fault("inner wants four fractions");
        v = *f;
      }
    } else if (key == "talent") {
      const auto cell = read_cell(word(rest));
      const std::string_view rank = word(rest);
      if (!cell || rank.size() != 1 || std::string_view("1235").find(rank[0]) == std::string_view::npos)
        return fault("a talent wants its cell and its rank (1, 2, 3 or 5)");
      Talent t;
      t.cell = *cell;
      t.max_rank = std::uint8_t(rank[0] - '0');
      // The word after the rank is tested on a copy, so a talent whose name does not start with
      // "after" keeps that word in its name.
      std::string_view probe = rest;
      if (word(probe) == "after") {
        rest = probe;
        // The prerequisite uses the same row.column form; "after" without a valid cell is a fault
        // rather than part of the name.
        const auto before = read_cell(word(rest));
        if (!before) return fault("after wants a cell");
        t.prerequisite = before;
      }
      t.name = trimmed(rest);
      if (t.name.empty()) return fault("a talent needs a name");
      // Two stat lines are generated rather than read: max rank 3 gives "3 ranks", and cell row 2
      // gives "Tier 3".
      t.stats.push_back({StatKind::Ranks, t.max_rank == 1 ? std::string("1 rank") : fmt::format("{} ranks", t.max_rank)});
      t.stats.push_back({StatKind::Tier, fmt::format("Tier {}", t.cell.row + 1)});
      // Icons are named by class id, tree index and the talent's position in its tree, so the
      // third talent of warrior tree 1 is "classes/talents/warrior-1-2.png".
      t.icon = embedded(fmt::format("classes/talents/{}-{}-{}.png", class_ids[class_index], tree_index,
                                    tree->talents.size()));
      tree->talents.push_back(std::move(t));
      // Points into the tree's vector; it is set again by each talent line and cleared by each
      // tree line.
      talent = &tree->talents.back();
    } else if (key == "para") {
      if (!talent) return fault("a paragraph before its talent");
      // Each para adds a paragraph with an empty rank-value list for a following ranks line to
      // fill.
      talent->paragraphs.push_back({parse_runs(trimmed(rest)), {}});
    } else if (key == "ranks") {
      if (!talent || talent->paragraphs.empty()) return fault("rank values before their paragraph");
      auto& values = talent->paragraphs.back().rank_values;
      // Values are split on "|" and trimmed; "5% | 10% | 15%" gives three values, which a talent
      // of max rank 3 needs exactly.
      std::string_view all = rest;
      while (true) {
        const auto bar = all.find('|');
        values.push_back(trimmed(all.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        all.remove_prefix(bar + 1);
      }
      // Only the count is checked, after the values are appended, so a second ranks line for the
      // same paragraph also fails.
      if (values.size() != talent->max_rank) return fault("one rank value per rank");
    } else {
      // Any other first word stops the read, and the message names the word.
      return fault(fmt::format("unknown record {}", key));
    }
  }
  return std::nullopt;
}

const TalentTrees& class_talent_trees() {
  // Read once, on first use.
  static const TalentTrees trees = [] {
    TalentTrees t;
    // Without the asset, the trees stay default-built, with empty names and no talents.
    if (const auto text = assets::find_text("classes/talents.txt")) {
      // The embedded catalog is checked by the tests; a fault keeps what was
      // read before it.
      (void)read_talent_catalog(*text, t);
    }
    return t;
  }();
  return trees;
}

}  // namespace brusk::class_window
