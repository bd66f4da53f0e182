/*
 * Turns a list of daily prices into a chart and a table. plan_price_chart works out the scale and
 * the point positions from the days alone. price_history_chart then draws, from that plan, a band
 * between lowest and highest, a line through the typical prices, and High and Low labels.
 * price_history_table shows one row per day with its prices, sales and listings. Days with no
 * sales are left out of the chart and shown with dashes in the table.
 */
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app/trading_post/shopping/views.h"
#include "app/trading_post/ui/texts.h"
#include "brusk-basics/civil.h"
#include "look/frames.h"

namespace brusk::app::trading_post {

namespace {

// Column name, hover text, share of the table width and a last number passed on to cell painting;
// the shares add up to 1.00.
constexpr std::array<TableColumn, 6> kDayColumns = {{
    {"Day", "The market day.", 0.20f, 0},
    {"Lowest", "The cheapest sale for one that day.", 0.17f, 2},
    {"Typical", "The middle sale price for one that day.", 0.17f, 2},
    {"Highest", "The dearest sale for one that day.", 0.17f, 2},
    {"Sold", "How many sold that day.", 0.14f, 1},
    {"Listed", "How many were put up that day.", 0.15f, 1},
}};

// The text, cut with "…" when wider than `width`.
std::string fitted(look::UiContext& ctx, std::string text, look::FontId font, float width) {
  // Measures with the real font, so the cut follows the drawn width, not the byte count.
  auto wide = [&](const std::string& t) { return look::layout_text(ctx, t, font, {})->size.x > width; };
  if (!wide(text)) return text;
  while (!text.empty()) {
    text.pop_back();
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    // Stops at the longest prefix that fits with the mark added; if none fits, only the mark is
    // left.
    if (!wide(text + "\xe2\x80\xa6")) break;
  }
  return text + "\xe2\x80\xa6";
}

}  // namespace

ChartPlan plan_price_chart(const std::vector<DayPrice>& days, Rect plot) {
  ChartPlan plan;
  const std::size_t n = days.size();
  std::vector<const DayPrice*> oldest_first;
  for (auto it = days.rbegin(); it != days.rend(); ++it) oldest_first.push_back(&*it);
  float top = 0, bottom = 0;
  bool any = false;
  for (const DayPrice* d : oldest_first) {
    if (d->sold == 0) continue;
    // The first day with sales seeds both bounds; later ones widen them.
    top = any ? std::max(top, float(d->highest)) : float(d->highest);
    bottom = any ? std::min(bottom, float(d->cheapest)) : float(d->cheapest);
    any = true;
  }
  // With no sales at all, the scale is 0 to 1.
  if (top == 0) top = 1;
  plan.top = top;
  plan.bottom = bottom;
  // At least 1, so a day where every price is equal does not divide by zero.
  const float range = std::max(top - bottom, 1.0f);
  // Five days on a 400-wide plot give a step of 100, so x = min.x + 0, 100, …, 400. With one day,
  // the divisor is 1 and the step is the whole width.
  const float step = plot.width() / float(std::max<std::size_t>(n, 2) - 1);
  // With bottom 100, top 500 and height 200, a price of 300 lands at max.y - 200 * 200 / 400, that
  // is, 100 above the bottom.
  auto y = [&](std::uint32_t v) { return plot.max.y - (float(v) - bottom) * plot.height() / range; };
  for (std::size_t i = 0; i < n; ++i) {
    const DayPrice& d = *oldest_first[i];
    // Days without sales get no point but keep their x slot, so the gaps show.
    if (d.sold == 0) continue;
    plan.points.push_back({plot.min.x + float(i) * step, y(d.cheapest), y(d.middle), y(d.highest)});
  }
  return plan;
}

void price_history_chart(look::Area& ui, const look::LookKit& kit, Rect rect, const std::vector<DayPrice>& days) {
  tp_dark_panel(ui, kit, rect);
  const Rect plot = rect.shrink(10);
  look::Painter p = ui.painter().with_clip_rect(rect);
  const ChartPlan plan = plan_price_chart(days, plot);
  // A band and a line need two points, so one sale day or none shows a message instead.
  if (plan.points.size() < 2) {
    paint_cell_text(p, plot, "Not enough sales yet for a chart.", body_font(), colours::kMuted, 1);
    return;
  }
  const Color32 band = Color32::premultiplied(31, 25, 11, 31);
  for (std::size_t i = 0; i + 1 < plan.points.size(); ++i) {
    const ChartPoint& a = plan.points[i];
    const ChartPoint& b = plan.points[i + 1];
    // Each four-sided piece joins two neighbouring points from their lowest to their highest
    // price.
    p.convex_polygon({{a.x, a.low}, {b.x, b.low}, {b.x, b.high}, {a.x, a.high}}, band);
  }
  for (std::size_t i = 0; i + 1 < plan.points.size(); ++i)
    p.line_segment({plan.points[i].x, plan.points[i].middle}, {plan.points[i + 1].x, plan.points[i + 1].middle}, 2,
                   colours::kGold);
  for (const ChartPoint& pt : plan.points) p.circle_filled({pt.x, pt.middle}, 2.5f, colours::kGold);
  // Clamps negative values to 0 before turning them into a whole number.
  auto whole = [](float v) { return static_cast<std::uint64_t>(std::max(v, 0.0f)); };
  paint_cell_text(p, {plot.min, {plot.min.x + 200, plot.min.y + 14}},
                  fmt::format("High {}", basics::group_thousands(whole(plan.top))), body_font(12), colours::kMuted, 0);
  paint_cell_text(p, {{plot.min.x, plot.max.y - 14}, {plot.min.x + 200, plot.max.y}},
                  fmt::format("Low {}", basics::group_thousands(whole(plan.bottom))), body_font(12), colours::kMuted, 0);
}

void price_history_table(look::Area& ui, const look::LookKit& kit, IconCache& cache, ArtCache& art, Rect rect,
                         const std::vector<DayPrice>& days, std::string_view id) {
  Rect rows;
  table_frame(ui, kit, rect, kDayColumns, id, rows);
  if (days.empty()) {
    empty_state(ui, art, rows, "No sales yet.");
    return;
  }
  scroll_rows(ui, id, rows, days.size(), 24, [&](look::Area& a, std::size_t first, std::size_t end) {
    for (std::size_t r = first; r < end; ++r) {
      const DayPrice& d = days[r];
      const std::string day = day_month_text(d.day);
      // The day text is handed to table_row, and a row that is off screen is skipped before
      // anything is painted.
      const TableRow row = table_row(a, id, r, 24, false, day);
      if (!row.response.visible) continue;
      look::Painter rp = a.painter();
      const auto cells = table_column_spans(kDayColumns, row.response.rect);
      paint_cell_text(rp, cells[0], fitted(a.ctx(), day, body_font(), cells[0].width()), body_font(), colours::kParchment, 0);
      const std::array<std::pair<std::uint32_t, Color32>, 3> prices = {
          {{d.cheapest, colours::kParchment}, {d.middle, colours::kGold}, {d.highest, colours::kParchment}}};
      for (std::size_t i = 0; i < 3; ++i) {
        // A day with no sales shows "-" in all three price cells instead of zero amounts.
        if (d.sold == 0) paint_cell_text(rp, cells[i + 1], "-", body_font(), colours::kMuted, 2);
        else gold_amount(rp, cache, cells[i + 1], prices[i].first, 2, prices[i].second);
      }
      paint_cell_text(rp, cells[4], std::to_string(d.sold), body_font(), colours::kParchment, 1);
      paint_cell_text(rp, cells[5], std::to_string(d.listed), body_font(), colours::kMuted, 1);
    }
  });
}

}  // namespace brusk::app::trading_post
