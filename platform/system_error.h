#pragma once
// The text with which a system error is shown to the player or logged: the
// operating system's message, then " (os error N)".
#include <string>
#include <system_error>

namespace brusk::platform {

// "No such file or directory (os error 2)" for errno 2.
std::string system_error_text(int err);
// The same for an error code of the generic or system category; another
// category's own message otherwise.
std::string system_error_text(const std::error_code& error);

}  // namespace brusk::platform
