#pragma once
#include <cstdint>
#include <string>

namespace brusk::basics {

// Days since 1970-01-01 in the proleptic Gregorian calendar. The day is not
// validated: day 0 is the last day of the month before, and days past a
// month's end run on into the next. The month must be 1 to 12.
std::int64_t days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day);

// The calendar date of a day count since 1970-01-01 (proleptic Gregorian),
// the inverse of days_from_civil.
struct CivilDate {
  std::int64_t year = 1970;
  std::uint32_t month = 1;  // 1 to 12
  std::uint32_t day = 1;    // 1 to 31
  bool operator==(const CivilDate&) const = default;
};
CivilDate civil_from_days(std::int64_t days);

// Decimal digits with "," between groups of three from the right.
std::string group_thousands(std::uint64_t n);

}  // namespace brusk::basics
