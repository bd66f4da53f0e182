// The classes' catalogs: abilities in slot order with their tooltip facts,
// and the talent trees' integrity, texts and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "brusk-class-window/card_layout.h"
#include "brusk-class-window/catalog.h"

namespace brusk::class_window {
namespace {

// all[k][i] is class k in class_ids order and slot i. Ids must be unique across all 25 abilities.
// clip_name is "ability-<class id>-<id>", and none may use the placeholder clip.
TEST(AbilityCatalog, FiveByFiveInSlotOrderWithTheirFiles) {
  const auto& all = class_abilities();
  std::set<std::uint32_t> ids;
  for (std::size_t k = 0; k < 5; ++k)
    for (std::size_t i = 0; i < 5; ++i) {
      const ClassAbility& a = all[k][i];
      SCOPED_TRACE(a.name);
      EXPECT_EQ(a.slot, i);
      EXPECT_TRUE(ids.insert(a.id).second);
      EXPECT_EQ(a.clip_name, "ability-" + std::string(class_ids[k]) + "-" + std::to_string(a.id));
      EXPECT_FALSE(a.icon.empty());
      EXPECT_FALSE(a.clip.empty());
      EXPECT_FALSE(a.still.empty());
      EXPECT_FALSE(is_placeholder_clip(a.clip));
      EXPECT_FALSE(a.description.empty());
      // A school goes with facts; an ability without one shows only its words.
      EXPECT_EQ(a.school.has_value(), !a.stats.empty());
      for (const auto& e : a.effects) {
        EXPECT_FALSE(e.runs.empty());
        // Exactly the side remarks and boss rules are dimmed.
        EXPECT_EQ(e.dimmed, e.kind == EffectKind::Note || e.kind == EffectKind::BossRule);
      }
    }
  EXPECT_EQ(all[0][1].name, "Charge");
  // Statistic lines compare by kind and by exact text, range included.
  EXPECT_EQ(all[0][1].stats[1], (StatLine{StatKind::Range, "8-25 yd"}));
  EXPECT_EQ(all[4][4].name, "Hailstorm");
  EXPECT_EQ(all[3][0].stats[1], (StatLine{StatKind::CastTime, "2.0 sec cast"}));
  const ClassAbility& auto_shot = all[1][0];
  EXPECT_EQ(auto_shot.name, "Auto Shot");
  // With no school, by the rule above Auto Shot also has no stats, and it has no effects either:
  // only its description shows.
  EXPECT_FALSE(auto_shot.school);
  EXPECT_TRUE(auto_shot.effects.empty());
  // The runs of a line, highlighted and plain, spaces kept.
  const auto& arc = all[0][0].effects[0].runs;
  // Highlighted numbers are runs of their own; the spaces around them stay inside the neighbouring
  // plain runs.
  EXPECT_EQ(arc, (std::vector<TextRun>{{"90%", true},
                                       {" weapon damage to up to ", false},
                                       {"4", true},
                                       {" enemies in a wide arc in front of you", false}}));
  std::vector<std::string> dimmed;
  // Gathers "name kind-as-integer" for every dimmed effect in catalog order. The expected list
  // pins both which effects are dimmed and the enum's integer values, so reordering EffectKind
  // breaks it.
  for (const auto& list : all)
    for (const auto& a : list)
      for (const auto& e : a.effects)
        if (e.dimmed) dimmed.push_back(a.name + " " + std::to_string(int(e.kind)));
  EXPECT_EQ(dimmed, (std::vector<std::string>{"Shield Wall 8", "Quick Strike 8", "Rime Burst 9"}));
  // runs_text joins the runs' texts back with no marks.
  EXPECT_EQ(runs_text(all[4][2].effects[2].runs), "Bosses resist the freeze but are chilled (slowed by 40%) for as long");
  EXPECT_FALSE(placeholder_clip().empty());
  EXPECT_TRUE(is_placeholder_clip(placeholder_clip()));
  // Every name in kTipIconNames must have a non-empty PNG.
  for (const auto name : kTipIconNames) EXPECT_FALSE(tip_icon_png(name).empty()) << name;
}

TEST(AbilityCatalog, RunsFromMarks) {
  // Empty text yields no runs at all, not one empty run. Each "**" switches highlighting on or
  // off, and text between marks keeps its spaces.
  EXPECT_EQ(parse_runs(""), std::vector<TextRun>{});
  EXPECT_EQ(parse_runs("plain"), (std::vector<TextRun>{{"plain", false}}));
  EXPECT_EQ(parse_runs("**5** Rage"), (std::vector<TextRun>{{"5", true}, {" Rage", false}}));
  EXPECT_EQ(parse_runs("a **b** / **c**."),
            (std::vector<TextRun>{{"a ", false}, {"b", true}, {" / ", false}, {"c", true}, {".", false}}));
}

TEST(TalentCatalog, TreesCountsCellsAndPrerequisites) {
  const auto& trees = class_talent_trees();
  // The tree names per class, in class_ids order, then tree index.
  const char* names[5][3] = {{"Weapons", "Leader", "Protection"},
                             {"Pets", "Marksman", "Melee"},
                             {"Poisons", "Combat", "Stealth"},
                             {"Neutral", "Healing", "Shadow"},
                             {"Fire", "Ice", "Arcane"}};
  std::size_t total = 0, with_prerequisite = 0;
  std::map<std::size_t, std::size_t> paragraph_counts;
  for (std::size_t k = 0; k < 5; ++k)
    for (std::size_t t = 0; t < 3; ++t) {
      const TalentTree& tree = trees[k][t];
      SCOPED_TRACE(tree.name);
      EXPECT_EQ(tree.name, names[k][t]);
      EXPECT_FALSE(tree.description.empty());
      // The first class's first tree has 17 talents and every other tree 16: 17 + 14 × 16 = 241,
      // the total checked below.
      EXPECT_EQ(tree.talents.size(), k == 0 && t == 0 ? 17u : 16u);
      EXPECT_FALSE(tree.icon.empty());
      EXPECT_FALSE(tree.background.empty());
      ASSERT_TRUE(tree.border);
      EXPECT_TRUE(tree.chosen_border);
      // One squeeze range with from below to. inner's four values form two rising pairs.
      ASSERT_EQ(tree.squeeze.size(), 1u);
      EXPECT_LT(tree.squeeze[0].from, tree.squeeze[0].to);
      EXPECT_LT(tree.inner[0], tree.inner[1]);
      EXPECT_LT(tree.inner[2], tree.inner[3]);
      std::set<std::pair<int, int>> cells;
      // last starts at cell (0, 0), so the first talent may sit anywhere. Together with the set,
      // this needs strictly row-major order and no repeated cell.
      Cell last{0, 0};
      for (const Talent& talent : tree.talents) {
        SCOPED_TRACE(talent.name);
        ++total;
        EXPECT_TRUE(cells.insert({talent.cell.row, talent.cell.column}).second) << "cells are distinct";
        // Stored by tier row, then column.
        EXPECT_TRUE(talent.cell.row > last.row || (talent.cell.row == last.row && talent.cell.column >= last.column));
        last = talent.cell;
        EXPECT_FALSE(talent.icon.empty());
        ASSERT_EQ(talent.stats.size(), 2u);
        EXPECT_EQ(talent.stats[0].kind, StatKind::Ranks);
        // The rank line is singular only at one rank: "1 rank", else for example "5 ranks".
        EXPECT_EQ(talent.stats[0].text,
                  talent.max_rank == 1 ? std::string("1 rank") : std::to_string(talent.max_rank) + " ranks");
        // Rows count from 0 but tiers show from 1: row 2 reads "Tier 3".
        EXPECT_EQ(talent.stats[1], (StatLine{StatKind::Tier, "Tier " + std::to_string(talent.cell.row + 1)}));
        ASSERT_GE(talent.paragraphs.size(), 1u);
        ASSERT_LE(talent.paragraphs.size(), 3u);
        ++paragraph_counts[talent.paragraphs.size()];
        for (const auto& p : talent.paragraphs) {
          EXPECT_FALSE(p.runs.empty());
          // A paragraph has either no rank values or exactly one per rank.
          EXPECT_TRUE(p.rank_values.empty() || p.rank_values.size() == talent.max_rank);
        }
        if (talent.prerequisite) {
          ++with_prerequisite;
          // Earlier in the same tree, on an earlier tier row.
          EXPECT_LT(talent.prerequisite->row, talent.cell.row);
          // A prerequisite must name a cell that some talent of the same tree occupies.
          EXPECT_TRUE(std::any_of(tree.talents.begin(), tree.talents.end(),
                                  [&](const Talent& o) { return o.cell == *talent.prerequisite; }));
        }
      }
    }
  // These counts pin the whole catalog: 241 talents, split 226 + 13 + 2 by paragraph count.
  EXPECT_EQ(total, 241u);
  EXPECT_EQ(with_prerequisite, 30u);
  EXPECT_EQ(paragraph_counts[1], 226u);
  EXPECT_EQ(paragraph_counts[2], 13u);
  EXPECT_EQ(paragraph_counts[3], 2u);
}

TEST(TalentCatalog, TextsAndRankValues) {
  const auto& weapons = class_talent_trees()[0][0];
  const Talent& honed = weapons.talents[0];
  EXPECT_EQ(honed.name, "Honed Edge");
  EXPECT_EQ(honed.max_rank, 5);
  ASSERT_EQ(honed.paragraphs.size(), 1u);
  EXPECT_EQ(honed.paragraphs[0].runs,
            (std::vector<TextRun>{{"Cleaving Arc, Ruinous Hew and Slam deal ", false},
                                  {"2%", true},
                                  {" more damage per rank.", false}}));
  // Rank values keep their text as written, "+" included. Open Wounds below has no sign.
  EXPECT_EQ(honed.paragraphs[0].rank_values, (std::vector<std::string>{"+2%", "+4%", "+6%", "+8%", "+10%"}));
  const Talent& open = weapons.talents[7];
  EXPECT_EQ(open.name, "Open Wounds");
  EXPECT_EQ(open.prerequisite, (Cell{2, 1}));
  EXPECT_EQ(open.paragraphs[0].rank_values, (std::vector<std::string>{"2%", "4%", "6%", "8%", "10%"}));
  const Talent& temper = weapons.talents[6];
  // A paragraph may give its per-rank values inline, here "6 / 4 / 3", with no rank_values list.
  EXPECT_EQ(runs_text(temper.paragraphs[0].runs), "In combat, gain 1 rage every 6 / 4 / 3 seconds.");
  EXPECT_TRUE(temper.paragraphs[0].rank_values.empty());
  const Talent& drilled = class_talent_trees()[0][1].talents[1];
  EXPECT_EQ(drilled.name, "Drilled Ranks");
  ASSERT_EQ(drilled.paragraphs.size(), 2u);
  EXPECT_EQ(drilled.paragraphs[1].rank_values, (std::vector<std::string>{"+1%", "+2%", "+3%", "+4%", "+5%"}));
  const Talent& deadeye = class_talent_trees()[1][1].talents[4];
  EXPECT_EQ(deadeye.name, "Deadeye Training");
  ASSERT_EQ(deadeye.paragraphs.size(), 3u);
  EXPECT_EQ(deadeye.paragraphs[2].rank_values, (std::vector<std::string>{"+1 sec", "+2 sec", "+3 sec"}));
  EXPECT_EQ(class_talent_trees()[4][2].talents[11].prerequisite, (Cell{1, 3}));
}

TEST(TalentCatalog, ReaderFaultsNameTheirLine) {
  // One trees object takes every case below, including the good text at the end.
  TalentTrees trees;
  struct Case {
    const char* text;
    const char* error;
  };
  // Lines count from 1, and comment lines count too. Refused: a talent before any tree, an unknown
  // class, tree index 3, row 7, column 4, rank 4, "after" without a cell, a rank-value count that
  // differs from the rank, a paragraph before its talent, ranks before their paragraph, a
  // one-number squeeze, and an unknown record.
  const Case cases[] = {
      {"talent 0.1 5 X\n", "line 1: a record before its tree"},
      {"tree paladin 0 Holy\n", "line 1: unknown tree"},
      {"tree mage 3 Time\n", "line 1: unknown tree"},
      {"# note\ntree mage 0 Fire\ntalent 7.1 5 X\n", "line 3: a talent wants its cell and its rank (1, 2, 3 or 5)"},
      {"tree mage 0 Fire\ntalent 0.4 5 X\n", "line 2: a talent wants its cell and its rank (1, 2, 3 or 5)"},
      {"tree mage 0 Fire\ntalent 0.1 4 X\n", "line 2: a talent wants its cell and its rank (1, 2, 3 or 5)"},
      {"tree mage 0 Fire\ntalent 1.1 1 after 9 X\n", "line 2: after wants a cell"},
      {"tree mage 0 Fire\ntalent 0.1 2 X\npara a **1** b\nranks +1\n", "line 4: one rank value per rank"},
      {"tree mage 0 Fire\npara text\n", "line 2: a paragraph before its talent"},
      {"tree mage 0 Fire\ntalent 0.1 1 X\nranks +1\n", "line 3: rank values before their paragraph"},
      {"tree mage 0 Fire\nsqueeze 0.2\n", "line 2: squeeze wants two fractions"},
      {"tree mage 0 Fire\nwhat\n", "line 2: unknown record what"},
  };
  // A fault comes back as "line N: reason"; success is nullopt.
  for (const auto& c : cases) EXPECT_EQ(read_talent_catalog(c.text, trees), std::optional<std::string>(c.error)) << c.text;
  // CRLF line ends are accepted. "after 0.1" sets the prerequisite to row 0, column 1, and rank
  // values are split on " | ".
  EXPECT_EQ(read_talent_catalog("tree mage 0 Fire\r\ntalent 1.1 2 after 0.1 Quick\r\npara A **1** b.\r\nranks +1 | +2\r\n",
                                trees),
            std::nullopt);
  // "tree mage 0" fills trees[4][0], which puts mage at class index 4.
  EXPECT_EQ(trees[4][0].talents[0].prerequisite, (Cell{0, 1}));
  EXPECT_EQ(trees[4][0].talents[0].paragraphs[0].rank_values, (std::vector<std::string>{"+1", "+2"}));
}

}  // namespace
}  // namespace brusk::class_window
