/*
 * Builds and reads the small text files of a game start: pipe-joined status lines, refusal
 * messages, log lines and stage timings. printable_ascii is the shared filter, and
 * write_status_file applies it to whatever it is given, so the status file holds only bytes
 * 0x20..0x7E.
 */
#include "brusk-start/status.h"

#include <fmt/format.h>

#include <charconv>

#include "brusk-basics/files.h"

namespace brusk::start {

namespace {
std::string no_pipes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '|') c = '/';
  return out;
}
}  // namespace

std::string join_with_pipes(std::string_view kind, std::string_view title, std::string_view text) {
  // Only title and text lose their pipes, so with a pipe-free kind the line has exactly two '|'.
  return fmt::format("{}|{}|{}", kind, no_pipes(title), no_pipes(text));
}

std::string printable_ascii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b <= 0x7E) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    out.push_back('?');
    // The continuation bytes of one UTF-8 character make no further marks.
    if (b >= 0xC0) {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

bool write_status_file(const std::filesystem::path& path, std::string_view text) {
  // Both the file and its folder are checked, so a link in either place fails before anything is
  // written.
  if (basics::is_link(path) || basics::is_link(path.parent_path())) return false;
  const std::string body = printable_ascii(text);
  auto temporary = path;
  // The temporary sits beside the target, e.g. startup-status.txt.tmp, so the rename stays within
  // one folder.
  temporary += ".tmp";
  return basics::write_file_atomically(path, temporary, body).has_value();
}

std::string fmt_start_block(const StartBlock& block) {
  switch (block.kind) {
    case StartBlock::Kind::AlreadyRunning:
      return "Kalum Brusk Thandrels is already running. Close the other game window first, then start this again.";
    case StartBlock::Kind::StillRunning:
      return "The game's world server from an earlier start is still running and could not be closed. Close it "
             "or restart the PC, then start this again.";
    case StartBlock::Kind::PortTaken:
      return fmt::format(
          "Another program is using port {}, which the game's world server needs. Close that program, then start "
          "this again.",
          block.port);
    case StartBlock::Kind::AlreadyStartingHere:
      return "The game is already starting from this folder. Wait for that start to finish, then try again.";
  }
  // Reached only for a kind value outside the four enumerators, giving an empty text.
  return {};
}

std::string start_log_line(std::chrono::steady_clock::duration since_start, std::string_view message) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
  // Whole seconds, then the remainder padded to three digits: 12345 ms gives "12.345", 7 ms gives
  // "0.007".
  return fmt::format("{}.{:03} {}\n", ms / 1000, ms % 1000, printable_ascii(message));
}

std::string format_stage_timings(const std::vector<StageTiming>& stages, std::chrono::milliseconds total) {
  std::string out;
  // Names are made printable so a tab or newline inside one cannot break the one-line, one-tab
  // form parse_stage_timings reads.
  for (const auto& s : stages) out += fmt::format("{}\t{}\n", printable_ascii(s.name), s.took.count());
  out += fmt::format("total\t{}\n", total.count());
  return out;
}

std::vector<StageTiming> parse_stage_timings(std::string_view text) {
  std::vector<StageTiming> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    auto tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    long long ms = 0;
    auto digits = line.substr(tab + 1);
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    // The text after the first tab must be wholly a non-negative integer, so "x\t-3" and "a\t5ms"
    // are skipped; the "total" line comes back as the last ordinary entry.
    if (ec != std::errc{} || p != digits.data() + digits.size() || ms < 0) continue;
    out.push_back({std::string(line.substr(0, tab)), std::chrono::milliseconds(ms)});
  }
  return out;
}

}  // namespace brusk::start
