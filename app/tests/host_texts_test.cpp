// The host's small rules: clock, notices, release label, View changes,
// pop-up placement and gating, install-folder naming.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "app/host_texts.h"
#include "app/popups.h"
#include "brusk-basics/testing/temp_folder.h"
#include "look/fonts.h"
#include "look/widgets.h"

namespace brusk::app {
namespace {

// clock_face takes seconds since midnight, so each case passes h * 3600 + m * 60 (13:07 is 47220).
// Labels use a 12-hour clock with an am/pm suffix and unpadded hours.
TEST(HostTexts, ClockLabelsAndFaces) {
  struct Case {
    int h, m;
    const char* label;
    char32_t face;
  };
  // Hour 0 reads as 12am and hour 12 as 12pm. Minutes are always two digits ("1:07pm"). 11:59
  // checks the last minute before noon.
  for (const Case c : {Case{0, 30, "12:30am", U'\U0001F567'}, Case{12, 0, "12:00pm", U'\U0001F55B'},
                       Case{13, 7, "1:07pm", U'\U0001F550'}, Case{21, 5, "9:05pm", U'\U0001F558'},
                       Case{11, 59, "11:59am", U'\U0001F566'}}) {
    const ClockFace f = clock_face(c.h * 3600 + c.m * 60);
    EXPECT_EQ(f.label, c.label);
    EXPECT_EQ(f.face, c.face) << c.label;
  }
}

// cover_from_foot gives the part of the picture, in 0..1 texture coordinates, that fills the area
// while keeping the picture's shape.
TEST(HostTexts, TheColumnsSceneCoversItStandingOnItsFoot) {
  struct Case {
    ImVec2 area, picture;
    look::Rect uv;
  };
  for (const Case c : {
           // A tall picture in a narrower column: the whole width, the foot kept.
           Case{{100, 200}, {100, 400}, {{0, 0.5f}, {1, 1}}},
           // A wide picture: its middle part, its whole height.
           Case{{100, 200}, {400, 200}, {{0.375f, 0}, {0.625f, 1}}},
           // The same shape: all of it.
           Case{{50, 80}, {100, 160}, {{0, 0}, {1, 1}}},
           // A picture of no size counts as 1 x 1.
           Case{{10, 10}, {0, 0}, {{0, 0}, {1, 1}}},
       }) {
    const look::Rect uv = cover_from_foot(c.area, c.picture);
    EXPECT_FLOAT_EQ(uv.min.x, c.uv.min.x);
    EXPECT_FLOAT_EQ(uv.min.y, c.uv.min.y);
    EXPECT_FLOAT_EQ(uv.max.x, c.uv.max.x);
    EXPECT_FLOAT_EQ(uv.max.y, c.uv.max.y);
  }
}

// Friend requests come first and are flagged true. Unread counts follow in the map's key order. A
// sender with no display name is shown by id, and the count picks "message" or "messages".
TEST(HostTexts, NoticeLines) {
  const std::vector<std::string> requests{"Bria"};
  const std::map<std::string, std::uint64_t> unread{{"arn", 1}, {"zed", 3}};
  const std::map<std::string, std::string> names{{"arn", "Arn the Bold"}};
  EXPECT_EQ(notice_lines(requests, unread, names),
            (std::vector<NoticeLine>{{"Bria wants to be friends.", true},
                                     {"1 new message from Arn the Bold.", false},
                                     {"3 new messages from zed.", false}}));
  // With no names at all, every sender is shown by id.
  EXPECT_EQ(notice_lines({}, unread, std::nullopt)[0].text, "1 new message from arn.");
}

// A leading byte-order mark and a CRLF ending are stripped, and only the first line counts. A bare
// version gains a "v". Text that is no version, or no text at all, falls back to "v0.01".
TEST(HostTexts, ReleaseLabel) {
  EXPECT_EQ(release_label_from(std::string("\xEF\xBB\xBFv1.4.2\r\nnotes")), "v1.4.2");
  EXPECT_EQ(release_label_from(std::string("1.4.2\n")), "v1.4.2");
  EXPECT_EQ(release_label_from(std::string("soon\n")), "v0.01");
  EXPECT_EQ(release_label_from(std::nullopt), "v0.01");
}

TEST(HostTexts, ReleaseLabelFileFollowsTheFile) {
  namespace fs = std::filesystem;
  using namespace std::chrono_literals;
  const basics::testing::TempDir scratch("brusk-release");
  const fs::path& dir = scratch.path;
  ASSERT_FALSE(dir.empty());
  const fs::path file = dir / "release.txt";
  auto write = [](const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
  };
  ReleaseLabelFile labels;
  // The time is passed in rather than read, so the test can step a whole second without sleeping.
  // Starting an hour past the clock's zero keeps every step well above it.
  auto now = ReleaseLabelFile::Clock::time_point{} + 1h;
  EXPECT_EQ(labels.label(file, now), "v0.01");  // not there yet
  write(file, "1.4.2\n");
  // Half a second after the first look the file is not read again, so the new contents stay
  // unseen.
  EXPECT_EQ(labels.label(file, now + 500ms), "v0.01");  // looked at once a second
  EXPECT_EQ(labels.label(file, now += 1s), "v1.4.2");
  EXPECT_EQ(labels.label(file, now += 1s), "v1.4.2");
  write(file, "1.10.0\n");  // rewritten in place
  EXPECT_EQ(labels.label(file, now += 1s), "v1.10.0");
  // Replacing the file by rename must still be noticed: the label follows the path, not the file
  // first read.
  write(dir / "next.txt", "2.0.0\n");  // an update puts a whole new file in its place
  fs::rename(dir / "next.txt", file);
  EXPECT_EQ(labels.label(file, now += 1s), "v2.0.0");
  write(dir / "other.txt", "3.1\n");
  // A path not seen before is read at once, even though no second has passed. The first path keeps
  // its own label (next check).
  EXPECT_EQ(labels.label(dir / "other.txt", now), "v3.1");  // another game folder, at once
  EXPECT_EQ(labels.label(file, now), "v2.0.0");
  // A file past a megabyte gives the fallback label, even though its first line is a valid
  // version.
  write(file, "4.0\n" + std::string(1 << 20, 'x'));  // larger than any release.txt
  EXPECT_EQ(labels.label(file, now += 1s), "v0.01");
  fs::remove(file);
  EXPECT_EQ(labels.label(file, now += 1s), "v0.01");
}

// View 1 is the Settings pop-up (see Titles). Toggling closes it to 0, while any other view, open
// or none, becomes 1.
TEST(HostTexts, ToggleSettings) {
  EXPECT_EQ(toggled_settings(1), 0);
  for (std::uint8_t v : {0, 2, 3, 4, 6}) EXPECT_EQ(toggled_settings(v), 1) << int(v);
}

TEST(Popups, PlaceOnTheDefaultWindow) {
  const PopupPlace p = popup_place(look::Rect{{0, 0}, {1280, 800}}, PopupMargins{});
  EXPECT_FLOAT_EQ(p.anchor.x, 495);
  EXPECT_FLOAT_EQ(p.anchor.y, 364);
  EXPECT_FLOAT_EQ(p.max_height, 552);
}

// A pop-up sizes itself to its body, which is measured only once laid out:
// it is first shown where it then stays, whole, and not a frame earlier at
// the place a smaller body would give it (a pointer sent to a control seen
// there found the pop-up gone from under it).
TEST(Popups, APopUpIsFirstShownWhereItStays) {
  const auto ctx = look::UiContext::headless({1280, 760});
  look::install_fonts(*ctx);
  const look::LookKit kit;
  std::vector<float> last_row;  // where the last row stood, in each frame that showed it
  int first_shown = -1;
  // Several frames are needed because the body is only measured after being laid out once.
  for (int frame = 0; frame < 6; ++frame) {
    ImGui::SetCurrentContext(ctx->imgui());
    ctx->begin_frame({frame / 60.0, false, true});
    ImGui::SetNextWindowPos({640, 380}, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::Begin("brusk-over-test", nullptr, kPopupWindowFlags);
    look::Area ui(*ctx);
    bool closed = false;
    popup_frame(ui, 460, 600, {}, "A pop-up of many rows", kit, closed, 6, 40, [&](look::Area& body) {
      for (int row = 0; row < 8; ++row) look::text_button(body, kit, fmt::format("Row {}", row));
    });
    ImGui::End();
    ctx->end_frame();
    // Widget records are read after end_frame. "Row 7" is the last of the eight rows, so it shows
    // only once the body is whole.
    for (const look::WidgetRecord& w : ctx->widgets())
      if (w.label == "Row 7") {
        if (first_shown < 0) first_shown = frame;
        last_row.push_back(w.rect.min.y);
      }
  }
  ASSERT_GE(first_shown, 0) << "the pop-up never showed";
  // The pop-up must show by the third frame, index 2, or the test counts it late.
  EXPECT_LE(first_shown, 2) << "the pop-up showed late";
  // Every recorded position must equal the last one, so the pop-up never moved after it first
  // appeared.
  for (std::size_t i = 0; i < last_row.size(); ++i) EXPECT_FLOAT_EQ(last_row[i], last_row.back()) << "frame " << i;
}

// popup_may_show takes the view by reference. When a gate refuses, it resets the view to 0,
// closing it. Views refused without a gate (4 and 0) are left unchanged.
TEST(Popups, SelfClosingRules) {
  struct Case {
    std::uint8_t view;
    PopupGate gate;
    bool shows;
    std::uint8_t after;
  };
  const Case cases[] = {
      {1, {}, true, 1},
      {3, {}, true, 3},
      {4, {}, false, 4},
      {0, {}, false, 0},
      {5, {}, true, 5},
      {5, {.manager_knows_game_folder = true}, false, 0},
      {5, {.manager_runs_non_check_job = true}, false, 0},
      {6, {.account_present = true, .signed_in = true}, true, 6},
      {6, {.account_present = true, .signed_in = false}, false, 0},
      {6, {.account_present = false, .signed_in = true}, false, 0},
  };
  for (const auto& c : cases) {
    // Copied because the call may rewrite it, and the case's own value is still needed in
    // messages.
    std::uint8_t view = c.view;
    EXPECT_EQ(popup_may_show(view, c.gate), c.shows) << int(c.view);
    EXPECT_EQ(view, c.after) << int(c.view);
  }
}

// A chosen folder already named for the game, ignoring case and spaces, is used as is. Otherwise
// the game's folder is added under it. A trailing slash or the root does not double the separator.
TEST(Popups, InstallFolderNaming) {
  namespace fs = std::filesystem;
  EXPECT_EQ(install_folder_for_choice("/games/Kalum Brusk Thandrels"), fs::path("/games/Kalum Brusk Thandrels"));
  EXPECT_EQ(install_folder_for_choice("/games/kalumbrusk THANDRELS"), fs::path("/games/kalumbrusk THANDRELS"));
  EXPECT_EQ(install_folder_for_choice("/games/Games"), fs::path("/games/Games/Kalum Brusk Thandrels"));
  EXPECT_EQ(install_folder_for_choice("/games/Games/"), fs::path("/games/Games/Kalum Brusk Thandrels"));
  EXPECT_EQ(install_folder_for_choice("/"), fs::path("/Kalum Brusk Thandrels"));
}

// Surrounding spaces and tabs are trimmed, and "~" or "~/" expand from the given home. UTF-8 bytes
// pass through unchanged. Relative paths, "~user", and empty or blank input fail with
// kTypeWholePath.
TEST(Popups, TypedFolders) {
  namespace fs = std::filesystem;
  const std::optional<std::string> home = "/home/ann";
  const std::pair<std::string_view, std::optional<fs::path>> cases[] = {
      {"/games/Kalum Brusk Thandrels", fs::path("/games/Kalum Brusk Thandrels")},
      {"  /games/Folder With Spaces\t", fs::path("/games/Folder With Spaces")},
      {"~", fs::path("/home/ann")},
      {"~/Games", fs::path("/home/ann/Games")},
      {"/caf\xC3\xA9/\xE6\xB8\xB8\xE6\x88\x8F", fs::path("/caf\xC3\xA9/\xE6\xB8\xB8\xE6\x88\x8F")},
      {"~ann/Games", std::nullopt},  // another user's folder is not guessed at
      {"Games", std::nullopt},
      {"./Games", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& [typed, folder] : cases) {
    const auto got = typed_folder_path(typed, home);
    if (folder) {
      EXPECT_EQ(got, *folder) << typed;
    } else {
      ASSERT_FALSE(got) << typed;
      EXPECT_EQ(got.error(), kTypeWholePath);
    }
  }
  // Without a home folder "~" is no whole path.
  EXPECT_FALSE(typed_folder_path("~/Games", std::nullopt));
}

TEST(Popups, Titles) {
  EXPECT_EQ(popup_title(1), std::optional<std::string_view>("Settings"));
  EXPECT_EQ(popup_title(5), std::optional<std::string_view>("Choose your install location"));
  EXPECT_FALSE(popup_title(4));
  EXPECT_TRUE(is_https_link("https://x.com/a"));
  EXPECT_FALSE(is_https_link("http://x.com/a"));
  EXPECT_FALSE(is_https_link("HTTPS:/x"));
}

TEST(CloseRules, Table) {
  struct Case {
    CloseFacts f;
    CloseDecision d;
  };
  const Case cases[] = {
      {{false, true, true, false}, {}},
      {{true, false, false, false}, {.window_closes = true}},
      {{true, false, true, false}, {.stop_job = true, .window_closes = true}},
      {{true, true, false, false}, {.refuse = true}},
      {{true, true, true, false}, {.refuse = true}},  // the game comes first; the job runs on
      {{true, true, false, true}, {.window_closes = true}},
  };
  // With the first fact false, nothing happens. With it true and the second false, the window
  // closes, and the third fact adds stopping the job. With the second true, the close is refused
  // unless the fourth is also true.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(close_decision(cases[i].f), cases[i].d) << i;
}

TEST(FirstView, ChoosesWhatCoversTheLauncher) {
  struct Case {
    FirstViewFacts f;
    std::uint8_t view;
  };
  const Case cases[] = {
      {{.has_account = true, .has_session = false}, kViewSignIn},
      {{.has_account = true, .has_session = true}, kViewNone},
      {{.has_account = false}, kViewNone},
      // A waiting crash report wins over the sign-in screen.
      {{.crash_report_waiting = true, .has_account = true}, kViewReportBug},
      // A known preview ignores the report and the session.
      {{.known_preview = true, .crash_report_waiting = true, .has_account = true}, kViewNone},
      {{.known_preview = true, .sign_in_preview = true}, kViewSignIn},
      {{.known_preview = true, .settings_preview = true}, kViewSettings},
  };
  // Index in the message tells which case failed, since the facts themselves print poorly.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(first_view(cases[i].f), cases[i].view) << i;
}

TEST(ActivityLog, RefusesALink) {
  namespace fs = std::filesystem;
  const basics::testing::TempDir scratch("brusk-log");
  const fs::path& dir = scratch.path;
  ASSERT_FALSE(dir.empty());
  const fs::path log = dir / "launcher-activity.txt";
  // A log not yet there is to be created first, then opened.
  EXPECT_EQ(activity_log_open(log), LogOpen::CreateThenOpen);
  { std::ofstream(dir / "elsewhere.txt") << "x"; }
  // The link points to an existing regular file, so the refusal comes from the link itself, not
  // from a missing target.
  fs::create_symlink(dir / "elsewhere.txt", log);
  EXPECT_EQ(activity_log_open(log), LogOpen::Refuse);
  fs::remove(log);
  { std::ofstream(log) << "line"; }
  EXPECT_EQ(activity_log_open(log), LogOpen::Open);
  fs::remove(log);
  // A folder at the log's path is refused like a link.
  fs::create_directory(log);
  EXPECT_EQ(activity_log_open(log), LogOpen::Refuse);
}

}  // namespace
}  // namespace brusk::app
