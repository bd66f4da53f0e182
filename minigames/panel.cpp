/*
 * Does the mini-game panel's per-frame work. minigame_panel loads the pictures once, refreshes the
 * cached layout through update_panel_layout, sizes the Circle field from that layout and steps the
 * choice fades. It then passes input to handle_panel_input and draws the Runner lane, the choice
 * strip and the Circle overlay, recording widgets as it goes. board_view builds the leaderboard
 * rows from the online or local scores and places the player's own best with place_own_row. The
 * MiniGames record carries the layout key, fades, pictures and lazily loaded local rows from one
 * frame to the next.
 */
#include "minigames/panel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "look/frames.h"
#include "look/fonts.h"
#include "minigames/props.h"

namespace brusk::minigames {

using look::Color32;
using look::Rect;

SplitBlockers split_blockers(const std::vector<Box>& given, const Box& area) {
  SplitBlockers out;
  for (const Box& b : given) {
    // A blocker whose bottom lies within one point of the area's foot is not treated as a blocker.
    // The topmost such box sets the cut instead: with boxes at min_y 700 and 650 both reaching the
    // foot, the cut is 650.
    if (b.max_y >= area.max_y - 1) {
      out.bottom_cut = out.bottom_cut ? std::min(*out.bottom_cut, b.min_y) : b.min_y;
    } else {
      out.blockers.push_back(b);
    }
  }
  return out;
}

void update_panel_layout(MiniGames& g, const Box& area, const std::vector<Box>& given, const MeasureWidth& measure,
                         const MeasureText& label_size) {
  const SplitBlockers split = split_blockers(given, area);
  LayoutKey key{split.blockers, split.bottom_cut, area, g.left_reserve, g.top_reserve, g.runner_active};
  // The layout is recomputed only when blockers, cut, area, reserves or the Runner flag change;
  // the measure functions are not part of the key.
  if (g.layout_key && *g.layout_key == key) return;
  g.layout = game_panel_layout(area, split.bottom_cut, g.runner_active, split.blockers, g.left_reserve,
                               g.top_reserve, measure, label_size);
  g.layout_key = std::move(key);
}

bool step_choice_fades(MiniGames& g, double now) {
  const double runner_target = g.choice == GameChoice::RunnerOnly ? 1 : 0;
  const double circle_target = g.choice == GameChoice::CircleOnly ? 1 : 0;
  // On the first call the fades jump to their targets without animating.
  if (!g.fade_clock) {
    g.fade_runner_only = runner_target;
    g.fade_circle_only = circle_target;
  } else {
    // Elapsed time is capped at 0.1 s and divided by 0.35. At 60 fps each frame moves the fade
    // about 0.048, so a full change takes 0.35 s; a stall moves it at most about 0.29, and a clock
    // that runs backwards moves it 0.
    const double step = std::min(std::max(now - *g.fade_clock, 0.0), 0.1) / 0.35;
    auto toward = [step](double v, double target) {
      return v < target ? std::min(v + step, target) : std::max(v - step, target);
    };
    g.fade_runner_only = toward(g.fade_runner_only, runner_target);
    g.fade_circle_only = toward(g.fade_circle_only, circle_target);
  }
  g.fade_clock = now;
  // An exact comparison works here, because `toward` stops exactly on the target.
  return g.fade_runner_only != runner_target || g.fade_circle_only != circle_target;
}

std::vector<ScoreRow> place_own_row(std::vector<ScoreRow> rows, const ScoreRow& own) {
  // Finds the first row scoring no more than the player, so the own row goes ahead of ties; this
  // assumes the rows are in descending order.
  auto at = std::find_if(rows.begin(), rows.end(), [&](const ScoreRow& r) { return r.score <= own.score; });
  const auto index = std::size_t(at - rows.begin());
  // Only reached with at least ten rows, all above the player: the tenth row is replaced by the
  // own row, so the player always shows up.
  if (index >= 10) {
    rows.resize(10);
    rows[9] = own;
    return rows;
  }
  // Otherwise the own row is inserted and the list cut back to ten. With ten rows and the player
  // at index 3, the last row drops off.
  rows.insert(at, own);
  if (rows.size() > 10) rows.resize(10);
  return rows;
}

LeaderboardView board_view(MiniGames& g) {
  LeaderboardView view;
  std::vector<ScoreRow> rows;
  const std::uint64_t level = board_level(g);
  // The service's rows only when they are of the level shown: a level just
  // picked shows the local rows until its own arrive.
  if (g.online && g.online->board_loaded && g.online->board_level == level) {
    view.source = BoardSource::Online;
    rows = copy_score_rows(g.online->board_entries);
  } else {
    view.source = BoardSource::Local;
    // Local scores are read once and cached in the record; without a settings folder an empty list
    // is cached instead.
    if (!g.local_rows) g.local_rows = g.settings_folder ? load_local_scores(*g.settings_folder) : std::vector<ScoreRow>{};
    rows = local_scores_of_level(g.local_rows, level);
  }
  ScoreRow own;
  own.name = score_player_name(g);
  // A running Circle score that beats the stored best is shown live, with the leading difficulty
  // of its totals as its level.
  if (g.circle.score > g.best.score) {
    own.score = g.circle.score;
    own.level = leading_difficulty(g.circle.totals);
  } else {
    own.score = g.best.score;
    own.level = g.best.level;
  }
  own.own = true;
  view.rows = place_own_row(std::move(rows), own);
  view.all = view.rows;
  return view;
}

std::string strip_button_label(const HeaderItem& item) {
  // Group 0 is the Circle game and any other group is the Runner. The label also seeds the widget
  // id, so the two "Easy" buttons stay distinct.
  return fmt::format("{}: {}", item.group == 0 ? "Circle game" : "Runner", item.label);
}

namespace {

void draw_strip(look::Painter& p, look::UiContext& ctx, MiniGames& g, const Header& strip, const GamePictures& pics,
                bool inactive, const PanelFrameFacts& facts) {
  const GamesPalette& pal = pics.palette;
  // Indexed by group: the Circle group is off in RunnerOnly, and the Runner group is off while the
  // Runner is inactive.
  const bool available[2] = {g.choice != GameChoice::RunnerOnly, g.runner_active};
  for (const Box& group : strip.further) look::paint_ornate_frame(pics.kit, p, Rect{{group.min_x, group.min_y}, {group.max_x, group.max_y}}, 0);
  if (strip.divider) look::vertical_steel_divider(pics.kit, p, Rect{{strip.divider->min_x, strip.divider->min_y}, {strip.divider->max_x, strip.divider->max_y}});
  // Scaling all four premultiplied channels fades the whole colour, not only its brightness.
  const Color32 dim_accent = scaled(pal[kAccent], 0.45);
  for (const HeaderItem& item : strip.items) {
    const bool on = available[item.group != 0];
    const Rect r{{item.rect.min_x, item.rect.min_y}, {item.rect.max_x, item.rect.max_y}};
    if (item.kind == HeaderItem::Kind::Title) {
      paint_text_at(p, r.center().x, r.center().y, Anchor::Centre, item.label,
                    look::FontId::proportional(std::max(strip.title_size, 8.0f)), on ? pal[kAccent] : dim_accent);
      continue;
    }
    const std::uint64_t current = item.group == 0 ? g.circle.difficulty : g.runner.difficulty;
    const bool selected = std::uint64_t(item.difficulty) == current;
    // Hover needs an available group, an active panel and the pointer over the panel's layer
    // inside the button. The pressed look also needs the primary button down.
    const bool hovered = on && !inactive && facts.hover_pointer && r.contains(*facts.hover_pointer);
    look::paint_button_plate(pics.kit, p, r, selected, hovered, hovered && facts.primary_down);
    Color32 text = selected ? look::palette::kGold : look::palette::kParchment;
    if (!on) text = scaled(text, 0.45);
    paint_text_at(p, r.center().x, r.center().y, Anchor::Centre, item.label,
                  look::FontId::proportional(std::max(strip.label_size, 8.0f)), text);
    ctx.record_widget({ImGui::GetID(strip_button_label(item).c_str()), look::WidgetRole::Button, strip_button_label(item), r,
                       on, selected, hovered, false, 0});
  }
  // Each unavailable group gets a black veil at alpha 110, inset 10 by 9 points from its frame.
  for (int i = 0; i < 2 && i < int(strip.further.size()); ++i) {
    if (available[i]) continue;
    const Box& b = strip.further[std::size_t(i)];
    p.rect_filled(Rect{{b.min_x + 10, b.min_y + 9}, {b.max_x - 10, b.max_y - 9}}, 0, Color32::premultiplied(0, 0, 0, 110));
  }
}

}  // namespace

std::optional<Box> minigame_panel(look::Area& ui, MiniGames& g, const GameFrameInput& input,
                                  const PanelFrameFacts& facts) {
  look::UiContext& ctx = ui.ctx();
  look::Painter painter = ui.painter();
  // Pictures are loaded once per record, with the record's palette.
  if (!g.pictures) g.pictures = load_game_pictures(ctx, g.palette);
  const MeasureWidth measure = width_measure(ctx);
  const MeasureText sizes = label_measure(ctx);
  update_panel_layout(g, input.area, input.blockers, measure, sizes);
  // The field size is taken from the layout only while the Circle game is running. The floor of 1
  // keeps circle_radius away from zero dimensions.
  if (g.layout && !g.circle.stopped) {
    g.circle.field_w = std::max(1.0, double(g.layout->field.width()));
    g.circle.field_h = std::max(1.0, double(g.layout->field.height()));
    g.circle.radius = circle_radius(g.circle.field_w, g.circle.field_h, g.circle.difficulty);
  }
  std::optional<Box> result;
  // The header's row is returned whenever the layout has one, whether or not current_strip gives a
  // strip to draw.
  if (g.layout && g.layout->header) result = g.layout->header->row;
  // A repaint is requested while the fades still move, so the slide goes on without input.
  if (step_choice_fades(g, input.now)) ctx.request_repaint();

  const bool inactive = input.paused || !input.keys_free;
  PanelInputFrame frame{facts.events, facts.focused, facts.primary_down, facts.secondary_down, input.area,
                        split_blockers(input.blockers, input.area).blockers, inactive, input.closing};
  handle_panel_input(g, frame, sizes);

  // The Runner's props are loaded and handed to the Runner on the first frame only.
  if (!g.runner_pictures) {
    g.runner_pictures = load_runner_props(ctx);
    give_runner_shapes(g.runner, *g.runner_pictures);
  }
  draw_runner_lane(painter, g, input.now);
  record_runner(ctx, g);

  const std::optional<Header> strip = current_strip(g);
  if (strip) draw_strip(painter, ctx, g, *strip, *g.pictures, inactive, facts);

  // The overlay is skipped only in RunnerOnly with the Runner inactive.
  if (g.layout && !(g.choice == GameChoice::RunnerOnly && !g.runner_active)) {
    std::optional<ConfirmBox> box;
    if (g.confirm_open) {
      box = confirm_box_layout(g.layout->field, sizes);
      // The Yes and No widgets are recorded only when the dialog fit the field.
      if (box->valid) {
        ctx.record_widget({ImGui::GetID("mini-games-confirm-yes"), look::WidgetRole::Button, "Yes", to_rect(box->yes), true,
                           false, false, false, 0});
        ctx.record_widget({ImGui::GetID("mini-games-confirm-no"), look::WidgetRole::Button, "No", to_rect(box->no), true,
                           false, false, false, 0});
      }
    }
    const GamePageLayout page = page_layout_of(*g.layout);
    paint_game_overlay(painter, *g.pictures, page, input.area.min_x, input.area.max_x, g.circle,
                       g.choice != GameChoice::RunnerOnly, g.runner.hero_centre_x, box);
    record_play(ctx, g, page);
  }
  return result;
}

void record_play(look::UiContext& ctx, const MiniGames& g, const GamePageLayout& page) {
  // What the player sees, for accessibility and for whoever drives the page:
  // the plates with their numbers, and each shown target with the seconds
  // left to its hit moment (seconds of the page's clock, however fast the
  // games run).
  ctx.record_widget({ImGui::GetID("mini-games-score"), look::WidgetRole::Label, "Score", to_rect(page.score_plate), true,
                     false, false, false, double(g.circle.score)});
  ctx.record_widget({ImGui::GetID("mini-games-combo"), look::WidgetRole::Label, "Combo", to_rect(page.combo_plate), true,
                     false, false, false, double(shown_combo(g.circle))});
  if (g.choice == GameChoice::RunnerOnly) return;
  // Difficulties above 3 use the lifetime of difficulty 3.
  const double lifetime = kLifetime[std::min<std::uint64_t>(g.circle.difficulty, 3)];
  for (const CircleTarget& t : g.circle.targets) {
    // Targets with a negative age are not shown yet and are not recorded.
    if (t.age < 0) continue;
    const ImVec2 c{page.play.min_x + float(t.x) * page.play.width(), page.play.min_y + float(t.y) * page.play.height()};
    // A Spin target's size comes from the field itself (0.42 of its smaller side); other targets
    // use the Circle radius times their own scale.
    const float r = t.kind == TargetKind::Spin ? 0.42f * float(std::min(g.circle.field_w, g.circle.field_h))
                                               : float(g.circle.radius * t.scale);
    const std::string label = t.kind == TargetKind::Spin ? std::string("Spin") : fmt::format("Circle {}", t.number);
    // The value is (age − lifetime) / clock_rate. With age 0.4, lifetime 1.0 and clock_rate 2, it
    // is −0.3, in the page's seconds.
    ctx.record_widget({ImGui::GetID(fmt::format("mini-games-target-{}-{}", label, t.age).c_str()), look::WidgetRole::Button,
                       label, look::Rect::from_center_size(c, {2 * r, 2 * r}), !t.held, false, false, false,
                       (t.age - lifetime) / g.clock_rate});
  }
}

void record_runner(look::UiContext& ctx, const MiniGames& g) {
  // Nothing is recorded unless the lane is laid out and the Runner is active.
  if (!g.lane.present || !g.runner_active) return;
  const Runner& r = g.runner;
  ctx.record_widget({ImGui::GetID("mini-games-runner-hero"), look::WidgetRole::Label, "Runner hero", to_rect(g.lane.hero),
                     true, false, false, false, r.jump_height});
  const float h = g.lane.hero.height(), L = g.lane.right - g.lane.left;
  // An obstacle's height is its kind's height times the hero box's height. Its width is height ×
  // aspect, converted by hero_height / track_width into a fraction of the lane, times the lane's
  // length.
  const double world = r.hero_height / r.track_width;
  const double speed = kRunSpeed[std::min<std::uint64_t>(r.difficulty, 2)];
  const double hero_front = r.hero_x + r.hit_half_width;
  for (std::size_t i = 0; i < r.obstacles.size(); ++i) {
    const RunnerObstacle& o = r.obstacles[i];
    // Kinds outside obstacle_kinds fall back to height 0.23; 0.1794 is that height times an aspect
    // of 0.78.
    double size = 0.23, product = 0.1794;
    if (o.kind < r.obstacle_kinds.size()) {
      size = r.obstacle_kinds[o.kind].height;
      product = r.obstacle_kinds[o.kind].height * r.obstacle_kinds[o.kind].aspect;
    }
    const float x = g.lane.left + float(o.x) * L;
    const Rect rect{{x, g.lane.ground - float(size) * h}, {x + float(product * world) * L, g.lane.ground}};
    ctx.record_widget({ImGui::GetID(fmt::format("mini-games-obstacle-{}", i).c_str()), look::WidgetRole::Label,
                       "Obstacle", rect, !o.passed, false, false, false, (o.x - hero_front) / speed / g.clock_rate});
  }
}

}  // namespace brusk::minigames
