// The Mini-games page in a headless toolkit context: the game switches and
// their rules, difficulty picks by pointer events, the hero strip from a
// game folder and the fill-in, the kalum picker and its file, the record
// rebuilt for another game folder, and the developer look preview; the
// leaderboard in the Brusk Net column beside the page, its levels fetched
// from a recording transport and its toggle to the friends list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "look/fonts.h"
#include "minigames/column_board.h"
#include "minigames/settings.h"
#include "minigames/tab.h"
#include "minigames/tests/test_files.h"

namespace brusk::minigames {
namespace {

namespace fs = std::filesystem;

using Folder = testing::TempDir;

// The rogue runner of the program's own pictures, named "Thandrel", put in a
// game folder's runner cache as the game leaves it. Returns the cache folder
// and its description (the picture is already written).
std::pair<fs::path, std::string> cache_thandrel_runner(const Folder& game) {
  const fs::path cache = game.path / "brusk-settings" / "cache" / "startup-runner";
  fs::create_directories(cache);
  const auto json = assets::find_text("minigames/runners/rogue/runner.json");
  const auto png = assets::find("minigames/runners/rogue/runner.png");
  if (!json || !png) return {cache, {}};
  std::string description(*json);
  description.replace(description.find("\"name\": \"\""), 10, "\"name\": \"Thandrel\"");
  description.replace(description.find("\"tag\": \"\""), 9, "\"tag\": \"Rogue\"");
  std::ofstream(cache / "runner.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  return {cache, description};
}

class Page : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = look::UiContext::headless({1100, 700});
    look::install_fonts(*ctx);
    tab = std::make_unique<MiniGamesTab>();
    tab->launcher_folder = launcher.path;
    tab->sources.hosted_address = "https://maker.invalid/api/leaderboard";
    tab->sources.transport = std::make_shared<LeaderboardTransport>();
  }
  void TearDown() override { tab.reset(); }

