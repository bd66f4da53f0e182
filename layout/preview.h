#pragma once
// The screen names a capture run may ask to open with (-preview).
#include <cstdint>
#include <optional>
#include <string_view>

namespace brusk::layout {

bool is_known_screen(std::optional<std::string_view> name);

struct PostScreen {
  std::uint8_t tab = 0;                // 0 shopping, 1 selling, 2 cancelling, 3 ledger
  std::optional<std::uint8_t> window;  // 0 buy, 1 more, 2 history
  bool operator==(const PostScreen&) const = default;
};
std::optional<PostScreen> parse_post_screen(std::optional<std::string_view> name);

enum class SignUpKind : std::uint8_t { Plain = 0, WithNumber = 1, NotSignUp = 2 };
struct SignUpScreen {
  SignUpKind kind = SignUpKind::NotSignUp;
  float number = 0;  // with WithNumber
};
SignUpScreen parse_sign_up_screen(std::optional<std::string_view> name);

}  // namespace brusk::layout
