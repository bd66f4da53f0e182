// The whole window drawn in a real window (Xvfb, software OpenGL): Home, a
// post, Patch Notes, Meet Zarnet, the folded column and the sign-in screen
// (Sign in and Make an account) are captured as screenshots (kept in
// <build>/shell/test-pictures/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "brusk-basics/testing/temp_folder.h"
#include "brusk-news/news_feed.h"
#include "gatehouse/form.h"
#include "brusk-news/patch_notes.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "look/window.h"
#include "shell/shell.h"
#include "shell/tests/captures.h"
#include "shell/tests/test_host.h"

namespace brusk::shell {
namespace {

constexpr int kWidth = 1252, kHeight = 760;

const char* kChangelog =
    "# Changelog\n\n## 0.2.0\n\n### Added\n- Trading Post listings show their price history.\n"
    "- The runner mini-game has a fourth difficulty.\n\n### Fixed\n- Friends who sign out no longer stay online.\n"
    "- The music player remembers its volume.\n\n## 0.1.9\n\n- First public alpha.\n";

class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    auto opened = testing::open_test_window();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    window = std::move(*opened);
    state = testing::window_shell_state(*window);
    host.kit = &state->look_kit;
    state->news_items = news::builtin_news_feed().items;
    state->news_checked_at = ShellState::Clock::now();
    state->patch_notes = news::patch_notes_from_text(kChangelog, "v0.2.0");
    state->developer_texts.mission = "Making a small world that remembers you.";
    state->developer_texts.bio =
        "I build Kalum Brusk Thandrels from a cottage at the edge of the moor. Every class, every song and every "
        "goblin in the market passed through these hands first.";
    state->developer_texts.story = "The game began as a map drawn on the back of a receipt.";
  }

