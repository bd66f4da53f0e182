/*
 * Checks parse_how_to_play: which texts it accepts, the values and defaults it reads, the built-in
 * catalog's outline, and how choose_how_to_play falls back. Accepted texts are compared as whole
 * HowToPlay values, so any field read differently shows up.
 */
#include "brusk-ui-catalogs/how_to_play.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brusk::ui_catalogs {
namespace {

TEST(HowToPlayReader, EdgeCases) {
  struct Case {
    std::string_view text;
    bool accepted;
  };
  // Only an object is accepted at the root; whitespace around it and a leading byte-order mark are
  // allowed, trailing text or a second object is not.
  const Case cases[] = {
      {"{}", true},
      {" \r\n{}\t\n ", true},
      {"\xEF\xBB\xBF{}", true},
      {"[]", false},
      {"null", false},
      {"", false},
      {"{} x", false},
      {"{}{}", false},
      {R"({"title": null})", false},
      {R"({"groups": null})", false},
      {R"({"groups": {}})", false},
      {R"({"title": 1})", false},
      {R"({"title": "a", "title": "a"})", false},
      {R"({"groups": [{"pages": [{"callout": {"text": "a", "text": "b"}}]}]})", false},
      // Keys the format does not name are skipped however often they stand.
      {R"({"note": 1, "title": "a", "note": [2]})", true},
      {R"({"groups": [{"x": 1, "x": 2, "pages": [{"y": {}, "y": []}]}]})", true},
      {R"({"note": {"anything": [1, true, null]}, "title": "a"})", true},
      {R"({"groups": [{"pages": [{"picture": null, "prompt": null, "callout": null}]}]})", true},
      {R"({"groups": [{"pages": [{"sections": [{"wide": null}]}]}]})", false},
      {R"({"groups": [{"pages": [{"sections": [{"wide": 1}]}]}]})", false},
      {R"({"groups": [{"pages": [{"sections": [{"keys": [["W"]]}]}]}]})", false},
      {R"({"groups": [{"pages": [{"sections": [{"keys": [["W", "S", "X"]]}]}]}]})", false},
      {R"({"groups": [{"pages": [{"sections": [{"keys": [["W", 1]]}]}]}]})", false},
      {R"({"groups": [{"pages": [{"sections": [{"bullets": [null]}]}]}]})", false},
      {R"({"groups": [{"pages": [{"sections": [{"extra": 5, "heading": "h"}]}]}]})", true},
      {R"({"groups": [{"pages": [{"picture": {"w": "1672"}}]}]})", false},
      {R"({"groups": [{"pages": [{"picture": []}]}]})", false},
      {R"({"groups": [{"pages": [{"prompt": {"buttons": [["a", "b"], ["c"]]}}]}]})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_how_to_play(c.text).has_value(), c.accepted) << c.text;
}

TEST(HowToPlayReader, ValuesAndDefaults) {
  const auto empty = parse_how_to_play("{}");
  ASSERT_TRUE(empty);
  // "{}" gives the all-default catalog: empty strings and no groups.
  EXPECT_EQ(*empty, HowToPlay{});

  const std::string_view text = R"({"groups": [{"name": "G", "pages": [
      {"tab": "T", "picture": {"file": "a.tga", "w": 1672, "h": 9.41e2, "label": "L"},
       "sections": [{"heading": "Talents [N]", "bullets": ["Stand within **20 yards** of the gate."],
                     "keys": [["W S", "Forward, back"]]}],
       "callout": {"icon": "i", "title": "c", "text": "x"}},
      {"picture": {"w": 1672.0, "h": 1e300}, "sections": [{"wide": true}]}]}]})";
  const auto c = parse_how_to_play(text);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->groups.size(), 1u);
  const HowToPage& p = c->groups[0].pages[0];
  EXPECT_EQ(p.tab, "T");
  ASSERT_TRUE(p.picture);
  // "9.41e2" reads as exactly 941, and 1672 as 1672.
  EXPECT_EQ(*p.picture, (HowToPicture{"a.tga", 1672, 941, "L"}));
  EXPECT_FALSE(p.prompt);
  EXPECT_EQ(p.sections[0].bullets[0], "Stand within **20 yards** of the gate.");  // markup kept
  EXPECT_EQ(p.sections[0].keys[0], (HowToPair{"W S", "Forward, back"}));
  // The first page's section never names wide, so the default false stands.
  EXPECT_FALSE(p.sections[0].wide);
  EXPECT_EQ(p.callout->title, "c");
  const HowToPage& q = c->groups[0].pages[1];
  EXPECT_EQ(q.picture->w, 1672.0f);
  // 1e300 is beyond float's range and has no minus after the e, so it becomes infinity rather than
  // a rejection.
  EXPECT_TRUE(std::isinf(q.picture->h));
  EXPECT_TRUE(q.sections[0].wide);
  // A mark in front reads exactly as without it.
  EXPECT_EQ(parse_how_to_play("\xEF\xBB\xBF" + std::string(text)), c);
}

