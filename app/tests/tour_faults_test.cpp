// What the afternoon tour judges on each step, without a launcher: the
// records file carries painted texts, the seen part of a clipped control and
// the emoji drawn as the mark, and tour::faults_of names each fault a player
// would see (and only those).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "app/tests/journey.h"
#include "app/tests/tour.h"
#include "app/widget_records.h"
#include "brusk-basics/testing/temp_folder.h"

#include <nlohmann/json.hpp>

namespace brusk::app::journey {
namespace {

// Builds a widget record whose id is the hash of its label converted to ImGuiID, so records with
// equal labels get equal ids. When no `seen` is given it stays all zero, which the first test
// shows is read back as the whole rectangle rather than as nothing seen.
look::WidgetRecord control(std::string label, look::Rect rect, look::Rect seen = {}) {
  look::WidgetRecord r;
  r.id = ImGuiID(std::hash<std::string>{}(label));
  r.label = std::move(label);
  r.rect = rect;
  r.seen = seen;
  return r;
}

// Writes one frame with WidgetRecordsWriter and reads the file back with parse_frame, checking the
// sizes the reader derives from corners. The cut row spans y 90 to 120, so h is 30, and its seen
// part spans 90 to 100, so seen_h is 10. The text's rectangle spans x 20 to 180, so w is 160. The
// picture spans y 70 to 96, so h is 26.
TEST(TourRecords, TextsSeenPartsAndMissingEmojiReachTheReader) {
  basics::testing::TempDir folder("brusk-tour-records");
  WidgetRecordsFrame f;
  f.frame = 7;
  f.zoom = 1.5f;
  // Whole: seen as recorded equals the rectangle, so none is written.
  f.widgets.push_back(control("Whole", look::Rect{{10, 10}, {50, 30}}, look::Rect{{10, 10}, {50, 30}}));
  // A row a scrolled list cuts off at y = 100.
  f.widgets.push_back(control("Cut row", look::Rect{{10, 90}, {200, 120}}, look::Rect{{10, 90}, {200, 100}}));
  // A record made without a clip (all zero): the whole rectangle.
  f.widgets.push_back(control("Unclipped", look::Rect{{5, 5}, {9, 9}}));
  f.texts.push_back({"Patch Notes - v1.4.0", 17, look::Rect{{20, 40}, {180, 60}}});
  f.pictures.push_back({"title-icon-Settings", look::Rect{{30, 70}, {56, 96}}});
  f.emoji_missing = {"1f44f"};

  const auto file = folder.path / "widgets.json";
  WidgetRecordsWriter(file).write(f);
  std::ifstream in(file, std::ios::binary);
  // parse_frame takes the file's whole content as one string, read byte for byte so nothing is
  // translated on the way.
  const Frame got = parse_frame({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});

  EXPECT_EQ(got.frame, 7u);
  ASSERT_EQ(got.widgets.size(), 3u);
  const Widget& whole = got.widgets[0];
  // std::tie compares all four seen values against the rectangle's four at once; a whole control
  // reads back with its seen part equal to its place.
  EXPECT_EQ(std::tie(whole.seen_x, whole.seen_y, whole.seen_w, whole.seen_h),
            std::tie(whole.x, whole.y, whole.w, whole.h));
  const Widget& cut = got.widgets[1];
  EXPECT_FLOAT_EQ(cut.h, 30);
  EXPECT_FLOAT_EQ(cut.seen_y, 90);
  EXPECT_FLOAT_EQ(cut.seen_h, 10);
  // The unclipped record's rectangle spans x 5 to 9, so its seen width is the full 4.
  EXPECT_FLOAT_EQ(got.widgets[2].seen_w, 4);
  ASSERT_EQ(got.texts.size(), 1u);
  EXPECT_EQ(got.texts[0].text, "Patch Notes - v1.4.0");
  EXPECT_FLOAT_EQ(got.texts[0].size, 17);
  EXPECT_FLOAT_EQ(got.texts[0].w, 160);
  ASSERT_NE(got.picture("title-icon-Settings"), nullptr);
  EXPECT_FLOAT_EQ(got.picture("title-icon-Settings")->x, 30);
  EXPECT_FLOAT_EQ(got.picture("title-icon-Settings")->h, 26);
  EXPECT_EQ(got.emoji_missing, std::vector<std::string>{"1f44f"});

  // Without texts or missing emoji the keys are left out, and read as none.
  WidgetRecordsFrame bare;
  bare.frame = 8;
  // Writing to the same path replaces the earlier frame's file, so the checks below see only the
  // bare frame.
  WidgetRecordsWriter(file).write(bare);
  std::ifstream again(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()};
  // These checks search the raw text, not the parsed frame, so a key written with an empty list
  // would fail here even though it parses as empty.
  EXPECT_EQ(text.find("texts"), std::string::npos);
  EXPECT_EQ(text.find("pictures"), std::string::npos);
  EXPECT_EQ(text.find("emoji_missing"), std::string::npos);
  const Frame none = parse_frame(text);
  EXPECT_TRUE(none.texts.empty());
  EXPECT_TRUE(none.pictures.empty());
  EXPECT_TRUE(none.emoji_missing.empty());
}

// same_records ignores the frame number and compares every other field. The writer writes only
// when that comparison fails against what it last wrote, so a frame that differs only in its
// number leaves the file as it was.
TEST(TourRecords, TheFileIsWrittenAgainOnlyWhenWhatIsShownChanges) {
  basics::testing::TempDir folder("brusk-tour-records");
  WidgetRecordsFrame base;
  base.frame = 1;
  base.widgets.push_back(control("Play", look::Rect{{10, 10}, {50, 30}}));
  base.texts.push_back({"Home", 14, look::Rect{{0, 0}, {40, 16}}});
  base.pictures.push_back({"shell-tab-home", look::Rect{{0, 0}, {20, 20}}});
  // Every field a reader sees tells two frames apart; the frame number alone does not.
  const std::vector<std::pair<const char*, std::function<void(WidgetRecordsFrame&)>>> changes = {
      {"window x", [](WidgetRecordsFrame& f) { f.window_x += 1; }},
      {"window height", [](WidgetRecordsFrame& f) { f.window_height += 1; }},
      {"zoom", [](WidgetRecordsFrame& f) { f.zoom = 2; }},
      {"focused", [](WidgetRecordsFrame& f) { f.focused = true; }},
      {"maximized", [](WidgetRecordsFrame& f) { f.maximized = true; }},
      {"page", [](WidgetRecordsFrame& f) { f.page = 3; }},
      {"view", [](WidgetRecordsFrame& f) { f.view = 1; }},
      {"keyboard focus", [](WidgetRecordsFrame& f) { f.keyboard_focus = 9; }},
      {"text focus", [](WidgetRecordsFrame& f) { f.text_focus = 9; }},
      {"a widget's label", [](WidgetRecordsFrame& f) { f.widgets[0].label = "Pause"; }},
      {"a widget's place", [](WidgetRecordsFrame& f) { f.widgets[0].rect.max.y += 0.5f; }},
      {"a widget's seen part", [](WidgetRecordsFrame& f) { f.widgets[0].seen.max.x = 20; }},
      {"a widget's value", [](WidgetRecordsFrame& f) { f.widgets[0].value = 0.25; }},
      {"hovered", [](WidgetRecordsFrame& f) { f.widgets[0].hovered = true; }},
      {"enabled", [](WidgetRecordsFrame& f) { f.widgets[0].enabled = false; }},
      {"one more widget", [](WidgetRecordsFrame& f) { f.widgets.push_back(control("Next", {})); }},
      {"a text's words", [](WidgetRecordsFrame& f) { f.texts[0].text = "Hom"; }},
      {"a text's size", [](WidgetRecordsFrame& f) { f.texts[0].size = 15; }},
      {"no texts", [](WidgetRecordsFrame& f) { f.texts.clear(); }},
      {"a picture's name", [](WidgetRecordsFrame& f) { f.pictures[0].name = "shell-tab-games"; }},
      {"a picture's place", [](WidgetRecordsFrame& f) { f.pictures[0].rect.min.x += 0.5f; }},
      {"no pictures", [](WidgetRecordsFrame& f) { f.pictures.clear(); }},
      {"a missing emoji", [](WidgetRecordsFrame& f) { f.emoji_missing = {"1f44f"}; }},
  };
  const auto file = folder.path / "widgets.json";
  const auto frame_in_file = [&] {
    std::ifstream in(file, std::ios::binary);
    return parse_frame({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}).frame;
  };
  // No gap is given here, so each changed frame goes into the file at once, as the loop's checks
  // expect.
  WidgetRecordsWriter writer(file);
  writer.write(base);
  EXPECT_EQ(frame_in_file(), 1u);
  WidgetRecordsFrame same = base;
  same.frame = 2;
  EXPECT_TRUE(same_records(base, same));
  writer.write(same);
  // The file still holds frame 1, because frame 2 differed only in its number.
  EXPECT_EQ(frame_in_file(), 1u);  // nothing new to read
  std::uint64_t frame = 2;
  // Frame numbers climb by two per change: the first change writes 3 and its return to base writes
  // 4, the next writes 5 and 6, and so on. The file's number shows which of the two was written
  // last.
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    WidgetRecordsFrame changed = base;
    changed.frame = ++frame;
    change(changed);
    // Each change must be seen by same_records on its own; any field it ignores would make the
    // writer skip a frame a reader needs.
    EXPECT_FALSE(same_records(base, changed));
    writer.write(changed);
    EXPECT_EQ(frame_in_file(), frame);
    // Back to the first: written again too.
    WidgetRecordsFrame back = base;
    back.frame = ++frame;
    writer.write(back);
    // Going back to base is a change too, since the writer compares against its last write and not
    // against the first frame.
    EXPECT_EQ(frame_in_file(), frame);
  }
}

// Written at most once in the writer's least gap: a change that comes
// sooner is held back, the caller told how long for, and written by the
// first frame after; a frame that shows what the file holds waits for
// nothing, even inside the gap; the window's last frame waits for nothing.
TEST(TourRecords, ChangesFasterThanTheLeastGapAreHeldBackThenWritten) {
  using namespace std::chrono_literals;
  basics::testing::TempDir folder("brusk-tour-records-gap");
  const auto file = folder.path / "widgets.json";
  const auto frame_in_file = [&] {
    std::ifstream in(file, std::ios::binary);
    return parse_frame({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}).frame;
  };
  WidgetRecordsFrame first;
  first.frame = 1;
  first.widgets.push_back(control("Easy", look::Rect{{10, 10}, {50, 30}}));
  const auto moved = [&](std::uint64_t frame, float x) {
    WidgetRecordsFrame f = first;
    f.frame = frame;
    // Setting both x edges to the same value gives each x a different record, so frames 2, 4 and 6
    // each differ from the one before them.
    f.widgets[0].rect.min.x = f.widgets[0].rect.max.x = x;
    return f;
  };
  WidgetRecordsWriter writer(file, 100ms);
  // A fixed time point passed to each write, so the gap arithmetic below does not depend on the
  // real clock.
  const auto t = WidgetRecordsWriter::Clock::time_point{} + 1h;
  EXPECT_EQ(writer.write(first, t), std::nullopt);
  EXPECT_EQ(frame_in_file(), 1u);
  // The last write was at t, so 30 ms into the 100 ms gap the change is held back, and the caller
  // is told 100 - 30 = 70 ms.
  EXPECT_EQ(writer.write(moved(2, 20), t + 30ms), std::optional(WidgetRecordsWriter::Clock::duration(70ms)));
  EXPECT_EQ(frame_in_file(), 1u);
  WidgetRecordsFrame back = first;
  back.frame = 3;
  // Frame 3 shows what the file already holds, so nothing is held and there is nothing to wait
  // for, even inside the gap.
  EXPECT_EQ(writer.write(back, t + 40ms), std::nullopt);  // the file shows it already
  // At 99 ms the gap still has 1 ms to run, so frame 4 is held too.
  EXPECT_EQ(writer.write(moved(4, 30), t + 99ms), std::optional(WidgetRecordsWriter::Clock::duration(1ms)));
  // At exactly 100 ms the gap has passed, so frame 5, the same change as frame 4, is written and
  // starts a new gap.
  EXPECT_EQ(writer.write(moved(5, 30), t + 100ms), std::nullopt);
  EXPECT_EQ(frame_in_file(), 5u);
  // Only 50 ms have passed since frame 5 was written, so frame 6 is held and the file keeps frame
  // 5.
  EXPECT_NE(writer.write(moved(6, 40), t + 150ms), std::nullopt);
  EXPECT_EQ(frame_in_file(), 5u);
  // The window's last frame goes in at once: no frame comes after it.
  writer.write_last(moved(7, 40));
  EXPECT_EQ(frame_in_file(), 7u);
}

// The records as a JSON document builds them: what the hand-built text
// must read back as.
nlohmann::ordered_json records_as_document(const WidgetRecordsFrame& f) {
  nlohmann::ordered_json w = nlohmann::ordered_json::array();
  for (const auto& r : f.widgets) {
    // Label, TextEdit and Slider have their own names; every other role is written as "button".
    const char* role = r.role == look::WidgetRole::Label ? "label" : r.role == look::WidgetRole::TextEdit ? "text"
                       : r.role == look::WidgetRole::Slider ? "slider" : "button";
    w.push_back({{"id", r.id}, {"role", role}, {"label", r.label}, {"x", r.rect.min.x}, {"y", r.rect.min.y},
                 {"w", r.rect.width()}, {"h", r.rect.height()}, {"enabled", r.enabled}, {"selected", r.selected},
                 {"hovered", r.hovered}, {"value", r.value}});
    // An all-zero seen part means the record was made without a clip. A seen part is written only
    // when it is filled and differs from the rectangle, as x, y, width and height. The cut row
    // above would give 10, 90, 190, 10.
    const bool filled = r.seen.min.x != 0 || r.seen.min.y != 0 || r.seen.max.x != 0 || r.seen.max.y != 0;
    if (filled && (r.seen.min.x != r.rect.min.x || r.seen.min.y != r.rect.min.y || r.seen.max.x != r.rect.max.x ||
                   r.seen.max.y != r.rect.max.y))
      w.back()["seen"] = {r.seen.min.x, r.seen.min.y, r.seen.width(), r.seen.height()};
  }
  nlohmann::ordered_json j{{"window", {{"x", f.window_x}, {"y", f.window_y}, {"w", f.window_width},
                                       {"h", f.window_height}, {"zoom", f.zoom}, {"focused", f.focused},
                                       {"minimized", f.minimized}, {"maximized", f.maximized}}},
                           {"page", f.page}, {"view", f.view}, {"keyboard_focus", f.keyboard_focus},
                           {"text_focus", f.text_focus}, {"widgets", std::move(w)}};
  // The texts, pictures and emoji_missing keys appear only when their lists are non-empty,
  // matching what the first test finds in the bare file.
  if (!f.texts.empty()) {
    nlohmann::ordered_json t = nlohmann::ordered_json::array();
    for (const auto& r : f.texts)
      t.push_back({{"text", r.text}, {"size", r.size}, {"x", r.rect.min.x}, {"y", r.rect.min.y}, {"w", r.rect.width()},
                   {"h", r.rect.height()}});
    j["texts"] = std::move(t);
  }
  if (!f.pictures.empty()) {
    nlohmann::ordered_json p = nlohmann::ordered_json::array();
    for (const auto& r : f.pictures)
      p.push_back({{"name", r.name}, {"x", r.rect.min.x}, {"y", r.rect.min.y}, {"w", r.rect.width()},
                   {"h", r.rect.height()}});
    j["pictures"] = std::move(p);
  }
  if (!f.emoji_missing.empty()) j["emoji_missing"] = f.emoji_missing;
  return j;
}

TEST(TourRecords, TheTextReadsBackAsTheRecordsDocument) {
  WidgetRecordsFrame f;
  f.window_x = -12;
  f.window_y = 40;
  f.window_width = 1280;
  f.window_height = 760;
  f.zoom = 1.25f;
  f.focused = true;
  f.page = 3;
  f.view = 255;
  // 4294967295 is the largest 32-bit unsigned value, so the focus ids are checked at the top of
  // their range.
  f.keyboard_focus = 4294967295u;
  f.text_focus = 17;
  // Labels with quotes, escapes, control bytes, multi-byte letters and an
  // emoji, and bytes that are not UTF-8 (a lone continuation, a cut
  // sequence, an overlong form, a surrogate).
  const std::vector<std::string> labels = {
      "Play", "say \"hi\" \\ back", "tab\there\nline\r\b\f\x01\x1f\x7f", "Th\xC3\xA9r\xC3\xA8se \xE2\x80\x94 \xF0\x9F\x91\x8F",
      "bad \x80 byte", "cut \xE2\x80", "overlong \xC0\xAF", "surrogate \xED\xA0\x80", "end \xF4\x90\x80\x80", ""};
  float x = 0.1f;
  for (const auto& label : labels) {
    look::WidgetRecord r = control(label, look::Rect{{x, -x}, {x * 3 + 100, x + 1e7f}});
    // Label lengths vary, so the roles cycle through the first four role values and each branch of
    // the role names above is used.
    r.role = look::WidgetRole(int(label.size()) % 4);
    r.value = -x / 3;
    r.hovered = label.size() % 2;
    // Labels whose length is not a multiple of 3 get a seen part that differs from the rectangle,
    // so some widgets carry the seen key and others leave it out.
    r.seen = label.size() % 3 ? look::Rect{{x, 0}, {x + 1, 2}} : look::Rect{};
    f.widgets.push_back(r);
    // Negative zero, 1e-7 and 3e20 test how floats are written at awkward sizes and signs.
    f.texts.push_back({label, x, look::Rect{{-0.0f, 1e-7f}, {3e20f, 25}}});
    f.pictures.push_back({label, look::Rect{{x, 1}, {x + 26, 27}}});
    // x grows 7.3 times per label (0.1, 0.73, about 5.33, ...), so the coordinates span many
    // magnitudes across the ten labels.
    x *= 7.3f;
  }
  f.widgets[1].value = 1e-300;
  f.widgets[2].value = 123456789012345678.0;
  f.emoji_missing = {"1f44f", "2764-fe0f"};

  // The text is compared as a parsed document because the hand-built text and nlohmann's dump may
  // format numbers differently. With error_handler_t::replace, bytes that are not UTF-8 become the
  // replacement character in the dump, so widget_records_json must replace them the same way.
  const std::string text = widget_records_json(f);
  EXPECT_EQ(nlohmann::ordered_json::parse(text),
            nlohmann::ordered_json::parse(
                records_as_document(f).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
  // A frame with none of the optional lists leaves their keys out.
  const WidgetRecordsFrame bare;
  // Here the two strings are compared directly, so for a bare frame the key order and number
  // formatting must match byte for byte.
  EXPECT_EQ(widget_records_json(bare),
            records_as_document(bare).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

TEST(TourRecords, EachWrittenFileIsTheWholeTextOfItsFrame) {
  // The writer keeps the texts of records that did not change from the last
  // frame: whatever changes, is added, removed or moved, the file must read
  // as the new frame's own text.
  basics::testing::TempDir folder("brusk-tour-records");
  const auto file = folder.path / "widgets.json";
  WidgetRecordsFrame f;
  f.frame = 1;
  // All four widgets share one rectangle, so only their labels and positions in the list tell them
  // apart.
  for (const char* label : {"Home", "Patch Notes", "Circle 4", "Easy"})
    f.widgets.push_back(control(label, look::Rect{{10, 10}, {50, 30}}));
  f.texts.push_back({"Score 0", 30, look::Rect{{0, 0}, {90, 30}}});
  f.texts.push_back({"Combo 0x", 16, look::Rect{{0, 40}, {90, 56}}});
  const std::vector<std::pair<const char*, std::function<void(WidgetRecordsFrame&)>>> steps = {
      {"one value", [](WidgetRecordsFrame& g) { g.widgets[2].value = -0.25; }},
      {"the same value again, a text's words", [](WidgetRecordsFrame& g) { g.texts[0].text = "Score 5"; }},
      {"the first widget's place", [](WidgetRecordsFrame& g) { g.widgets[0].rect.min.x = 11; }},
      {"a widget taken out of the middle", [](WidgetRecordsFrame& g) { g.widgets.erase(g.widgets.begin() + 1); }},
      {"a widget put in front", [](WidgetRecordsFrame& g) { g.widgets.insert(g.widgets.begin(), control("New", {})); }},
      {"two widgets swapped", [](WidgetRecordsFrame& g) { std::swap(g.widgets[1], g.widgets[2]); }},
      {"the texts gone", [](WidgetRecordsFrame& g) { g.texts.clear(); }},
      {"texts back, one more widget", [](WidgetRecordsFrame& g) {
         g.texts.push_back({"Score 9", 30, look::Rect{{0, 0}, {90, 30}}});
         g.widgets.push_back(control("Hard", {}));
       }},
      {"only the window", [](WidgetRecordsFrame& g) { g.window_x = 5; }},
      {"no widgets at all", [](WidgetRecordsFrame& g) { g.widgets.clear(); }},
  };
  WidgetRecordsWriter writer(file);
  const auto check = [&](const WidgetRecordsFrame& g) {
    writer.write(g);
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The file's text is the frame number as the first key, then widget_records_json's object
    // without its opening brace, then a newline. Each step must produce exactly this, however much
    // of the last frame's text the writer kept.
    const std::string expected = "{\"frame\":" + std::to_string(g.frame) + "," + widget_records_json(g).substr(1) + "\n";
    EXPECT_EQ(text, expected);
    // Nothing is left beside the file.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
  };
  check(f);
  for (const auto& [what, change] : steps) {
    SCOPED_TRACE(what);
    ++f.frame;
    change(f);
    check(f);
  }
}

// Builds a read-back widget whose seen part equals its place, so it counts as unclipped unless a
// test shrinks it.
Widget button(std::string label, float x, float y, float w, float h, std::string role = "button") {
  Widget b;
  b.label = std::move(label);
  b.role = std::move(role);
  b.x = b.seen_x = x;
  b.y = b.seen_y = y;
  b.w = b.seen_w = w;
  b.h = b.seen_h = h;
  return b;
}

TEST(TourFaults, EachFaultAPlayerSeesAndNothingElse) {
  struct Case {
    const char* what;
    Frame frame;
    bool page;
    std::vector<std::string> faults;  // a part of each expected sentence, in order
  };
  // Zoom defaults to 1, so a text's recorded size is its drawn size unless a case sets the zoom.
  const auto frame = [](std::vector<Widget> widgets, std::vector<TextSeen> texts = {},
                        std::vector<std::string> missing = {}, float zoom = 1) {
    Frame f;
    f.widgets = std::move(widgets);
    f.texts = std::move(texts);
    f.emoji_missing = std::move(missing);
    f.zoom = zoom;
    return f;
  };
  // PLAY spans x 1000 to 1200 and y 600 to 670; the corner cases place controls against this box.
  const Widget play = button("PLAY", 1000, 600, 200, 70);
  std::vector<Case> cases = {
      {"a clean page", frame({play, button("Home", 10, 10, 60, 24), button("Mage", 700, 300, 120, 200)},
                             {{"Welcome", 28, 0, 0, 100, 30}}),
       true, {}},
      {"the plate text at the layout sheet's 10 points", frame({}, {{"ALPHA TESTER", 10, 0, 0, 60, 12}}), true, {}},
      {"a text under 10 pixels", frame({}, {{"Mage - level 30", 6, 0, 0, 60, 8}}), true, {"6.0 px, too small to read: \"Mage - level 30\""}},
      {"a small text drawn larger by the zoom", frame({}, {{"tiny", 8, 0, 0, 20, 8}}, {}, 1.5f), true, {}},
      {"an emoji drawn as the mark", frame({}, {}, {"1f44f"}), false, {"1f44f"}},
      {"a not-available text", frame({}, {{"The developer introduction is not available in this install.", 14}}),
       false, {"not available"}},
      {"a card under the PLAY corner", frame({play, button("Mage", 900, 500, 150, 160)}), false,
       {"'Mage' is partly under 'PLAY'"}},
      {"two controls overlapping on a page", frame({button("12 h", 100, 100, 50, 30), button("Remember", 100, 120, 300, 24)}),
       true, {"'12 h' and 'Remember' overlap"}},
      {"the same two over a page (a pop-up covers by its nature)",
       frame({button("12 h", 100, 100, 50, 30), button("Remember", 100, 120, 300, 24)}), false, {}},
      {"a row's button inside its row", frame({button("Hollis", 0, 0, 200, 40), button("Favorite Hollis", 170, 5, 20, 20)}),
       true, {}},
      {"labels and disabled controls are no controls",
       frame({button("caption", 100, 100, 50, 30, "label"), button("Remember", 100, 120, 300, 24)}), true, {}},
  };
  // Chat overlaps Install in x 1000 to 1050 and y 620 to 660, yet is disabled, so no fault is
  // expected.
  Widget off = button("Install", 1000, 600, 200, 70);
  Widget under = button("Chat", 950, 620, 100, 40);
  under.enabled = false;
  cases.push_back({"a disabled control under the corner", frame({off, under}), false, {}});
  // A row a scrolled list cuts off above the corner lies under nothing.
  Widget row = button("Tamsin", 980, 560, 200, 60);
  row.seen_h = 30;
  cases.push_back({"a clipped row above the corner", frame({play, row}), false, {}});

  for (const auto& c : cases) {
    const auto faults = tour::faults_of(c.frame, c.page);
    // The count is asserted first so that the loop below only indexes sentences that exist, and a
    // missing or extra fault stops the case with its name.
    ASSERT_EQ(faults.size(), c.faults.size()) << c.what;
    for (std::size_t i = 0; i < faults.size(); ++i)
      EXPECT_NE(faults[i].find(c.faults[i]), std::string::npos) << c.what << ": " << faults[i];
  }
}

}  // namespace
}  // namespace brusk::app::journey
