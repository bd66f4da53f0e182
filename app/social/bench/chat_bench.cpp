// A chat window frame, drawn headless: a full World room (200 lines, each
// with emoji and a party link), and the same with the emoji picker open on
// All. Laid-out rows are kept between frames, as in the program.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/social/chat_window.h"
#include "app/social/workers.h"
#include "look/fonts.h"

namespace {

using namespace brusk;
using namespace brusk::app;

struct Rig {
  std::unique_ptr<look::UiContext> ctx = look::UiContext::headless({1280, 760});
  AppState app;
  std::optional<social::RoomCommands::Receiver> commands;
  double time = 0;
  Rig() {
    look::install_fonts(*ctx);
    auto [cs, cr] = social::RoomCommands::make();
    app.social.rooms_sender.emplace(std::move(cs));
    commands.emplace(std::move(cr));
    app.social.room_views = social::new_social_worker_state();
    auto& view = app.social.room_views[social::kWorldRoom];
    view.notice = social::RoomNotice::clear();
    for (std::uint64_t id = 1; id <= 200; ++id) {
      view.lines.push_back(protocol::RoomLine{
          id, 1'700'000'000 + id, fmt::format("P{}", id % 7), fmt::format("Player {}", id % 7), std::nullopt,
          fmt::format("line {} \xF0\x9F\x98\x80 gate {} \xE2\x9D\xA4\xEF\xB8\x8F join listen-together:{:032x} now", id,
                      id % 30, id)});
    }
  }
  void frame() {
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, {-1, -1}, false);
    look::Area area(*ctx);
    social::chat_window(app, area, {{340, 390}, {970, 740}}, app.look);
    ctx->end_frame();
  }
};

void BM_ChatWindowFullRoom(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 3; ++i) rig.frame();
  for (auto _ : state) rig.frame();
}
BENCHMARK(BM_ChatWindowFullRoom)->Unit(benchmark::kMillisecond);

void BM_ChatWindowEmojiPickerOnAll(benchmark::State& state) {
  Rig rig;
  rig.app.social.emoji_picker_open = true;
  for (int i = 0; i < 3; ++i) rig.frame();
  for (auto _ : state) rig.frame();
}
BENCHMARK(BM_ChatWindowEmojiPickerOnAll)->Unit(benchmark::kMillisecond);

}  // namespace
