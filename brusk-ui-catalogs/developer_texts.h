#pragma once
// The developer page's four texts, from the game's developer-profile.json or
// built in. The introduction shown while payments are open may differ.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::ui_catalogs {

struct DeveloperPageTexts {
  std::string heading = "Meet Zarnet";
  std::string mission;
  std::string bio = "The developer introduction is not available in this install.";
  std::string story;
  bool operator==(const DeveloperPageTexts&) const = default;
};

inline constexpr std::string_view kDeveloperProfileName = "BruskMenu\\Catalogs\\developer-profile.json";
inline constexpr std::size_t kDeveloperProfileCap = 524'288;

// The texts of the file's text (none: no file); each member is judged by
// itself, and anything wrong leaves the built-in value. `payments_open` is
// the features board's.
DeveloperPageTexts developer_page_texts(const std::optional<std::string>& text, bool payments_open);

}  // namespace brusk::ui_catalogs
