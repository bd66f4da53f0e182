// Every preview name the program knows draws what its name says: a capture
// of each, at the two window sizes the pictures are made at, has the size
// asked for, is not one flat colour, and differs from plain Home where the
// name asks for more than Home (the sign-in form, a pop-up, a page, the play
// corner's bar).
#include <stb_image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/program_run.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app {
namespace {

namespace fs = std::filesystem;
using basics::testing::TempDir;

struct Picture {
  int w = 0, h = 0;
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels{nullptr, &stbi_image_free};
};

// With `records`, the launcher also writes the widgets it drew there.
Picture capture(const fs::path& scratch, const fs::path& out_dir, const std::string& screen, const std::string& size,
                const char* display, const fs::path& records = {}) {
  std::string file = screen + "-" + size;
  for (char& c : file) c = c == ':' ? '_' : c;
  const fs::path picture = out_dir / (file + ".png");
  fs::remove(picture);
  auto env = testing_support::capture_env(scratch, display);
  if (!records.empty()) env["BRUSK_WIDGET_RECORDS"] = records.string();
  const auto run = testing_support::run_program(
      BRUSK_LAUNCHER_PROGRAM, {"-preview", screen, "-screenshot", picture.string(), "-size", size}, env,
      {.cwd = scratch, .scratch = scratch, .time_limit = std::chrono::seconds(90), .merged_output = true});
  EXPECT_EQ(run.code, 0) << screen << " " << size << "\n" << run.out;
  Picture p;
  int n = 0;
  p.pixels.reset(stbi_load(picture.c_str(), &p.w, &p.h, &n, 4));
  return p;
}

// The share of pixels whose colour differs by more than a faint flicker.
// Only the top `rows` rows when given (the top bar, where a signed-in
// launcher differs).
double differing_share(const Picture& a, const Picture& b, int rows = 0) {
  if (!a.pixels || !b.pixels || a.w != b.w || a.h != b.h) return 1;
  std::size_t differ = 0;
  const std::size_t count = static_cast<std::size_t>(a.w) * (rows > 0 ? std::min(rows, a.h) : a.h);
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* p = a.pixels.get() + i * 4;
    const stbi_uc* q = b.pixels.get() + i * 4;
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(p[c]) - int(q[c])) > 40) {
        ++differ;
        break;
      }
    }
  }
  return double(differ) / double(count);
}

// Plain Home at one size, captured once per run of the test program and
// shared by the screens compared with it.
const Picture& home_at(const fs::path& out_dir, const std::string& size, const char* display) {
  static std::map<std::string, Picture> captured;
  auto it = captured.find(size);
  if (it == captured.end()) {
    const TempDir own;
    it = captured.emplace(size, capture(own.path, out_dir, "home", size, display)).first;
  }
  return it->second;
}

// "1280x760" as 1280 and 760.
std::pair<int, int> size_of(const std::string& size) {
  const auto x = size.find('x');
  return {std::stoi(size.substr(0, x)), std::stoi(size.substr(x + 1))};
}

// A drawn picture: the size asked for, and more than one flat colour.
void expect_drawn(const Picture& p, const std::string& screen, const std::string& size) {
  const auto [w, h] = size_of(size);
  EXPECT_EQ(p.w, w) << screen << " " << size;
  EXPECT_EQ(p.h, h) << screen << " " << size;
  if (p.pixels) {
    EXPECT_GT(testing_support::colours_in(p.pixels.get(), p.w, 0, 0, p.w, p.h), 20u) << screen << " " << size;
  }
}

// A few preview names at one size, each beside plain Home at that size.
// The names go in batches so that one run of the test program captures
// Home once for several of them, and the batches still run side by side.
struct Batch {
  std::string name, size;
  std::vector<std::string> screens;
};

void PrintTo(const Batch& b, std::ostream* out) {
  *out << b.name << " at " << b.size << " (";
  for (std::size_t i = 0; i < b.screens.size(); ++i) *out << (i ? ", " : "") << b.screens[i];
  *out << ")";
}

