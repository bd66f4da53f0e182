// The whole window in a headless toolkit context, driven by pointer input:
// tabs, the More pages list, the account menu and notices, the caption
// buttons and drag bar, the column's fold and rail, signing in, the theme
// button, posts and the card hover.
#include <gtest/gtest.h>

#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "brusk-news/news_feed.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "shell/shell.h"
#include "shell/tests/test_host.h"
#include "shell/top_bar.h"

namespace brusk::shell {
namespace {

class Headless : public ::testing::Test, protected testing::HeadlessShell {
 protected:
  void SetUp() override { open({1252, 760}); }

  void click(ImVec2 at) {
    for (bool down : {false, false, true, false}) frame(at, down);
  }

  // The widget with the label whose middle lies in `within`.
  const look::WidgetRecord* widget_in(std::string_view label, look::Rect within) const {
    for (const auto& r : ctx->widgets())
      if (r.label == label && within.contains(r.rect.center())) return &r;
    return nullptr;
  }

  void click_widget(std::string_view label) {
    frame();
    frame();  // sizes measured last frame settle
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    click(w->rect.center());
  }
};

TEST_F(Headless, TabsAndTheMorePagesList) {
  host.account_name = "Thandrel Ashveil of the Long Moor Road";  // a wide account button
  click_widget("Patch Notes");
  EXPECT_EQ(state->page, Page::PatchNotes);
  // Meet Zarnet does not fit beside the right-hand group: it is in the list.
  frame();
  EXPECT_EQ(widget("Meet Zarnet"), nullptr);
  click_widget("\xC2\xBB");
  EXPECT_TRUE(state->more_pages_open);
  click_widget("Meet Zarnet");
  EXPECT_EQ(state->page, Page::MeetZarnet);
  EXPECT_FALSE(state->more_pages_open);
  // A click elsewhere closes the list.
  click_widget("\xC2\xBB");
  ASSERT_TRUE(state->more_pages_open);
  click({600, 400});
  EXPECT_FALSE(state->more_pages_open);
}

// Narrowing the window: all seven tabs with their titles, then only the
// current one's title and the others as their pictures, then all pictures,
// and only then the last tabs into the More pages list, which shows them
// with their pictures.
TEST_F(Headless, TabsFoldToTheirPicturesBeforeAnyGoesIntoTheMoreList) {
  struct Seen {
    int titled = 0, pictured = 0, on_bar = 0;
    bool more = false;
  };
  const auto look_at = [&](float width) {
    open({width, 760});
    ctx->set_record_texts(true);
    load_shell_pictures(*ctx, *state);
    state->page = Page::HowToPlay;
    frame();
    frame();
    frame();  // sizes measured last frame settle
    Seen seen;
    for (std::size_t i = 0; i < kTabTitles.size(); ++i) {
      const auto* tab = widget(kTabTitles[i]);
      if (!tab || tab->rect.max.y > 100) continue;  // not on the bar
      ++seen.on_bar;
      const std::string picture = "shell-tab-" + std::string(std::array<std::string_view, 7>{
          "home", "patch-notes", "how-to-play", "games", "trading-post", "classes", "developer"}[i]);
      const auto inside = [&](const look::Rect& r) { return tab->rect.contains(r.center()); };
      seen.pictured += std::ranges::any_of(ctx->pictures(), [&](const auto& p) { return p.name == picture && inside(p.rect); });
      seen.titled += std::ranges::any_of(ctx->texts(), [&](const auto& t) { return t.text == kTabTitles[i] && inside(t.rect); });
    }
    // The bar's More button (the column's fold button reads the same).
    for (const auto& r : ctx->widgets())
      if (r.label == "\xC2\xBB" && r.rect.max.y < 100) seen.more = true;
    return seen;
  };
  // While pictures fit, no tab goes into the list: titles fold first (at
  // 1252 only How to Play keeps its title).
  struct Width {
    float width;
    int titled;
  };
  for (const Width& c : {Width{1900, 7}, Width{1252, 1}, Width{950, 0}}) {
    SCOPED_TRACE(c.width);
    const Seen seen = look_at(c.width);
    EXPECT_EQ(seen.on_bar, 7);
    EXPECT_EQ(seen.titled, c.titled);
    EXPECT_EQ(seen.pictured, 7);
    EXPECT_FALSE(seen.more);
  }
  const Seen narrow = look_at(800);
  EXPECT_TRUE(narrow.more);
  EXPECT_GT(narrow.on_bar, 0);
  EXPECT_LT(narrow.on_bar, 7);
  EXPECT_EQ(narrow.pictured, narrow.on_bar);

  // The list names the hidden tabs with their pictures beside the titles.
  for (const auto& r : ctx->widgets())
    if (r.label == "\xC2\xBB" && r.rect.max.y < 100) click(r.rect.center());
  ASSERT_TRUE(state->more_pages_open);
  frame();
  const auto* zarnet = widget("Meet Zarnet");
  ASSERT_NE(zarnet, nullptr);
  EXPECT_GT(zarnet->rect.min.y, 60) << "in the list under the bar";
  bool pictured = false;
  for (const auto& p : ctx->pictures())
    if (p.name == "shell-tab-developer" && zarnet->rect.contains(p.rect.center())) pictured = true;
  EXPECT_TRUE(pictured);
}

// The Welcome card with a short text: over its title the text shows, and
// anywhere else on the card what a click does, inside the window.
TEST_F(Headless, TheWelcomeCardTellsWhatAClickDoesAwayFromItsTitle) {
  ctx->set_record_texts(true);
  const news::NewsItem welcome = state->news_items[0];
  ASSERT_FALSE(welcome.text.empty());
  ASSERT_TRUE(welcome.link && welcome.link->starts_with("https://"));
  const FrameLayout f = frame_layout({{14, 14}, {1238, 746}}, {});
  const auto hover_text_at = [&](ImVec2 at) {
    for (int i = 0; i < 4; ++i) frame(at);
    std::map<std::string, look::Rect> shown;
    for (const auto& w : ctx->widgets())
      if (w.role == look::WidgetRole::Label && w.hovered) shown[w.label] = w.rect;
    return shown;
  };
  const auto away = hover_text_at({f.hero.center().x + 200, f.hero.min.y + 60});
  ASSERT_TRUE(away.contains("Opens in your browser"));
  const look::Rect tip = away.at("Opens in your browser");
  EXPECT_GE(tip.min.x, 0);
  EXPECT_GE(tip.min.y, 0);
  EXPECT_LE(tip.max.x, 1252);
  EXPECT_LE(tip.max.y, 760);
  EXPECT_FALSE(away.contains(welcome.text));

  std::optional<look::Rect> title;
  for (const auto& t : ctx->texts())
    if (t.text == welcome.title) title = t.rect;
  ASSERT_TRUE(title);
  const auto over_title = hover_text_at(title->center());
  EXPECT_TRUE(over_title.contains(welcome.text));
  EXPECT_FALSE(over_title.contains("Opens in your browser"));

  // A post without a link tells that a click reads it.
  state->news_items[0].link.reset();
  state->news_items[0].body = "The whole of it.";
  EXPECT_TRUE(hover_text_at({f.hero.center().x + 200, f.hero.min.y + 60}).contains("Read the whole post"));
}

TEST_F(Headless, AccountMenuNoticesAndSignOut) {
  host.notices.assign(10, TopBarNotice{"Besk wants to be friends.", TopBarNotice::FriendRequest});
  click_widget("Account");
  EXPECT_TRUE(state->account_menu_open);
  // Clicking the account button again closes it (not a click outside).
  click_widget("Account");
  EXPECT_FALSE(state->account_menu_open);
  click_widget("Account");
  click_widget("Notices (10)");
  EXPECT_FALSE(state->account_menu_open);
  EXPECT_TRUE(state->notices_open);
  click({600, 500});
  EXPECT_FALSE(state->notices_open);

  click_widget("Account");
  click_widget("Settings");
  EXPECT_EQ(host.calls["toggle_settings"], 1);
  EXPECT_FALSE(state->account_menu_open);

  click_widget("Account");
  click_widget("Sign out");
  EXPECT_EQ(host.calls["sign_out"], 1);
  frame();
  EXPECT_EQ(widget("Account"), nullptr);
  click_widget("Create account");
  EXPECT_EQ(host.calls["reopen_sign_in"], 1);
  // The sign-in screen now covers the window and the drop-downs are closed.
  EXPECT_FALSE(host.visible);
  state->account_menu_open = true;
  state->theme_window_open = true;
  frame();
  EXPECT_FALSE(state->account_menu_open);
  EXPECT_TRUE(state->theme_window_open);  // kept for when the launcher returns
  EXPECT_GT(host.calls["sign_in_form_panel"], 0);
  EXPECT_EQ(host.calls["chat_panel"] > 0, true);
  const int pages_before = host.calls["play_screen_method"];
  frame();
  EXPECT_EQ(host.calls["play_screen_method"], pages_before);  // no pages behind the sign-in screen
}

TEST_F(Headless, SignInScreenReachesTheHostThroughTheAdapter) {
  host.visible = false;
  // The top row's caption buttons and the strip along the top command the
  // window; the card's close button goes back to the launcher.
  click_widget("Minimize");
  EXPECT_EQ(host.window.commands, std::vector<std::string>{"minimise"});
  host.window.commands.clear();
  const ImVec2 strip{700, 30};  // right of the card, left of the top row
  frame(strip, false);
  frame(strip, true);
  frame({strip.x + 30, strip.y + 5}, true);
  frame({strip.x + 30, strip.y + 5}, false);
  ASSERT_FALSE(host.window.commands.empty());
  EXPECT_EQ(host.window.commands.front(), "move");
  EXPECT_EQ(host.calls["close_sign_in"], 0);
  click_widget("x");
  EXPECT_EQ(host.calls["close_sign_in"], 1);
  EXPECT_TRUE(host.visible);
}

TEST_F(Headless, CaptionButtonsAndDragBar) {
  click_widget("Maximize");
  click_widget("Restore");
  click_widget("Minimize");
  click_widget("Close");
  const std::vector<std::string> expected = {"maximise", "restore", "minimise", "close"};
  EXPECT_EQ(host.window.commands, expected);

  host.window.commands.clear();
  // A double click on the top bar's free span maximises; a drag moves.
  frame();
  // The top bar's upper band, above its buttons.
  const ImVec2 free_span{600, 17};
  for (bool down : {false, true, false, true, false}) frame(free_span, down);
  EXPECT_EQ(host.window.commands, std::vector<std::string>{"maximise"});
  host.window.commands.clear();
  frame(free_span, true);
  frame({free_span.x + 40, free_span.y + 10}, true);
  frame({free_span.x + 40, free_span.y + 10}, false);
  ASSERT_FALSE(host.window.commands.empty());
  EXPECT_EQ(host.window.commands.front(), "move");

  // Maximised: no resize grips, the middle button restores.
  host.window.is_maximised = true;
  host.window.commands.clear();
  for (bool down : {false, true, false}) frame({2, 300}, down);
  EXPECT_TRUE(host.window.commands.empty());
  host.window.is_maximised = false;
  for (bool down : {false, true, false}) frame({2, 300}, down);
  EXPECT_EQ(host.window.commands, std::vector<std::string>{"resize 2"});  // west edge
}

TEST_F(Headless, ColumnFoldsToTheRailAndOpensAgain) {
  const look::Rect column{{900, 100}, {1252, 760}};
  auto click_in_column = [&](std::string_view label) {
    frame();
    frame();
    const auto* w = widget_in(label, column);
    ASSERT_NE(w, nullptr) << label;
    click(w->rect.center());
  };
  click_in_column("\xC2\xBB");
  EXPECT_FALSE(state->column_open);
  const int drawn = host.calls["ensure_social_workers"];
  frame();
  EXPECT_EQ(host.calls["ensure_social_workers"], drawn);  // only while open
  click_in_column("Friends");
  EXPECT_TRUE(state->column_open);
  click_in_column("\xC2\xBB");
  click_in_column("\xC2\xAB");
  EXPECT_TRUE(state->column_open);
}

TEST_F(Headless, ThemeButtonTogglesTheWindowAndSavesOnClose) {
  click_widget("Theme: backdrop and dust colours, profiles and share codes");
  EXPECT_TRUE(state->theme_window_open);
  ASSERT_TRUE(state->theme_button_rect.has_value());
  state->theme.unsaved = true;  // no launcher folder: saving writes nothing
  click_widget("Close the theme window");
  EXPECT_FALSE(state->theme_window_open);
  EXPECT_FALSE(state->theme.unsaved);
}

TEST_F(Headless, ThemeWindowDragsWithinTheScreenAndRemembersItsPlace) {
  const auto folder = std::filesystem::temp_directory_path() / ("shell-theme-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  state->launcher_folder = folder;
  state->theme_window_open = true;
  frame();
  frame();
  const auto* close = widget("Close the theme window");
  ASSERT_NE(close, nullptr);
  // The title row left of the close button is the drag strip.
  const ImVec2 grab{close->rect.min.x - 60, close->rect.center().y};
  frame(grab, false);
  frame(grab, true);
  frame({grab.x - 5000, grab.y + 40}, true);  // far past the left edge
  frame({grab.x - 5000, grab.y + 40}, false);
  frame();
  EXPECT_TRUE(state->theme_window.position_set);
  EXPECT_FLOAT_EQ(state->theme_window.x, 0);  // stopped at the screen's edge
  std::ifstream in(folder / "launcher-theme-window.txt");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "0 " + std::to_string(int(std::lround(state->theme_window.y))) + "\n");

  // Escape closes it only with the pointer over it.
  ImGuiIO& io = ImGui::GetIO();
  if (io.KeyMap[ImGuiKey_Escape] < 0) io.KeyMap[ImGuiKey_Escape] = 27;
  bool* escape = &io.KeysDown[io.KeyMap[ImGuiKey_Escape]];
  const ImVec2 outside{1100, 700}, inside{40, state->theme_window.y + 80};
  frame(outside);
  *escape = true;
  frame(outside);
  *escape = false;
  EXPECT_TRUE(state->theme_window_open);
  frame(inside);
  *escape = true;
  frame(inside);
  *escape = false;
  EXPECT_FALSE(state->theme_window_open);
  std::filesystem::remove_all(folder);
}

TEST_F(Headless, PostsOpenFromCardsAndCloseWhenTheirItemGoes) {
  news::NewsItem post = news::make_news_item("spring", "Update", "Spring", "", std::nullopt);
  post.body = "Words.";
  state->news_items.insert(state->news_items.begin(), post);
  frame();
  frame();
  const FrameLayout f = frame_layout({{14, 14}, {1238, 746}}, {});
  click(f.hero.center());
  ASSERT_EQ(state->open_post, std::optional<std::string>("spring"));
  frame();
  EXPECT_NE(widget("Back"), nullptr);
  const int cards_before = host.calls["chat_panel"];
  state->news_items.erase(state->news_items.begin());
  frame();
  EXPECT_FALSE(state->open_post.has_value());
  EXPECT_GT(host.calls["chat_panel"], cards_before);  // the cards came back in the same frame

  // A link that is not an https address is not offered: the card falls
  // back to opening its post.
  state->news_items[0].body = "Has a body";
  state->news_items[0].link = "http://example.invalid/";
  click(f.hero.center());
  EXPECT_EQ(state->open_post, std::optional<std::string>(state->news_items[0].id));
}

TEST_F(Headless, CardHoverFollowsThePointerAndFades) {
  const FrameLayout f = frame_layout({{14, 14}, {1238, 746}}, {});
  for (int i = 0; i < 3; ++i) frame(f.tile.center());
  EXPECT_EQ(state->hover_target, std::optional<int>(1));
  EXPECT_GT(state->hover_levels[1], 0);
  // Pressed on the tile and dragged onto the chat: the tile stays lit.
  frame(f.tile.center(), true);
  frame(f.chat.center(), true);
  EXPECT_EQ(state->hover_target, std::optional<int>(1));
  frame(f.chat.center(), false);
  frame(f.chat.center(), false);
  EXPECT_EQ(state->hover_target, std::optional<int>(2));
  state->account_menu_open = true;
  frame(f.chat.center());
  EXPECT_FALSE(state->hover_target.has_value());
  state->account_menu_open = false;
  // Away from Home no card is a candidate.
  state->page = Page::PatchNotes;
  frame(f.hero.center());
  EXPECT_FALSE(state->hover_target.has_value());
}

TEST_F(Headless, ReleasePlaqueAndLaterPages) {
  host.label.reset();
  frame();
  state->page = Page::MeetTheClasses;
  frame();
  EXPECT_EQ(host.calls["start_file_problem"], 1);
  state->page = Page::MiniGames;
  frame();
  EXPECT_EQ(host.calls["mini_games_page"], 1);
  state->page = Page::TradingPost;
  frame();
  EXPECT_EQ(host.calls["trading_post_page"], 1);
  EXPECT_GT(host.calls["chat_composer"], 0);
  state->page = Page::HowToPlay;
  state->how_to.catalog.groups = {{"Basics", std::vector<ui_catalogs::HowToPage>(3)}};
  auto& pages = state->how_to.catalog.groups[0].pages;
  pages[0].tab = "Moving";
  pages[1].tab = "Fighting";
  pages[2].tab = "Trading";
  state->how_to.selected_page = 2;
  click_widget("Next");
  EXPECT_EQ(state->how_to.selected_page, 0u);
  click_widget("Previous");
  EXPECT_EQ(state->how_to.selected_page, 2u);
}

}  // namespace
}  // namespace brusk::shell
