// Meet the classes in a headless toolkit context, driven by pointer and
// keys: opening a class from the wall, the switcher and Back, Escape, the
// rows and their preview, the talent tabs, the 3D view with its Day/Night
// choice and the host's answers, and a room too small for the page.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <imgui_internal.h>

#include "look/fonts.h"
#include "look/kit.h"
#include "shell/shell.h"
#include "shell/tests/test_host.h"

namespace brusk::shell {
namespace {

class ClassesHeadless : public ::testing::Test, protected testing::HeadlessShell {
 protected:
  void SetUp() override {
    open({1252, 760});
    // The page's frames and caps come from the real kit.
    state = std::make_unique<ShellState>(look::load_look_kit(*ctx));
    host.kit = &state->look_kit;
    state->page = Page::MeetTheClasses;
  }

  // The pointer rests off the page unless a test puts it somewhere.
  void frame(ImVec2 mouse = {2, 700}, bool down = false) { HeadlessShell::frame(mouse, down); }
  void click(ImVec2 at) {
    for (bool down : {false, false, true, false}) frame(at, down);
  }
  void click_widget(std::string_view label) {
    frame();
    frame();
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    click(w->rect.center());
  }
  void hover_widget(std::string_view label) {
    frame();
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    const ImVec2 at = w->rect.center();
    frame(at);
    frame(at);
  }
  void escape() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.KeyMap[ImGuiKey_Escape] < 0) io.KeyMap[ImGuiKey_Escape] = 27;
    bool* key = &io.KeysDown[io.KeyMap[ImGuiKey_Escape]];
    *key = true;
    frame();
    *key = false;
  }
};

TEST_F(ClassesHeadless, WallOpensAClassAndEscapeOrBackBringsItBack) {
  ClassesPage& page = state->classes;
  frame();
  for (std::string_view name : {"Warrior", "Hunter", "Rogue", "Priest", "Mage"}) EXPECT_NE(widget(name), nullptr);
  EXPECT_TRUE(page.idle_panels[0].has_value());
  hover_widget("Rogue");
  ASSERT_TRUE(page.hero_panel);
  EXPECT_EQ(page.hero_class, 2u);
  hover_widget("Mage");
  EXPECT_EQ(page.hero_class, 4u);  // the hero clip follows the pointer
  const ImVec2 hunter = widget("Hunter")->rect.center();
  for (bool down : {false, true}) frame(hunter, down);
  frame(hunter, false);  // the click opens the class
  EXPECT_EQ(page.open_class, std::optional<std::size_t>(1));
  EXPECT_FALSE(page.hero_panel);
  EXPECT_EQ(page.chosen_ability, 0u);
  frame();
  for (std::string_view label :
       {"Back", "Meet the Warrior", "Meet the Rogue", "Meet the Priest", "Meet the Mage", "Auto Shot", "Volley"})
    EXPECT_NE(widget(label), nullptr) << label;
  EXPECT_EQ(widget("Meet the Hunter"), nullptr);

  // Escape closes the class and shows the wall in the same frame.
  escape();
  EXPECT_FALSE(page.open_class);
  EXPECT_NE(widget("Warrior"), nullptr);

  // Back does the same from the switcher.
  click_widget("Priest");
  ASSERT_EQ(page.open_class, std::optional<std::size_t>(3));
  click_widget("Back");
  EXPECT_FALSE(page.open_class);
  EXPECT_FALSE(page.ability_clip);
  EXPECT_FALSE(page.hovered_ability);
}

