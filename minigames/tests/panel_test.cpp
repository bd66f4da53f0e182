// The panel's layout (sizes, refusals, plaques and blockers, the choice strip
// and its slides, the confirmation box) and its
// input table.
#include <gtest/gtest.h>

#include <cmath>

#include "minigames/input.h"
#include "minigames/panel.h"
#include "minigames/panel_layout.h"
#include "minigames/record.h"

namespace brusk::minigames {
namespace {

// Text measured as 0.45 x size per character plus a third of the size.
float width_of(std::string_view text, float size) { return 0.45f * size * float(text.size()) + size / 3; }
TextSize size_of(std::string_view text, float size) { return {width_of(text, size), size * 1.2f}; }

TEST(PanelLayout, SizesAndRefusals) {
  EXPECT_FALSE(panel_layout(151, 600, std::nullopt, false, {}, width_of));
  EXPECT_TRUE(panel_layout(152, 600, std::nullopt, false, {}, width_of));
  EXPECT_FALSE(panel_layout(800, 299, std::nullopt, false, {}, width_of));
  const auto l = panel_layout(1200, 600, std::nullopt, false, {}, width_of);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->band, (Box{120, 184, 1080, 202}));  // Y = 18, u = 120
  // The field starts under the band, or under the plaques when they reach lower.
  EXPECT_FLOAT_EQ(l->field.min_y, std::max(206.0f, std::max(l->score_plaque.max_y, l->combo_plaque.max_y) + 4));
  EXPECT_FLOAT_EQ(l->field.max_y, 576);
  ASSERT_TRUE(l->side_on);  // B = 280, V = 207
  EXPECT_FLOAT_EQ(l->side.width(), 280);
  EXPECT_LE(l->side.height(), 207);
  EXPECT_FLOAT_EQ(l->field.min_x, 308);
  // H = 1000 starts its label size at round(0.27 x 140) = 38.
  const auto tall = panel_layout(1600, 1000, std::nullopt, false, {}, width_of);
  ASSERT_TRUE(tall && tall->header);
  EXPECT_FLOAT_EQ(tall->header->label_size, 38);
  // With the Runner active: the title and three buttons after the four.
  const auto both = panel_layout(1600, 1000, std::nullopt, true, {}, width_of);
  ASSERT_TRUE(both && both->header);
  ASSERT_EQ(both->header->items.size(), 8u);
  EXPECT_EQ(both->header->items[4].label, "Runner");
  EXPECT_EQ(both->header->items[4].kind, HeaderItem::Kind::Title);
  // A bottom cut shortens the field.
  const auto cut = panel_layout(1200, 600, 500.0f, false, {}, width_of);
  EXPECT_FLOAT_EQ(cut->field.max_y, 488);
}

TEST(PanelLayout, PlaquesAvoidBlockers) {
  const auto free = panel_layout(700, 600, std::nullopt, false, {}, width_of);
  ASSERT_TRUE(free);
  const Box plaque = free->score_plaque;
  // A blocker at the plaque's height whose right edge lies 4 points left of it
  // still pushes the plaques down, to 6 below the blocker.
  const Box blocker{plaque.min_x - 50, plaque.min_y, plaque.min_x - 4, plaque.min_y + 30};
  const auto pushed = panel_layout(700, 600, std::nullopt, false, {blocker}, width_of);
  ASSERT_TRUE(pushed);
  EXPECT_GE(std::min(pushed->score_plaque.min_y, pushed->combo_plaque.min_y), blocker.max_y + 6 - 0.01f);
  // Moving by nothing changes nothing; the side column moves only when on.
  EXPECT_EQ(move_panel_layout(*free, 0, 0), *free);
  const PanelLayout moved = move_panel_layout(*free, 10, 20);
  EXPECT_EQ(moved.side, free->side);
  EXPECT_EQ(moved.field, free->field.moved(10, 20));
}

TEST(PanelLayout, ChoiceStripSlidesAndConfirmation) {
  const Box narrow{0, 0, 900, 700}, wide{0, 0, 1800, 700};
  EXPECT_FLOAT_EQ(choice_strip(narrow, 1, size_of).label_size, 17);
  EXPECT_FLOAT_EQ(choice_strip(wide, 2, size_of).label_size, 30);
  const Header tiny = choice_strip(Box{0, 0, 60, 700}, 1, size_of);
  EXPECT_FLOAT_EQ(tiny.further[0].width(), 40);
  EXPECT_FLOAT_EQ(tiny.label_size, 9);
  const Header strip = choice_strip(narrow, 1, size_of);
  ASSERT_EQ(strip.items.size(), 9u);  // a title and four, a title and three
  EXPECT_FLOAT_EQ(strip.further[0].max_y, 700 - 14);
  // Circle game only: its group centred, the Runner's beyond the right edge.
  const Header circle = slide_strip(strip, narrow, 0, 1);
  EXPECT_NEAR(circle.further[0].centre_x(), 450, 1);
  EXPECT_GT(circle.further[1].min_x, 900);
  const Header runner = slide_strip(strip, narrow, 1, 0);
  EXPECT_NEAR(runner.further[1].centre_x(), 450, 1);
  EXPECT_LT(runner.further[0].max_x, 0);
  EXPECT_EQ(slide_strip(strip, narrow, 0, 0), strip);
  EXPECT_DOUBLE_EQ(ease_slide(0.25), 4 * 0.25 * 0.25 * 0.25);
  EXPECT_DOUBLE_EQ(ease_slide(0.5), 0.5);
  // The confirmation: text size 0.07 x height, then shrinking to fit.
  EXPECT_FLOAT_EQ(confirm_box_layout({0, 0, 500, 300}, size_of).size, 21);
  const ConfirmBox small = confirm_box_layout({0, 0, 120, 200}, size_of);  // starts at 14, too wide
  ASSERT_TRUE(small.valid);
  EXPECT_LT(small.size, 14);
  EXPECT_LE(small.box.width(), 116);
  EXPECT_FALSE(confirm_box_layout({0, 0, 40, 40}, size_of).valid);
  EXPECT_FALSE(confirm_box_layout({0, 0, 0, 100}, size_of).valid);
}

TEST(PanelLayout, TheGamesAreaHasTheWholeWidth) {
  const Box area{100, 50, 1100, 750};
  const auto l = game_panel_layout(area, std::nullopt, false, {}, 260, 90, width_of, size_of);
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->side_on);
  EXPECT_NEAR(l->score_plaque.centre_x(), area.centre_x(), 0.5);
  EXPECT_LE(l->field.max_y, l->header->row.min_y - 16 - 90);
  // The leaderboard stands in the Brusk Net column: nothing beside the field.
  EXPECT_FLOAT_EQ(l->field.min_x, area.min_x + 16);
  EXPECT_FLOAT_EQ(l->field.max_x, area.max_x - 16);
  // Blockers reaching the foot cut; others block.
  const SplitBlockers s = split_blockers({{0, 600, 100, 749.5f}, {0, 100, 50, 200}}, area);
  EXPECT_EQ(s.bottom_cut, 600);
  EXPECT_EQ(s.blockers.size(), 1u);
}

