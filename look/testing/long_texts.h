#pragma once
// Texts from outside the program at the lengths the drawing must survive
// (a peer can send any of them), for the tests that feed them to every
// surface that shows such texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brusk::look::testing {

// The toolkit's draw lists index their vertices with 16 bits; a frame that
// reached the limit would end the program.
inline constexpr int kVertexLimit = 1 << 16;

struct LongText {
  const char* shape;
  std::string text;
};

// 20,000 and 100,000 characters of one unbroken word, and 100,000 as words.
inline std::vector<LongText> long_texts() {
  constexpr std::size_t kLength = 100'000;
  std::string words;
  while (words.size() + 5 <= kLength) words += "Qqqq ";
  return {{"20,000 unbroken", std::string(20'000, 'Q')},
          {"100,000 unbroken", std::string(kLength, 'Q')},
          {"100,000 as words", words}};
}

// Each case (with a `name`) drawn by `draw(case, text)`, which answers the
// most vertices any draw list held (`most`) and all of the last frame's
// (`total`): with every long text no list comes near the limit, and more
// is drawn than of a short text, so the text was not simply left out.
template <class Case, class Draw>
void expect_long_texts_drawn_within_limit(const std::vector<Case>& cases, Draw draw) {
  for (const Case& c : cases) {
    const auto plain = draw(c, "Qqqq Qqqq");
    for (const LongText& t : long_texts()) {
      SCOPED_TRACE(std::string(c.name) + ", " + t.shape);
      const auto drawn = draw(c, t.text);
      EXPECT_LT(drawn.most, kVertexLimit / 2);
      EXPECT_GT(drawn.total, plain.total);
    }
  }
}

}  // namespace brusk::look::testing