class PreviewScreens : public ::testing::TestWithParam<Batch> {};

TEST_P(PreviewScreens, DrawMoreThanHome) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const Batch& b = GetParam();
  const TempDir t;
  const fs::path out_dir = testing_support::capture_folder(t.path);
  const Picture& home = home_at(out_dir, b.size, display);
  ASSERT_TRUE(home.pixels) << "home " << b.size;
  expect_drawn(home, "home", b.size);
  for (const std::string& screen : b.screens) {
    SCOPED_TRACE(screen + " at " + b.size);
    // Each run with folders of its own, as a player's first start.
    const TempDir own;
    const fs::path records = own.path / "widgets.json";
    const Picture shown = capture(own.path, out_dir, screen, b.size, display, records);
    if (!shown.pixels) {
      ADD_FAILURE() << screen << " " << b.size << " wrote no picture";
      continue;
    }
    expect_drawn(shown, screen, b.size);
    if (screen == "window") {
      // Home itself: only the living pictures (the Welcome clip's lights)
      // and the dust move.
      EXPECT_LT(differing_share(home, shown), 0.08) << b.size;
    } else if (screen == "window:music") {
      // The player is a window of its own: only this picture shows it, with
      // its own controls.
      EXPECT_GT(differing_share(home, shown), 0.01) << b.size;
      const std::string drawn = testing_support::detail::file_text(records);
      for (const char* label : {"Minimise the music player", "Next song", "Volume", "Library"})
        EXPECT_NE(drawn.find('"' + std::string(label) + '"'), std::string::npos) << label << " at " << b.size;
      // A picture has the launcher's window alone, so the player is drawn
      // inside it: below the top bar, clear of every control and heading
      // there (the music button's row).
      const auto widgets = nlohmann::json::parse(drawn).at("widgets");
      float bar_bottom = 0;
      for (const auto& w : widgets)
        if (w.at("label") == "Music player: minimise it into this button. Music keeps playing.")
          bar_bottom = w.at("y").get<float>() + w.at("h").get<float>();
      EXPECT_GT(bar_bottom, 0) << "no music button at " << b.size;
      float card_top = 1e9f;
      for (const char* label : {"Minimise the music player", "Next song", "Volume", "Library"})
        for (const auto& w : widgets)
          if (w.at("label") == label) card_top = std::min(card_top, w.at("y").get<float>());
      EXPECT_GT(card_top, bar_bottom + 60) << b.size;
    } else if (screen == "home:signed-in") {
      // The account menu in place of Sign in and Create account.
      EXPECT_GT(differing_share(home, shown, home.h / 10), 0.01) << b.size;
    } else {
      EXPECT_GT(differing_share(home, shown), 0.01) << screen << " at " << b.size << " looks like plain Home";
    }
  }
}

std::vector<Batch> every_name() {
  // Every name the program knows; "home" and "window" ask for Home itself.
  // "test-window" is left out: the name only sets the developer's test
  // window's flag, nothing says what that window draws, and the launcher
  // shows Home.
  const std::pair<const char*, std::vector<std::string>> batches[] = {
      {"Home", {"window", "home:signed-in", "updating", "failed", "starting"}},
      {"SignIn", {"sign-in", "sign-in-knock", "sign-up", "sign-up:0.5", "sign-up:1"}},
      {"Windows", {"window:theme", "window:music", "window:mail", "window:friends", "window:settings"}},
      {"Post", {"window:guild-records", "post", "post:selling"}},
  };
  std::vector<Batch> out;
  for (const char* size : {"1280x760", "1000x640"})
    for (const auto& [name, screens] : batches) out.push_back({name, size, screens});
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryName, PreviewScreens, ::testing::ValuesIn(every_name()),
                         [](const ::testing::TestParamInfo<Batch>& info) {
                           std::string id = info.param.name + "_" + info.param.size;
                           for (char& c : id)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return id;
                         });

}  // namespace
}  // namespace brusk::app
