/*
 * Formats an errno value as the system's message followed by " (os error N)". Error codes of the
 * generic or system category are formatted the same way; other categories use their own message.
 */
#include "platform/system_error.h"

#include <cstring>

#include <fmt/format.h>

namespace brusk::platform {

std::string system_error_text(int err) {
  char buf[256];
  const char* text = strerror_r(err, buf, sizeof buf);
  return fmt::format("{} (os error {})", text, err);
}

std::string system_error_text(const std::error_code& error) {
  if (error.category() == std::generic_category() || error.category() == std::system_category()) {
    return system_error_text(error.value());
  }
  return error.message();
}

}  // namespace brusk::platform
