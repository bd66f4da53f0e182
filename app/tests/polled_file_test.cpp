// The files a driving program polls are replaced whole: a reader that has
// one open keeps reading the text it opened, a new reader sees the new one,
// and nothing is left beside them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/polled_file.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app {
namespace {

std::string polled_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PolledFile, ReplacedWholeWhileAReaderHoldsTheOldOne) {
  basics::testing::TempDir folder("brusk-polled-file");
  const auto file = folder.path / "frames.txt";
  ASSERT_TRUE(replace_polled_file(file, "frames_drawn 1\n"));
  EXPECT_EQ(polled_text(file), "frames_drawn 1\n");

  const int held = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // Longer, then shorter: no byte of an older text is left over.
  const std::string longer(10000, 'x');
  ASSERT_TRUE(replace_polled_file(file, longer));
  EXPECT_EQ(polled_text(file), longer);
  ASSERT_TRUE(replace_polled_file(file, "short\n"));
  EXPECT_EQ(polled_text(file), "short\n");
  char buffer[64] = {};
  const ssize_t n = ::read(held, buffer, sizeof buffer);
  ::close(held);
  EXPECT_EQ(std::string(buffer, n > 0 ? std::size_t(n) : 0), "frames_drawn 1\n");

  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path)) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(PolledFile, AFolderThatIsNotThereIsAFailure) {
  basics::testing::TempDir folder("brusk-polled-file");
  EXPECT_FALSE(replace_polled_file(folder.path / "missing" / "frames.txt", "x"));
  EXPECT_FALSE(std::filesystem::exists(folder.path / "missing"));
}

}  // namespace
}  // namespace brusk::app
