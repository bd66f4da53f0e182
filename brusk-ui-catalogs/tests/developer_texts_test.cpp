/*
 * Checks developer_page_texts against a table of file texts and board states, comparing whole
 * structs with the built-in defaults.
 */
#include "brusk-ui-catalogs/developer_texts.h"

#include <gtest/gtest.h>

namespace brusk::ui_catalogs {
namespace {

TEST(DeveloperTexts, FileAndBoard) {
  const DeveloperPageTexts builtin;
  EXPECT_EQ(builtin.heading, "Meet Zarnet");
  // The built-in introduction is 60 bytes long.
  EXPECT_EQ(builtin.bio.size(), 60u);
  EXPECT_TRUE(builtin.mission.empty());
  EXPECT_TRUE(builtin.story.empty());

  struct Case {
    std::optional<std::string> text;
    bool payments_open;
    DeveloperPageTexts want;
  };
  // An empty heading or bio stands for the built-in value, while an empty mission or story is
  // simply empty, as in the defaults.
  auto with = [](std::string heading, std::string mission, std::string bio, std::string story) {
    DeveloperPageTexts t;
    if (!heading.empty()) t.heading = heading;
    t.mission = mission;
    if (!bio.empty()) t.bio = bio;
    t.story = story;
    return t;
  };
  const std::string both = R"({"bio": "Plain bio", "bio_payments_open": "Paid bio"})";
  const Case cases[] = {
      {std::nullopt, false, builtin},
      {"", true, builtin},
      {R"({"heading": "Hi", "mission": "M", "bio": "B", "story": "S"})", false, with("Hi", "M", "B", "S")},
      {"\xEF\xBB\xBF" R"({"heading": "Hi"})", false, with("Hi", "", "", "")},
      {R"({"heading": "   ", "mission": 5, "bio": null})", false, builtin},
      {R"({"heading": 7, "mission": " kept "})", false, with("", "kept", "", "")},
      {both, false, with("", "", "Plain bio", "")},
      {both, true, with("", "", "Paid bio", "")},
      {R"({"bio_payments_open": "Paid bio"})", false, builtin},
      {R"({"bio_payments_open": " "})", true, builtin},
      {R"({"heading": "Hi"} {"heading": "Again"})", false, builtin},
      {R"({"heading": "Hi"} x)", false, builtin},
      {R"({"heading": "Hi"}  )" "\r\n\t", false, with("Hi", "", "", "")},
      {R"(["heading", "Hi"])", false, builtin},
      {R"({"story": "\n  Line one\nline two \n"})", false, with("", "", "", "Line one\nline two")},
      {"{broken", false, builtin},
  };
  for (const Case& c : cases) EXPECT_EQ(developer_page_texts(c.text, c.payments_open), c.want) << c.text.value_or("(none)");
}

}  // namespace
}  // namespace brusk::ui_catalogs
