#include <gtest/gtest.h>

#include "assets/embedded.h"

using namespace brusk::assets;

TEST(Embedded, UnknownNameGivesNothing) {
  EXPECT_FALSE(find("no/such/file").has_value());
  EXPECT_TRUE(list("no/such/").empty());
}

TEST(Embedded, EveryListedFileIsFoundWithItsBytes) {
  for (std::string_view name : list("")) {
    auto bytes = find(name);
    ASSERT_TRUE(bytes.has_value()) << name;
  }
}
