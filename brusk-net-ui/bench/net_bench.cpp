// The Brusk Net window's per-frame work that does not draw: the layout of a
// resized window (a cache miss) against a kept one, the member list of a
// 500-member guild, the rail of 40 places, and the guild panel's board drawn
// headless with 30 posts.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "brusk-net-ui/guild_panel.h"
#include "brusk-net-ui/window_model.h"
#include "look/fonts.h"

namespace {

using namespace brusk;
using namespace brusk::net_ui;

// Width climbs by one each iteration from 981 to 1500, then returns to 980, so consecutive calls
// never ask for the same size; this is the resized-window case.
void BM_WindowLayoutMiss(benchmark::State& state) {
  float w = 980;
  for (auto _ : state) {
    w = w >= 1500 ? 980 : w + 1;
    benchmark::DoNotOptimize(window_rects({10, 10, w, 700}, false, false));
  }
}
BENCHMARK(BM_WindowLayoutMiss)->Unit(benchmark::kMicrosecond);

// The same rectangle every iteration: the kept-layout case to compare with the one above.
void BM_WindowLayoutHit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(window_rects({10, 10, 980, 620}, false, false));
}
BENCHMARK(BM_WindowLayoutHit)->Unit(benchmark::kMicrosecond);

// Codes run C00000 upward in order. Since 7919 and 500 share no factor, (m * 7919) % n hands every
// member a distinct name number in scrambled order: member 1 becomes "Member 419". Every fifth
// member is an Officer with rank 1.
std::vector<net_client::MemberRow> guild_members(int n) {
  std::vector<net_client::MemberRow> out;
  for (int m = 0; m < n; ++m) {
    net_client::MemberRow row;
    row.code = fmt::format("C{:05}", m);
    row.name = fmt::format("Member {}", (m * 7919) % n);
    row.rank_name = m % 5 == 0 ? "Officer" : "Member";
    row.rank = m % 5 == 0 ? 1 : 3;
    row.presence = static_cast<net_client::PresenceCode>(m % 6);
    row.extra = static_cast<std::uint8_t>(m % 9);
    out.push_back(row);
  }
  return out;
}

void BM_MemberGroups500(benchmark::State& state) {
  // Built once outside the timed loop; "C00007" is a code present in the list.
  const auto members = guild_members(500);
  for (auto _ : state) benchmark::DoNotOptimize(member_groups(members, "C00007"));
}
BENCHMARK(BM_MemberGroups500)->Unit(benchmark::kMicrosecond);

// Every third id is an Allegiance and the rest are Guilds; names run "Place 99" down to "Place
// 63", the reverse of the id order. Each place carries two channels.
void BM_RailEntries40(benchmark::State& state) {
  TalkState talk;
  for (std::uint64_t id = 1; id <= 37; ++id) {
    Place p;
    p.id = id;
    p.kind = id % 3 == 0 ? protocol::GroupKind::Allegiance : protocol::GroupKind::Guild;
    p.name = fmt::format("Place {}", 100 - id);
    p.channels = {net_client::ChannelRow{"general", "Hall", "", 1, true, 0}, net_client::ChannelRow{"b", "", "", 2, true, 0}};
    talk.places.push_back(std::move(p));
  }
  for (auto _ : state) benchmark::DoNotOptimize(rail_entries(talk, 3, "Mira Bell"));
}
BENCHMARK(BM_RailEntries40)->Unit(benchmark::kMicrosecond);

// One guild place with id 7 is put on the rail, and its 30 posts sit under the same key in
// pages.party_posts. Land and gate are taken modulo 8 and 20, so some posts carry 0, and every
// other post lets anyone join.
void BM_BoardFrame30Posts(benchmark::State& state) {
  auto ctx = look::UiContext::headless({1000, 4000});
  look::install_fonts(*ctx);
  const look::LookKit kit{};
  TalkState talk;
  Place g;
  g.id = 7;
  talk.places = {g};
  talk.rail = {7, net_client::RailItem::Guild};
  GroupPages pages;
  for (std::uint64_t id = 1; id <= 30; ++id) {
    protocol::PartyPost p;
    p.post_id = id;
    p.poster = fmt::format("P{}", id);
    p.poster_name = fmt::format("Poster {}", id);
    p.land = id % 8;
    p.gate = id % 20;
    p.note = "A quick clear, voice optional.";
    p.slots = {{1, p.poster, p.poster_name, false}, {3, "", "", false}, {8, "X", "Xan", true}};
    p.closes_at = 1'700'003'600;
    p.anyone_may_join = id % 2 == 0;
    pages.party_posts[7].push_back(p);
  }
  // Drafts and the action list live outside the loop and carry over from frame to frame.
  PageDrafts drafts;
  std::vector<SocialAction> actions;
  double t = 0;
  for (auto _ : state) {
    // Each iteration advances the frame clock by one sixtieth of a second.
    ctx->begin_headless_frame(t += 1.0 / 60, {-1, -1}, false);
    look::Area area(*ctx);
    guild_panel(area, GuildPage::LookingForGroup, GuildPanelInputs{kit, talk, pages, "ME", 1'700'000'000, 0}, drafts,
                actions);
    ctx->end_frame();
  }
}
BENCHMARK(BM_BoardFrame30Posts)->Unit(benchmark::kMillisecond);

}  // namespace
