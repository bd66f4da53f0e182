/*
 * Draws the Ledger tab and carries out its edits. ledger_tab splits the tab into a left panel and
 * a right panel. The left panel shows the market's terms, the purse and a send-home row. The right
 * panel hosts trading_post_settings_panel, which edits stall.settings in place through the set_*
 * helpers so their limits hold. A Send click is only recorded while drawing. send_gold_home acts
 * on it after the left region and its style pushes have closed.
 */
#include "app/trading_post/ledger.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <map>

#include <fmt/format.h>

#include "app/trading_post/tabs.h"
#include "app/trading_post/ui/widgets.h"
#include "brusk-basics/civil.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post {

// A 40% share of the tab, kept between 280 and 420 pixels. For example, w=1000 gives 400, w=500
// gives 280, and w=2000 gives 420.
float ledger_left_width(float w) { return std::clamp(0.4f * w, 280.0f, 420.0f); }

// An absent value, zero, or any amount above the purse fails. An empty purse makes every amount
// invalid.
bool valid_send_amount(std::optional<std::uint32_t> value, std::uint64_t purse) {
  return value && *value >= 1 && *value <= purse;
}

void send_gold_home(MarketStall& stall, std::string& amount_text, std::optional<std::uint32_t> value,
                    std::uint64_t purse) {
  // The check is repeated here, so an Invalid click still produces the notice.
  if (!valid_send_amount(value, purse)) {
    stall.say("Type an amount your purse holds.", true);
    return;
  }
  // On success, the market answers with how much more may go home today. That amount goes into the
  // notice.
  auto left = stall.market->send_gold_home(*value);
  if (!left) {
    stall.refuse(left.error());
    return;
  }
  stall.say(fmt::format("{} Gold waits in your Post Box: collect it into your bank in the world. {} more may go home today.",
                        basics::group_thousands(*value), basics::group_thousands(*left)));
  // The text is cleared only after a successful send, so a refused amount stays in the field to be
  // corrected.
  amount_text.clear();
}

void set_undercut(TradingPostSettings& s, std::uint32_t typed) {
  // In percent mode the typed value is capped at kMostUndercutPercent. In Gold mode any value is
  // kept.
  s.undercut = s.undercut_pct ? std::min(typed, kMostUndercutPercent) : typed;
}

void set_undercut_percent(TradingPostSettings& s, bool percent) {
  s.undercut_pct = percent;
  // Switching to percent caps the stored amount. Switching back to Gold leaves it unchanged.
  if (percent) s.undercut = std::min(s.undercut, kMostUndercutPercent);
}

void set_ahead(TradingPostSettings& s, std::uint32_t typed) {
  // The value is clamped to 1–9 before the narrowing cast, so it cannot wrap. For example, 0
  // becomes 1 and 300 becomes 9.
  s.ahead = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(typed, 1, 9));
}