  std::optional<look::RgbaPicture> draw(int frames, bool capture_last) {
    std::optional<look::RgbaPicture> shot;
    for (int i = 0; i < frames; ++i) {
      shot = window->frame(
          [&](look::UiContext& ctx) {
            look::Area area(ctx);
            whole_window(host, *state, area);
          },
          capture_last && i + 1 == frames);
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    return shot;
  }

  static void save(const look::RgbaPicture& shot, std::string_view name) { testing::save_capture(shot, name); }
  static void expect_rich(const look::RgbaPicture& shot) { testing::expect_rich(shot); }

  // The real form's fields, the top row's links and Alpha badge, the caption
  // buttons and the gold title on the plaque.
  void expect_sign_in_screen(const look::RgbaPicture& shot) {
    bool field = false;
    for (const auto& r : window->ctx().widgets())
      if (r.role == look::WidgetRole::TextEdit) field = true;
    EXPECT_TRUE(field);
    for (std::string_view label : {"Alpha", "Close"}) EXPECT_NE(widget(label), nullptr) << label;
    // A badge for each of this build's community pages (the row has room
    // for all five), none for a link without one, and no Links button.
    for (const auto& link : gatehouse::community_links())
      EXPECT_EQ(widget(link.title) != nullptr, link.address.has_value()) << link.title;
    EXPECT_EQ(widget("Links"), nullptr);
    std::size_t gold = 0;
    for (std::size_t i = 0; i < shot.pixels.size(); i += 4)
      if (shot.pixels[i] > 200 && shot.pixels[i + 1] > 160 && shot.pixels[i + 2] < 140) ++gold;
    EXPECT_GT(gold, 200u);
  }

  const look::WidgetRecord* widget(std::string_view label) const {
    for (const auto& r : window->ctx().widgets())
      if (r.label == label) return &r;
    return nullptr;
  }

  std::unique_ptr<look::UiWindow> window;
  std::unique_ptr<ShellState> state;
  testing::TestHost host;
};

TEST_F(ShellWindow, HomeShowsFrameTopBarColumnStripAndBothCards) {
  auto shot = draw(40, true);
  ASSERT_TRUE(shot);
  save(*shot, "home");
  expect_rich(*shot);
  EXPECT_EQ(shot->width, std::uint32_t(kWidth));
  for (std::string_view tab : {"Home", "Patch Notes", "Meet the classes", "Account", "Close", "Maximize", "Minimize"})
    EXPECT_NE(widget(tab), nullptr) << tab;
  EXPECT_GT(host.calls["chat_panel"], 0);
  EXPECT_EQ(host.calls["chat_composer"], 0);
  EXPECT_GT(host.calls["ensure_social_workers"], 0);
  EXPECT_GT(host.calls["play_screen_method"], 0);
  // The Welcome card shows the sign-in scene's clip, resting until the
  // clock's first passing window (2 s of visible time, which a slow machine
  // may reach within these frames), and the scene's one clock runs while the
  // cards are seen.
  EXPECT_TRUE(state->sign_in.scene.base.started);
  EXPECT_EQ(state->welcome_clip_mode, state->sign_in.scene.clock.playing ? 1 : 0);
  EXPECT_GT(state->sign_in.scene.clock.visible.as_seconds(), 0.0);
}

// The real clips on the shared scene: the knock plays in the Welcome card,
// then the portrait follow-up plays the hold count's run and its end lets
// the scene go on.
TEST_F(ShellWindow, TheKnockPlaysOnHomeAndThePortraitFollowUpReleasesTheScene) {
  gatehouse::SignInScene& scene = state->sign_in.scene;
  scene.clock.visible = {39, 900'000'000};
  // Both clips run at four times their speed to keep the test short.
  scene.events[gatehouse::kKnockPanel].rate = 4;
  state->home_portrait_panel.rate = 4;
  // Deadlines are generous: clips decode on threads that a busy machine
  // starts late; the loops end as soon as the step is done.
  const auto draw_until = [&](auto done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) draw(1, false);
    return done();
  };
  ASSERT_TRUE(draw_until([&] { return state->welcome_clip_mode == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ(state->welcome_clip_index, gatehouse::kKnockPanel);
  ASSERT_TRUE(draw_until([&] { return scene.events[gatehouse::kKnockPanel].shown_run.has_value(); },
                         std::chrono::seconds(30)));
  auto shot = draw(3, true);
  ASSERT_TRUE(shot);
  save(*shot, "home-knock");
  EXPECT_TRUE(scene.events[gatehouse::kKnockPanel].started);

  ASSERT_TRUE(draw_until([&] { return scene.clock.knock_hold; }, std::chrono::seconds(30)));
  EXPECT_EQ(state->welcome_clip_mode, 0);
  EXPECT_EQ(scene.clock.hold_count, scene.clock.play_count);
  draw(1, false);
  EXPECT_EQ(state->home_portrait_panel.run, scene.clock.hold_count);
  EXPECT_TRUE(state->home_portrait_panel.started);
  EXPECT_TRUE(draw_until([&] { return !scene.clock.knock_hold; }, std::chrono::seconds(30)));
  EXPECT_EQ(state->portrait_run_missed, std::nullopt);
}

TEST_F(ShellWindow, PostPatchNotesMeetZarnetFoldedColumnAndSignIn) {
  news::NewsItem post = news::make_news_item("spring-update", "Update", "The spring update is here",
                                             "Three new quests and a calmer market.", std::nullopt);
  post.date = "2026-04-02";
  post.body = "The moor is greener.\r\n\r\n- New quests in Kell\n- A calmer market\n-x stays as written\n";
  state->news_items.insert(state->news_items.begin(), post);
  state->open_post = "spring-update";
  auto shot = draw(12, true);
  ASSERT_TRUE(shot);
  save(*shot, "post");
  expect_rich(*shot);
  EXPECT_NE(widget("Back"), nullptr);
  EXPECT_GT(host.calls["chat_composer"], 0);  // the chat floats in the free spot
  state->open_post.reset();
  state->news_items.erase(state->news_items.begin());

  state->page = Page::PatchNotes;
  shot = draw(6, true);
  ASSERT_TRUE(shot);
  save(*shot, "patch-notes");
  expect_rich(*shot);

  state->page = Page::MeetZarnet;
  shot = draw(6, true);
  ASSERT_TRUE(shot);
  save(*shot, "meet-zarnet");
  expect_rich(*shot);

  state->page = Page::Home;
  state->column_open = false;
  host.play_offered = false;  // the bar opens out of the PLAY corner
  host.notices = {{"Orla Thornwick wants to be friends.", TopBarNotice::FriendRequest}};
  shot = draw(60, true);
  ASSERT_TRUE(shot);
  save(*shot, "folded-column");
  expect_rich(*shot);
  EXPECT_NE(widget("Friends"), nullptr);

  // The sign-in screen: the gatehouse's scene, card and top row around the
  // real form.
  auto form = gatehouse::new_sign_in_form_with(std::make_shared<testing::StillFormBackend>());
  form->email.set("player@example.com");
  host.form = form.get();
  host.visible = false;
  host.status = ServerStatus{"Servers online", 0};
  shot = draw(12, true);
  ASSERT_TRUE(shot);
  save(*shot, "sign-in");
  expect_rich(*shot);
  EXPECT_GT(host.calls["sign_in_form_panel"], 0);
  expect_sign_in_screen(*shot);
  // The scene's clock ran while the screen was shown, and the card learned
  // the form's height.
  EXPECT_TRUE(state->sign_in.scene.base.started);
  EXPECT_TRUE(state->sign_in.scene.clock.running);
  EXPECT_GT(state->sign_in.scene.clock.visible.as_seconds(), 0.0);
  EXPECT_GT(state->sign_in.normal_height, 50.0f);

  // Make an account: the card slides up into the taller form.
  const float normal_height_before = state->sign_in.normal_height;
  gatehouse::press_create_account(*form);
  shot = draw(70, true);
  ASSERT_TRUE(shot);
  save(*shot, "sign-in-make-account");
  expect_sign_in_screen(*shot);
  EXPECT_EQ(host.sign_in_form_texts(), "Make an account");
  EXPECT_FLOAT_EQ(state->sign_in.slide.progress, 1.0f);
  EXPECT_GT(state->sign_in.tall_height, normal_height_before);
  host.form = nullptr;
}

// How to Play in a real window: the built-in catalog with the fake game's
// add-on pictures, then a game's own catalog from its add-on folder.
TEST_F(ShellWindow, HowToPlayPagesWithPicturesAndAGameCatalog) {
  namespace fs = std::filesystem;
  const basics::testing::TempDir scratch("shell-how-to-game");
  const fs::path game = scratch.path / "how-to-game";
  fs::create_directories(game / "addons");
  fs::copy("../../tools/fake-game/addons", game / "addons", fs::copy_options::recursive);
  load_how_to_play(state->how_to, game);
  state->page = Page::HowToPlay;
  struct Shot {
    std::size_t page;
    const char* name;
  };
  for (const Shot& s : {Shot{0, "how-to-homestead"}, Shot{1, "how-to-start-a-defence"}, Shot{2, "how-to-controls"},
                        Shot{6, "how-to-talents"}}) {
    state->how_to.selected_page = s.page;
    state->how_to.page_changed = true;
    auto shot = draw(10, true);
    ASSERT_TRUE(shot);
    save(*shot, s.name);
    expect_rich(*shot);
  }
  // The page list's buttons carry the tabs; every picture of these pages was
  // found and decoded (the cache holds no failures).
  for (std::string_view tab : {"Your homestead", "Start a defence", "Controls", "Play together", "Next", "Previous"})
    EXPECT_NE(widget(tab), nullptr) << tab;
  ASSERT_FALSE(state->how_to.picture_cache.empty());
  for (const auto& [key, texture] : state->how_to.picture_cache) EXPECT_TRUE(texture) << key.second;

  // A game catalog in a later add-on folder: its one page is shown.
  fs::create_directories(game / "brusk-settings/AddOns/BruskMenu/Catalogs");
  std::ofstream(game / "brusk-settings/AddOns/BruskMenu/Catalogs/how-to-play.json") << R"({
    "title": "Guide", "footer": "From the game's own catalog.",
    "groups": [{"name": "Game notes", "pages": [{"tab": "Harvest", "icon": "Textures/Marks/star.tga",
      "lead": "Bring in the **harvest** before the frost. Press [F] at a field.",
      "sections": [{"heading": "Fields", "icon": "Textures/HomewardStone.tga", "bullets": ["! Frost ruins what is left.", "Sell grain at the **mill**."]},
                   {"heading": "Keys", "icon": "Textures/Controls/keybinds.tga", "keys": [["F", "Reap"], ["Shift F", "Reap all"], ["1 - 3", "Seeds"]]}],
      "callout": {"icon": "Textures/Marks/coin.tga", "title": "Market day", "text": "Prices are best at **dawn**."}}]}]})";
  load_how_to_play(state->how_to, game);
  EXPECT_EQ(state->how_to.selected_page, 0u);  // kept inside the one page
  auto shot = draw(10, true);
  ASSERT_TRUE(shot);
  save(*shot, "how-to-game-catalog");
  expect_rich(*shot);
  EXPECT_NE(widget("Harvest"), nullptr);
  EXPECT_EQ(widget("Your homestead"), nullptr);
}

}  // namespace
}  // namespace brusk::shell