  // One frame of the page with these events; the toolkit's pointer follows
  // the last pointer event.
  void frame(std::vector<PanelEvent> events = {}, bool down = false) {
    for (const PanelEvent& e : events)
      if (e.kind != PanelEvent::Kind::KeyDown && e.kind != PanelEvent::Kind::KeyUp) mouse = {e.x, e.y};
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, mouse, down);
    TabFrame f;
    f.events = events;
    f.game_folder = game_folder;
    f.look_preview_allowed = preview_allowed;
    if (!with_column) {
      look::Area area(*ctx);
      mini_games_tab(*tab, area, kit, f);
    } else {
      // The page, then the column at its right, as the launcher's frame
      // draws them.
      region("page", {0, 0}, {840, 700}, [&](look::Area& area) { mini_games_tab(*tab, area, kit, f); });
      region("column", {854, 32}, {246, 434}, [&](look::Area& area) {
        const ImVec2 at = ImGui::GetCursorScreenPos(), room = ImGui::GetContentRegionAvail();
        column = column_board(area, *tab, {at.x, at.y, at.x + room.x, at.y + room.y});
      });
    }
    ctx->end_frame();
  }
  template <class F>
  void region(const char* id, ImVec2 at, ImVec2 size, F&& draw) {
    ImGui::SetCursorScreenPos(at);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    if (ImGui::BeginChild(id, size, false, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar)) {
      look::Area area(*ctx);
      draw(area);
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
  }
  const look::WidgetRecord* widget(std::string_view label) const {
    for (const auto& r : ctx->widgets())
      if (r.label == label) return &r;
    return nullptr;
  }
  // A pointer click on the widget, through the toolkit and as panel events.
  void click(std::string_view label) {
    frame();
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    const ImVec2 c = w->rect.center();
    frame({PanelEvent::moved(c.x, c.y)});
    frame({PanelEvent::pressed(PointerButton::Primary, c.x, c.y)}, true);
    frame({PanelEvent::released(PointerButton::Primary, c.x, c.y)});
  }

  Folder launcher;
  std::unique_ptr<look::UiContext> ctx;
  std::unique_ptr<MiniGamesTab> tab;
  look::LookKit kit;
  std::optional<fs::path> game_folder;
  bool preview_allowed = false;
  bool with_column = false;
  ColumnBoard column;
  ImVec2 mouse{-1, -1};
  double time = 0;
};

TEST_F(Page, SwitchesDifficultiesAndTheConfirmation) {
  frame();
  frame();
  ASSERT_TRUE(tab->games);
  EXPECT_EQ(tab->games->choice, GameChoice::CircleOnly);
  ASSERT_NE(widget("Circle game"), nullptr);
  ASSERT_NE(widget("Runner"), nullptr);
  EXPECT_TRUE(widget("Runner")->enabled);  // a fill-in runner of our own
  EXPECT_EQ(widget("Look preview (DEV)"), nullptr);
  // The Runner joins; then the Circle game steps out and back.
  click("Runner");
  EXPECT_EQ(tab->games->choice, GameChoice::Both);
  click("Circle game");
  EXPECT_EQ(tab->games->choice, GameChoice::RunnerOnly);
  click("Circle game");
  EXPECT_EQ(tab->games->choice, GameChoice::Both);
  for (int i = 0; i < 30; ++i) frame();  // the strip's slide settles
  EXPECT_TRUE(tab->games->runner_active);
  click("Circle game: Hard");
  EXPECT_EQ(tab->games->circle.difficulty, 2u);
  click("Runner: Medium");
  EXPECT_EQ(tab->games->runner.difficulty, 1u);
  click("Circle game: Bullshit");
  EXPECT_TRUE(tab->games->confirm_open);
  frame();
  ASSERT_NE(widget("Yes"), nullptr);
  click("Yes");
  EXPECT_EQ(tab->games->circle.difficulty, 3u);
  // Escape closes a confirmation that is open.
  click("Circle game: Easy");
  click("Circle game: Bullshit");
  EXPECT_TRUE(tab->games->confirm_open);
  frame({PanelEvent::key_down(GameKey::Escape)});
  EXPECT_FALSE(tab->games->confirm_open);
  EXPECT_EQ(tab->games->circle.difficulty, 0u);
}

TEST_F(Page, PlayingFromTheRecordedTargets) {
  // The page records each shown circle with the seconds to its hit moment;
  // a click when that reaches zero scores, and the Score plate says so.
  int hits = 0;
  for (int i = 0; i < 60 * 20 && hits < 3; ++i) {
    frame();
    for (const auto& w : ctx->widgets()) {
      if (w.label.size() != 8 || !w.label.starts_with("Circle ") || !std::isdigit(w.label[7])) continue;
      if (w.value < -0.02) continue;
      const ImVec2 c = w.rect.center();
      frame({PanelEvent::pressed(PointerButton::Primary, c.x, c.y)}, true);
      frame({PanelEvent::released(PointerButton::Primary, c.x, c.y)});
      ++hits;
      break;
    }
  }
  EXPECT_EQ(hits, 3);
  frame();
  ASSERT_NE(widget("Score"), nullptr);
  EXPECT_GE(widget("Score")->value, 3 * 150);
  EXPECT_EQ(widget("Score")->value, double(tab->games->circle.score));
  EXPECT_EQ(widget("Combo")->value, 3);
}

TEST_F(Page, AFasterClockATestAsksForRunsTheGamesButRecordsThePagesSeconds) {
  const basics::testing::ScopedEnv fast("BRUSK_MINIGAMES_CLOCK", "3");
  frame();
  ASSERT_TRUE(tab->games);
  EXPECT_EQ(tab->games->clock_rate, 3);
  // A second of the page is three of the games.
  const double start = tab->games->last_now;
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_NEAR(tab->games->last_now - start, 3.0, 1e-9);
  // The seconds recorded to a circle's hit moment are the page's: a click
  // when they reach zero still scores.
  int hits = 0;
  for (int i = 0; i < 60 * 10 && hits < 3; ++i) {
    frame();
    for (const auto& w : ctx->widgets()) {
      if (w.label.size() != 8 || !w.label.starts_with("Circle ") || !std::isdigit(w.label[7])) continue;
      if (w.value < -0.02) continue;
      const ImVec2 c = w.rect.center();
      frame({PanelEvent::pressed(PointerButton::Primary, c.x, c.y)}, true);
      frame({PanelEvent::released(PointerButton::Primary, c.x, c.y)});
      ++hits;
      break;
    }
  }
  EXPECT_EQ(hits, 3);
  EXPECT_GE(tab->games->circle.score, 3 * 150);
}

TEST_F(Page, KalumPickerKeepsTheChoice) {
  frame();
  frame();
  EXPECT_EQ(tab->background, "cairnmoor");
  ASSERT_NE(widget("Kalum background: Cairnmoor"), nullptr);
  click("Kalum background: Cairnmoor");
  EXPECT_TRUE(tab->picker_open);
  for (int i = 0; i < 20; ++i) frame();  // unfolded
  click("Kalum background: Gloamwood");
  EXPECT_FALSE(tab->picker_open);
  EXPECT_EQ(tab->background, "gloamwood");
  EXPECT_EQ(read_background(launcher.path), "gloamwood");
  // The next run starts on the kept kalum.
  auto again = std::make_unique<MiniGamesTab>();
  again->launcher_folder = launcher.path;
  tab = std::move(again);
  frame();
  EXPECT_EQ(tab->background, "gloamwood");
}

TEST_F(Page, HeroStripFromTheGameFolder) {
  Folder game;
  const auto [cache, description] = cache_thandrel_runner(game);
  ASSERT_FALSE(description.empty());
  // A description over 4,096 bytes is not read.
  std::string padded = description;
  padded.insert(padded.size() - 2, std::string(kRunnerDescriptionCap + 1 - description.size(), ' '));
  std::ofstream(cache / "runner.json", std::ios::binary) << padded;
  game_folder = game.path;
  frame();
  EXPECT_FALSE(tab->hero_strip);
  EXPECT_TRUE(tab->fill_in);
  // At 4,096 bytes it is; it shows up on the next look (5 s without one).
  padded = description;
  padded.insert(padded.size() - 2, std::string(kRunnerDescriptionCap - description.size(), ' '));
  std::ofstream(cache / "runner.json", std::ios::binary) << padded;
  time += 5;
  frame();
  ASSERT_TRUE(tab->hero_strip);
  EXPECT_EQ(tab->hero_strip->name, "Thandrel");
  const auto shown = tab->hero_strip;
  time += 61;
  frame();
  EXPECT_EQ(tab->hero_strip, shown);  // unchanged: kept, not built again
  // Gone from the game: the fill-in runs again after the next look.
  fs::remove(cache / "runner.json");
  time += 61;
  frame();
  EXPECT_FALSE(tab->hero_strip);
}

// Left, the page hands back its pictures, the Runner's strips among them
// (the largest); shown again, the same runner and the same hero come back.
TEST_F(Page, PicturesAndStripsGoBackWhileThePageIsNotShown) {
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto* strip : {tab->fill_in.get(), tab->hero_strip.get()})
      if (strip) out.push_back(strip->texture->name);
    return out;
  };
  // The fill-in, with no game folder.
  frame();
  frame();
  ASSERT_TRUE(tab->fill_in);
  const std::vector<std::string> runner = names();
  const std::size_t shown = ctx->textures().live_count();
  release_pictures(*tab);
  EXPECT_FALSE(tab->fill_in);
  EXPECT_TRUE(tab->kalums.textures.empty());
  EXPECT_LT(ctx->textures().live_count() + 2, shown);
  frame();
  EXPECT_EQ(names(), runner);
  EXPECT_EQ(ctx->textures().live_count(), shown);

  // The game's own hero.
  Folder game;
  const auto [cache, description] = cache_thandrel_runner(game);
  ASSERT_FALSE(description.empty());
  std::ofstream(cache / "runner.json", std::ios::binary) << description;
  game_folder = game.path;
  frame();  // the record for the game folder
  frame();
  ASSERT_TRUE(tab->hero_strip);
  const std::size_t with_hero = ctx->textures().live_count();
  release_pictures(*tab);
  EXPECT_FALSE(tab->hero_strip);
  EXPECT_FALSE(tab->fill_in);
  EXPECT_LT(ctx->textures().live_count() + 2, with_hero);
  // Shown again at once, not after the next look's 60 s.
  frame();
  ASSERT_TRUE(tab->hero_strip);
  EXPECT_EQ(tab->hero_strip->name, "Thandrel");
}

