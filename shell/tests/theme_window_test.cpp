// The Theme window in a headless toolkit context, driven through the whole
// window with pointer and keys: ready-made swatches, reset, a wheel drag
// that writes the colour files once, the colour code field, profiles saved,
// renamed and deleted, and share codes copied and pasted.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <fstream>

#include "brusk-basics/testing/temp_folder.h"
#include "brusk-color-pick/theme_code.h"
#include "brusk-news/news_feed.h"
#include "look/fonts.h"
#include "shell/shell.h"
#include "shell/tests/test_host.h"
#include "shell/theme_window.h"

namespace brusk::shell {
namespace {

namespace fs = std::filesystem;
using color_pick::Rgb;

// Gives nullopt when the file cannot be opened, so a missing file and an empty one compare
// differently. Binary mode keeps the bytes as written.
std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Mixing in HeadlessShell makes open, frame, widget, ctx, state and host members of each test.
class ThemeWindowBody : public ::testing::Test, protected testing::HeadlessShell {
 protected:
  void SetUp() override {
    // Tall enough that the whole body shows without scrolling.
    open({1252, 1700});
    // Puts the launcher folder and its backdrop file under a temporary folder, so the files the
    // tests read are written there.
    folder = temp.path / "Launcher";
    state->launcher_folder = folder;
    state->theme.backdrop_file = folder / "launcher-backdrop.txt";
    state->theme_window_open = true;
    ImGuiIO& io = ImGui::GetIO();
    // Gives each key the tests press a KeysDown slot at 100 plus its key number. key() sets and
    // clears that slot, so it serves only the keys mapped here.
    for (int k : {ImGuiKey_Enter, ImGuiKey_Backspace, ImGuiKey_A, ImGuiKey_V, ImGuiKey_Tab}) io.KeyMap[k] = 100 + k;
    // The first frames make the window state that window() reads.
    settle();
  }

  void settle() {
    for (int i = 0; i < 4; ++i) frame();
  }

  // Settles first so the record matches the current layout. When the label is missing, the
  // expectation fails with its name and the point -1, -1 is returned.
  ImVec2 centre_of(std::string_view label) {
    settle();
    const auto* w = widget(label);
    EXPECT_NE(w, nullptr) << label;
    return w ? w->rect.center() : ImVec2{-1, -1};
  }
  // Three frames at one spot: the pointer arrives, presses, then releases.
  void click(std::string_view label) {
    const ImVec2 at = centre_of(label);
    for (bool down : {false, true, false}) frame(at, down);
  }
  // One frame with the key held, and Ctrl too when asked, then one frame with both released.
  void key(ImGuiKey key, bool ctrl = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeysDown[io.KeyMap[key]] = true;
    frame();
    io.KeysDown[io.KeyMap[key]] = false;
    io.KeyCtrl = false;
    frame();
  }
  // Queued characters reach the focused field on the following frame.
  void type(const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame();
  }
  // Clicks a text field, selects all it holds and types over it.
  void retype(std::string_view field, const char* text) {
    click(field);
    key(ImGuiKey_A, true);
    type(text);
  }

  // Only valid while the theme window state exists; closing the window clears it.
  ThemeWindowState& window() { return *state->theme.window; }