TEST_F(ClassesHeadless, SwitchingKeepsEachClassesTreeAndStartsAtItsFirstAbility) {
  ClassesPage& page = state->classes;
  page.open_class = 0;
  click_widget("Leader");
  EXPECT_EQ(page.chosen_trees[0], 1u);
  click_widget("Charge");
  EXPECT_EQ(page.chosen_ability, 1u);
  page.clip_speed = 1.5f;
  page.clip_paused = true;
  click_widget("Meet the Hunter");
  EXPECT_EQ(page.open_class, std::optional<std::size_t>(1));
  EXPECT_EQ(page.chosen_ability, 0u);
  click_widget("Melee");
  EXPECT_EQ(page.chosen_trees[1], 2u);
  click_widget("Meet the Warrior");
  EXPECT_EQ(page.chosen_trees[0], 1u);  // each class shows its own tree again
  frame();
  const auto* leader = widget("Leader");
  ASSERT_NE(leader, nullptr);
  EXPECT_TRUE(leader->selected);
  escape();
  EXPECT_EQ(page.clip_speed, std::optional<float>(1.5f));  // closing resets nothing else
  EXPECT_TRUE(page.clip_paused);
  EXPECT_EQ(page.chosen_trees[1], 2u);
}

TEST_F(ClassesHeadless, RowsShowTheirClipAndTooltipAndAClickChooses) {
  ClassesPage& page = state->classes;
  page.open_class = 4;
  frame();
  frame();
  EXPECT_EQ(page.clip_ability, std::optional<std::size_t>(0));
  ASSERT_TRUE(page.ability_clip);
  EXPECT_EQ(page.ability_clip->name(), "ability-mage-40104");
  hover_widget("Rime Burst");
  EXPECT_EQ(page.hovered_ability, std::optional<std::size_t>(2));
  frame(widget("Rime Burst")->rect.center());
  EXPECT_EQ(page.clip_ability, std::optional<std::size_t>(2));  // the preview follows the row
  // Leaving the rows goes back to the chosen ability's clip, made anew.
  frame();
  frame();
  EXPECT_FALSE(page.hovered_ability);
  EXPECT_EQ(page.clip_ability, std::optional<std::size_t>(0));
  // Clicking the chosen row changes nothing; another row is chosen.
  click_widget("Fireball");
  const look::LivingPanel* before = page.ability_clip ? &*page.ability_clip : nullptr;
  const std::string name = page.ability_clip ? page.ability_clip->name() : "";
  click_widget("Fireball");
  EXPECT_EQ(page.chosen_ability, 0u);
  ASSERT_TRUE(page.ability_clip);
  EXPECT_EQ(page.ability_clip->name(), name);
  EXPECT_EQ(&*page.ability_clip, before);
  click_widget("Blink");
  EXPECT_EQ(page.chosen_ability, 3u);
  // The tooltips fetch the shared pictures once.
  ASSERT_TRUE(page.tip_icons);
  const auto tips = page.tip_icons;
  EXPECT_EQ(load_tip_icons(page, *ctx), tips);
  EXPECT_EQ(tips->size(), 18u);
}

TEST_F(ClassesHeadless, ViewBlockedTheToggleAndTheHostsAnswers) {
  ClassesPage& page = state->classes;
  page.open_class = 0;
  host.file_problem = "Install the game to use the 3D view.";
  frame();
  frame();
  EXPECT_EQ(page.view_blocked, host.file_problem);
  const auto* view = widget("3D view");
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->enabled);
  hover_widget("3D view");
  EXPECT_NE(widget(*host.file_problem), nullptr);
  click_widget("3D view");
  EXPECT_TRUE(host.cast_requests.empty());
  // The toggle still works.
  click_widget("Day");
  EXPECT_TRUE(page.view_night);
  frame();
  ASSERT_NE(widget("Night"), nullptr);

  host.file_problem.reset();
  host.cast_reply = "first";
  click_widget("3D view");
  ASSERT_EQ(host.cast_requests.size(), 1u);
  EXPECT_EQ(host.cast_requests[0].class_id, "warrior");
  EXPECT_EQ(host.cast_requests[0].light, "dark");
  EXPECT_EQ(host.cast_requests[0].ability_id, 40258u);
  EXPECT_EQ(page.view_message, std::optional<std::string>("first"));
  EXPECT_FALSE(page.view_request);  // taken by the router in the same frame
  click_widget("Night");
  host.cast_reply.reset();
  click_widget("3D view");
  ASSERT_EQ(host.cast_requests.size(), 2u);
  EXPECT_EQ(host.cast_requests[1].light, "day");
  EXPECT_FALSE(page.view_message);  // a new click clears the last answer
}

