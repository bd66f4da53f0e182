// The Shopping tab's frame with 10,000 result rows and a buy panel of
// 2,000 listings (only the rows in view are drawn), and the per-frame
// settings check with lists at the settings file's size cap.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <fmt/format.h>

#include "app/trading_post/page.h"
#include "app/trading_post/tests/fake_market.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post {
namespace {

using testing::FakeMarket;

// Gives each n a distinct listing id, n as 16 hex digits, on a potion of the given id. The third
// argument cycles as 50 + n % 997, so n = 1000 gives 53. The usual price is fixed at 400.
MarketListing listing_of(std::uint32_t id, std::uint32_t n) {
  MarketListing l = testing::listing(fmt::format("{:016x}", n), testing::potion(id, 5), 50 + n % 997);
  l.usual_price = 400;
  return l;
}

// Times one whole frame of the trading post tab on a headless 1280 by 760 context, backed by a
// fake market with a listing limit of 10 and a set purse.
void BM_ShoppingFrameWithManyRows(benchmark::State& bench) {
  auto ctx = look::UiContext::headless({1280, 760});
  look::install_fonts(*ctx);
  const look::LookKit kit = look::load_look_kit(*ctx);
  TradingPostState state = new_trading_post_state();
  state.market = MarketStall{};
  auto fake = std::make_unique<FakeMarket>();
  MarketTerms terms;
  terms.listing_limit = 10;
  fake->terms = terms;
  fake->purse = {123456, 3};
  state.market->market = std::move(fake);
  ShoppingState& s = state.shopping;
  s.results.resize(10'000);
  // The 10,000 results cycle through seven potion ids with lowest = 10 + i % 100, so i = 205 gives
  // 15. Each result has one listing.
  for (std::uint32_t i = 0; i < s.results.size(); ++i) {
    ItemResult& r = s.results[i];
    r.item = testing::potion(900101 + i % 7, std::nullopt);
    r.key = key_of(r.item);
    r.lowest = 10 + i % 100;
    r.typical = 80;
    r.listings.push_back(listing_of(900101, i));
  }
  // Result 0 gets 2,000 listings instead of one, so the buy panel has a long list. Picking and
  // opening result 0 with listing 0 puts that panel on screen.
  s.results[0].listings.clear();
  for (std::uint32_t n = 0; n < 2'000; ++n) s.results[0].listings.push_back(listing_of(900101, n));
  s.picked_result = s.open_result = s.picked_listing = 0;
  s.searched = true;
  double t = 0;
  // Each frame moves the clock on by 1/60 s. The child region's scope closes before end_frame.
  auto frame = [&] {
    t += 1.0 / 60;
    ctx->begin_headless_frame(t, {600, 400}, false);
    {
      shell::ChildRegion child("page", {{20, 20}, {1000, 740}});
      look::Area area(*ctx);
      trading_post_tab(state, area, kit, false, {{20, 20}, {1000, 740}});
    }
    ctx->end_frame();
  };
  // Three untimed frames come first, so work done only on the first frames stays out of the
  // measurement.
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : bench) frame();
  bench.counters["rows"] = double(s.results.size());
}
BENCHMARK(BM_ShoppingFrameWithManyRows)->Unit(benchmark::kMillisecond);

void BM_SettingsCheckAtTheCap(benchmark::State& bench) {
  TradingPostState state = new_trading_post_state();
  state.market = build_market(false);
  ShoppingState& s = state.shopping;
  s.lists.push_back({"Big", {}, true, new_list_id()});
  SearchFilter f;
  f.words = std::string(90, 'w');
  f.kind = 1;
  f.qty = 5;
  // Adds one 90-letter search at a time until the written settings text comes within 200 bytes of
  // kSettingsFileCap.
  while (write_settings_text(state.market->settings, s.lists, s.recents).size() + 200 < kSettingsFileCap)
    s.lists[0].searches.push_back(f);
  state.settings_file = SettingsFile{"/nonexistent/trading-post/k.txt", "", false, std::nullopt};
  save_settings_if_changed(state);  // takes the text and its record
  // Nothing changes after the first call, so each pass measures only the check.
  for (auto _ : bench) {
    save_settings_if_changed(state);
    benchmark::DoNotOptimize(state.settings_file->saved_text.size());
  }
  bench.counters["bytes"] = double(state.settings_file->saved_text.size());
}
BENCHMARK(BM_SettingsCheckAtTheCap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brusk::app::trading_post