  basics::testing::TempDir temp;
  fs::path folder;
};

TEST_F(ThemeWindowBody, SwatchesKeepTheDustAndResetGivesTheLaunchersOwn) {
  ASSERT_TRUE(state->theme.window.has_value());  // made on the first open frame
  click("Frostguard");
  // 65, 128, 167 is #4180a7 in hex, the text that the picker and the file show.
  EXPECT_EQ(state->theme.backdrop, (Rgb{65, 128, 167}));
  EXPECT_EQ(state->theme.dust, color_pick::kLauncherDust);
  EXPECT_EQ(window().backdrop_picker.hex, "#4180a7");  // the pickers follow
  settle();
  // The colour files hold the lowercase code alone, with no newline.
  EXPECT_EQ(read_file(folder / "launcher-backdrop.txt"), "#4180a7");
  EXPECT_EQ(read_file(folder / "launcher-dust.txt"), "#d5ad61");

  click("Reset theme to default");
  EXPECT_EQ(state->theme.current(), color_pick::kLauncherTheme);
  settle();
  EXPECT_EQ(read_file(folder / "launcher-backdrop.txt"), "#423d32");
}

TEST_F(ThemeWindowBody, AWheelDragChangesEveryFrameAndWritesOnceWhenReleased) {
  settle();
  const auto* wheel = widget("backdrop colour wheel");
  ASSERT_NE(wheel, nullptr);
  // The wheel's centre sits 90 in from its corner, the same as the centre given to
  // colour_wheel_mesh, so 45 to the right reads as half saturation.
  const ImVec2 centre{wheel->rect.min.x + 90, wheel->rect.min.y + 90};
  frame({centre.x + 45, centre.y}, false);
  // Pressing at that point picks at once; hue 0 lies to the right.
  frame({centre.x + 45, centre.y}, true);
  EXPECT_NEAR(window().backdrop_picker.hue, 0, 1e-5);
  EXPECT_NEAR(window().backdrop_picker.saturation, 0.5f, 1e-5);
  const Rgb first = state->theme.backdrop;
  EXPECT_NE(first, color_pick::kLauncherBackdrop);
  // Held and dragged far outside the wheel: the angle at full strength.
  frame({centre.x, centre.y - 200}, true);
  frame({centre.x, centre.y - 200}, true);
  // Screen y grows downward, so 200 above the centre is wheel_pick(0, 200): a quarter turn, with
  // saturation held at 1 beyond the edge.
  EXPECT_NEAR(window().backdrop_picker.hue, 0.25f, 1e-5);
  EXPECT_FLOAT_EQ(window().backdrop_picker.saturation, 1);
  EXPECT_NE(state->theme.backdrop, first);
  // The change is marked unsaved while the button stays down.
  EXPECT_TRUE(state->theme.unsaved);
  EXPECT_FALSE(fs::exists(folder / "launcher-backdrop.txt"));  // nothing written while held
  // Releasing saves: unsaved is cleared and the file holds colour_file_text of the new backdrop.
  frame({centre.x, centre.y - 200}, false);
  EXPECT_FALSE(state->theme.unsaved);
  EXPECT_EQ(read_file(folder / "launcher-backdrop.txt"), news::colour_file_text(state->theme.backdrop));
  // Written once: frames without a change write nothing more.
  fs::remove(folder / "launcher-backdrop.txt");
  settle();
  EXPECT_FALSE(fs::exists(folder / "launcher-backdrop.txt"));
}

TEST_F(ThemeWindowBody, TheColourCodeFieldAndTheBrightnessSlider) {
  retype("dust hex code", "#4dbaff");
  // 77, 186, 255 is #4dbaff; only the dust changes.
  EXPECT_EQ(state->theme.dust, (Rgb{77, 186, 255}));
  EXPECT_EQ(state->theme.backdrop, color_pick::kLauncherBackdrop);
  // An unreadable code changes nothing and goes when the field is left.
  retype("dust hex code", "zz");
  EXPECT_EQ(window().dust_picker.hex, "zz");
  // Clicking elsewhere leaves the field, and Frostguard keeps the dust, so the field shows the
  // dust in force again.
  click("Frostguard");
  EXPECT_EQ(window().dust_picker.hex, "#4dbaff");
  EXPECT_EQ(state->theme.dust, (Rgb{77, 186, 255}));

  const auto* slider = widget("backdrop brightness");
  ASSERT_NE(slider, nullptr);
  // The slider's left edge gives 0 %.
  const ImVec2 left{slider->rect.min.x, slider->rect.center().y};
  for (bool down : {false, true, false}) frame(left, down);
  EXPECT_EQ(state->theme.backdrop, (Rgb{0, 0, 0}));  // 0 % is black
  EXPECT_EQ(state->theme.dust, (Rgb{77, 186, 255}));
}

TEST_F(ThemeWindowBody, ProfilesSavedRenamedAndDeleted) {
  click("Save as profile");
  // With no name, nothing is saved and the status asks for one.
  EXPECT_EQ(window().status->text, color_pick::kTypeAName);
  EXPECT_TRUE(state->theme.profiles.empty());

  click("Frostguard");
  retype("Profile name", "Dusk");
  click("Save as profile");
  ASSERT_EQ(state->theme.profiles.size(), 1u);
  EXPECT_EQ(state->theme.profiles[0], (color_pick::ThemeProfile{"Dusk", {{65, 128, 167}, color_pick::kLauncherDust}}));
  EXPECT_EQ(window().status->text, "Saved \"Dusk\".");
  // A successful save empties the name field.
  EXPECT_EQ(window().profile_name, "");
  // One line per profile: its name, a tab, its share code and a newline.
  EXPECT_EQ(read_file(folder / "launcher-theme-profiles.txt"), "Dusk\tBRUSK-THEME-1:Yj00MTgwYTc7ZD1kNWFkNjE\n");

  click("Reset theme to default");
  // Each profile row's buttons are labelled with the profile's name.
  click("Load Dusk");
  EXPECT_EQ(state->theme.backdrop, (Rgb{65, 128, 167}));

  click("Rename Dusk");
  ASSERT_TRUE(window().rename.has_value());
  EXPECT_EQ(window().rename->name, "Dusk");
  retype("New name", "Evening");
  // Enter commits the rename and closes the rename row.
  key(ImGuiKey_Enter);
  EXPECT_FALSE(window().rename.has_value());
  EXPECT_EQ(state->theme.profiles[0].name, "Evening");
  EXPECT_EQ(read_file(folder / "launcher-theme-profiles.txt"), "Evening\tBRUSK-THEME-1:Yj00MTgwYTc7ZD1kNWFkNjE\n");

  click("Delete Evening");
  EXPECT_TRUE(state->theme.profiles.empty());
  // Deleting the last profile leaves the file empty rather than removing it.
  EXPECT_EQ(read_file(folder / "launcher-theme-profiles.txt"), "");
  EXPECT_EQ(state->theme.backdrop, (Rgb{65, 128, 167}));  // the theme showing stays
}

TEST_F(ThemeWindowBody, ShareCodesCopyPasteUseAndSave) {
  click("Frostguard");
  click("Copy code");
  const std::string code = color_pick::encode_theme_code({65, 128, 167}, color_pick::kLauncherDust);
  // Copying puts on the clipboard the same code that encode_theme_code gives for the theme in
  // force.
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), code);
  EXPECT_EQ(window().status->text, "Code copied.");
  click("Reset theme to default");

