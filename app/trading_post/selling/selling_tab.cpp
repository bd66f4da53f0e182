/*
 * Draws the Selling tab with Dear ImGui each frame: a top card with the picked stack and its
 * listing form, the "Your bags" column, the price views beside it, and the low-price confirmation
 * popup. Widgets only record what was clicked, in local flags or a BagAnswers, and the changes are
 * applied through the selling.h functions once the widgets reading that state are drawn, so a list
 * is not replaced while it is being walked. selling_tab loads the bags when they aren't loaded
 * yet, then draws the card, the lower panels and the popup in that order.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app/trading_post/selling/selling.h"
#include "app/trading_post/shopping/views.h"
#include "app/trading_post/tabs.h"
#include "app/trading_post/ui/texts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post {

namespace {

// selling_table paints six cells per row from these columns: seller, count, level, price for one,
// buy-now price and time left.
constexpr auto kCurrentColumns = listing_columns(
    "The seller's trading name. Yours show in green.", "How many in the listing.",
    {"Each", "The buy-now price for one. Click a line to price yours just under it.", 0.2f, 2},
    {"Buy now", "The listing's whole buy-now price.", 0.2f, 2});

// The width fractions add up to 1.
constexpr std::array<TableColumn, 4> kYourHistoryColumns = {{
    {"Day", "When you put it up.", 0.18f, 0},
    {"Item", "What you put up.", 0.42f, 0},
    {"Buy now", "Its buy-now price.", 0.2f, 2},
    {"Result", "How it went.", 0.2f, 2},
}};

// Indexed by PriceView value, so the order must match kCurrentPrices, kPriceHistoryView and
// kYourHistory.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kViews = {{
    {"Current prices", "Everything up for this item now, cheapest first."},
    {"Price history", "Day-by-day sale prices of this item."},
    {"Your history", "What you have put up, and how it went."},
}};

// Any outcome other than on sale or sold is muted.
Color32 outcome_colour(std::uint8_t outcome) {
  if (outcome == kOnSale) return colours::kGold;
  if (outcome == kSold) return colours::kGreen;
  return colours::kMuted;
}

std::string bag_hover(const ItemCatalog& catalog, const BagItem& stack) {
  const std::string name = catalog.item_name_of(stack.item);
  // Stackable items show their count; gear shows level and rarity, with level 1 and rarity 0 when
  // unset.
  const std::string item =
      stack.item.form != 0
          ? fmt::format("{} \xc3\x97{}", name, stack.quantity)
          : fmt::format("{}\nLevel {}, {}", name, stack.item.level.value_or(1), rarity_name(stack.item.rarity.value_or(0)));
  return fmt::format("{}\nClick to sell it. Right-click to make it a favourite (or not).", item);
}

// A group of 255 means no header was clicked; the Favourites header never sets it, so the value
// can't be mistaken for a real click.
struct BagAnswers {
  std::uint8_t group = 255;
  std::optional<std::size_t> pick;
  std::optional<std::size_t> favourite;
};

void bag_card_row(look::Area& ui, const std::vector<std::size_t>& run, const std::vector<BagItem>& bags,
                  std::optional<std::size_t> picked, float card, IconCache& cache, const ItemCatalog& catalog,
                  BagAnswers& answers) {
  // Tighter spacing between cards, restored once the row is done.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4, 4});
  for (std::size_t k = 0; k < run.size(); ++k) {
    if (k > 0) ImGui::SameLine();
    const std::size_t pos = run[k];
    const BagItem& stack = bags[pos];
    // The id comes from the stack's position in the bags, so a card keeps its id however the
    // groups are folded.
    const look::Response r = ui.allocate({card, card}, look::Sense::Click, ImGui::GetCurrentWindow()->GetID(int(pos) + 5000));
    record(ui, r, look::WidgetRole::Button, "Bag: " + catalog.item_name_of(stack.item), picked == pos);
    hover(r, bag_hover(catalog, stack));
    if (r.clicked) answers.pick = pos;
    // A right-click only counts while the area is enabled.
    if (r.hovered && ui.enabled() && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) answers.favourite = pos;
    // Cards out of view still take their space and answer clicks, but are not painted.
    if (!r.visible) continue;
    look::Painter p = ui.painter();
    paint_item_icon(p, cache, r.rect, catalog, stack.item);
    // The picked card gets a thicker gold outline, a hovered one a thin bronze one.
    if (picked == pos) p.rect_stroke(r.rect.expand(1.5f, 1.5f), 3, 2, colours::kGold);
    else if (r.hovered) p.rect_stroke(r.rect.expand(1, 1), 3, 1, colours::kBronze);
    if (stack.quantity > 1) {
      auto g = look::layout_text(ui.ctx(), std::to_string(stack.quantity), body_font(13), colours::kParchment);
      const ImVec2 at{r.rect.max.x - 3 - g->size.x, r.rect.max.y - 1 - g->size.y};
      // The count is painted twice, first in black one pixel down and right as a shadow.
      p.galley({at.x + 1, at.y + 1}, *g, Color32::rgb(0, 0, 0));
      p.galley(at, *g);
    }
  }
  ImGui::PopStyleVar();
}

void bag_groups_view(look::Area& ui, const std::vector<BagGroup>& groups, const std::vector<BagItem>& bags,
                     std::optional<std::size_t> picked, const std::set<std::uint8_t>& folded, float card,
                     IconCache& cache, const ItemCatalog& catalog, BagAnswers& answers) {
  if (groups.empty()) {
    shell::wrapped_label(ui, "Nothing tradeable. Things sworn to you can't be sold.", body_font(), colours::kMuted);
    return;
  }
  for (const BagGroup& group : groups) {
    // Favourites can't be folded, whatever folded_groups holds.
    const bool is_folded = group.tag != kFavouritesGroup && folded.contains(group.tag);
    const std::string title = fmt::format("{} ({})", group_title(group.tag), group.positions.size());
    const look::Response r = ui.allocate({std::max(ui.available_width(), 1.0f), 22}, look::Sense::Click,
                                         ImGui::GetCurrentWindow()->GetID(int(group.tag) + 6000));
    record(ui, r, look::WidgetRole::Button, "Group: " + title);
    hover(r, "Click to fold or open this group.");
    if (r.clicked && group.tag != kFavouritesGroup) answers.group = group.tag;
    if (r.visible) {
      look::Painter p = ui.painter();
      paint_fold_mark(p, {r.rect.min.x + 6, r.rect.center().y}, !is_folded, colours::kBronze);
      paint_cell_text(p, {{r.rect.min.x + 16, r.rect.min.y}, r.rect.max}, title, title_font(14),
                      r.hovered ? colours::kGold : colours::kBronze, 0);
    }
    if (is_folded) continue;
    // Cards per row with 4-pixel gaps, floor((width + 4) / (card + 4)) and at least 1: 300 wide
    // with 44-pixel cards gives 6.
    const std::size_t per_row =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((ui.available_width() + 4) / (card + 4))));
    for (std::size_t i = 0; i < group.positions.size(); i += per_row) {
      // One row's slice of the group's positions.
      const std::vector<std::size_t> run(group.positions.begin() + static_cast<std::ptrdiff_t>(i),
                                         group.positions.begin() +
                                             static_cast<std::ptrdiff_t>(std::min(i + per_row, group.positions.size())));
      bag_card_row(ui, run, bags, picked, card, cache, catalog, answers);
    }
  }
}

std::optional<std::size_t> selling_table(look::Area& ui, std::size_t first, std::size_t end,
                                         const std::vector<MarketListing>& listings, IconCache& cache) {
  std::optional<std::size_t> clicked;
  // Only the rows scroll_rows asks for are drawn, bounded by the list's length.
  for (std::size_t r = first; r < end && r < listings.size(); ++r) {
    const MarketListing& l = listings[r];
    const TableRow t = table_row(ui, "tp-current", r, 26, false, fmt::format("Current: {} {}", l.seller, l.listing_id));
    // A click or double-click records the row; the last one wins and the caller applies it after
    // the scroll area.
    if (t.response.clicked || t.double_clicked) clicked = r;
    if (!t.response.visible) continue;
    look::Painter p = ui.painter();
    const auto cells = table_column_spans(kCurrentColumns, t.response.rect);
    // The player's own listings show as "You" in green.
    paint_cell_text(p, cells[0], l.own ? "You" : l.seller, body_font(), l.own ? colours::kGreen : colours::kParchment, 0);
    paint_cell_text(p, cells[1], std::to_string(l.item.stack_count.value_or(1)), body_font(), colours::kParchment, 1);
    paint_cell_text(p, cells[2], std::to_string(l.item.level.value_or(1)), body_font(), colours::kParchment, 1);
    gold_amount(p, cache, cells[3], buy_now_for_one(l), 2, colours::kGold);
    gold_amount(p, cache, cells[4], l.buy_now_price, 2, colours::kParchment);
    paint_cell_text(p, cells[5], time_left_text(l.time_left), body_font(), colours::kMuted, 2);
  }
  return clicked;
}

void your_history_table(look::Area& ui, std::size_t first, std::size_t end, const std::vector<LedgerEntry>& entries,
                        IconCache& cache, const ItemCatalog& catalog) {
  for (std::size_t r = first; r < end && r < entries.size(); ++r) {
    const LedgerEntry& e = entries[r];
    const TableRow t = table_row(ui, "tp-yours", r, 26, false, "History: " + catalog.item_name_of(e.item));
    if (!t.response.visible) continue;
    look::Painter p = ui.painter();
    const auto cells = table_column_spans(kYourHistoryColumns, t.response.rect);
    // Ledger times are in seconds, so dividing by 86400 gives the whole day passed to the date
    // text.
    paint_cell_text(p, cells[0], day_month_text(static_cast<std::int64_t>(e.time / 86400)), body_font(),
                    colours::kParchment, 0);
    item_name_cell(p, cache, catalog, e.item, cells[1]);
    gold_amount(p, cache, cells[2], e.price, 2, colours::kParchment);
    paint_cell_text(p, cells[3], outcome_text(e.outcome), body_font(), outcome_colour(e.outcome), 2);
  }
}

void lower_panels(TradingPostState& state, look::Area& ui, const look::LookKit& kit, Rect tab, float card_bottom) {
  SellingState& s = state.selling;
  MarketStall& stall = *state.market;
  const ItemCatalog& catalog = stall.market->item_catalog();
  const float left_w = bags_column_width(tab.width());
  const Rect title{{tab.min.x, card_bottom + 8}, {tab.min.x + left_w, card_bottom + 30}};
  look::Painter p = ui.painter();
  look::gold_title_with_rails(kit, p, title, "Your bags", 15);
  const Rect bags_panel{{tab.min.x, title.max.y + 4}, {tab.min.x + left_w, tab.max.y}};
  tp_dark_panel(ui, kit, bags_panel);
  BagAnswers answers;
  // Built before drawing; the groups hold positions into s.bags, which stays unchanged until the
  // answers are applied below.
  const auto groups = bag_groups(s.bags, catalog, s.favourites);
  {
    const Rect inside = bags_panel.shrink(8);
    // A panel too small once the margin is taken draws no list.
    if (inside.width() > 0 && inside.height() > 0) {
      shell::ChildRegion region("tp-bags", inside, true);
      if (region.visible()) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 4});
        // A copy of the area draws inside the child region.
        look::Area inner = ui;
        bag_groups_view(inner, groups, s.bags, s.picked, s.folded_groups, 44, stall.icon_cache, catalog, answers);
        ImGui::PopStyleVar();
      }
    }
  }
  // Applied after the list is drawn, folding first, then the favourite, then the pick; none of
  // these reorders s.bags, so each recorded position still names the same stack.
  if (answers.group != 255) toggle_group(s, answers.group);
  if (answers.favourite) toggle_favourite(s, *answers.favourite);
  if (answers.pick) pick_bag_item(s, stall, *answers.pick);

  const float rx = bags_panel.max.x + 10;
  Row chips(ui.ctx(), "tp-price-views", rx, card_bottom + 8 + 15, 2);
  for (std::uint8_t v = 0; v < 3; ++v)
    chips.item(kViews[v].first, [&] {
      if (tp_text_button(ui, kit, kViews[v].first, s.price_view == v, kViews[v].second).clicked) s.price_view = v;
    });
  const Rect view{{rx, card_bottom + 8 + 30 + 4}, tab.max};
  // A view area with no width or height draws no price view.
  if (!(view.width() > 0) || !(view.height() > 0)) return;
  if (s.price_view == kPriceHistoryView) {
    if (!s.day_prices) {
      tp_dark_panel(ui, kit, view);
      look::Painter vp = ui.painter();
      paint_cell_text(vp, view, "No price history yet.", body_font(), colours::kMuted, 1);
      return;
    }
    // The chart takes the top 84 pixels and the history table starts 6 pixels below it.
    price_history_chart(ui, kit, {view.min, {view.max.x, view.min.y + 84}}, *s.day_prices);
    price_history_table(ui, kit, stall.icon_cache, state.art, {{view.min.x, view.min.y + 90}, view.max}, *s.day_prices,
                        "tp-sell-hist");
  } else if (s.price_view == kYourHistory) {
    // The ledger is read from the market again on every frame this view is shown.
    const std::vector<LedgerEntry> entries = stall.market->ledger_entries();
    Rect rows;
    table_frame(ui, kit, view, kYourHistoryColumns, "tp-yours", rows);
    if (entries.empty()) {
      empty_state(ui, state.art, rows, "You haven't put anything up yet.");
      return;
    }
    scroll_rows(ui, "tp-yours-rows", rows, entries.size(), 26, [&](look::Area& a, std::size_t first, std::size_t end) {
      your_history_table(a, first, end, entries, stall.icon_cache, catalog);
    });
  } else {
    Rect rows;
    table_frame(ui, kit, view, kCurrentColumns, "tp-current", rows);
    if (s.current_listings.empty()) {
      empty_state(ui, state.art, rows, "Nobody is selling this right now.");
      return;
    }
    std::optional<std::size_t> clicked;
    scroll_rows(ui, "tp-current-rows", rows, s.current_listings.size(), 26,
                [&](look::Area& a, std::size_t first, std::size_t end) {
                  if (auto c = selling_table(a, first, end, s.current_listings, stall.icon_cache)) clicked = c;
                });
    // Priced after the rows are drawn, so the listings are not walked while the fields change.
    if (clicked) price_from_listing(s, stall.settings, *clicked);
  }
}

void low_price_popup(TradingPostState& state, look::Area& ui, const look::LookKit& kit, Rect tab) {
  SellingState& s = state.selling;
  MarketStall& stall = *state.market;
  if (!s.pending_post) return;
  // Taken out and cleared first, so an answer or closing the popup drops the question; it is put
  // back only when the player did neither.
  PendingPost pending = std::move(*s.pending_post);
  s.pending_post.reset();
  bool post = false, change = false;
  const PopupFrame frame = popup(ui, kit, stall.icon_cache, "confirm-low", Rect::from_center_size(tab.center(), {460, 170}),
                                 "A low price", [&](look::Area& a, Rect body) {
                                   look::Painter p = a.painter();
                                   if (auto icon = trading_icon_texture(stall.icon_cache, a.ctx(), "U076"))
                                     p.image(icon, Rect::from_min_size(body.min, {28, 28}), {{0, 0}, {1, 1}},
                                             Color32::rgb(255, 255, 255));
                                   ImGui::SetCursorScreenPos({body.min.x + 36, body.min.y});
                                   shell::wrapped_label(a, pending.message, body_font(), colours::kParchment,
                                                        body.width() - 36);
                                   Row row(a.ctx(), "tp-low-buttons", body.min.x, body.max.y - 15, tp_var("row-gap-x", 6));
                                   row.item("post", [&] {
                                     auto r = hinted_button(a, kit, "Post it", true, "Put it up at this price.");
                                     post = r.clicked;
                                   });
                                   row.item("change", [&] {
                                     auto r = hinted_button(a, kit, "Change the price", true, "Go back and change it.");
                                     change = r.clicked;
                                   });
                                 });
  // "Post it" posts the listing the question was raised for, whatever is picked now.
  if (post) submit_listing(s, stall, pending.request, pending.item_name);
  else if (!change && !frame.closed()) s.pending_post = std::move(pending);
}

}  // namespace

void selling_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, Rect tab) {
  SellingState& s = state.selling;
  MarketStall& stall = *state.market;
  // The bags load on the first frame, or whenever bags_loaded has been cleared.
  if (!s.bags_loaded) refresh_bags(s, stall);
  const ItemCatalog& catalog = stall.market->item_catalog();
  const Rect card{tab.min, {tab.max.x, tab.min.y + 128}};
  tp_dark_panel(ui, kit, card);
  const Rect inner = card.shrink(10);
  look::Painter p = ui.painter();
  // An index past the bags counts as nothing picked.
  const bool has_pick = s.picked && *s.picked < s.bags.size();
  if (!has_pick) {
    paint_cell_text(p, inner, "Nothing in your bags can be sold right now.", body_font(), colours::kMuted, 1);
  } else {
    // Held by value, since step_pick and post_picked_item can replace s.bags later in this frame.
    const BagItem stack = s.bags[*s.picked];
    const TradeItem& item = stack.item;
    const std::string name = catalog.item_name_of(item);
    paint_item_icon(p, stall.icon_cache, Rect::from_min_size({inner.min.x, inner.min.y + 4}, {64, 64}), catalog, item);
    const Color32 name_colour = item.rarity ? rarity_colour32(*item.rarity) : colours::kParchment;
    paint_cell_text(p, {{inner.min.x + 76, inner.min.y}, {inner.max.x - 4, inner.min.y + 24}}, name, title_font(19),
                    name_colour, 0);
    const std::string subtitle =
        item.form != 0 ? fmt::format("You have {}  \xc2\xb7  {}", stack.quantity, category_name(catalog.item_category(item)))
                       : fmt::format("Level {}  \xc2\xb7  {}", item.level.value_or(1), rarity_name(item.rarity.value_or(0)));
    paint_cell_text(p, {{inner.min.x + 76, inner.min.y + 24}, {inner.max.x - 4, inner.min.y + 42}}, subtitle, body_font(),
                    colours::kMuted, 0);

    const auto terms = stall.market->market_terms();
    // No terms from the market counts as bidding closed.
    const bool bidding = terms && terms->bidding_open;
    const bool gear = item.form == 0;
    const float gap = tp_var("row-gap-x", 6);
    const float row1 = inner.min.y + 46;
    Row first(ui.ctx(), "tp-form-1", inner.min.x + 76, row1 + 16, gap);
    first.item("qty-caption", [&] { tp_hint_text(ui, "Quantity"); });
    first.item("qty", [&] {
      look::Area group = ui;
      // Gear is listed one at a time, so its quantity field and Max are disabled.
      group.set_enabled(ui.enabled() && !gear);
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {gap, 4});
      tp_number_field(group, kit, s.quantity_text, "1", 56, "How many to put up in this listing (up to 20).",
                      "Quantity");
      ImGui::SameLine();
      auto max = hinted_button(group, kit, "Max", true, "As many as you have, up to 20.");
      // Max fills the stack size capped at 20, e.g. a stack of 35 gives 20.
      if (max.clicked) s.quantity_text = std::to_string(std::min<std::uint16_t>(stack.quantity, kMostInOneListing));
      ImGui::PopStyleVar();
    });
    first.space(10);
    first.item("price-caption", [&] { tp_hint_text(ui, "Buy now, each"); });
    first.item("price", [&] {
      tp_number_field(ui, kit, s.price_text, "Gold", 96,
                      "The price for one. Filled in just under the cheapest other seller (your undercut is set on the "
                      "Ledger tab).",
                      "Buy now, each");
    });
    first.space(10);
    if (stall.settings.show_start) {
      first.item("start-caption", [&] { tp_hint_text(ui, "Start"); });
      first.item("start", [&] {
        look::Area area = ui;
        // The Start field stays visible but disabled while bidding is closed.
        area.set_enabled(ui.enabled() && bidding);
        tp_number_field(area, kit, s.first_bid_text, "Gold", 96,
                        bidding ? "The first bid's lowest amount, for the whole listing."
                                : "Bidding opens before launch. In the beta every listing is buy-now only.",
                        "Start");
      });
    }
    // Computed after the fields are drawn, so the figures use this frame's edits.
    const FormValues form = form_values(s, stack, stall.settings.show_start, bidding);

    bool skip = false, previous = false, post = false;
    const float row2 = row1 + 32 + 6;
    Row second(ui.ctx(), "tp-form-2", inner.min.x, row2 + 16, gap);
    for (std::uint8_t hours : {12, 24, 48})
      second.item(fmt::format("{} h", hours), [&] {
        if (tp_text_button(ui, kit, fmt::format("{} h", hours), s.listing_hours == hours,
                           fmt::format("Up for {} hours.", hours))
                .clicked)
          choose_hours(s, stall.settings, hours);
      });
    second.space(14);
    // A captioned gold figure that only reacts to hover.
    auto figure = [&](std::string_view id, std::string_view caption, float w, std::uint32_t amount, Color32 colour,
                      std::string_view hover_text) {
      second.item(caption, [&] { tp_hint_text(ui, caption); });
      second.item(id, [&] {
        const look::Response r = ui.allocate({w, 26}, look::Sense::Hover, ui.make_id(id));
        look::Painter fp = ui.painter();
        gold_amount(fp, stall.icon_cache, r.rect, amount, 0, colour);
        hover(r, hover_text);
      });
    };
    figure("deposit", "Deposit", 80, form.deposit, colours::kParchment,
           "5% of the start price, held by the market. You get it back when it sells; it is lost if it doesn't sell or "
           "you cancel.");
    figure("you-get", "You get", 90, form.you_get, colours::kGold,
           "What reaches your Post Box if it sells: the price less the market's 10% cut.");
    // Pushes the buttons right by the width left over after keeping 250 for them, rounded down to
    // a 1/32-pixel step.
    const float room = inner.max.x - second.x() - gap - 250;
    if (room > 0) second.space(std::floor(room * 32) / 32);
    second.item("post", [&] {
      look::Area area = ui;
      // A price of 0, or unreadable text, disables Post.
      area.set_enabled(ui.enabled() && form.price_for_one != 0);
      post = tp_icon_label_button(area, kit, stall.icon_cache, "Post", "U035", "Put it up for sale.").clicked;
    });
    second.item("skip", [&] {
      auto r = hinted_button(ui, kit, "Skip", true, "Leave this one and go to the next item.");
      skip = r.clicked;
    });
    second.item("previous", [&] {
      auto r = hinted_button(ui, kit, "Previous", true, "Back to the item before.");
      previous = r.clicked;
    });
    // The buttons' answers are applied after all of them are drawn; Post checks the price again
    // before posting.
    if (skip) step_pick(s, stall, 1);
    if (previous) step_pick(s, stall, -1);
    if (post && form.price_for_one != 0) post_picked_item(s, stall, form, name);
  }
  // The lower panels and the popup are drawn whether or not anything is picked.
  lower_panels(state, ui, kit, tab, card.max.y);
  low_price_popup(state, ui, kit, tab);
}

}  // namespace brusk::app::trading_post