namespace {

// A full-width, 24-pixel hover row showing a label and its value. The accessibility record and the
// hover text are set even when the row is off screen. Only the painting is skipped.
void terms_row(look::Area& ui, std::string_view label, std::string_view value, Color32 colour, std::string_view hover_text) {
  const look::Response r =
      ui.allocate({std::max(ui.available_width(), 1.0f), 24}, look::Sense::Hover, ui.make_id(std::string("terms:") + std::string(label)));
  record(ui, r, look::WidgetRole::Label, fmt::format("{}: {}", label, value));
  hover(r, hover_text);
  if (!r.visible) return;
  look::Painter p = ui.painter();
  paint_cell_text(p, r.rect, label, body_font(), colours::kMuted, 0);
  paint_cell_text(p, r.rect, value, body_font(), colour, 2);
}

void section_title(look::Area& ui, const look::LookKit& kit, std::string_view title, float width) {
  const look::Response r = ui.allocate({width, 22}, look::Sense::Hover, ui.make_id(std::string("title:") + std::string(title)));
  look::Painter p = ui.painter();
  look::gold_title_with_rails(kit, p, r.rect, title, 15);
}

void trading_post_settings_panel(look::Area& ui, const look::LookKit& kit, float width, TradingPostSettings& s,
                                 const std::vector<ShoppingList>& lists) {
  auto gap = [] { shell::add_space(8); };
  // One row of the standard control height, its controls centred in it.
  int rows = 0;
  // Each call gets a unique id from the counter and lays its controls out 16 pixels below the
  // start. It then returns the cursor to the start and reserves 32 pixels with Dummy, so the next
  // widget lands below the row.
  auto row = [&](const std::function<void(Row&)>& draw) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    Row r(ui.ctx(), fmt::format("tp-settings-row-{}", rows++), start.x, start.y + 16, 2);
    draw(r);
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({1, 32});
  };
  section_title(ui, kit, "Selling", width);
  row([&](Row& r) {
    r.item("caption", [&] { tp_hint_text(ui, "Undercut by"); });
    r.space(4);
    r.item("field", [&] {
      // The undercut is set only when the field returns a value and that value holds a number.
      if (auto typed = stored_number_field(ui, kit, "tp-undercut", std::to_string(s.undercut), "5", 64,
                                           "How far under the cheapest other seller a new listing is priced.",
                                           "Undercut by"))
        if (*typed) set_undercut(s, **typed);
    });
    r.item("%", [&] {
      if (tp_text_button(ui, kit, "%", s.undercut_pct, "A percent of their price.").clicked) set_undercut_percent(s, true);
    });
    r.item("gold", [&] {
      if (tp_text_button(ui, kit, "Gold", !s.undercut_pct, "A fixed amount of Gold.").clicked)
        set_undercut_percent(s, false);
    });
  });
  row([&](Row& r) {
    r.item("caption", [&] { tp_hint_text(ui, "Default duration"); });
    // The "##default" suffix keeps these buttons' ids apart from other "12 h"-style labels.
    for (std::uint8_t hours : {12, 24, 48})
      r.item(fmt::format("{}", hours), [&] {
        if (tp_text_button(ui, kit, fmt::format("{} h##default", hours), s.hours == hours,
                           fmt::format("New listings stay up {} hours.", hours))
                .clicked)
          s.hours = hours;
      });
  });
  tp_chip_toggle(ui, kit, s.remember_hours, "Remember the last duration",
                 "Each post uses the duration you picked last time.");
  tp_chip_toggle(ui, kit, s.select_next, "Pick the next item after posting",
                 "After Post, the next item in your bags is loaded.");
  tp_chip_toggle(ui, kit, s.confirm_low, "Ask before posting under half the usual price",
                 "A check before a price far below what the item usually sells for.");
  tp_chip_toggle(ui, kit, s.show_start, "Show the start price box", "A separate lowest-bid price. Used once bidding opens.");
  gap();
  section_title(ui, kit, "Shopping", width);
  tp_chip_toggle(ui, kit, s.list_search_on_open, "Search a list when it is opened",
                 "Opening a shopping list searches every line on it.");
  row([&](Row& r) {
    r.item("caption", [&] { tp_hint_text(ui, "Lists"); });
    r.space(4);
    r.item("names", [&] {
      std::string names;
      // The list names are joined with ", ", with no separator before the first.
      for (const auto& l : lists) names += (names.empty() ? "" : ", ") + l.name;
      if (lists.empty()) names = "No lists yet";
      const look::Response n =
          ui.allocate({std::max(width - 60, 100.0f), 22}, look::Sense::Hover, ui.make_id("tp-lists-names"));
      record(ui, n, look::WidgetRole::Label, "Lists: " + names);
      hover(n, "Make, rename and delete lists on the Shopping tab.");
      look::Painter p = ui.painter();
      paint_cell_text(p, n.rect, names, body_font(), colours::kParchment, 0);
    });
  });
  gap();
  section_title(ui, kit, "Cancelling", width);
  tp_chip_toggle(ui, kit, s.scan_gear, "Undercut scan checks gear too",
                 "Gear pieces differ in level and affixes; leave this off to scan only potions, decorations and pets.");
  row([&](Row& r) {
    r.item("caption", [&] { tp_hint_text(ui, "Undercut when at least"); });
    r.space(4);
    r.item("field", [&] {
      // Same pattern as the undercut field; set_ahead then keeps the count in 1–9.
      if (auto typed = stored_number_field(ui, kit, "tp-ahead", std::to_string(s.ahead), "1", 48,
                                           "How many cheaper listings by others make one of yours count as undercut.",
                                           "Undercut when at least"))
        if (*typed) set_ahead(s, **typed);
    });
    r.space(4);
    r.item("after", [&] { tp_hint_text(ui, "cheaper listings"); });
  });
  gap();
  section_title(ui, kit, "General", width);
  row([&](Row& r) {
    r.item("caption", [&] { tp_hint_text(ui, "Open on"); });
    // One button for each of tabs 0–3. The "##open-on" suffix separates their ids, and the relabel
    // gives each one a spoken name.
    for (std::uint8_t t = 0; t < 4; ++t)
      r.item(tab_word(t), [&] {
        const bool clicked = tp_text_button(ui, kit, std::string(tab_word(t)) + "##open-on", s.first_tab == t,
                                            "The tab the Trading Post opens on.")
                                 .clicked;
        ui.ctx().relabel_last_widget(fmt::format("Open on {}", tab_word(t)));
        if (clicked) s.first_tab = t;
      });
  });
}

// Labels and colours indexed by MarketTerms::market_state.
constexpr std::array<std::pair<std::string_view, Color32>, 3> kMarketStates = {{
    {"Open", colours::kGreen}, {"Trading paused", colours::kRed}, {"Closed", colours::kRed}}};

}  // namespace