TEST_F(Page, AnotherGameFolderRetiresTheRecord) {
  Folder first, second;
  fs::create_directories(first.path / "brusk-settings");
  game_folder = first.path;
  frame();
  tab->games->choice = GameChoice::Both;
  tab->games->circle.score = 700;
  game_folder = second.path;
  frame();
  EXPECT_EQ(tab->games->choice, GameChoice::Both);
  EXPECT_EQ(tab->games->circle.score, 0);
  const auto rows = load_local_scores(first.path / "brusk-settings");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].score, 700);
  // The same folder written another way keeps the record.
  MiniGames* kept = tab->games.get();
  game_folder = second.path / "";
  frame();
  EXPECT_EQ(tab->games.get(), kept);
}

TEST_F(Page, LookPreviewOnlyForDevelopers) {
  preview_allowed = true;
  frame();
  click("Look preview (DEV)");
  EXPECT_TRUE(tab->look_preview_on);
  frame();
  ASSERT_TRUE(tab->preview);
  EXPECT_EQ(tab->preview->circle.score, 12345);
  ASSERT_NE(widget("Mythic"), nullptr);
  click("Mythic");
  EXPECT_EQ(tab->preview->circle.combo, 100);
  click("None");
  EXPECT_EQ(tab->preview->circle.combo, 0);
  EXPECT_EQ(tab->preview->circle.best_combo, 100);
  tab->preview->circle.combo = 12;
  click("Miss");
  EXPECT_EQ(tab->preview->circle.combo, 0);
  // A long stall plays at most a quarter second.
  const double clock = tab->preview->circle.effects_clock;
  time += 5;
  frame();
  EXPECT_NEAR(tab->preview->circle.effects_clock - clock, 0.25, 0.01);
  // Not allowed any more: switched off and dropped at once.
  preview_allowed = false;
  frame();
  EXPECT_FALSE(tab->look_preview_on);
  EXPECT_FALSE(tab->preview);
}