TEST(PanelRows, OwnRowPlacement) {
  std::vector<ScoreRow> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({"r", "", 1000 - i, 1, false});
  const ScoreRow own{"me", "", 5, 1, true};
  auto rows = place_own_row(ten, own);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_TRUE(rows[9].own);  // below all ten: it takes the tenth place
  rows = place_own_row(ten, ScoreRow{"me", "", 995, 1, true});
  EXPECT_TRUE(rows[5].own);  // above the equal score
  EXPECT_EQ(rows.size(), 10u);
  EXPECT_EQ(place_own_row({}, own).size(), 1u);
}

// ---------------------------------------------------------------- input

struct PanelFixture {
  MiniGames g = new_mini_games(3, 3, GameChoice::Both);
  Box area{0, 0, 1000, 700};
  PanelFixture(std::uint64_t difficulty) {
    g.runner_active = true;
    update_panel_layout(g, area, {}, width_of, size_of);
    g.circle.field_w = g.layout->field.width();
    g.circle.field_h = g.layout->field.height();
    set_difficulty(g.circle, difficulty);
    g.fade_runner_only = g.fade_circle_only = 0;
  }
  void input(std::vector<PanelEvent> events, bool primary_down = false, bool focused = true) {
    PanelInputFrame f{events, focused, primary_down, false, area, {}, false, false};
    handle_panel_input(g, f, size_of);
  }
  ImVec2 field_point(double x, double y) const {
    const Box& f = g.layout->field;
    return {f.min_x + float(x) * f.width(), f.min_y + float(y) * f.height()};
  }
  const HeaderItem& button(int group, int difficulty) const {
    for (const HeaderItem& i : g.layout->header->items)
      if (i.kind == HeaderItem::Kind::Button && i.group == group && i.difficulty == difficulty) return i;
    throw std::runtime_error("no button");
  }
  PanelEvent press_on(const HeaderItem& item) const {
    return PanelEvent::pressed(PointerButton::Primary, item.rect.centre_x(), item.rect.centre_y());
  }
  CircleTarget& add_target(double x, double y) {
    CircleTarget t;
    t.x = x, t.y = y, t.age = kLifetime[g.circle.difficulty];
    g.circle.targets.push_back(t);
    return g.circle.targets.back();
  }
};

