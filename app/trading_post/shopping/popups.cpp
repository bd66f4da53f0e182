/*
 * Draws the shopping tab's pop-ups, each once per frame: a buy panel for one result row, an
 * extended search form, a price history chart and table, a list naming box and a list import box.
 * Each pop-up is shown only while its piece of ShoppingState is set (open_result, extended_draft,
 * price_history, a list_name_request kind other than None, or import_text), and closing it clears
 * that piece. Widgets inside a popup callback only record what was clicked, in locals captured by
 * reference. The market call or state change runs after popup returns, so nothing changes while
 * the pop-up is being drawn.
 */
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "app/trading_post/shopping/lists.h"
#include "app/trading_post/shopping/search.h"
#include "app/trading_post/shopping/views.h"
#include "brusk-basics/civil.h"
#include "look/frames.h"
#include "look/text_field.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post {

namespace {

// Label and filter kind for each chip of the Kind row, in drawing order. "Any" carries kAnyKind;
// the others carry the numbers compared with SearchFilter::kind and with the catalog's item
// category.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 7> kKinds = {{
    {"Any", kAnyKind}, {"Gear", 0}, {"Potions and bombs", 1}, {"Materials", 2}, {"Ability Tomes", 3},
    {"Decorations", 4}, {"Pets", 5}}};
// Icon names indexed by rarity 0 to 4, the same range the Lowest rarity row loops over.
constexpr std::array<std::string_view, 5> kRarityIcons = {"U070", "U071", "U072", "U073", "U074"};

// Gives every filter row the same 110 by 26 label cell, hover-only and with an ID taken from the
// label text, so the controls beside the labels line up from row to row.
void filter_label(look::Area& ui, std::string_view label) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const look::Response r = ui.allocate({110, 26}, look::Sense::Hover, ImGui::GetID(label.data(), label.data() + label.size()));
  look::Painter p = ui.painter();
  paint_cell_text(p, r.rect, label, body_font(), colours::kMuted, 1);
  (void)at;
}

}  // namespace

// Up to 720 wide, and between 300 and 400 high even when the tab is shorter than 300. For a 1000
// by 250 tab this gives 720 by 300, centred on the tab.
Rect buy_panel_place(Rect tab) {
  const float w = std::min(tab.width(), 720.0f), h = std::max(std::min(tab.height(), 400.0f), 300.0f);
  return Rect::from_center_size(tab.center(), {w, h});
}
// A fixed 560 wide and up to 400 high, centred by putting its corner 280 left of the tab's centre
// and half its height above it.
Rect extended_search_place(Rect tab) {
  const float h = std::min(tab.height(), 400.0f);
  return Rect::from_min_size({tab.center().x - 280, tab.center().y - h / 2}, {560, h});
}
Rect price_history_place(Rect tab) {
  return Rect::from_center_size(tab.center(), {std::min(tab.width(), 620.0f), std::min(tab.height(), 420.0f)});
}
// A fixed 420 by 150 box centred on the tab.
Rect list_name_place(Rect tab) { return Rect::from_min_size({tab.center().x - 210, tab.center().y - 75}, {420, 150}); }
// A fixed 520 wide and up to 320 high, centred on the tab the same way as the extended search.
Rect import_place(Rect tab) {
  const float h = std::min(tab.height(), 320.0f);
  return Rect::from_min_size({tab.center().x - 260, tab.center().y - h / 2}, {520, h});
}