TEST_F(ClassesHeadless, TooSmallARoomShowsOnlyTheSceneAndFrame) {
  ClassesPage& page = state->classes;
  for (const ImVec2 size : {ImVec2{270, 600}, ImVec2{600, 250}}) {
    ctx->begin_headless_frame(time += 0.02, {2, 2}, false);
    look::Area area(*ctx);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1252, 760});
    ImGui::Begin("classes-small", nullptr, ImGuiWindowFlags_NoDecoration);
    class_page(page, area, state->look_kit, Rect::from_min_size({10, 10}, size), 0);
    ImGui::End();
    ctx->end_frame();
    EXPECT_EQ(widget("Back"), nullptr) << size.x;
    EXPECT_EQ(widget("Cleaving Arc"), nullptr) << size.x;
  }
}

TEST_F(ClassesHeadless, BorderPicturesDecodeOnce) {
  ClassesPage& page = state->classes;
  const look::Texture a = spec_border_texture(page, *ctx, 2, 1, true);
  ASSERT_TRUE(a);
  EXPECT_EQ(spec_border_texture(page, *ctx, 2, 1, true), a);
  EXPECT_NE(spec_border_texture(page, *ctx, 2, 1, false), a);
  EXPECT_EQ(page.tab_borders.size(), 2u);
  // A slot that failed stays failed.
  page.tab_borders[{3, 0, false}] = nullptr;
  EXPECT_FALSE(spec_border_texture(page, *ctx, 3, 0, false));
}

// Away from the page, its pictures and clips go back (the memory store
// forgets a texture when its last handle goes); they come back with the
// page, and the open class and the chosen ability stay.
TEST_F(ClassesHeadless, PicturesAndClipsGoBackWhileThePageIsNotShown) {
  ClassesPage& page = state->classes;
  const std::size_t before = ctx->textures().live_count();
  frame();
  frame();
  ASSERT_TRUE(page.idle_panels[0].has_value());
  ASSERT_TRUE(page.class_textures[0].tried);
  click_widget("Hunter");
  click_widget("Volley");
  frame();
  const std::size_t chosen = page.chosen_ability;
  const std::size_t on_page = ctx->textures().live_count();
  ASSERT_GT(on_page, before + 10);

  state->page = Page::Home;
  frame();
  frame();
  EXPECT_FALSE(page.class_textures[1].tried);
  EXPECT_FALSE(page.ability_clip.has_value());
  EXPECT_FALSE(page.torch_pictures.has_value());
  for (const auto& idle : page.idle_panels) EXPECT_FALSE(idle.has_value());
  EXPECT_LT(ctx->textures().live_count() + 10, on_page);
  EXPECT_EQ(page.open_class, std::optional<std::size_t>(1));
  EXPECT_EQ(page.chosen_ability, chosen);

  state->page = Page::MeetTheClasses;
  frame();
  frame();
  EXPECT_TRUE(page.class_textures[1].tried);
  EXPECT_NE(widget("Volley"), nullptr);
  EXPECT_EQ(page.chosen_ability, chosen);
}

// The program file's clip is copied once for the panels that play it, and
// the copy goes with them when the page is left.
TEST_F(ClassesHeadless, AClipsCopyIsSharedAndGoesWithThePage) {
  ClassesPage& page = state->classes;
  frame();
  frame();
  ASSERT_TRUE(page.idle_panels[0].has_value());
  const std::weak_ptr<const look::CustomClip> idle = page.idle_panels[0]->custom;
  ASSERT_FALSE(idle.expired());
  EXPECT_EQ(class_clip(0, false), idle.lock());
  EXPECT_NE(class_clip(0, true), idle.lock());

  state->page = Page::Home;
  frame();
  frame();
  // A decoder still ending holds it a moment longer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!idle.expired() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(idle.expired());
}

}  // namespace
}  // namespace brusk::shell