TEST(BuiltInHowToPlay, Outline) {
  const std::string_view text = builtin_how_to_play_text();
  ASSERT_FALSE(text.empty());
  // The built-in text starts with "{" and CR LF, and its first line feed is preceded by a CR.
  EXPECT_EQ(text.substr(0, 3), "{\r\n");
  EXPECT_EQ(text.find("\n", 0), text.find("\r\n", 0) + 1);
  const auto c = parse_how_to_play(text);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->title, "How to Play");
  EXPECT_EQ(c->footer, "Reopen this guide any time from the main menu or the Escape menu.");
  EXPECT_EQ(c->close, "Textures/Controls/close.tga");
  ASSERT_EQ(c->groups.size(), 4u);
  const std::size_t pages[] = {3, 2, 3, 2};
  for (std::size_t g = 0; g < 4; ++g) EXPECT_EQ(c->groups[g].pages.size(), pages[g]);
  // 3 + 2 + 3 + 2 pages make 10.
  EXPECT_EQ(how_to_page_count(*c), 10u);

  // Every section has an icon and one kind of content.
  for (const auto& g : c->groups)
    for (const auto& p : g.pages)
      for (const auto& s : p.sections) {
        EXPECT_FALSE(s.icon.empty()) << s.heading;
        // Exactly one of bullets, keys or pictures is non-empty in each section.
        EXPECT_EQ(int(!s.bullets.empty()) + int(!s.keys.empty()) + int(!s.pictures.empty()), 1) << s.heading;
      }

  // The second page of the first group.
  const HowToPage& defence = c->groups[0].pages[1];
  EXPECT_EQ(defence.tab, "Start a defence");
  EXPECT_EQ(defence.icon, "Textures/DefendLogo.tga");
  EXPECT_EQ(defence.lead,
            "Right-click the homestead gate, **To Battle!**, and press Start defence. There is no difficulty to pick.");
  ASSERT_TRUE(defence.prompt);
  // Buttons keep the order the text gives: Cancel before Start defence.
  EXPECT_EQ(*defence.prompt, (HowToPrompt{"Textures/DefendLogo.tga", "Defend your homestead",
                                          "Hold the walls until the last wave falls.",
                                          {{"Cancel", "Esc"}, {"Start defence", "Enter"}}}));
  ASSERT_EQ(defence.sections.size(), 2u);
  EXPECT_EQ(defence.sections[0].bullets,
            (std::vector<std::string>{"Stand within **20 yards** of the gate.",
                                      "Step onto the paved pad inside the gate.",
                                      "Hear **Get ready!**, a 3-2-1 count and the war horn.",
                                      "Walk off the start and the first wave comes."}));
  EXPECT_EQ(defence.sections[1].icon, "Textures/Controls/friends.tga");
  EXPECT_EQ(defence.callout->title, "Win or lose");

  // The first section of the first group's third page.
  const HowToSection& moving = c->groups[0].pages[2].sections[0];
  EXPECT_EQ(moving.heading, "Moving");
  EXPECT_TRUE(moving.wide);
  EXPECT_EQ(moving.icon, "Textures/Controls/map.tga");
  EXPECT_EQ(moving.keys, (std::vector<HowToPair>{{"W S", "Forward, back"},
                                                 {"A D", "Turn"},
                                                 {"Q E", "Step aside"},
                                                 {"Space", "Jump"},
                                                 {"Num Lock", "Auto-run"},
                                                 {"Right mouse", "Steer camera"},
                                                 {"Wheel", "Zoom"},
                                                 {"X", "Sit"}}));
  // The first page's third section holds five pictures.
  EXPECT_EQ(c->groups[0].pages[0].sections[2].pictures.size(), 5u);
  EXPECT_EQ(c->groups[2].pages[1].title, "Talents and class levels");
}

TEST(HowToPlayChoice, GameCatalogOrBuiltIn) {
  // Built-in catalog parsed directly, for comparison with each choice.
  const HowToPlay builtin = *parse_how_to_play(builtin_how_to_play_text());
  EXPECT_EQ(choose_how_to_play(std::nullopt), builtin);
  EXPECT_EQ(choose_how_to_play("not json"), builtin);
  // Texts that read but hold no page at all fall back, just as unreadable text does.
  EXPECT_EQ(choose_how_to_play("{}"), builtin);
  EXPECT_EQ(choose_how_to_play(R"({"groups": [{"name": "a", "pages": []}, {"pages": []}]})"), builtin);
  // One page in the second group is enough; an empty first group beside it does not matter.
  const auto one = choose_how_to_play(R"({"groups": [{"pages": []}, {"pages": [{"tab": "Only"}]}]})");
  EXPECT_EQ(how_to_page_count(one), 1u);
  EXPECT_EQ(one.groups[1].pages[0].tab, "Only");
}

}  // namespace
}  // namespace brusk::ui_catalogs
