/*
 * Draws the Shopping tab each frame in a fixed order: the search row, the Lists/Recents column,
 * the results table with its sort mark, the results bar and, last, the pop-ups. The lists panel
 * never searches by itself. It fills a ListsPanelAnswers that the tab carries out once the panel's
 * child region is closed. The row painters only report which row was clicked, and the tab applies
 * picks and header sorts after the table is drawn. Clicking a result both picks it and opens the
 * buy panel on that row, with its first listing picked.
 */
#include <imgui_internal.h>

#include <algorithm>

#include <fmt/format.h>

#include "app/trading_post/shopping/lists.h"
#include "app/trading_post/shopping/search.h"
#include "app/trading_post/shopping/views.h"
#include "app/trading_post/tabs.h"
#include "app/trading_post/ui/texts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post {

// Each column is a header, a hover text, a share of the table's width and an alignment (0 left, 1
// centre, 2 right, as the sort mark code reads it). The shares add up to 1.0, and the order
// matches ResultsSort's column numbers, so index 2 is Lowest both here and in the sort.
const std::array<TableColumn, 5> kResultColumns = {{
    {"Item", "The item. Its colour is its rarity.", 0.44f, 0},
    {"Levels", "The level needed, lowest to highest among the listings.", 0.12f, 1},
    {"Lowest", "The cheapest buy-now price for one.", 0.17f, 2},
    {"Typical", "The usual price over the last 7 days of sales.", 0.15f, 2},
    {"Up", "How many listings are up.", 0.12f, 1},
}};

// Six columns, which listing_rows paints in this order: seller, count, level, buy now, bid and
// time left.
const std::array<TableColumn, 6> kListingColumns =
    listing_columns("The seller's trading name.", "How many in this listing.",
                    {"Buy now", "Pay this and it is yours at once.", 0.22f, 2},
                    {"Bid", "The highest bid so far.", 0.18f, 2});

// 27% of the tab's width, kept between 210 and 300 px and measured from the tab's left edge:
// W=1000 gives 270, W=600 gives 162 and so 210, and W=1400 gives 378 and so 300.
float lists_column_width(float w) { return std::min(std::max(0.27f * w, 210.0f), 300.0f); }
// Leaves 364 px for the Search label and the row's buttons, with the box never narrower than 160:
// W=800 gives 436, and W=400 gives 36 and so 160.
float search_box_width(float w) { return std::max(w - 364, 160.0f); }

namespace {

// A search with no words, such as a kind-only filter, is shown by its description instead of an
// empty line.
std::string search_text_of(const SearchFilter& s) { return s.words.empty() ? describe_search(s) : s.words; }

}  // namespace

// Only rows in [first, end) that also lie inside `results` are visited. If more than one row
// reports a click, the last one wins.
std::optional<std::size_t> item_result_rows(look::Area& ui, std::size_t first, std::size_t end,
                                            const std::vector<ItemResult>& results, std::optional<std::size_t> selected,
                                            IconCache& cache, const ItemCatalog& catalog) {
  std::optional<std::size_t> clicked;
  for (std::size_t r = first; r < end && r < results.size(); ++r) {
    const ItemResult& row = results[r];
    const TableRow t = table_row(ui, "tp-results", r, 28, selected == r, catalog.item_name_of(row.item));
    // The click is read before the visibility skip, so a row that is scrolled out still reports a
    // click.
    if (t.response.clicked || t.double_clicked) clicked = r;
    if (!t.response.visible) continue;
    look::Painter p = ui.painter();
    const auto cells = table_column_spans(kResultColumns, t.response.rect);
    item_name_cell(p, cache, catalog, row.item, cells[0]);
    // Equal ends show one number, so "12". Different ends show a range, so 12 and 18 give "12-18".
    const std::string levels = row.level_low == row.level_high ? std::to_string(row.level_low)
                                                               : fmt::format("{}-{}", row.level_low, row.level_high);
    paint_cell_text(p, cells[1], levels, body_font(), colours::kParchment, 1);
    gold_amount(p, cache, cells[2], row.lowest, 2, colours::kParchment);
    // A zero typical price is drawn as a muted dash, not as zero gold.
    if (row.typical == 0) paint_cell_text(p, cells[3], "-", body_font(), colours::kMuted, 2);
    else gold_amount(p, cache, cells[3], row.typical, 2, colours::kMuted);
    paint_cell_text(p, cells[4], std::to_string(row.listings.size()), body_font(), colours::kParchment, 1);
  }
  return clicked;
}