// A leaderboard service that answers each level with its own champion
// ("Champion2" on Hard, 1000 points a level) and records what was asked.
struct LevelService {
  std::mutex lock;
  std::vector<std::string> asked;

  std::shared_ptr<const LeaderboardTransport> transport() {
    auto t = std::make_shared<LeaderboardTransport>();
    t->post = [](const std::string&, const std::string&, const std::string&, bool) {};
    t->get = [this](const std::string& address, bool) -> std::optional<std::string> {
      std::lock_guard g(lock);
      asked.push_back(address);
      const auto at = address.find("level=");
      if (at == std::string::npos) return std::nullopt;
      const int level = address[at + 6] - '0';
      return fmt::format("v1|Champion{}|{}|{}\n", level, level, 1000 * (level + 1));
    };
    return t;
  }
  std::size_t count() {
    std::lock_guard g(lock);
    return asked.size();
  }
  bool asked_for(int level) {
    std::lock_guard g(lock);
    for (const std::string& a : asked)
      if (a.ends_with(fmt::format("level={}&limit=10", level))) return true;
    return false;
  }
};

class ColumnBoardPage : public Page {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Page::SetUp());
    with_column = true;
    fs::create_directories(game.path / "data");
    std::ofstream(game.path / "data" / "settings.txt") << "leaderboard_url = http://127.0.0.1:9/lb\n";
    game_folder = game.path;
    tab->sources.transport = service.transport();
  }
  // Frames until the condition holds (the service answers on a thread of
  // its own; the tick looks once a second of the page's clock).
  template <class F>
  bool frames_until(F&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool selected(std::string_view label) const {
    const auto* w = widget(label);
    return w && w->selected;
  }

  Folder game;
  LevelService service;
};