TEST(PanelInput, EasyTakesOnlyLeftClicks) {
  PanelFixture p(0);
  p.add_target(0.5, 0.5);
  const ImVec2 at = p.field_point(0.5, 0.5);
  p.input({PanelEvent::pressed(PointerButton::Secondary, at.x, at.y), PanelEvent::key_down(GameKey::Z),
           PanelEvent::moved(at.x, at.y)});
  EXPECT_EQ(p.g.circle.targets.size(), 1u);
  EXPECT_TRUE(std::isnan(p.g.circle.cursor_x));
  p.input({PanelEvent::pressed(PointerButton::Primary, at.x, at.y)});
  EXPECT_EQ(p.g.circle.hits, 1);
}

TEST(PanelInput, HeldKeysAndPresses) {
  PanelFixture p(1);
  const ImVec2 at = p.field_point(0.3, 0.3);
  p.input({PanelEvent::moved(at.x, at.y)}, false);
  p.input({PanelEvent::key_down(GameKey::Z), PanelEvent::key_down(GameKey::X)});
  EXPECT_EQ(p.g.circle.held_buttons, kHeldZ | kHeldX);
  p.input({PanelEvent::key_down(GameKey::Z, true)});  // repeats do nothing
  p.input({PanelEvent::key_up(GameKey::Z)});
  EXPECT_EQ(p.g.circle.held_buttons, kHeldX);
  p.input({PanelEvent::key_up(GameKey::X)});
  EXPECT_EQ(p.g.circle.held_buttons, 0u);
  // A second left press while the first is still held starts it again.
  p.add_target(0.3, 0.3);
  p.input({PanelEvent::pressed(PointerButton::Primary, at.x, at.y)}, true);
  EXPECT_EQ(p.g.circle.held_buttons, kHeldPrimary);
  p.add_target(0.3, 0.3);
  p.input({PanelEvent::pressed(PointerButton::Primary, at.x, at.y)}, true);
  EXPECT_EQ(p.g.circle.hits, 2);
  // Losing the focus releases everything and drops a pending jump.
  p.g.runner.jump_buffer = 0.1;
  p.input({PanelEvent::focus_lost()}, true);
  EXPECT_EQ(p.g.circle.held_buttons, 0u);
  EXPECT_EQ(p.g.runner.jump_buffer, 0);
}

