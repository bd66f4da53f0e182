// A hero name of plain letters from a free text.
#include <gtest/gtest.h>

#include "brusk-class-window/name.h"

namespace brusk::class_window {
namespace {

TEST(LettersOnlyName, Table) {
  struct Case {
    const char* text;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"a", std::nullopt},
      {"__", std::nullopt},
      {"7 \xC3\xA9!", std::nullopt},
      {"ab", "Ab"},
      {"x1y", "Xy"},
      {"  Mira  ", "Mira"},
      {"\xC3\x89lodie", "Lodie"},              // an accented capital is dropped
      {"abcdefghijKLMNOPQRST", "AbcdefghijKL"},  // the first twelve, later capitals kept
      {"o'Brien-Smith", "OBrienSmith"},
      {"\xE2\x9C\xA8zz", "Zz"},
  };
  for (const auto& c : cases) EXPECT_EQ(letters_only_name(c.text), c.name) << c.text;
}

}  // namespace
}  // namespace brusk::class_window