// A single click only picks a listing; a double click picks it and asks to buy it.
std::optional<ListingClick> listing_rows(look::Area& ui, std::size_t first, std::size_t end,
                                         const std::vector<MarketListing>& listings, std::optional<std::size_t> picked,
                                         IconCache& cache) {
  std::optional<ListingClick> clicked;
  for (std::size_t r = first; r < end && r < listings.size(); ++r) {
    const MarketListing& l = listings[r];
    // Pairing the seller with the listing id gives two listings from one seller different row
    // labels.
    const std::string label = fmt::format("{} {}", l.seller, l.listing_id);
    const TableRow t = table_row(ui, "tp-buy", r, 26, picked == r, label);
    // A double click takes precedence over the plain click that comes with it in the same frame.
    if (t.double_clicked) clicked = ListingClick{r, true};
    else if (t.response.clicked) clicked = ListingClick{r, false};
    if (!t.response.visible) continue;
    look::Painter p = ui.painter();
    const auto cells = table_column_spans(kListingColumns, t.response.rect);
    // The player's own listings show their seller in green. A missing count or level is shown as
    // 1.
    paint_cell_text(p, cells[0], l.seller, body_font(), l.own ? colours::kGreen : colours::kParchment, 0);
    paint_cell_text(p, cells[1], std::to_string(l.item.stack_count.value_or(1)), body_font(), colours::kParchment, 1);
    paint_cell_text(p, cells[2], std::to_string(l.item.level.value_or(1)), body_font(), colours::kParchment, 1);
    gold_amount(p, cache, cells[3], l.buy_now_price, 2, colours::kGold);
    // A zero current bid is shown as "No bids".
    if (l.current_bid == 0) paint_cell_text(p, cells[4], "No bids", body_font(), colours::kMuted, 2);
    else gold_amount(p, cache, cells[4], l.current_bid, 2, colours::kParchment);
    paint_cell_text(p, cells[5], time_left_text(l.time_left), body_font(), colours::kMuted, 2);
  }
  return clicked;
}

