// The Steam account chooser: its panel driven headless (Enter, a pick with
// the drop-down, the list in order), and the real window under Xvfb closed
// by Enter and by its close request.
#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/steam_chooser.h"
#include "brusk-basics/testing/temp_folder.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {
namespace {

class ChooserPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = look::UiContext::headless({kSteamChooserWidth, kSteamChooserHeight});
    chooser = create_steam_tool_app(*ctx, 1.0f, {"100", "1000", "200", "31", "99"}, choice);
  }
  // One frame with the pointer at `at`, its button down or not.
  bool frame(ImVec2 at, bool down, bool enter = false) {
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, at, down);
    look::Area area(*ctx);
    const bool confirmed = steam_chooser_frame(area, kit, chooser, enter);
    ctx->end_frame();
    return confirmed;
  }
  bool click(ImVec2 at) {
    bool confirmed = frame(at, false);
    confirmed |= frame(at, true);
    confirmed |= frame(at, false);
    return confirmed;
  }
  std::optional<look::WidgetRecord> widget(std::string_view label) const {
    for (const auto& w : ctx->widgets()) {
      if (w.label == label) return w;
    }
    return std::nullopt;
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& w : ctx->widgets()) out.push_back(w.label);
    return out;
  }

  std::unique_ptr<look::UiContext> ctx;
  look::LookKit kit;  // no textures: the plain fallbacks
  std::shared_ptr<ChosenAccount> choice = std::make_shared<ChosenAccount>();
  SteamAccountChooser chooser;
  double time = 0;
};

TEST_F(ChooserPanel, EnterAtOnceChoosesTheFirstAccount) {
  EXPECT_FALSE(frame({-1, -1}, false));
  // Prompt, closed drop-down showing the first label, button: top to bottom.
  EXPECT_EQ(labels(), (std::vector<std::string>{"Select your local Steam account ID:", "Steam account ID", "Add KBT"}));
  const auto prompt = widget("Select your local Steam account ID:");
  const auto list = widget("Steam account ID");
  const auto button = widget("Add KBT");
  ASSERT_TRUE(prompt && list && button);
  EXPECT_LT(prompt->rect.max.y, list->rect.min.y);
  EXPECT_LT(list->rect.max.y, button->rect.min.y);
  EXPECT_NEAR(list->rect.max.x, kSteamChooserWidth - 8, 1);  // as wide as the panel allows
  EXPECT_LE(button->rect.max.y, kSteamChooserHeight);
  EXPECT_EQ(choice->read().value(), std::nullopt);

  EXPECT_TRUE(frame({-1, -1}, false, /*enter=*/true));
  EXPECT_EQ(choice->read().value(), 0u);
}

TEST_F(ChooserPanel, APickThenTheButtonChoosesIt) {
  frame({-1, -1}, false);
  const ImVec2 list = widget("Steam account ID")->rect.center();
  EXPECT_FALSE(click(list));
  frame(list, false);
  // Opened: every label in order, the selected one marked.
  std::vector<std::string> shown;
  for (const auto& w : ctx->widgets()) {
    if (w.label != "Steam account ID" && w.label != "Add KBT" && !w.label.starts_with("Select")) {
      shown.push_back(w.label);
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"100", "1000", "200", "31", "99"}));
  EXPECT_TRUE(widget("100")->selected);
  EXPECT_FALSE(widget("200")->selected);

  // Choosing an entry does not confirm.
  EXPECT_FALSE(click(widget("200")->rect.center()));
  EXPECT_EQ(chooser.selected, 2u);
  EXPECT_EQ(choice->read().value(), std::nullopt);
  frame({-1, -1}, false);
  EXPECT_FALSE(widget("200").has_value());  // the list closed again

  EXPECT_TRUE(click(widget("Add KBT")->rect.center()));
  EXPECT_EQ(choice->read().value(), 2u);
}

// Account names are folder names, so a long one is a few hundred digits;
// the panel still keeps any length to what its window shows.
TEST_F(ChooserPanel, LongAccountNamesAreCutAndTheListStaysDrawable) {
  const std::string unbroken(100'000, '7');
  std::string words;
  while (words.size() + 5 <= 100'000) words += "1234 ";
  chooser = create_steam_tool_app(*ctx, 1.0f, {unbroken, words, "31"}, choice);
  int most = 0;
  const auto drawn = [&](ImVec2 at, bool down) {
    frame(at, down);
    const ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; data && i < data->CmdListsCount; ++i) most = std::max(most, data->CmdLists[i]->VtxBuffer.Size);
  };
  drawn({-1, -1}, false);
  const ImVec2 list = widget("Steam account ID")->rect.center();
  for (bool down : {false, true, false, false}) drawn(list, down);
  // Every account is listed under its name as cut, the list inside the
  // window, and no frame near the toolkit's 16-bit vertex limit.
  const std::string cut_unbroken(look::ShownText(unbroken).view()), cut_words(look::ShownText(words).view());
  ASSERT_TRUE(widget(cut_unbroken) && widget(cut_words) && widget("31")) << labels().size();
  EXPECT_TRUE(cut_unbroken.ends_with("\xE2\x80\xA6"));
  EXPECT_LE(widget(cut_words)->rect.max.x, kSteamChooserWidth + 1);
  EXPECT_LT(most, 1 << 14);
  // The long one is picked like any other.
  drawn(widget(cut_words)->rect.center(), false);
  drawn(widget(cut_words)->rect.center(), true);
  drawn(widget(cut_words)->rect.center(), false);
  EXPECT_EQ(chooser.selected, 1u);
  EXPECT_TRUE(frame({-1, -1}, false, /*enter=*/true));
  EXPECT_EQ(choice->read().value(), 1u);
}

TEST(ChosenAccountSlot, StoresOnceUnlessBroken) {
  ChosenAccount slot;
  EXPECT_EQ(slot.read().value(), std::nullopt);
  slot.store(3);
  EXPECT_EQ(slot.read().value(), 3u);
  slot.mark_broken();
  EXPECT_FALSE(slot.read().has_value());
}

// The real window: SDL input from another thread stands in for the player.
class ChooserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  }
  basics::testing::ScopedEnv software_{"LIBGL_ALWAYS_SOFTWARE", "1"};
  basics::testing::ScopedEnv driver_{"SDL_VIDEODRIVER", std::nullopt};
  // Pushes the event once the chooser's window exists, then waits for the
  // run to end (bounded).
  void run_with(SDL_Event event) {
    std::atomic<bool> done = false;
    std::jthread player([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!done && SDL_WasInit(SDL_INIT_VIDEO) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // Again and again until the window has taken it and closed.
      while (!done && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!done) SDL_PushEvent(&event);
      }
    });
    const auto result = choose_steam_account({"11", "22", "33"}, choice);
    done = true;
    EXPECT_TRUE(result) << result.error();
  }
  std::shared_ptr<ChosenAccount> choice = std::make_shared<ChosenAccount>();
};

TEST_F(ChooserWindow, EnterConfirmsTheFirstAccount) {
  SDL_Event enter{};
  enter.type = SDL_KEYDOWN;
  enter.key.keysym.sym = SDLK_RETURN;
  enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
  enter.key.state = SDL_PRESSED;
  run_with(enter);
  EXPECT_EQ(choice->read().value(), 0u);
}

TEST_F(ChooserWindow, ClosingLeavesTheSlotEmpty) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  run_with(quit);
  EXPECT_EQ(choice->read().value(), std::nullopt);
}

}  // namespace
}  // namespace brusk::app
