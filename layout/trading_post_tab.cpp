/*
 * Returns the index of text in kTabs, comparing only text of equal length and lowering just its
 * A–Z letters, so the table entries must stay lower case.
 */
#include "layout/trading_post_tab.h"

#include <algorithm>
#include <array>

namespace brusk::layout {

std::optional<std::uint8_t> parse_trading_post_tab(std::string_view text) {
  constexpr std::array<std::string_view, 4> kTabs = {"shopping", "selling", "cancelling", "ledger"};
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    const auto tab = kTabs[i];
    // Unequal lengths are skipped here, so std::equal never reads past the end of text.
    if (tab.size() != text.size()) continue;
    const bool same = std::equal(tab.begin(), tab.end(), text.begin(), [](char a, char b) {
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
      return a == b;
    });
    if (same) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace brusk::layout