// Draws either the recents view or the lists view. Searches and price history requests go out
// through `answers` for the tab to run afterwards. Renames and deletes are only noted during the
// loop and carried out after it, so list indices stay fixed while rows are drawn.
void shopping_lists_panel(look::Area& ui, const look::LookKit& kit, IconCache& cache, ShoppingState& shopping,
                          MarketStall& stall, bool search_on_open, ListsPanelAnswers& answers) {
  const float gap_x = tp_var("row-gap-x", 6);
  if (shopping.lists_view == kRecentsView) {
    const std::vector<SearchFilter> recents = shopping.recents;  // this view never changes them
    for (std::size_t i = 0; i < recents.size(); ++i) {
      const SearchFilter& s = recents[i];
      const std::string text = search_text_of(s);
      const look::Response r =
          ui.allocate({std::max(ui.available_width(), 1.0f), 24}, look::Sense::Click, ImGui::GetCurrentWindow()->GetID(int(i) + 7000));
      record(ui, r, look::WidgetRole::Button, "Recent: " + text);
      hover(r, describe_search(s) + ". Click to search again.");
      if (r.visible) {
        look::Painter p = ui.painter();
        if (r.hovered) p.rect_filled(r.rect, 0, Color32::from_straight(0x16, 0x10, 0x08, 153));
        paint_cell_text(p, {{r.rect.min.x + 6, r.rect.min.y}, {r.rect.max.x - 6, r.rect.max.y}}, text, body_font(),
                        colours::kParchment, 0);
      }
      // Clicking a recent puts its words and Exact setting back in the box and queues it alone.
      // Because the tab remembers one-filter searches, it then moves to the front of the recents.
      if (r.clicked) {
        shopping.search_words = s.words;
        shopping.words_exact = s.exact;
        answers.pending_searches = std::vector<SearchFilter>{s};
      }
    }
    if (recents.empty()) shell::label(ui, "No searches yet.", body_font(), colours::kMuted);
    return;
  }

  // Noted during the loop and applied after all lists are drawn.
  std::optional<std::size_t> rename, remove;
  for (std::size_t i = 0; i < shopping.lists.size(); ++i) {
    ShoppingList& list = shopping.lists[i];
    // Scopes each list's widget IDs. The saved searches inside push j+1000 on top of this.
    ImGui::PushID(static_cast<int>(i));
    const bool picked = shopping.picked_list == i;
    const std::string title = fmt::format("{} ({})", list.name, list.searches.size());
    // Passes false for the selected flag: the picked highlight is painted by hand just below.
    const TableRow head = table_row(ui, "tp-list", i, 26, false, "List: " + title, true);
    const look::Response& r = head.response;
    if (r.visible) {
      look::Painter p = ui.painter();
      if (picked) p.rect_filled(r.rect, 0, colours::kPicked);
      else if (r.hovered) p.rect_filled(r.rect, 0, Color32::from_straight(0x16, 0x10, 0x08, 153));
      paint_fold_mark(p, {r.rect.min.x + 8, r.rect.center().y}, list.open, colours::kBronze);
      // The title stops 76 px short of the right edge, leaving room for the three 22 px buttons
      // placed at max.x-74.
      paint_cell_text(p, {{r.rect.min.x + 18, r.rect.min.y}, {r.rect.max.x - 76, r.rect.max.y}}, title, title_font(14),
                      colours::kGold, 0);
    }
    // The Search, Rename and Delete buttons show only while the head is hovered or its list is
    // picked.
    if (r.hovered || picked) {
      at_place({r.rect.max.x - 74, r.rect.min.y + 2}, [&] {
        Row strip(ui.ctx(), "tp-list-buttons", r.rect.max.x - 74, r.rect.center().y, 2);
        strip.item("search", [&] {
          // Queues every saved search of the list. A list with exactly one search is remembered
          // like a typed search, and a longer list is not.
          if (tp_icon_square(ui, kit, cache, "U043", 22, "Search everything on this list.").clicked)
            answers.pending_searches = list.searches;
        });
        strip.item("rename", [&] {
          if (tp_icon_square(ui, kit, cache, "U049", 22, "Rename this list.").clicked) rename = i;
        });
        strip.item("delete", [&] {
          if (tp_icon_square(ui, kit, cache, "U050", 22, "Delete this list.").clicked) remove = i;
        });
      });
    }
    // A click picks the list and flips it open or closed. Only opening it, never closing, starts a
    // search of its contents, and only when the search-on-open setting is on.
    if (r.clicked) {
      shopping.picked_list = i;
      const bool was_closed = !list.open;
      list.open = !list.open;
      if (was_closed && search_on_open) answers.pending_searches = list.searches;
    }
    if (list.open) {
      // Moves and removals are applied after every saved row is drawn. A move records both ends:
      // Move up on row 2 swaps rows 2 and 1. Moving up the first row or down the last is ignored
      // by the guards.
      std::optional<std::size_t> swap_with, drop;
      std::size_t j_swap = 0;
      for (std::size_t j = 0; j < list.searches.size(); ++j) {
        const SearchFilter& s = list.searches[j];
        ImGui::PushID(static_cast<int>(j) + 1000);
        const std::string text = search_text_of(s);
        const TableRow row = table_row(ui, "tp-saved", j, 24, false, "Saved: " + text, true);
        const look::Response& sr = row.response;
        hover(sr, describe_search(s));
        if (sr.visible) {
          look::Painter p = ui.painter();
          if (sr.hovered) p.rect_filled(sr.rect, 0, Color32::from_straight(0x12, 0x0d, 0x07, 128));
          // While hovered, the text stops 98 px from the right, clear of the four 20 px buttons
          // placed at max.x-96.
          const float right = sr.hovered ? 98 : 4;
          paint_cell_text(p, {{sr.rect.min.x + 24, sr.rect.min.y}, {sr.rect.max.x - right, sr.rect.max.y}}, text,
                          body_font(), colours::kParchment, 0);
        }
        if (sr.hovered) {
          at_place({sr.rect.max.x - 96, sr.rect.min.y + 2}, [&] {
            Row strip(ui.ctx(), "tp-saved-buttons", sr.rect.max.x - 96, sr.rect.center().y, 2);
            strip.item("history", [&] {
              // Hands over a copy of the saved search. The tab later resolves it to one item
              // through item_named_by, or shows a notice.
              if (tp_icon_square(ui, kit, cache, "U013", 20, "Price history.").clicked) answers.price_history_request = s;
            });
            strip.item("up", [&] {
              if (tp_icon_square(ui, kit, cache, "U033", 20, "Move up.").clicked && j > 0) {
                swap_with = j - 1;
                j_swap = j;
              }
            });
            strip.item("down", [&] {
              if (tp_icon_square(ui, kit, cache, "U034", 20, "Move down.").clicked && j + 1 < list.searches.size()) {
                swap_with = j + 1;
                j_swap = j;
              }
            });
            strip.item("remove", [&] {
              if (tp_icon_square(ui, kit, cache, "U050", 20, "Remove from the list.").clicked) drop = j;
            });
          });
        }
        if (sr.clicked) {
          shopping.search_words = s.words;
          shopping.words_exact = s.exact;
          answers.pending_searches = std::vector<SearchFilter>{s};
        }
        ImGui::PopID();
      }
      if (swap_with) std::swap(list.searches[j_swap], list.searches[*swap_with]);
      if (drop && *drop < list.searches.size())
        list.searches.erase(list.searches.begin() + static_cast<std::ptrdiff_t>(*drop));
    }
    ImGui::PopID();
  }
  // The name pop-up opens filled with the current name and points at the list by its id, not its
  // index.
  if (rename && *rename < shopping.lists.size())
    shopping.list_name_request = {ListNameKind::Rename, shopping.lists[*rename].id, shopping.lists[*rename].name};
  if (remove) delete_list(shopping, *remove);
  if (shopping.lists.empty()) {
    shell::add_space(8);
    shell::label(ui, "No lists yet.", body_font(), colours::kMuted);
  }
  (void)gap_x;
  (void)stall;
}

