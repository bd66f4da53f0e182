/*
 * Draws the Cancelling tab each frame: a filter bar with the undercut scan and cancel-next
 * buttons, a scrolling table of the player's own listings, and a totals line. The state lives in
 * CancellingState. The table helpers only read it, and report a clicked row or a take-down request
 * in TableAnswers, which cancelling_tab applies after drawing. The own listings load on a frame
 * that finds them unloaded. Scans and take-downs go through the cancelling.cpp functions, which
 * reload the list.
 */
#include <imgui_internal.h>

#include <array>

#include <fmt/format.h>

#include "app/trading_post/cancelling/cancelling.h"
#include "app/trading_post/tabs.h"
#include "app/trading_post/ui/texts.h"
#include "app/trading_post/ui/widgets.h"
#include "brusk-basics/civil.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post {

namespace {

constexpr std::string_view kTakeDownHover = "Take it down. The 5% deposit is lost; the item goes to your Post Box.";

// The seven columns line up with cells[0] to cells[6] as each row paints them. The untitled last
// column holds the Cancel button.
constexpr std::array<TableColumn, 7> kOwnColumns = {{
    {"Item", "Your listing.", 0.32f, 0},
    {"Count", "How many in the listing.", 0.07f, 1},
    {"Buy now", "Its whole buy-now price.", 0.15f, 2},
    {"Bid", "The highest bid. A listing with a bid can't be cancelled.", 0.12f, 2},
    {"Time left", "How long it has left.", 0.12f, 2},
    {"Undercut", "After an undercut scan: whether someone sells cheaper.", 0.12f, 2},
    {"", kTakeDownHover, 90, 1},
}};

// Holds the row click and the cancel request from one frame of the table.
struct TableAnswers {
  std::optional<std::size_t> clicked_row;
  std::optional<std::string> take_down;
};

void row_cancel_button(look::Area& ui, const look::LookKit& kit, bool enabled, const MarketListing& listing,
                       std::string_view name, TableAnswers& answers) {
  // Every row's button reads Cancel, so the listing id scopes its widget id to keep the buttons
  // apart.
  ImGui::PushID(listing.listing_id.c_str());
  auto r = hinted_button(ui, kit, "Cancel", enabled,
                         enabled ? kTakeDownHover : std::string_view("Someone has bid, so it can't be cancelled."));
  // Gives the widget a name that includes the item, since the visible labels are all the same.
  ui.ctx().relabel_last_widget(fmt::format("Cancel {}", name));
  if (r.clicked) answers.take_down = listing.listing_id;
  ImGui::PopID();
}

TableAnswers own_listings_table(look::Area& ui, const look::LookKit& kit, Rect rect, const CancellingState& state,
                                const std::vector<std::size_t>& shown, std::uint64_t now, const ItemCatalog& catalog,
                                IconCache& cache, ArtCache& art) {
  TableAnswers answers;
  tp_dark_panel(ui, kit, rect);
  look::Painter p = ui.painter();
  const float pad = tp_var("table-pad", 5), head = tp_var("table-head", 24);
  // The header band sits pad inside the panel and is head high. The rows start 1 below it, under
  // the rule line.
  const Rect band{{rect.min.x + pad, rect.min.y + pad}, {rect.max.x - pad, rect.min.y + pad + head}};
  p.rect_filled(band, 0, colours::kHead);
  table_header(ui, p, band, kOwnColumns, "tp-mine");
  p.line_segment({band.min.x, band.max.y}, {band.max.x, band.max.y}, 1, colours::kRule);
  const Rect body{{rect.min.x + pad, band.max.y + 1}, {rect.max.x - pad, rect.max.y - pad}};
  // An empty list shows the empty state instead of rows, and so does a list the filter hides
  // completely.
  if (shown.empty()) {
    empty_state(ui, art, body, "You have nothing up for sale.");
    return answers;
  }
  // Rows are 30 high, and only positions first to end are visited, so a long list costs only the
  // rows in view. pos is a position in shown, and selected_row is kept in the same terms.
  scroll_rows(ui, "tp-mine-rows", body, shown.size(), 30, [&](look::Area& a, std::size_t first, std::size_t end) {
    for (std::size_t pos = first; pos < end; ++pos) {
      const MarketListing& l = state.listings[shown[pos]];
      const TableRow row = table_row(a, "tp-mine", pos, 30, state.selected_row == pos,
                                     "Mine: " + catalog.item_name_of(l.item), true);
      const look::Response& r = row.response;
      // Rows scrolled out of view are not painted.
      if (!r.visible) continue;
      look::Painter rp = a.painter();
      const auto cells = table_column_spans(kOwnColumns, r.rect);
      item_name_cell(rp, cache, catalog, l.item, cells[0]);
      paint_cell_text(rp, cells[1], std::to_string(l.item.stack_count.value_or(1)), body_font(), colours::kParchment, 1);
      gold_amount(rp, cache, cells[2], l.buy_now_price, 2, colours::kGold);
      if (l.current_bid != 0) gold_amount(rp, cache, cells[3], l.current_bid, 2, colours::kParchment);
      else paint_cell_text(rp, cells[3], "No bids", body_font(), colours::kMuted, 2);
      paint_cell_text(rp, cells[4], time_left_cell(l, now), body_font(), colours::kMuted, 2);
      auto scan = state.scan_results.find(l.listing_id);
      // A missing entry reads "-". This covers a listing that was never scanned, or one added
      // since the last scan.
      if (scan == state.scan_results.end()) {
        paint_cell_text(rp, cells[5], "-", body_font(), colours::kMuted, 2);
      } else if (scan->second.status == UndercutStatus::Cheapest) {
        paint_cell_text(rp, cells[5], "Cheapest", body_font(), colours::kGreen, 2);
      } else if (scan->second.status == UndercutStatus::Undercut) {
        paint_cell_text(rp, cells[5], "Undercut", body_font(), colours::kRed, 2);
        // Hovering the Undercut cell shows the cheapest other per-one price next to this listing's
        // own per-one price.
        const look::Response h = shell::sense_rect(a, cells[5], a.make_id("undercut:" + l.listing_id), look::Sense::Hover);
        hover(h, fmt::format("Someone asks {} Gold for one; you ask {}.", basics::group_thousands(scan->second.cheapest_other),
                             basics::group_thousands(buy_now_for_one(l))));
      } else {
        paint_cell_text(rp, cells[5], "Not scanned", body_font(), colours::kMuted, 2);
      }
      const Rect cancel_cell = cells[6];
      // The button is at most 84 wide and centred across its cell.
      const float w = std::min(cancel_cell.width(), 84.0f);
      at_place({cancel_cell.center().x - w / 2, cancel_cell.center().y - 13}, [&] {
        // The button is disabled while the listing has a bid.
        row_cancel_button(a, kit, l.current_bid == 0, l, catalog.item_name_of(l.item), answers);
      });
      // A click that also pressed a Cancel button this frame is not taken as a row selection.
      if ((r.clicked || row.double_clicked) && !answers.take_down) answers.clicked_row = pos;
    }
  });
  return answers;
}

}  // namespace

