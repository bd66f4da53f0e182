#pragma once
// The four tabs of the Trading Post screen, each drawn into the body
// rectangle the frame hands it, once per frame while it is open.
#include "app/trading_post/state.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app::trading_post {

void shopping_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, look::Rect body);
void selling_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, look::Rect body);
void cancelling_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, look::Rect body);
void ledger_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, look::Rect body);

}  // namespace brusk::app::trading_post
