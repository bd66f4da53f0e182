#pragma once
// The Trading Post tab a text names, in any letter case: "shopping" 0,
// "selling" 1, "cancelling" 2, "ledger" 3; nothing for any other text.
// The preview names' reader needs it, so it lives beside them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace brusk::layout {

std::optional<std::uint8_t> parse_trading_post_tab(std::string_view text);

}  // namespace brusk::layout
