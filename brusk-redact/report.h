#pragma once
// The crash envelope record. It lives beside the redaction because every
// record is cleaned here before it is returned or written.
#include <cstdint>
#include <string>
#include <vector>

namespace brusk::redact {

// Who crashed; spelled "game", "launcher" and "interface" in JSON.
enum class ReportSource : std::uint8_t { Game, Launcher, Interface };

struct Report {
  std::string incident;  // 32 hexadecimal digits
  std::string version;   // from version.txt, or "unknown"
  std::string build;     // the start of release.txt, or empty
  ReportSource source = ReportSource::Game;
  std::string message;
  std::string stack;
  std::vector<std::string> logs;  // one element per line
  std::string os;
  std::string gpu;

  bool operator==(const Report&) const = default;
};

}  // namespace brusk::redact
