/*
 * Table tests of the version text readers: how version_line cuts and trims, the dotted version
 * test under both its names, the labels of parse_release_number, and parse_version with the
 * ordering of Version. Each row pairs an input with its expected result, and the input is printed
 * on failure.
 */
#include "brusk-version/version_text.h"

#include <gtest/gtest.h>

#include <string>

namespace brusk::version {
namespace {

struct LineCase {
  std::string text;
  std::string line;
};

TEST(VersionLine, TakesTheFirstTrimmedLineWithoutMarkAndOneV) {
  // Only one lower-case "v" is dropped, and only after trimming. So "  v 1.2" keeps its inner
  // space, "vv1.2" keeps one "v", and a line break at the start leaves an empty line.
  const LineCase cases[] = {
      {"v1.2.3\r\nsecond line", "1.2.3"},
      {"\xEF\xBB\xBF  v0.9 ", "0.9"},
      {"  v 1.2", " 1.2"},  // nothing is trimmed after the v
      {"V1.2", "V1.2"},
      {"", ""},
      {"\n1.2", ""},
      {"1.2\rrest", "1.2"},
      {"vv1.2", "v1.2"},
      // Unicode white space (no-break space, ideographic space, em space) is trimmed too.
      {"\u00A01.2\u3000", "1.2"},
      {"\u2003v1.0\u2003", "1.0"},
      {"\u3000\xEF\xBB\xBF\u00A0v7.01", "7.01"},
      // A byte-order mark is not white space and needs a clean start.
      {"x\xEF\xBB\xBF" "1.2", "x\xEF\xBB\xBF" "1.2"},
      // Bytes that are not UTF-8 are kept as they are.
      {" \xFF" "1.2 ", "\xFF" "1.2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(version_line(c.text), c.line) << "text: " << c.text;
  }
}

TEST(DottedVersion, TwoToFourGroupsOfDigits) {
  // Leading zeros and a thirty-digit group pass because no group is read as a number. The bad list
  // covers one group, five groups, empty groups, letters, spaces, a non-ASCII digit and a comma.
  for (const char* good : {"1.2", "0.9.1", "01.002.3.4", "0.01", "123456789012345678901234567890.1"}) {
    EXPECT_TRUE(is_dotted_version(good)) << good;
    EXPECT_TRUE(parse_dotted_version(good)) << good;
  }
  for (const char* bad : {"1", "1.2.3.4.5", "1..2", "1.2.", ".1", "1.2a", " 1.2", "", "v1.2", "1.\xD9\xA3",
                          "1,2"}) {
    EXPECT_FALSE(is_dotted_version(bad)) << bad;
  }
}

TEST(ReleaseNumber, DigitsBecomeHundredthsAndDottedVersionsStay) {
  struct Case {
    std::string text;
    std::optional<std::string> label;
  };
  // Digit lines become hundredths: 123 gives 1.23 and 7 gives 0.07. Twenty nines and
  // 18446744073709551616 are beyond 64 bits and give nothing, while 18446744073709551615 is the
  // largest that reads.
  const Case cases[] = {
      {"123\n", "1.23"},
      {"7", "0.07"},
      {"0", "0.00"},
      {"1000", "10.00"},
      {"\xEF\xBB\xBF 101\r\n", "1.01"},
      {"v2.5", "2.5"},
      {"0.9.1", "0.9.1"},
      {"18446744073709551615", "184467440737095516.15"},
      {"+12", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {std::string(20, '9'), std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"V12", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_release_number(c.text), c.label) << "text: " << c.text;
  }
}

TEST(ParseVersion, OneToThreePartsOfAtMostNineDigits) {
  struct Case {
    std::string text;
    std::optional<Version> version;
  };
  // Unlike version_line, parse_version drops a leading run of "v" and "V", as "vV3.4" shows. It
  // fills missing parts with zero and refuses a part of ten digits.
  const Case cases[] = {
      {"0.2.0", Version{0, 2, 0}},
      {" v1 \n", Version{1, 0, 0}},
      {"vV3.4", Version{3, 4, 0}},
      {"\u00A0" "999999999.0.1", Version{999999999, 0, 1}},
      {"1.2.3.4", std::nullopt},
      {"1..2", std::nullopt},
      {"1.", std::nullopt},
      {"1234567890", std::nullopt},
      {"", std::nullopt},
      {"v", std::nullopt},
      {"1.2a", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_version(c.text), c.version) << "text: " << c.text;
  }
}

TEST(ParseVersion, OrdersByMajorThenMinorThenPatch) {
  EXPECT_LT((Version{1, 2, 3}), (Version{1, 3, 0}));
  EXPECT_LT((Version{0, 9, 9}), (Version{1, 0, 0}));
  EXPECT_LT((Version{1, 2, 3}), (Version{1, 2, 4}));
  EXPECT_EQ(*parse_version("v0.2"), *parse_version("0.2.0"));
}

}  // namespace
}  // namespace brusk::version
