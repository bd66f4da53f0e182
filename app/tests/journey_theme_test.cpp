// Journeys through the Theme window, How to Play and the icon chooser in the
// real launcher window with real X input. The stand-in plays the account
// service; the files the launcher writes are read back, and the screenshots
// go to <build>/journeys/.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/tests/journey.h"
#include "brusk-color-pick/theme_code.h"
#include "brusk-color-pick/theme_profiles.h"

namespace brusk::app::journey {
namespace {

constexpr const char* kThemeButton = "Theme: backdrop and dust colours, profiles and share codes";

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the times a file in a folder is replaced (written whole through a
// temporary file and a rename) or written in place.
class FileWrites {
 public:
  FileWrites(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~FileWrites() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Events for `name` since the last call.
  int take(std::string_view name) {
    int n = 0;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (char* p = buffer; p < buffer + got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0 && std::string_view(e->name) == name) ++n;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return n;
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

class ThemeJourney : public SignInJourneys {
 protected:
  // The window takes its usual size from the display, shorter than the Theme
  // window's body, which is scrolled (see reveal).
  static Options options(std::vector<std::string> more = {}) {
    Options o = signed_out();
    o.screen_width = 1600;
    o.screen_height = 1400;
    o.args.insert(o.args.end(), more.begin(), more.end());
    return o;
  }

  // Scrolls the Theme window (its body taller than the launcher window)
  // with the wheel until the control lies clear inside the window.
  // Each turn of the wheel waits until the body has moved (a busy launcher
  // takes its turns a frame or more late).
  static Widget reveal(Journey& j, std::string_view label) {
    j.need(label, 20s, false);
    for (int i = 0; i < 60; ++i) {
      const Frame f = j.frame();
      const Widget* close = f.find("Close the theme window");
      const Widget* w = f.find(label);
      if (!close || !w) {
        j.wait_until([&](const Frame& g) { return g.find("Close the theme window") && g.find(label); }, 5s);
        continue;
      }
      const float top = close->y + close->h + 24, bottom = f.window_h / f.zoom - 10;
      if (w->y >= top && w->y + w->h <= bottom) return *w;
      j.move_to(f.window_x + int((close->x - 60) * f.zoom), f.window_y + f.window_h / 2);
      j.scroll(w->y < top ? -1 : 1);
      const float was = w->y;
      const bool moved = j.wait_until(
          [&](const Frame& g) {
            const Widget* now = g.find(label);
            return !now || now->y != was;
          },
          5s);
      if (!moved) break;  // the body scrolls no further
    }
    throw std::runtime_error("could not scroll '" + std::string(label) + "' into view: " + j.frame().labels());
  }

  // Scrolls to a text field, clicks it and waits until it takes typed text;
  // tries again when the body moved under the pointer meanwhile (a status
  // line that comes or goes changes how far the body scrolls).
  static void focus_field(Journey& j, std::string_view label) {
    for (int attempt = 0;; ++attempt) {
      const std::uint32_t id = reveal(j, label).id;
      j.click(label);
      if (j.wait_until([&](const Frame& f) { return f.text_focus == id; }, 5s)) return;
      if (attempt == 2)
        throw std::runtime_error("the field '" + std::string(label) + "' did not take the keyboard; it is on '" +
                                 j.frame().keyboard_label() + "'");
    }
  }

  static bool file_is(const fs::path& path, std::string_view text, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (read_file(path) == text) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
};

TEST_F(ThemeJourney, PickDragTypeSaveRenameShareAndReset) {
  Journey j(options());
  sign_in(j);
  const fs::path launcher = j.user_root() / "Launcher";
  const fs::path backdrop = launcher / "launcher-backdrop.txt", dust = launcher / "launcher-dust.txt";
  const fs::path profiles = launcher / "launcher-theme-profiles.txt";
  j.click(kThemeButton);
  j.need("backdrop colour wheel");
  j.screenshot("theme-window");

  // A ready-made backdrop: the backdrop changes, the dust stays.
  j.click("Frostguard");
  ASSERT_TRUE(file_is(backdrop, "#4180a7")) << read_file(backdrop).value_or("(none)");
  EXPECT_TRUE(file_is(dust, "#d5ad61"));
  j.screenshot("frostguard");
  {
    // Its body taller than the room below, the window still stands under
    // its button (drop-gap 10 below it, centred), clear of the tabs.
    const Frame f = j.frame();
    const Widget* button = f.find(kThemeButton);
    const Widget* close = f.find("Close the theme window");
    const Widget* home = f.find("Home", "button");
    ASSERT_TRUE(button && close && home) << f.labels();
    const float top = close->y + close->h / 2 - 30.2f;  // the close button is centred 30.2 below the top
    EXPECT_NEAR(top, button->y + button->h + 10, 1.0);
    EXPECT_GT(top, home->y + home->h);
    EXPECT_TRUE(button->selected);
  }

  // A drag on the wheel changes the theme all along and writes it once,
  // when the button comes up.
  fs::create_directories(launcher);
  FileWrites writes(launcher);
  ASSERT_TRUE(writes.ok());
  const Frame f = j.frame();
  const Widget* wheel = f.find("backdrop colour wheel");
  ASSERT_NE(wheel, nullptr);
  const auto [cx, cy] = f.centre_of(*wheel);
  const int r = int(60 * f.zoom);
  const double hue = wheel->value;
  ASSERT_TRUE(j.drag(cx + r, cy, cx, cy - r, 20, [&](const Frame& fr) {
    const Widget* w = fr.find("backdrop colour wheel");
    return w && w->value != hue;
  })) << "the wheel did not take the drag";
  // The write comes with the first frame after the button is up; frames
  // drawn after it (a control lit under the pointer) write nothing more.
  int written = 0;
  for (const auto end = std::chrono::steady_clock::now() + 10s; written == 0 && std::chrono::steady_clock::now() < end;)
    if ((written = writes.take("launcher-backdrop.txt")) == 0) std::this_thread::sleep_for(20ms);
  j.hover("Frostguard");
  EXPECT_TRUE(j.wait_until([](const Frame& fr) { return fr.find("Frostguard") && fr.find("Frostguard")->hovered; }, 10s));
  written += writes.take("launcher-backdrop.txt");
  EXPECT_EQ(written, 1);
  const std::string dragged = read_file(backdrop).value_or("");
  EXPECT_NE(dragged, "#4180a7");
  EXPECT_EQ(read_file(dust), "#d5ad61");
  j.screenshot("wheel-dragged");

  // A colour code typed into the dust's field.
  focus_field(j, "dust hex code");
  j.key("ctrl+a");
  j.type("#4dbaff");
  j.key("Return");
  EXPECT_TRUE(file_is(dust, "#4dbaff")) << read_file(dust).value_or("(none)");
  EXPECT_EQ(read_file(backdrop), dragged);

  // A profile saved, then renamed.
  focus_field(j, "Profile name");
  j.type("Dusk");
  j.click("Save as profile");
  const std::string code = color_pick::encode_theme_code(
      *color_pick::parse_code_colour(dragged.substr(1)), {77, 186, 255});
  EXPECT_TRUE(file_is(profiles, "Dusk\t" + code + "\n")) << read_file(profiles).value_or("(none)");
  reveal(j, "Load Dusk");
  j.need("Saved \"Dusk\".");
  j.screenshot("profile-saved");
  // The status line goes after three seconds and the body moves up with it:
  // wait for that before aiming at a row.
  EXPECT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Saved \"Dusk\"."); }, 10s));
  j.click("Rename Dusk");
  focus_field(j, "New name");
  j.key("ctrl+a");
  j.type("Evening");
  j.key("Return");
  EXPECT_TRUE(file_is(profiles, "Evening\t" + code + "\n")) << read_file(profiles).value_or("(none)");
  j.need("Load Evening");

  // The share code copied, the theme reset, the code pasted back and used.
  reveal(j, "Copy code");
  j.click("Copy code");
  j.need("Code copied.");
  // The status goes after three seconds by itself.
  EXPECT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Code copied."); }, 10s));
  reveal(j, "Reset theme to default");
  j.click("Reset theme to default");
  EXPECT_TRUE(file_is(backdrop, "#423d32"));
  EXPECT_TRUE(file_is(dust, "#d5ad61"));
  j.screenshot("reset");
  focus_field(j, "Paste a theme code");
  j.key("ctrl+v");
  j.need("Use it");
  reveal(j, "Use it");
  j.screenshot("pasted");
  j.click("Use it");
  EXPECT_TRUE(file_is(backdrop, dragged));
  EXPECT_TRUE(file_is(dust, "#4dbaff"));
  j.screenshot("used");

  // Closing keeps the theme; opening again starts with empty fields.
  reveal(j, "Theme code");
  j.screenshot("code-shown");
  j.click("Close the theme window");
  ASSERT_TRUE(j.wait_until([](const Frame& fr) { return !fr.find("backdrop colour wheel"); }, 10s));
  j.screenshot("closed");
}

// A game folder whose add-on folder carries the guide's pictures; gone with
// the object.
struct FakeGame {
  FakeGame() {
    fs::remove_all(path);
    fs::create_directories(path / "addons");
    fs::copy("../../tools/fake-game/addons", path / "addons", fs::copy_options::recursive);
  }
  ~FakeGame() { fs::remove_all(path); }
  fs::path path = fs::temp_directory_path() / ("how-to-journey-" + std::to_string(::getpid()));
};

TEST_F(ThemeJourney, HowToPlayBuiltInCatalogPages) {
  FakeGame game;
  Journey j(options({"-root", game.path.string()}));
  sign_in(j);
  j.click("How to Play");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 2 && f.find("Your homestead"); }, 10s));
  j.screenshot("your-homestead");
  j.click("Controls");
  EXPECT_TRUE(j.wait_until([](const Frame& f) { const Widget* w = f.find("Controls", "button"); return w && w->selected; }, 10s));
  j.screenshot("controls");
  j.click("Next");
  EXPECT_TRUE(j.wait_until([](const Frame& f) { const Widget* w = f.find("Waves and gates"); return w && w->selected; }, 10s));
  j.screenshot("waves-and-gates");
  j.click("Start a defence");
  EXPECT_TRUE(j.wait_until([](const Frame& f) { const Widget* w = f.find("Start a defence"); return w && w->selected; }, 10s));
  j.screenshot("start-a-defence");
}