// Draws the filter rows straight into the draft `f` and sets `action` when Search or Add to list
// is clicked; the caller acts on it after drawing. The item spacing pushed here is popped at the
// very end.
void extended_search_controls(look::Area& ui, const look::LookKit& kit, IconCache& cache, SearchFilter& f,
                              FilterAction& action) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6, 6});
  auto row = [&](std::string_view label, const std::function<void()>& control) {
    // The row is as high as its tallest control was last frame.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The height is kept in ImGui's per-window storage, keyed by the row's label ID, so a row
    // never seen before reads 32.
    ImGuiStorage* store = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(label.data(), label.data() + label.size());
    const float h = std::max(store->GetFloat(key, 32), 32.0f);
    // The Row is centred on the middle of last frame's height, so the label and the controls share
    // one centre line.
    Row r(ui.ctx(), label, start.x, start.y + h / 2, 6);
    r.item("label", [&] { filter_label(ui, label); });
    r.item("control", control);
    // A changed height asks for one more frame, so a row laid out with a stale height is redrawn
    // with the new one straight away instead of waiting for the next input.
    if (std::abs(r.height() - store->GetFloat(key, 32)) > 0.01f) ui.ctx().request_repaint();
    store->SetFloat(key, r.height());
    // Going back to the start and adding a dummy of the stored height moves the cursor down by
    // exactly that height, whatever the Row drew.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({1, h});
  };
  row("Words", [&] {
    auto out = look::framed_text_edit(kit, ui, f.words, "Any name", 260);
    hover(out.response, "Part of the item's name.");
    ImGui::SameLine();
    tp_chip_toggle(ui, kit, f.exact, "Exact##more", "Only items whose whole name is exactly these words.");
    ui.ctx().relabel_last_widget("Extended search: Exact");
  });
  row("Kind", [&] {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2, 2});
    // The seven chips stand on one line. At the trading post's text button
    // face they are wider than the pop-up leaves beside the row's label, so
    // their side margins, then their text, are made smaller until they fit;
    // only a pop-up narrower still lets them go on to a second line.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const float room = right - ImGui::GetCursorScreenPos().x;
    constexpr float kPadY = 7, kSpacing = 2;
    // Width of the whole line at one font size and side margin: 2 between neighbouring chips (six
    // gaps, 12 in all), plus each chip's text width, both side margins and 7.
    auto width_at = [&](float size, float pad) {
      float w = kSpacing * float(kKinds.size() - 1);
      for (const auto& [label, kind] : kKinds)
        w += look::layout_text(ui.ctx(), label, look::FontId::proportional(size), {})->size.x + 2 * pad + kPadY;
      return w;
    };
    float size = 13, pad = 12;
    // Tried from widest to narrowest, and the first that fits wins. If none fits, the loop ends on
    // size 10 with margin 4 and the chips wrap.
    for (const auto& [s, p] : std::initializer_list<std::pair<float, float>>{
             {13, 12}, {13, 10}, {13, 8}, {13, 6}, {13, 4}, {12, 4}, {10, 4}}) {
      size = s;
      pad = p;
      if (width_at(s, p) <= room) break;
    }
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
      const auto [label, kind] = kKinds[i];
      const float w = look::layout_text(ui.ctx(), label, look::FontId::proportional(size), {})->size.x + 2 * pad + kPadY;
      if (i > 0) {
        ImGui::SameLine();
        // A chip that would pass the window's right edge starts a new line instead.
        if (ImGui::GetCursorScreenPos().x + w > right) ImGui::NewLine();
      }
      const std::string_view hover_text = kind == kAnyKind ? std::string_view("Every kind of item.") : label;
      auto chip = look::kit_button(ui, kit, std::string(label) + "##kind", nullptr, 16, look::FontId::proportional(size),
                                   32, pad, kPadY, f.kind == kind, false, true);
      hover(chip, hover_text);
      // Clicking the chip that is already on leaves it on, so exactly one kind is always chosen.
      if (chip.clicked) f.kind = kind;
    }
    ImGui::PopStyleVar();
  });
  row("Slot and class", [&] {
    auto combo = [&](const char* id, std::optional<std::uint8_t>& value, std::string_view any, std::uint8_t most,
                     std::string_view (*name)(std::uint8_t)) {
      // No value, or a value outside 1 to `most`, is shown as the "any" text.
      const std::string shown =
          value && *value >= 1 && *value <= most ? std::string(name(*value)) : std::string(any);
      ImGui::SetNextItemWidth(130);
      look::Response r;
      if (look::begin_combo(id, shown)) {
        // The "any" entry clears the value; entries 1 to `most`, named by `name`, set it.
        if (look::selectable(any, !value)) value.reset();
        for (std::uint8_t v = 1; v <= most; ++v)
          if (look::selectable(name(v), value == v)) value = v;
        ImGui::EndCombo();
      }
      // The combo gives no Response of its own, so one is built from the last item's ID, rectangle
      // and hover state for record.
      r.id = ImGui::GetItemID();
      r.rect = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
      r.hovered = ImGui::IsItemHovered();
      record(ui, r, look::WidgetRole::Button, shown);
    };
    combo("##tp-slot", f.slot, "Any slot", 7, slot_name);
    ImGui::SameLine();
    combo("##tp-class", f.klass, "Any class", 5, class_name);
  });
  row("Level", [&] {
    if (auto v = stored_number_field(ui, kit, "tp-level-low", std::to_string(f.level_low), "1", 60, "Lowest level needed.",
                                   "Lowest level"))
      f.level_low = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(v->value_or(1), 1, 60));
    ImGui::SameLine();
    tp_hint_text(ui, "to");
    ImGui::SameLine();
    if (auto v = stored_number_field(ui, kit, "tp-level-high", std::to_string(f.level_high), "60", 60, "Highest level needed.",
                                   "Highest level"))
      f.level_high = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(v->value_or(60), 1, 60));
  });
  row("Lowest rarity", [&] {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2, 6});
    for (std::uint8_t r = 0; r < 5; ++r) {
      if (r > 0) ImGui::SameLine();
      const look::Texture icon = trading_icon_texture(cache, ui.ctx(), kRarityIcons[r]);
      auto b = look::kit_button(ui, kit, "##tp-rarity-" + std::to_string(r), icon, 16, look::FontId::proportional(12), 26,
                                8, 7, f.rarity == r, false, false);
      const std::string text = std::string(rarity_name(r)) + " or better";
      record(ui, b, look::WidgetRole::Button, text, f.rarity == r);
      hover(b, text);
      if (b.clicked) f.rarity = r;
    }
    ImGui::PopStyleVar();
  });
  row("Price for one", [&] {
    // Zero means no bound, so it shows as an empty field with the "Any" placeholder.
    // run_market_search skips the high bound when it is 0.
    auto shown = [](std::uint32_t v) { return v == 0 ? std::string() : std::to_string(v); };
    if (auto v = stored_number_field(ui, kit, "tp-price-low", shown(f.price_low), "Any", 90, "Lowest buy-now for one, in Gold.",
                                   "Lowest price"))
      f.price_low = v->value_or(0);
    ImGui::SameLine();
    tp_hint_text(ui, "to");
    ImGui::SameLine();
    if (auto v = stored_number_field(ui, kit, "tp-price-high", shown(f.price_high), "Any", 90, "Highest buy-now for one, in Gold.",
                                   "Highest price"))
      f.price_high = v->value_or(0);
  });
  row("How many", [&] {
    if (auto v = stored_number_field(ui, kit, "tp-qty", std::to_string(f.qty), "1", 60,
                             "How many you want. The buy panel picks the cheapest that many.", "How many"))
      f.qty = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(v->value_or(1), 1, 20));
  });
  // Search, Add to list, Reset.
  // The page has a Search and an Add to list of its own: these are named by the pop-up.
  const bool search = tp_icon_label_button(ui, kit, cache, "Search##more", "U043", "Search with these filters.").clicked;
  ui.ctx().relabel_last_widget("Extended search: Search");
  if (search) action = FilterAction::Search;
  ImGui::SameLine();
  auto add = hinted_button(ui, kit, "Add to list##more", true, "Add this search to the picked shopping list.");
  ui.ctx().relabel_last_widget("Extended search: Add to list");
  if (add.clicked) action = FilterAction::AddToList;
  ImGui::SameLine();
  auto reset = hinted_button(ui, kit, "Reset", true, "Clear every filter.");
  if (reset.clicked) {
    f = SearchFilter{};
    // A field being typed in shows the reset at once.
    ImGui::ClearActiveID();
  }
  // Pops the spacing pushed at the top; the Kind and Lowest rarity rows pop their own.
  ImGui::PopStyleVar();
}

