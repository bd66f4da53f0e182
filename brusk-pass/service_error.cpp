/*
 * Maps service error words to codes by their table position, so kWords must keep the ServiceError
 * order for codes 0 to 13.
 */
#include "brusk-pass/service_error.h"

#include <array>

namespace brusk::pass {
namespace {
constexpr std::array<std::string_view, 14> kWords = {
    "bad-request", "bad-proof", "proof-reused", "not-supported", "signed-in-elsewhere",
    "session-ended", "update-needed", "banned", "busy", "store-unavailable",
    "internal", "world-full", "world-down", "sign-in-again"};
}  // namespace

ServiceError service_error_code(std::string_view word) {
  for (std::size_t i = 0; i < kWords.size(); ++i)
    if (kWords[i] == word) return static_cast<ServiceError>(i);
  // An unknown word gives Internal, which launcher_status_for shows as ServiceDown.
  return ServiceError::Internal;
}

std::string_view service_error_word(ServiceError code) {
  const auto i = static_cast<std::size_t>(code);
  return i < kWords.size() ? kWords[i] : std::string_view{};
}

}  // namespace brusk::pass