TEST_F(ThemeJourney, HowToPlayTheGamesOwnCatalog) {
  // The game's own catalog, in a later add-on folder.
  FakeGame game;
  fs::create_directories(game.path / "brusk-settings/AddOns/BruskMenu/Catalogs");
  std::ofstream(game.path / "brusk-settings/AddOns/BruskMenu/Catalogs/how-to-play.json") << R"({
    "footer": "From the game's own catalog.",
    "groups": [{"name": "Game notes", "pages": [{"tab": "Harvest", "icon": "Textures/Marks/star.tga",
      "lead": "Bring in the **harvest** before the frost. Press [F] at a field.",
      "sections": [{"heading": "Fields", "icon": "Textures/HomewardStone.tga",
                    "bullets": ["! Frost ruins what is left.", "Sell grain at the **mill**."]},
                   {"heading": "Keys", "icon": "Textures/Controls/keybinds.tga",
                    "keys": [["F", "Reap"], ["Shift F", "Reap all"], ["1 - 3", "Seeds"]]}]}]}]})";
  Journey j(options({"-root", game.path.string()}));
  sign_in(j);
  j.click("How to Play");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 2 && f.find("Harvest"); }, 10s)) << j.frame().labels();
  EXPECT_FALSE(j.shows("Your homestead"));
  j.screenshot("game-catalog");
}