// Draws the name field and the Rename or Make button. It returns list_name_from(text) when the
// button is clicked or Enter ends editing, and nullopt on every other frame, so the caller acts
// once per press.
std::optional<std::string> list_name_row(look::Area& ui, const look::LookKit& kit, std::string& text, bool rename) {
  auto out = look::framed_text_edit(kit, ui, text, "List name", 250);
  // Enter counts only together with the field losing focus, that is, when the key ended the
  // editing.
  const bool enter = out.response.lost_focus && enter_pressed();
  ImGui::SameLine();
  auto r = hinted_button(ui, kit, rename ? "Rename" : "Make", true, "Save the name.");
  if (r.clicked || enter) return list_name_from(text);
  return std::nullopt;
}

namespace {

// Shows the listings of result row open_result and lets one be bought now or bid on. The pick
// lives in shopping.picked_listing between frames; a local copy is changed by the rows and buttons
// and is written back after the pop-up is drawn.
void buy_panel(ShoppingState& shopping, look::Area& ui, const look::LookKit& kit, Rect tab, MarketStall& stall) {
  if (!shopping.open_result) return;
  // An index past the results, for example after a new search returned fewer rows, closes the
  // panel instead of reading out of range.
  if (*shopping.open_result >= shopping.results.size()) {
    shopping.open_result.reset();
    return;
  }
  Market& market = *stall.market;
  const ItemCatalog& catalog = market.item_catalog();
  // Held as a local vector, so the rows drawn and the listing acted on this frame do not change
  // when listing_gone later edits the row.
  const std::vector<MarketListing> listings = shopping.results[*shopping.open_result].listings;
  const std::string title = "Buy: " + catalog.item_name_of(shopping.results[*shopping.open_result].item);
  const auto terms = market.market_terms();
  // Bidding is allowed only when the market gives terms and those terms say bidding is open; with
  // no terms the Bid button stays off.
  const bool bidding = terms && terms->bidding_open;
  std::optional<std::size_t> pick = shopping.picked_listing;
  enum class Action { Bid, BuyNow, None } action = Action::None;
  const PopupFrame frame = popup(ui, kit, stall.icon_cache, "buy", buy_panel_place(tab), title, [&](look::Area& a, Rect body) {
    // The bottom 36 of the body is kept for the button row, whose centre sits 15 above the body's
    // bottom.
    const Rect panel{body.min, {body.max.x, body.max.y - 36}};
    Rect rows;
    table_frame(a, kit, panel, kListingColumns, "tp-buy", rows);
    scroll_rows(a, "tp-buy-rows", rows, listings.size(), 26, [&](look::Area& r, std::size_t first, std::size_t end) {
      // A clicked row becomes the pick, and its buy flag also asks for a buy now.
      if (auto c = listing_rows(r, first, end, listings, pick, stall.icon_cache)) {
        pick = c->row;
        if (c->buy) action = Action::BuyNow;
      }
    });
    // A pick past the end of the listings counts as no pick, which turns both buttons off.
    const MarketListing* picked = pick && *pick < listings.size() ? &listings[*pick] : nullptr;
    const bool own = picked && picked->own;
    Row buttons(a.ctx(), "tp-buy-buttons", body.min.x, body.max.y - 15, tp_var("row-gap-x", 6));
    buttons.item("buy", [&] {
      look::Area area = a;
      // Buy now is off with no pick or with one's own listing, and also whenever the surrounding
      // area is off.
      area.set_enabled(a.enabled() && picked && !own);
      const std::string text = picked ? fmt::format("Pay {} Gold now. It waits in your Post Box.",
                                                    basics::group_thousands(picked->buy_now_price))
                                      : std::string("Pick a listing first.");
      if (tp_icon_label_button(area, kit, stall.icon_cache, "Buy now", "U068", text).clicked) action = Action::BuyNow;
    });
    buttons.item("bid", [&] {
      const bool can = picked && !own && bidding;
      if (hinted_button(a, kit, "Bid", can,
                        bidding ? "Bid the next lowest amount. A beaten bid comes straight back."
                                : "Bidding opens before launch. The beta is buy-now only.")
              .clicked)
        action = Action::Bid;
    });
    if (own) buttons.item("own", [&] { tp_hint_text(a, "That one is yours."); });
  });
  shopping.picked_listing = pick;
  // The action runs only if the pick is still in range, and the market is asked once per click,
  // after drawing.
  if (action != Action::None && pick && *pick < listings.size()) {
    const MarketListing listing = copy_listing(listings[*pick]);
    const std::string name = catalog.item_name_of(listing.item);
    std::optional<MarketError> refused;
    std::string done;
    if (action == Action::BuyNow) {
      // The buy carries the listing ID and the price that was shown; any code but kMarketDone is a
      // refusal.
      const MarketError code = market.buy_now({listing.listing_id, listing.buy_now_price});
      if (code != kMarketDone) refused = code;
      else done = fmt::format("Bought {} for {} Gold. It waits in your Post Box.", name,
                              basics::group_thousands(listing.buy_now_price));
    } else {
      auto bid = market.place_bid({listing.listing_id, listing.next_bid});
      if (!bid) refused = bid.error();
      else done = fmt::format("You bid {} Gold on {}.", basics::group_thousands(listing.next_bid), name);
    }
    if (refused) {
      stall.refuse(*refused);
    } else {
      stall.say(done);
      // On success the listing leaves the open row, which can remove the row and close this panel.
      listing_gone(shopping, listing.listing_id);
    }
  }
  // Closing the frame clears open_result; if listing_gone already cleared it, this does nothing
  // more.
  if (frame.closed()) shopping.open_result.reset();
}

// While extended_draft is set, shows the form over that draft. Search copies the draft into the
// tab's word box, exact flag and last_search, runs it and closes the pop-up. Add to list leaves
// the pop-up open.
void extended_search(ShoppingState& shopping, look::Area& ui, const look::LookKit& kit, Rect tab, MarketStall& stall) {
  if (!shopping.extended_draft) return;
  FilterAction action = FilterAction::None;
  const PopupFrame frame =
      popup(ui, kit, stall.icon_cache, "more", extended_search_place(tab), "Extended search", [&](look::Area& a, Rect) {
        extended_search_controls(a, kit, stall.icon_cache, *shopping.extended_draft, action);
      });
  if (action == FilterAction::Search) {
    const SearchFilter f = *shopping.extended_draft;
    shopping.search_words = f.words;
    shopping.words_exact = f.exact;
    shopping.last_search = f;
    // A single filter with remember set, so run_market_search also stores it as a past search.
    run_market_search(shopping, stall, {&f, 1}, true);
    // Returning here skips the close check, which would find nothing left to clear.
    shopping.extended_draft.reset();
    return;
  }
  if (action == FilterAction::AddToList) add_to_picked_list(shopping, stall, *shopping.extended_draft, true);
  if (frame.closed()) shopping.extended_draft.reset();
}

void price_history_popup(ShoppingState& shopping, look::Area& ui, const look::LookKit& kit, Rect tab,
                         MarketStall& stall, ArtCache& art) {
  if (!shopping.price_history) return;
  const PriceHistory& h = *shopping.price_history;
  const PopupFrame frame = popup(ui, kit, stall.icon_cache, "history", price_history_place(tab),
                                 "Price history: " + h.item_name, [&](look::Area& a, Rect body) {
                                   // The chart takes the top 110 of the body, and the table starts
                                   // 8 lower and fills the rest.
                                   price_history_chart(a, kit, {body.min, {body.max.x, body.min.y + 110}}, h.days);
                                   price_history_table(a, kit, stall.icon_cache, art, {{body.min.x, body.min.y + 118}, body.max},
                                                       h.days, "tp-hist-pop");
                                 });
  if (frame.closed()) shopping.price_history.reset();
}

void list_name_popup(ShoppingState& shopping, look::Area& ui, const look::LookKit& kit, Rect tab, MarketStall& stall) {
  if (shopping.list_name_request.kind == ListNameKind::None) return;
  const bool rename = shopping.list_name_request.kind == ListNameKind::Rename;
  std::optional<std::string> answer;
  const PopupFrame frame = popup(ui, kit, stall.icon_cache, "name", list_name_place(tab), rename ? "Rename list" : "New list",
                                 [&](look::Area& a, Rect) {
                                   answer = list_name_row(a, kit, shopping.list_name_request.text, rename);
                                 });
  // An answer goes to apply_list_name. Only closing without an answer clears the request and the
  // typed text.
  if (answer) {
    apply_list_name(shopping, stall, std::move(*answer));
    return;
  }
  if (frame.closed()) shopping.list_name_request = {};
}

// While import_text is set, shows a box for pasted export lines. Import hands the text to
// import_lists and closes; closing without importing drops the text.
void import_popup(ShoppingState& shopping, look::Area& ui, const look::LookKit& kit, Rect tab, MarketStall& stall) {
  if (!shopping.import_text) return;
  bool import = false;
  const PopupFrame frame = popup(ui, kit, stall.icon_cache, "import", import_place(tab), "Import lists", [&](look::Area& a, Rect body) {
    const Rect panel{body.min, {body.max.x, body.max.y - 36}};
    tp_dark_panel(a, kit, panel);
    const Rect field = panel.shrink(8);
    ImGui::SetCursorScreenPos(field.min);
    // The body font is pushed only when the font set has one, and popped under the same test.
    auto [font, scale] = a.ctx().fonts().pick(body_font());
    if (font) ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0xed / 255.f, 0xe0 / 255.f, 0xc2 / 255.f, 1));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    // The text goes through cut_field_lines before each frame's edit, and keep_field_lines_short
    // runs on every edit through the CallbackEdit flag.
    look::cut_field_lines(*shopping.import_text);
    look::unicode_input_multiline(
        a.ctx(), "##tp-import", *shopping.import_text, field.size(),
        ImGuiInputTextFlags_CallbackEdit | (a.enabled() ? ImGuiInputTextFlags_None : ImGuiInputTextFlags_ReadOnly),
        &look::keep_field_lines_short, nullptr, look::FieldLook{look::Color32::rgb(0xed, 0xe0, 0xc2)});
    look::Response r;
    r.id = ImGui::GetItemID();
    r.rect = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    r.hovered = ImGui::IsItemHovered();
    ImGui::PopStyleColor(2);
    if (font) ImGui::PopFont();
    (void)scale;
    record(a, r, look::WidgetRole::TextEdit, "Paste lines copied with Export");
    hover(r, "Paste lines copied with Export: a \"List:\" line, then one search per line.");
    // An empty field shows two muted sample lines, a "List:" line and one search with a qty, as a
    // hint of the format.
    if (shopping.import_text->empty()) {
      look::Painter p = a.painter();
      p.text({field.min.x + 4, field.min.y + 3}, "List: Before a run", body_font(), colours::kMuted);
      p.text({field.min.x + 4, field.min.y + 21}, "healing draught | qty=10", body_font(), colours::kMuted);
    }
    Row buttons(a.ctx(), "tp-import-buttons", body.min.x, body.max.y - 15, tp_var("row-gap-x", 6));
    buttons.item("import", [&] {
      auto b = hinted_button(a, kit, "Import##lists", true, "Add these lists.");
      a.ctx().relabel_last_widget("Import lists: Import");
      if (b.clicked) import = true;
    });
  });
  // The import runs after drawing, and the text is dropped only after import_lists has read it.
  if (import) {
    import_lists(shopping, stall, *shopping.import_text);
    shopping.import_text.reset();
    return;
  }
  if (frame.closed()) shopping.import_text.reset();
}

}  // namespace

void shopping_popups(ShoppingState& shopping, look::Area& ui, const look::LookKit& kit, Rect tab, MarketStall& stall,
                     ArtCache& art) {
  // Each pop-up returns at once when its state is unset, so all five are called on every frame.
  buy_panel(shopping, ui, kit, tab, stall);
  extended_search(shopping, ui, kit, tab, stall);
  price_history_popup(shopping, ui, kit, tab, stall, art);
  list_name_popup(shopping, ui, kit, tab, stall);
  import_popup(shopping, ui, kit, tab, stall);
}

}  // namespace brusk::app::trading_post
