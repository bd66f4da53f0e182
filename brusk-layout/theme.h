#pragma once
// Theme files: colour tokens and theme fonts, carried as data. Nothing in the
// launcher turns a token into a colour; this reader checks the files' form.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brusk::layout {

struct ThemeFont {
  std::string face;  // "body" or "title"
  std::int64_t size = 0;
};

struct Theme {
  std::uint32_t format = 1;
  std::string id;
  std::string note;
  std::vector<std::pair<std::string, std::string>> colours;  // file order
  std::vector<std::pair<std::string, ThemeFont>> fonts;      // file order
};

std::expected<Theme, std::string> read_theme(std::string_view text);

}  // namespace brusk::layout
