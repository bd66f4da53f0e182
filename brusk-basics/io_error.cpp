/*
 * Turns an IoError into text: the system's description with its errno for a system error, else its
 * own text.
 */
#include "brusk-basics/io_error.h"

#include <cstring>

#include <fmt/format.h>

namespace brusk::basics {

std::string os_error_text(int err) {
  char buf[256];
  const char* text = strerror_r(err, buf, sizeof buf);
  return fmt::format("{} (os error {})", text, err);
}

std::string IoError::message() const { return code != 0 ? os_error_text(code) : own_text; }

}  // namespace brusk::basics