void shopping_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, Rect rect) {
  ShoppingState& shopping = state.shopping;
  MarketStall& stall = *state.market;
  IconCache& cache = stall.icon_cache;
  const ItemCatalog& catalog = stall.market->item_catalog();
  const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y, W = rect.width();
  const float gap_x = tp_var("row-gap-x", 6);
  look::Painter p = ui.painter();

  // The search row.
  paint_cell_text(p, {{x0, y0}, {x0 + 60, y0 + 32}}, "Search", title_font(16), colours::kGold, 0);
  // Set by Enter in the box (read as the box losing focus with Enter down) or by the Search
  // button. The search runs after the whole row is drawn, so an Exact chip toggled in this frame
  // already counts.
  bool search_now = false;
  Row search(ui.ctx(), "tp-search-row", x0 + 64, y0 + 16, gap_x);
  search.item("box", [&] {
    auto out = look::framed_text_edit(kit, ui, shopping.search_words, "Item name, or leave empty for everything",
                                      search_box_width(W));
    hover(out.response, "Type part of a name. Press Enter to search.");
    if (out.response.lost_focus && enter_pressed()) search_now = true;
  });
  search.item("clear", [&] {
    if (tp_icon_square(ui, kit, cache, "U046", 26, "Clear the search words.").clicked) shopping.search_words.clear();
  });
  search.item("exact", [&] {
    tp_chip_toggle(ui, kit, shopping.words_exact, "Exact", "Only items whose whole name is exactly these words.");
  });
  search.item("search", [&] {
    if (tp_icon_label_button(ui, kit, cache, "Search", "U043", "Search the market.").clicked) search_now = true;
  });
  search.item("more", [&] {
    auto r = hinted_button(ui, kit, "More", true, "Extended search: kind, slot, class, level, rarity, price and how many to buy.");
    // Opens the extended search with the box's current filter as the draft to edit.
    if (r.clicked) shopping.extended_draft = current_search_filter(shopping);
  });
  if (search_now) {
    const SearchFilter f = current_search_filter(shopping);
    // A typed search is remembered: it leads the recents and becomes the last search.
    run_market_search(shopping, stall, {&f, 1}, true);
  }

  // The lists column.
  const float xc = x0 + lists_column_width(W);
  const float yc = y0 + 32 + 8;
  Row views(ui.ctx(), "tp-lists-views", x0, yc + 15, 2);
  views.item("lists", [&] {
    if (tp_text_button(ui, kit, "Lists", shopping.lists_view != kRecentsView, "Your shopping lists.").clicked)
      shopping.lists_view = kListsView;
  });
  views.item("recents", [&] {
    if (tp_text_button(ui, kit, "Recents", shopping.lists_view == kRecentsView,
                       "Your last searches. Click one to search again.")
            .clicked)
      shopping.lists_view = kRecentsView;
  });
  // Runs from below the Lists/Recents buttons to 36 px above the bottom, which leaves space for
  // the bar at y1-15.
  const Rect lists_panel{{x0, yc + 34}, {xc, y1 - 36}};
  tp_dark_panel(ui, kit, lists_panel);
  ListsPanelAnswers answers;
  {
    const Rect inside = lists_panel.shrink(6);
    if (inside.width() > 0 && inside.height() > 0) {
      shell::ChildRegion region("tp-lists", inside, true);
      if (region.visible()) {
        // Packs the panel's rows 1 px apart. The style is popped right after the panel, so nothing
        // else on the tab is affected.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 1});
        look::Area inner = ui;
        shopping_lists_panel(inner, kit, cache, shopping, stall, stall.settings.list_search_on_open, answers);
        ImGui::PopStyleVar();
      }
    }
  }
  // Runs after the panel's region is closed. Only a one-filter batch is remembered, so clicking a
  // three-search list replaces the results and leaves the recents as they were.
  if (answers.pending_searches)
    run_market_search(shopping, stall, *answers.pending_searches, answers.pending_searches->size() == 1);
  // A saved search opens price history only when its words name an item. Otherwise the notice line
  // reports an error.
  if (answers.price_history_request) {
    if (auto named = item_named_by(*answers.price_history_request, catalog))
      load_price_history(shopping, stall, named->key, named->item);
    else
      stall.say("Price history needs a search that names one item.", true);
  }
  Row lists_bar(ui.ctx(), "tp-lists-bar", x0, y1 - 15, 4);
  lists_bar.item("new", [&] {
    auto r = hinted_button(ui, kit, "New list", true, "Make a new shopping list.");
    // Kind New with id 0 and empty text opens the name pop-up for a new list.
    if (r.clicked) shopping.list_name_request = {ListNameKind::New, 0, ""};
  });
  lists_bar.item("import", [&] {
    auto r = hinted_button(ui, kit, "Import", true, "Paste lists you copied with Export.");
    // An empty string, rather than no value, is what opens the import pop-up.
    if (r.clicked) shopping.import_text = std::string();
  });
  lists_bar.item("export", [&] {
    auto r = hinted_button(ui, kit, "Export", true, "Copy the picked list as plain lines, to keep or share.");
    // picked_list can lie past the end, for example when there are no lists, so Export does
    // nothing then.
    if (r.clicked && shopping.picked_list < shopping.lists.size()) {
      const ShoppingList& list = shopping.lists[shopping.picked_list];
      ImGui::SetClipboardText(export_list_text(list).c_str());
      stall.say(fmt::format("\"{}\" copied.", list.name));
    }
  });

  // The results panel.
  const Rect results{{xc + 10, yc}, {x1, y1 - 36}};
  tp_dark_panel(ui, kit, results);
  const Rect table = results.shrink(tp_var("table-pad", 5));
  const Rect band{table.min, {table.max.x, table.min.y + tp_var("table-head", 24)}};
  std::optional<std::size_t> lit;
  // The sorted column's header is drawn lit. With no sort, no header is lit.
  if (shopping.results_sort) lit = shopping.results_sort->column;
  look::Painter tp = ui.painter();
  const auto header_click = table_header(ui, tp, band, kResultColumns, "tp-results", lit);
  // The mark sits 8 px past the end of a left or centred title, or 8 px before a right-aligned
  // one. For example, right-aligned Lowest with cell max.x 500 and a 40 px title gives title_left
  // 460 and a mark at 452. Ascending points the tip up (3 px above centre), descending points it
  // down.
  if (shopping.results_sort && shopping.results_sort->column < kResultColumns.size()) {
    // The sort mark beside the sorted column's title.
    const std::size_t c = shopping.results_sort->column;
    const Rect cell = table_column_spans(kResultColumns, band)[c];
    const float tw = look::layout_text(ui.ctx(), kResultColumns[c].header, title_font(12.5f), {})->size.x;
    float title_left = cell.min.x;
    if (kResultColumns[c].align == 1) title_left = cell.center().x - tw / 2;
    else if (kResultColumns[c].align == 2) title_left = cell.max.x - tw;
    const float mx = kResultColumns[c].align == 2 ? title_left - 8 : title_left + tw + 8;
    const float my = cell.center().y;
    const float base = shopping.results_sort->ascending ? my + 2.5f : my - 2.5f;
    const float tip = shopping.results_sort->ascending ? my - 3 : my + 3;
    tp.convex_polygon({{mx - 4, base}, {mx + 4, base}, {mx, tip}}, colours::kGold);
  }
  tp.line_segment({table.min.x, band.max.y}, {table.max.x, band.max.y}, 1, colours::kRule);
  const Rect rows{{table.min.x, band.max.y + 1}, table.max};
  std::optional<std::size_t> clicked_row;
  if (!shopping.results.empty()) {
    // Row height 28 matches the height item_result_rows gives table_row, so scrolling and painting
    // agree.
    scroll_rows(ui, "tp-results-rows", rows, shopping.results.size(), 28,
                [&](look::Area& a, std::size_t first, std::size_t end) {
                  if (auto c = item_result_rows(a, first, end, shopping.results, shopping.picked_result, cache, catalog))
                    clicked_row = c;
                });
  } else {
    // The empty text depends on whether any search has run yet.
    empty_state(ui, state.art, rows,
                shopping.searched ? "Nothing on the market matches." : "Search for something, or click a list.");
  }
  // The header click is applied after the rows are drawn, so the new order first shows next frame.
  // The same column flips its direction; another column sorts ascending.
  if (header_click) click_results_header(shopping, catalog, static_cast<std::uint8_t>(*header_click));
  // Rechecked against the row count, since the header sort above may have run. The clicked row
  // becomes both picked and open, and its first listing is picked.
  if (clicked_row && *clicked_row < shopping.results.size()) {
    shopping.picked_result = shopping.open_result = *clicked_row;
    shopping.picked_listing = 0;
  }

  // The results bar.
  Row bar(ui.ctx(), "tp-results-bar", xc + 10, y1 - 15, 4);
  bar.item("add", [&] {
    auto r = hinted_button(ui, kit, "Add to list", true, "Add this search to the picked shopping list.");
    if (r.clicked) add_to_picked_list(shopping, stall, current_search_filter(shopping), false);
  });
  bar.item("history", [&] {
    // Price history stays disabled unless the picked row still lies inside the results.
    const bool has_pick = shopping.picked_result && *shopping.picked_result < shopping.results.size();
    look::Area area = ui;
    area.set_enabled(ui.enabled() && has_pick);
    auto r = tp_icon_label_button(area, kit, cache, "Price history", "U013", "Day-by-day sale prices of the picked item.");
    if (r.clicked && has_pick) {
      const ItemResult& pick = shopping.results[*shopping.picked_result];
      load_price_history(shopping, stall, pick.key, pick.item);
    }
  });
  bar.item("export", [&] {
    auto r = hinted_button(ui, kit, "Export results", true, "Copy the results as plain columns (item, lowest, typical, up).");
    if (r.clicked) {
      ImGui::SetClipboardText(export_results_text(shopping.results, catalog).c_str());
      stall.say("Results copied.");
    }
  });
  const std::size_t n = shopping.results.size();
  // The count is right-aligned past the bar's last button: 1 gives "1 result", 3 gives "3
  // results".
  paint_cell_text(tp, {{bar.right() + 8, y1 - 30}, {x1, y1}}, fmt::format("{} {}", n, n == 1 ? "result" : "results"),
                  body_font(), colours::kMuted, 2);

  // The pop-ups are drawn last so they cover the rest of the tab.
  shopping_popups(shopping, ui, kit, rect, stall, state.art);
}

}  // namespace brusk::app::trading_post