void cancelling_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, Rect body) {
  CancellingState& s = state.cancelling;
  MarketStall& stall = *state.market;
  // Loads only while loaded is unset. reload_own_listings sets it even when loading fails.
  if (!s.loaded) reload_own_listings(s, stall);
  // Taken before the bar, so the button's enabled state and its target both come from the last
  // scan. A scan run this frame changes the target only on the next frame.
  const auto target = next_undercut_target(s);
  const float L = body.min.x, T = body.min.y, R = body.max.x, B = body.max.y;
  look::Painter p = ui.painter();

  // Button presses are only recorded while the bar is drawn, and acted on after it.
  bool scan = false, cancel_next = false;
  paint_cell_text(p, {{L, T}, {L + 60, T + 32}}, "Filter", title_font(16), colours::kGold, 0);
  Row bar(ui.ctx(), "tp-cancel-bar", L + 52, T + 16, tp_var("row-gap-x", 6));
  bar.item("filter", [&] {
    auto out = look::framed_text_edit(kit, ui, s.filter_text, "Part of a name", 240);
    hover(out.response, "Show only your listings whose name holds these words.");
  });
  bar.item("clear", [&] {
    if (tp_icon_square(ui, kit, stall.icon_cache, "U046", 26, "Clear the filter.").clicked) s.filter_text.clear();
  });
  bar.space(8);
  bar.item("scan", [&] {
    scan = tp_icon_label_button(ui, kit, stall.icon_cache, "Undercut scan", "U036",
                                "Check each of your listings against what others ask for it now.")
               .clicked;
  });
  bar.item("next", [&] {
    cancel_next = hinted_button(ui, kit, "Cancel next undercut", target.has_value(),
                                target ? "Take down the next undercut listing. Click again for the one after."
                                       : "Run an undercut scan first. Listings with a bid are never cancelled.")
                      .clicked;
  });
  if (scan) undercut_scan(s, stall);
  // If both buttons were pressed, the scan runs first, but the cancel still uses the target from
  // before it.
  if (target && cancel_next) take_down_listing(s, stall, *target);

  const auto shown = shown_rows(s, stall.market->item_catalog());
  const auto terms = stall.market->market_terms();
  // Without terms, now is 0, so every end time shows its full length from zero.
  const std::uint64_t now = terms ? terms->market_now : 0;
  const TableAnswers answers = own_listings_table(ui, kit, {{L, T + 40}, {R, B - 30}}, s, shown, now,
                                                  stall.market->item_catalog(), stall.icon_cache, state.art);
  // A frame with no click keeps the previous selection.
  if (answers.clicked_row) s.selected_row = answers.clicked_row;

  // Totals are taken before this frame's take-down, so a listing cancelled now leaves the count on
  // the next frame.
  const CancellingTotals totals = cancelling_totals(s, terms);
  look::Painter tp = ui.painter();
  paint_cell_text(tp, {{L, B - 26}, {(L + R) / 2, B}}, fmt::format("{} of {} listings up", totals.count, totals.limit),
                  body_font(), colours::kMuted, 0);
  gold_amount(tp, stall.icon_cache, {{R - 110, B - 26}, {R, B}}, totals.on_sale, 2, colours::kGold);
  paint_cell_text(tp, {{(L + R) / 2, B - 26}, {R - 118, B}}, "Total on sale", body_font(), colours::kMuted, 2);
  // The table's Cancel runs last, after the whole frame was drawn from the unchanged list.
  if (answers.take_down) take_down_listing(s, stall, *answers.take_down);
}

}  // namespace brusk::app::trading_post