TEST_F(ColumnBoardPage, APickedLevelIsFetchedAtOnceAndTheGamesDifficultyTakesTheBoardBack) {
  // Unpicked, the board follows the Circle game: Easy.
  ASSERT_TRUE(frames_until([&] { return widget("Leaderboard: Champion0") != nullptr; }));
  for (const char* level : {"Easy", "Medium", "Hard", "Bullshit"})
    ASSERT_NE(widget(fmt::format("Leaderboard level: {}", level)), nullptr) << level;
  EXPECT_TRUE(selected("Leaderboard level: Easy"));
  EXPECT_FALSE(tab->games->level_picked);
  EXPECT_EQ(service.count(), 1u);

  // Hard picked on the board: the Easy rows go, and Hard is asked for in the
  // very next frame, not after the tick's second.
  click("Leaderboard level: Hard");
  EXPECT_TRUE(tab->games->level_picked);
  EXPECT_EQ(board_level(*tab->games), 2u);
  EXPECT_EQ(tab->games->circle.difficulty, 0u);  // the game itself stays on Easy
  frame();
  EXPECT_EQ(widget("Leaderboard: Champion0"), nullptr);
  EXPECT_TRUE(selected("Leaderboard level: Hard"));
  EXPECT_FALSE(selected("Leaderboard level: Easy"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!service.asked_for(2) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(service.asked_for(2));
  ASSERT_TRUE(frames_until([&] { return widget("Leaderboard: Champion2") != nullptr; }));
  EXPECT_EQ(widget("Leaderboard: Champion2")->value, 3000);
  EXPECT_TRUE(selected("Leaderboard level: Hard"));

  // The Circle game set to Medium: the board follows the game again.
  click("Circle game: Medium");
  EXPECT_EQ(tab->games->circle.difficulty, 1u);
  EXPECT_FALSE(tab->games->level_picked);
  ASSERT_TRUE(frames_until([&] { return widget("Leaderboard: Champion1") != nullptr; }));
  EXPECT_TRUE(service.asked_for(1));
  EXPECT_TRUE(selected("Leaderboard level: Medium"));
  EXPECT_FALSE(service.asked_for(3));
}

TEST_F(ColumnBoardPage, TheToggleGivesTheFriendsListTheBoardsRoomAndComesBack) {
  ASSERT_TRUE(frames_until([&] { return widget("Leaderboard: Champion0") != nullptr; }));
  ASSERT_NE(widget("Friends"), nullptr);
  EXPECT_TRUE(selected("Leaderboard"));
  EXPECT_FALSE(selected("Friends"));
  EXPECT_FALSE(column.friends_room);
  const look::Rect toggle = widget("Friends")->rect;

  click("Friends");
  EXPECT_TRUE(tab->column_friends);
  frame();
  EXPECT_TRUE(selected("Friends"));
  EXPECT_FALSE(selected("Leaderboard"));
  // The board gives way: no rows, no levels; the friends list takes the room
  // above the toggle, which stays where it was.
  EXPECT_EQ(widget("Leaderboard: Champion0"), nullptr);
  EXPECT_EQ(widget("Leaderboard level: Easy"), nullptr);
  ASSERT_TRUE(column.friends_room);
  EXPECT_FLOAT_EQ(column.friends_room->min_y, 32);
  EXPECT_LT(column.friends_room->max_y, toggle.min.y);
  EXPECT_GT(column.friends_room->height(), 300);
  EXPECT_EQ(widget("Friends")->rect.min.y, toggle.min.y);

  click("Leaderboard");
  EXPECT_FALSE(tab->column_friends);
  frame();
  EXPECT_FALSE(column.friends_room);
  EXPECT_NE(widget("Leaderboard: Champion0"), nullptr);
  EXPECT_TRUE(selected("Leaderboard"));
}

TEST(ColumnBoardPlaces, TheScreensRulesInTheColumn) {
  // The column's content on a window of the launcher's own size.
  const BoardPlaces p = board_places({1000, 100, 1246, 534});
  EXPECT_EQ(p.board, (Box{1000, 100, 1246, 534}));
  EXPECT_FLOAT_EQ(p.title.min_y, 100);
  EXPECT_FLOAT_EQ(p.title.height(), 26);
  EXPECT_FLOAT_EQ(p.levels.min_y, 132);  // the board's gap of 6
  EXPECT_FLOAT_EQ(p.levels.height(), 52);
  EXPECT_FLOAT_EQ(p.levels.width(), 246);
  EXPECT_FLOAT_EQ(p.scores.min_y, 194);  // the gap and the well's 4 above it
  EXPECT_FLOAT_EQ(p.toggle.max_y, 534);
  EXPECT_FLOAT_EQ(p.toggle.height(), 68);
  EXPECT_FLOAT_EQ(p.scores.max_y, p.toggle.min_y - 6 - 8);  // the gap and the foot's 8
  EXPECT_NEAR(p.toggle.width(), 0.9f * 246, 0.01);
  EXPECT_NEAR(p.toggle.centre_x(), 1123, 0.01);
  // A narrow board: the toggle keeps its least width, never wider than the board.
  EXPECT_FLOAT_EQ(board_places({0, 0, 210, 400}).toggle.width(), 200);
  EXPECT_FLOAT_EQ(board_places({0, 0, 150, 400}).toggle.width(), 150);
  // A wide one: at most 360.
  EXPECT_FLOAT_EQ(board_places({0, 0, 600, 400}).toggle.width(), 360);

  const auto cells = level_cells({0, 0, 246, 52}, 4);
  EXPECT_EQ(cells[0], (Box{0, 0, 121, 24}));
  EXPECT_EQ(cells[1], (Box{125, 0, 246, 24}));
  EXPECT_EQ(cells[2], (Box{0, 28, 121, 52}));
  EXPECT_EQ(cells[3], (Box{125, 28, 246, 52}));
}

TEST(GamesPlayed, PressesInThePlayAreaAndGameKeysForSixSeconds) {
  const Box play{100, 100, 500, 400};
  using E = PanelEvent;
  struct Case {
    const char* what;
    std::vector<E> events;
    bool played;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, false},
      {"Space", {E::key_down(GameKey::Space)}, true},
      {"Z held down (a repeat)", {E::key_down(GameKey::Z, true)}, true},
      {"Enter", {E::key_down(GameKey::Enter)}, true},
      {"Escape", {E::key_down(GameKey::Escape)}, false},
      {"another key", {E::key_down(GameKey::Other)}, false},
      {"a key let go", {E::key_up(GameKey::Space)}, false},
      {"a press in the play area", {E::pressed(PointerButton::Primary, 300, 250)}, true},
      {"on its edge", {E::pressed(PointerButton::Secondary, 100, 400)}, true},
      {"a press outside (a tab)", {E::pressed(PointerButton::Primary, 300, 40)}, false},
      {"the pointer moved over it", {E::moved(300, 250)}, false},
      {"a button let go over it", {E::released(PointerButton::Primary, 300, 250)}, false},
      {"the focus lost", {E::focus_lost()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MiniGamesTab tab;
    EXPECT_EQ(games_played(tab, c.events, play, 10.0), c.played);
    // Still played a moment under six seconds later, without input; not after.
    EXPECT_EQ(games_played(tab, {}, play, 15.9), c.played);
    EXPECT_FALSE(games_played(tab, {}, play, 16.1));
  }
}

TEST_F(Page, LeftAloneTheGamesMoveAtTheAmbientRateAndAtOnceWhilePlayed) {
  using Clock = look::RepaintSignal::Clock;
  // When the frame after this one is asked for, this one drawn when it was
  // due, as the window's loop draws it (these frames run faster than real
  // time).
  const auto next_after = [&](std::vector<PanelEvent> events) {
    if (const auto due = ctx->repaint_handle()->due()) std::this_thread::sleep_until(*due);
    const auto drawn = Clock::now();
    ctx->repaint_handle()->take_due(drawn);
    frame(std::move(events));
    const auto due = ctx->repaint_handle()->due();
    EXPECT_TRUE(due.has_value());
    return due ? std::chrono::duration<double>(*due - drawn).count() : -1.0;
  };
  const double ambient_period = 1.0 / look::RepaintSignal::kAmbientFramesPerSecond;
  for (int i = 0; i < 60; ++i) frame();
  ASSERT_TRUE(tab->games);
  // Nobody played: the next frame at the ambient rate, not at once.
  EXPECT_GE(next_after({}), ambient_period * 0.9);
  // A jump: at once, and still so five seconds later.
  EXPECT_LT(next_after({PanelEvent::key_down(GameKey::Space)}), ambient_period / 2);
  for (int i = 0; i < 60 * 5; ++i) frame();
  EXPECT_LT(next_after({}), ambient_period / 2);
  // Left alone for more than six seconds: the ambient rate again.
  for (int i = 0; i < 60 * 2; ++i) frame();
  EXPECT_GE(next_after({}), ambient_period * 0.9);
}

}  // namespace
}  // namespace brusk::minigames
