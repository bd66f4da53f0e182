/*
 * Maps the market's small numeric codes and day counts to the fixed words and dates that the
 * page's tables show; codes out of range fall back to the last word instead of failing.
 */
#include "app/trading_post/ui/texts.h"

#include <array>

#include <fmt/format.h>

#include "brusk-basics/civil.h"

namespace brusk::app::trading_post {

std::string_view time_left_text(std::uint8_t bucket) {
  switch (bucket) {
    case 0:
      return "Under 30 min";
    case 1:
      return "Under 2 h";
    case 2:
      return "Under 12 h";
    default:
      return "Over 12 h";
  }
}

std::string_view outcome_text(std::uint8_t outcome) {
  constexpr std::array<std::string_view, 4> kTexts = {"On sale", "Sold", "Unsold", "Cancelled"};
  // Codes 4 and above show "Cancelled", the same as code 3.
  return outcome < kTexts.size() ? kTexts[outcome] : std::string_view("Cancelled");
}

std::string day_month_text(std::int64_t days) {
  constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const basics::CivilDate d = basics::civil_from_days(days);
  // The month from civil_from_days is used as 1-based here, hence the minus one when indexing
  // kMonths.
  return fmt::format("{} {}", d.day, kMonths[d.month - 1]);
}

}  // namespace brusk::app::trading_post
