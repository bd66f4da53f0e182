// A text from outside drawn where one line stands: each line break a space,
// every other byte as it was.
#include <gtest/gtest.h>

#include "look/one_line.h"

namespace brusk::look {
namespace {

TEST(OneLine, EachLineBreakIsOneSpaceAndEveryOtherByteStays) {
  const struct {
    const char* what;
    std::string text, line;
  } cases[] = {
      {"no break", "Hollis of the North", "Hollis of the North"},
      {"line feeds", "Hol\nlis\n", "Hol lis "},
      {"a carriage return and line feed are one break", "a\r\nb", "a b"},
      {"two line feeds are two", "a\n\nb", "a  b"},
      {"a lone carriage return", "a\rb", "a b"},
      {"vertical tab and form feed", "a\vb\fc", "a b c"},
      {"next line, line and paragraph separators", "a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", "a b c d"},
      {"emoji and accents kept", "\xF0\x9F\x8C\x99 caf\xC3\xA9\n", "\xF0\x9F\x8C\x99 caf\xC3\xA9 "},
      {"a tab is white space, kept", "a\tb", "a\tb"},
      {"broken bytes kept as they are", "a\xE2\x80\nb\xC2", "a\xE2\x80 b\xC2"},
      {"a separator cut short is kept", "a\xE2\x80", "a\xE2\x80"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(one_line_text(c.text), c.line) << c.what;
    std::string storage;
    const std::string_view out = one_line_text(c.text, storage);
    EXPECT_EQ(out, c.line) << c.what;
    // A text without a break is handed back itself.
    if (c.text == c.line) {
      EXPECT_EQ(out.data(), c.text.data()) << c.what;
    }
  }
}

}  // namespace
}  // namespace brusk::look
