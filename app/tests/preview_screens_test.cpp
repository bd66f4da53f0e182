// Every preview name the program knows draws what its name says: a capture
// of each, at the two window sizes the pictures are made at, differs from
// plain Home where the name asks for more than Home (the sign-in form, a
// pop-up, a page, the play corner's bar).
#include <stb_image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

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

// One preview name at one size, beside plain Home at that size.
struct Shown {
  std::string screen, size;
};

class PreviewScreens : public ::testing::TestWithParam<Shown> {};

TEST_P(PreviewScreens, DrawsMoreThanHome) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const Shown& p = GetParam();
  // Nothing says what the developer's test window draws: the name only
  // sets its flag, and the launcher shows Home.
  if (p.screen == "test-window") GTEST_SKIP() << p.screen << ": what it draws is not described";
  TempDir t;
  const fs::path out_dir = testing_support::capture_folder(t.path);
  const Picture home = capture(t.path, out_dir, "home", p.size, display);
  const fs::path records = t.path / "widgets.json";
  const Picture shown = capture(t.path, out_dir, p.screen, p.size, display, records);
  ASSERT_TRUE(home.pixels && shown.pixels) << p.screen << " " << p.size;
  EXPECT_EQ(shown.w, home.w) << p.screen;
  EXPECT_EQ(shown.h, home.h) << p.screen;
  if (p.screen == "window") {
    // Home itself: only the living pictures (the Welcome clip's lights)
    // and the dust move.
    EXPECT_LT(differing_share(home, shown), 0.08) << p.size;
  } else if (p.screen == "window:music") {
    // The player is a window of its own: only this picture shows it, with
    // its own controls.
    EXPECT_GT(differing_share(home, shown), 0.01) << p.size;
    const std::string drawn = testing_support::detail::file_text(records);
    for (const char* label : {"Minimise the music player", "Next song", "Volume", "Library"})
      EXPECT_NE(drawn.find('"' + std::string(label) + '"'), std::string::npos) << label << " at " << p.size;
  } else if (p.screen == "home:signed-in") {
    // The account menu in place of Sign in and Create account.
    EXPECT_GT(differing_share(home, shown, home.h / 10), 0.01) << p.size;
  } else {
    EXPECT_GT(differing_share(home, shown), 0.01) << p.screen << " at " << p.size << " looks like plain Home";
  }
}

std::vector<Shown> every_name() {
  // Every name the program knows; "home" and "window" ask for Home itself.
  const char* names[] = {"window",         "home:signed-in", "sign-in",        "sign-in-knock",
                         "sign-up",        "sign-up:0.5",    "sign-up:1",      "window:theme",
                         "window:music",   "window:mail",    "window:friends", "window:settings",
                         "window:guild-records", "updating", "test-window",    "post",
                         "post:selling",   "failed",         "starting"};
  std::vector<Shown> out;
  for (const char* size : {"1280x760", "1000x640"})
    for (const char* name : names) out.push_back({name, size});
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryName, PreviewScreens, ::testing::ValuesIn(every_name()),
                         [](const ::testing::TestParamInfo<Shown>& info) {
                           std::string id = info.param.screen + "_" + info.param.size;
                           for (char& c : id)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return id;
                         });

}  // namespace
}  // namespace brusk::app