  click("Paste a theme code");
  // A code with a higher version number is answered with the kNewerVersion message instead of a
  // theme.
  type("BRUSK-THEME-9:x");
  ASSERT_TRUE(window().paste_result.has_value());
  EXPECT_EQ(std::get<std::string>(*window().paste_result), color_pick::kNewerVersion);
  key(ImGuiKey_A, true);
  // Ctrl+A then Ctrl+V replaces the typed code with the copied one, which reads back as the
  // Frostguard theme.
  key(ImGuiKey_V, true);
  ASSERT_TRUE(window().paste_result.has_value());
  EXPECT_EQ(std::get<BackdropTheme>(*window().paste_result), (BackdropTheme{{65, 128, 167}, color_pick::kLauncherDust}));
  click("Use it");
  EXPECT_EQ(state->theme.backdrop, (Rgb{65, 128, 167}));
  click("Save pasted theme as profile");
  click("Save pasted theme as profile");  // the second replaces the first
  ASSERT_EQ(state->theme.profiles.size(), 1u);
  // The pasted theme is saved under the name "Shared theme".
  EXPECT_EQ(state->theme.profiles[0].name, "Shared theme");
  // Emptying the paste field removes the pasted row.
  retype("Paste a theme code", " ");
  EXPECT_FALSE(window().paste_result.has_value());
  EXPECT_EQ(widget("Use it"), nullptr);
}

TEST_F(ThemeWindowBody, ClosingForgetsWhatWasTypedButKeepsTheTheme) {
  click("Frostguard");
  retype("Profile name", "Half typed");
  click("Close the theme window");
  EXPECT_FALSE(state->theme_window_open);
  // Closing also drops the window state, so the typed name goes with it.
  EXPECT_FALSE(state->theme.window.has_value());
  state->theme_window_open = true;
  settle();
  EXPECT_EQ(window().profile_name, "");
  EXPECT_EQ(state->theme.backdrop, (Rgb{65, 128, 167}));
  // The new pickers start from the theme in force.
  EXPECT_EQ(color_pick::byte_form(window().backdrop_picker.before), (Rgb{65, 128, 167}));
}

TEST(ColourWheel, PickAndMesh) {
  // wheel_pick takes an offset from the centre, with y upward, over a radius of 90. So 45 to the
  // right gives half saturation, 200 up is clamped to 1, and 10 down is three quarters of a turn.
  const WheelPick centre = wheel_pick(0, 0);
  EXPECT_EQ(centre.hue, 0);
  EXPECT_EQ(centre.saturation, 0);
  const WheelPick right = wheel_pick(45, 0);
  EXPECT_NEAR(right.hue, 0, 1e-6);
  EXPECT_NEAR(right.saturation, 0.5f, 1e-6);
  const WheelPick above = wheel_pick(0, 200);
  EXPECT_NEAR(above.hue, 0.25f, 1e-6);
  EXPECT_EQ(above.saturation, 1);
  EXPECT_NEAR(wheel_pick(0, -10).hue, 0.75f, 1e-6);
  // Vertex 0 is plain grey 128 at brightness 0.5, which is 0.5 x 255 rounded.
  const look::Mesh m = colour_wheel_mesh({90, 90}, 0.5f);
  EXPECT_EQ(m.vertices.size(), 865u);
  EXPECT_EQ(m.indices.size(), 1656u * 3);
  EXPECT_EQ(m.vertices[0].colour, look::Color32::rgb(128, 128, 128));
}

}  // namespace
}  // namespace brusk::shell
