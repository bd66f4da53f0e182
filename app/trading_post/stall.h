#pragma once
// The built market with what every tab shares: the notice line, the
// settings and the icon pictures.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/trading_post/market.h"
#include "app/trading_post/settings.h"
#include "look/ui.h"

namespace brusk::app::trading_post {

// Icon code to picture; a code that gave none is remembered as none.
using IconCache = std::map<std::string, look::Texture, std::less<>>;
// The page's embedded art by name, kept for the life of the page state.
using ArtCache = std::map<std::string, look::Texture, std::less<>>;

struct MarketStall {
  std::optional<std::string> notice;
  bool notice_is_error = false;
  TradingPostSettings settings;
  std::unique_ptr<Market> market;
  IconCache icon_cache;

  // The notice line's next text.
  void say(std::string text, bool error = false) {
    notice = std::move(text);
    notice_is_error = error;
  }
  void refuse(MarketError code) { say(std::string(market_error_text(code)), true); }
};

// A stall around the sample market (`sample`) or the closed one, with an
// empty icon cache, no notice and the default settings.
MarketStall build_market(bool sample);

}  // namespace brusk::app::trading_post
