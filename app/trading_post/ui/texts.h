#pragma once
// Fixed words the page's tables share.
#include <cstdint>
#include <string>
#include <string_view>

namespace brusk::app::trading_post {

// "Under 30 min", "Under 2 h", "Under 12 h", "Over 12 h" (3 and above).
std::string_view time_left_text(std::uint8_t bucket);
// "On sale", "Sold", "Unsold", "Cancelled".
std::string_view outcome_text(std::uint8_t outcome);
// "7 Mar": the day of the month and the month's short name, no year.
std::string day_month_text(std::int64_t days_since_1970);

}  // namespace brusk::app::trading_post
