#pragma once
// The operating system's failure of a file operation, or one the file
// routines make themselves. Shown inside a message it reads as the system's
// description followed by " (os error N)"; our own errors read as their text.
#include <string>
#include <system_error>

namespace brusk::basics {

struct IoError {
  int code = 0;          // errno; 0 for an error we made ourselves
  std::string own_text;  // used when code is 0

  static IoError from_errno(int err) { return IoError{err, {}}; }
  static IoError last() { return from_errno(errno); }
  static IoError own(std::string text) { return IoError{0, std::move(text)}; }

  std::string message() const;
  bool operator==(const IoError&) const = default;
};

// "No such file or directory (os error 2)" and the like.
std::string os_error_text(int err);

}  // namespace brusk::basics
