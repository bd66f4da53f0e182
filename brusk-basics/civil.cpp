/*
 * Converts between proleptic Gregorian dates and day counts from 1970-01-01 with whole-number
 * arithmetic on years that begin in March, and writes unsigned numbers with thousands commas.
 */
#include "brusk-basics/civil.h"

namespace brusk::basics {

std::int64_t days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  // January and February count as the last two months of the year before, so a leap day is always
  // the last day of its year.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Subtracting first makes the division round down for negative years, so each era is a whole
  // 400-year block.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t m = month <= 2 ? month + 9 : month - 3;
  const std::int64_t doy = (153 * m + 2) / 5 + static_cast<std::int64_t>(day) - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 traces to y 1969, era 4, yoe 369, doy 306, doe 135080, which gives 0.
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 belong to the March-based year before, so one is added back.
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::string group_thousands(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 the commas go before indexes 1 and 4, giving 1,234,567.
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace brusk::basics