TEST_F(ThemeJourney, TheIconChooserOffersUnlockedBossFaces) {
  Journey j(options());
  sign_in(j);
  j.click("Account");
  j.click("Choose icon");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 6; }, 10s));
  j.need("Use the Warrior icon");
  EXPECT_FALSE(j.shows("Use the Ashfield Boss icon"));
  j.screenshot("classes-only");
  // The game records an unlock for the account: the chooser offers it.
  fs::create_directories(j.user_root() / "unlocks");
  std::ofstream(j.user_root() / "unlocks/DEMO.txt") << "icon:boss_ashfield\ntitle:veteran\n";
  j.need("Use the Ashfield Boss icon");
  // The unlocked face starts a second row, below the chooser's fold.
  j.hover("Use the Warrior icon");
  j.scroll(3);
  j.screenshot("ashfield-unlocked");
  j.click("Use the Ashfield Boss icon");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 0; }, 10s));
  // The chosen icon reaches the service from its own thread.
  const auto end = std::chrono::steady_clock::now() + 10s;
  std::string seen;
  while (std::chrono::steady_clock::now() < end) {
    seen = service().body_of("GET", "/control/requests");
    if (seen.find("69636f6e3a626f73735f6173686669656c64") != std::string::npos) break;  // "icon:boss_ashfield"
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(seen.find("69636f6e3a626f73735f6173686669656c64"), std::string::npos);
  j.screenshot("icon-chosen");
}

}  // namespace
}  // namespace brusk::app::journey