// Lays out the two panels with a 12-pixel gap. Each panel's content is inset a further 12 pixels,
// which is where w + 24 comes from.
void ledger_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, Rect tab) {
  MarketStall& stall = *state.market;
  Market& market = *stall.market;
  const float w = ledger_left_width(tab.width());
  const Rect left{tab.min, {tab.min.x + w, tab.max.y}};
  const Rect right{{tab.min.x + w + 12, tab.min.y}, tab.max};
  tp_dark_panel(ui, kit, left);
  tp_dark_panel(ui, kit, right);

  // Filled only by a Send click, then acted on at the end of the left panel.
  std::optional<SendHome> send;
  // The send-home text is kept across frames under this key, so typing survives redraws.
  std::string& amount = kept_text("tp-ledger-left/send-home");
  std::optional<std::uint32_t> typed;
  const PurseAndPostBox purse = market.purse_and_post_box();
  {
    const Rect content = left.shrink(12);
    // A panel too small to hold content is skipped entirely.
    if (content.width() > 0 && content.height() > 0) {
      shell::ChildRegion region("tp-ledger-left", content);
      // This push is paired with the PopStyleVar at the end of this block.
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
      look::Area a = ui;
      const float width = content.width();
      section_title(a, kit, "Your market", width);
      const auto terms = market.market_terms();
      if (!terms) {
        terms_row(a, "Trading name", "-", colours::kMuted, "Shown once the Trading Post opens.");
      } else {
        terms_row(a, "Trading name", terms->trading_name.value_or("Not set"), colours::kGold,
                  "The one name other players see on your listings. Never your account name.");
        terms_row(a, "Listings", fmt::format("{} of {}", terms->own_listing_count, terms->listing_limit),
                  colours::kParchment, "Your open listings.");
        terms_row(a, "Gold you can still pay in today", basics::group_thousands(terms->gold_pay_in_left),
                  colours::kParchment, "The market's daily limit on Gold you put in.");
      }
      terms_row(a, "Gold", basics::group_thousands(purse.purse), colours::kGold, "Your Gold.");
      // The Post Box count is shown as a plain number, not grouped into thousands.
      terms_row(a, "Waiting in your Post Box", std::to_string(purse.post_box), colours::kParchment,
                "Collect at any Post Box in the world. With 40 waiting, or one older than 30 days, trading stops until "
                "you collect.");
      // Only a live market shows the send-home row.
      if (market.is_live()) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6, 2});
        ImGui::BeginGroup();
        tp_hint_text(a, "Take Gold home");
        ImGui::SameLine();
        typed = tp_number_field(a, kit, amount, "Gold", 90,
                                "Gold from your purse here to your Post Box. Collect it at any Post Box in the world and it "
                                "goes into your bank. There is a daily limit.",
                                "Take Gold home");
        ImGui::SameLine();
        const bool valid = valid_send_amount(typed, purse.purse);
        auto r = hinted_button(a, kit, "Send", true, valid ? "Send it to your Post Box." : "Type an amount your purse holds.");
        // An invalid click still records a request, so send_gold_home can tell the player why
        // nothing happened.
        if (r.clicked) send = valid ? SendHome::Send : SendHome::Invalid;
        ImGui::EndGroup();
        ImGui::PopStyleVar();
      }
      shell::add_space(10);
      section_title(a, kit, "The market", width);
      if (!terms) {
        terms_row(a, "Now", "Not open yet", colours::kMuted, "The Trading Post opens with the market service.");
      } else {
        // Any state above 2 is shown as Closed.
        const auto& st = kMarketStates[std::min<std::size_t>(terms->market_state, 2)];
        terms_row(a, "Now", st.first, st.second, "Whether the market takes listings and purchases right now.");
        terms_row(a, "Bidding", terms->bidding_open ? "Open" : "Buy now only", colours::kParchment,
                  "In the beta every listing is buy-now only. Bidding opens before launch.");
        terms_row(a, "Deposit", fmt::format("{}% of the start price", terms->deposit_percent), colours::kParchment,
                  "Held while the listing is up; back to you when it sells, lost if it doesn't or you cancel.");
        terms_row(a, "Market's cut", fmt::format("{}% of the price", terms->market_cut_percent), colours::kParchment,
                  "Taken from the sale price. It leaves the game (a Gold sink).");
        terms_row(a, "Durations",
                  fmt::format("{} / {} / {} hours", terms->durations[0], terms->durations[1], terms->durations[2]),
                  colours::kParchment, "How long a listing stays up.");
      }
      ImGui::PopStyleVar();
    }
  }
  // This runs outside the child region and after its style pops, using the typed value kept from
  // this frame.
  if (send) send_gold_home(stall, amount, typed, purse.purse);

  const Rect content{{tab.min.x + w + 24, tab.min.y + 12}, {tab.max.x - 12, tab.max.y - 12}};
  if (content.width() > 0 && content.height() > 0) {
    shell::ChildRegion region("tp-ledger-settings", content, true);
    if (region.visible()) {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6, 4});
      look::Area a = ui;
      trading_post_settings_panel(a, kit, content.width(), stall.settings, state.shopping.lists);
      ImGui::PopStyleVar();
    }
  }
}

}  // namespace brusk::app::trading_post