TEST(PanelInput, TheBullshitConfirmation) {
  PanelFixture p(1);
  // Opening it releases held input.
  p.g.circle.held_buttons = kHeldZ;
  p.input({p.press_on(p.button(0, 3))});
  EXPECT_TRUE(p.g.confirm_open);
  EXPECT_EQ(p.g.circle.held_buttons, 0u);
  const ConfirmBox box = confirm_box_layout(p.g.layout->field, size_of);
  // Inside the box beside the buttons: it stays open.
  p.input({PanelEvent::pressed(PointerButton::Primary, box.box.min_x + 2, box.box.min_y + 2)});
  EXPECT_TRUE(p.g.confirm_open);
  p.input({PanelEvent::pressed(PointerButton::Primary, box.no.centre_x(), box.no.centre_y())});
  EXPECT_FALSE(p.g.confirm_open);
  EXPECT_EQ(p.g.circle.difficulty, 1u);
  p.input({p.press_on(p.button(0, 3))});
  p.input({PanelEvent::key_down(GameKey::Enter, true)});
  EXPECT_FALSE(p.g.confirm_open);
  p.input({p.press_on(p.button(0, 3))});
  p.input({PanelEvent::pressed(PointerButton::Primary, box.yes.centre_x(), box.yes.centre_y())});
  EXPECT_FALSE(p.g.confirm_open);
  EXPECT_EQ(p.g.circle.difficulty, 3u);
  p.input({p.press_on(p.button(0, 3))});  // already on Bullshit: nothing
  EXPECT_FALSE(p.g.confirm_open);
}

TEST(PanelInput, StripPressesAndTheRunner) {
  PanelFixture p(0);
  const HeaderItem& medium = p.button(0, 1);
  p.input({p.press_on(medium)});
  EXPECT_EQ(p.g.circle.difficulty, 1u);
  // Between two buttons inside the strip: nothing, and nothing reaches the field.
  const HeaderItem& easy = p.button(0, 0);
  p.input({PanelEvent::pressed(PointerButton::Primary, (easy.rect.max_x + medium.rect.min_x) / 2, medium.rect.centre_y())});
  EXPECT_EQ(p.g.circle.difficulty, 1u);
  EXPECT_EQ(p.g.circle.held_buttons, 0u);
  // The Runner's buttons clamp its obstacle countdown into the new range.
  p.g.runner.obstacle_timer = 5.0;
  p.input({p.press_on(p.button(1, 1))});
  EXPECT_EQ(p.g.runner.difficulty, 1u);
  EXPECT_DOUBLE_EQ(p.g.runner.obstacle_timer, 3.125);
  p.g.runner_active = false;
  p.input({p.press_on(p.button(1, 2))});
  EXPECT_EQ(p.g.runner.difficulty, 1u);
  // Space: starts a jump at once on the ground; repeats and a closed Runner do nothing.
  p.g.runner_active = true;
  p.input({PanelEvent::key_down(GameKey::Space)});
  EXPECT_EQ(p.g.runner.jump_time, 0);
  p.g.runner.jump_time = -1;
  p.input({PanelEvent::key_down(GameKey::Space, true)});
  EXPECT_EQ(p.g.runner.jump_time, -1);
  // With only the Runner, the Circle game's buttons do nothing.
  p.g.choice = GameChoice::RunnerOnly;
  p.input({p.press_on(p.button(0, 2))});
  EXPECT_EQ(p.g.circle.difficulty, 1u);
}

TEST(PanelInput, SpinTracking) {
  PanelFixture p(2);
  CircleTarget& spin = p.add_target(0.5, 0.5);
  spin.kind = TargetKind::Spin;
  spin.duration = 2;
  spin.spin_needed = 2 * 2.75 * 2 * 3.141592653589793;
  spin.age = kLifetime[2] + 0.1;
  p.g.circle.held_buttons = kHeldZ;
  const float r = 0.3f * float(std::min(p.g.circle.field_w, p.g.circle.field_h));
  const ImVec2 c = p.field_point(0.5, 0.5);
  auto at = [&](double a) { return PanelEvent::moved(c.x + r * float(std::cos(a)), c.y + r * float(std::sin(a))); };
  p.input({at(0), at(0.5), at(1.0)});
  EXPECT_NEAR(p.g.circle.targets[0].spun, 1.0, 1e-4);
  p.input({at(2.7)});  // a jump of more than 1.6 radians counts nothing
  EXPECT_NEAR(p.g.circle.targets[0].spun, 1.0, 1e-4);
  EXPECT_TRUE(p.g.circle.spin_tracking);
  p.input({PanelEvent::moved(c.x + 2, c.y)});  // too near the centre
  EXPECT_FALSE(p.g.circle.spin_tracking);
}

}  // namespace
}  // namespace brusk::minigames
