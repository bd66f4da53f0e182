#pragma once
// The Ledger tab's work besides drawing: its panel widths, sending Gold
// home from the purse, and the settings panel's edits.
#include <cstdint>
#include <optional>
#include <string>

#include "app/trading_post/stall.h"

namespace brusk::app::trading_post {

// The left panel's width for a tab of width w.
float ledger_left_width(float w);

// What the send-home row asks for when Send is clicked.
enum class SendHome : std::uint8_t { Invalid, Send };
// The field's value is a valid amount when it is 1 to the purse.
bool valid_send_amount(std::optional<std::uint32_t> value, std::uint64_t purse);
// Carries out a Send click: the notice tells the outcome; a sent amount
// empties the field's text.
void send_gold_home(MarketStall& stall, std::string& amount_text, std::optional<std::uint32_t> value, std::uint64_t purse);

// The settings panel's edits.
void set_undercut(TradingPostSettings& s, std::uint32_t typed);
void set_undercut_percent(TradingPostSettings& s, bool percent);
void set_ahead(TradingPostSettings& s, std::uint32_t typed);

}  // namespace brusk::app::trading_post
