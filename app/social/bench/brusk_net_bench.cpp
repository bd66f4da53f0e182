// A Brusk Net window frame, drawn headless: a guild of 500 members open on a
// channel of 200 lines, with 40 places on the rail; and the same frame when
// the window's size changes every frame (a layout miss each time).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/brusk_net.h"
#include "look/fonts.h"

namespace {

using namespace brusk;
using namespace brusk::app;

// A headless 1600 by 1000 UI context and an app state that the constructor fills once; each call
// to frame advances the clock by a sixtieth of a second.
struct Rig {
  std::unique_ptr<look::UiContext> ctx = look::UiContext::headless({1600, 1000});
  AppState app;
  double time = 0;
  Rig() {
    look::install_fonts(*ctx);
    auto& talk = app.social.net.talk;
    talk.connected = true;
    // Places 1 to 37: every third one is an Allegiance, the rest are Guilds, and each has one
    // channel.
    for (std::uint64_t id = 1; id <= 37; ++id) {
      net_client::Place p;
      p.id = id;
      p.kind = id % 3 == 0 ? protocol::GroupKind::Allegiance : protocol::GroupKind::Guild;
      p.name = fmt::format("Place {}", id);
      p.channels = {net_client::ChannelRow{"general", "Hall", "Talk", 1, true, 0}};
      talk.places.push_back(std::move(p));
    }
    // Place 1 is a Guild (1 % 3 is not 0) and gets the 500 members; every fifth member is an
    // Officer of rank 1 and the rest are rank 3.
    auto& guild = talk.places[0];
    for (int m = 0; m < 500; ++m) {
      net_client::MemberRow row;
      row.code = fmt::format("C{:05}", m);
      row.name = fmt::format("Member {}", m);
      row.rank_name = m % 5 == 0 ? "Officer" : "Member";
      row.rank = m % 5 == 0 ? 1 : 3;
      row.presence = static_cast<net_client::PresenceCode>(m % 6);
      row.extra = static_cast<std::uint8_t>(m % 9);
      guild.members.push_back(row);
    }
    auto& store = talk.lines[net_client::TalkKey::group_channel(1, 1, protocol::GroupKind::Guild)];
    for (std::uint64_t id = 1; id <= 200; ++id) {
      store.lines.push_back({fmt::format("C{:05}", id % 50), fmt::format("Member {}", id % 50),
                             fmt::format("line {} of the guild's talk, gate {}", id, id % 30), 1'700'000'000 + id, false});
      store.line_ids.push_back(id);
    }
    (void)net_client::open_place_by_id(app.social.net, 1, net_client::RailItem::Guild);
    (void)net_client::open_place(app.social.net, net_client::PlaceKey::group_channel(1));
    // The window is drawn only while brusk_net_open is set.
    app.social.brusk_net_open = true;
  }
  void frame() {
    time += 1.0 / 60;
    // Every frame passes the same arguments except the time.
    ctx->begin_headless_frame(time, {-1, -1}, false);
    social::brusk_net_frame(app, *ctx, {{0, 0}, {1600, 1000}});
    ctx->end_frame();
  }
};

void BM_BruskNetGuildFrame(benchmark::State& state) {
  Rig rig;
  // Three frames run before timing starts, so the timed frames begin from a window that has
  // already been drawn and has kept its state.
  for (int i = 0; i < 3; ++i) rig.frame();
  for (auto _ : state) rig.frame();
}
BENCHMARK(BM_BruskNetGuildFrame)->Unit(benchmark::kMillisecond);

void BM_BruskNetResizeFrame(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 3; ++i) rig.frame();
  float w = 980;
  for (auto _ : state) {
    // The width goes 981, 982, and so on up to 1500, then wraps back to 980, so every timed frame
    // has a new window size.
    w = w >= 1500 ? 980 : w + 1;
    rig.app.brusk_net.rect = look::Rect::from_min_size({10, 10}, {w, 700});
    rig.frame();
  }
}
BENCHMARK(BM_BruskNetResizeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
