/*
 * Finds processes by the file name of their program and ends a process by signal. The search walks
 * list_processes, skips zombies, and compares the image file name from process_image_path_of
 * without ASCII case. When the image cannot be read, it compares the file name of the first
 * argument in /proc/<pid>/cmdline instead. terminate_process sends SIGTERM and then SIGKILL,
 * polling process_alive after each.
 */
#include "platform/process_list.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "platform/job.h"
#include "platform/process.h"

namespace brusk::platform {

namespace {
// Only A to Z are folded, so "Game.EXE" matches "game.exe", but any other byte must match exactly.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

std::string first_word_name(int pid) {
  const std::string text = read_proc_text(fmt::format("/proc/{}/cmdline", pid)).value_or(std::string());
  // cmdline separates arguments with NUL bytes. An unreadable file gives the empty name, which
  // matches only an empty exe_name.
  std::string first = text.substr(0, text.find('\0'));
  return std::filesystem::path(first).filename().string();
}
}  // namespace

std::vector<FoundProcess> find_processes_by_exe_name(std::string_view exe_name) {
  std::vector<FoundProcess> out;
  for (const auto& st : list_processes()) {
    if (st.state == 'Z') continue;
    auto image = process_image_path_of(st.pid);
    if (image) {
      std::string name = image->filename().string();
      // A program replaced while it runs reads as "name (deleted)".
      if (name.ends_with(" (deleted)")) name.resize(name.size() - 10);
      if (same_name(name, exe_name)) out.push_back({st.pid, image});
    } else if (same_name(first_word_name(st.pid), exe_name)) {
      out.push_back({st.pid, std::nullopt});
    }
  }
  return out;
}

bool terminate_process(int pid, std::chrono::milliseconds grace) {
  if (pid <= 0) return false;
  for (int sig : {SIGTERM, SIGKILL}) {
    if (!process_alive(pid)) return true;
    if (::kill(pid, sig) != 0 && errno != ESRCH) return false;
    // SIGTERM waits for `grace` and SIGKILL for a fixed 2000 ms. When both run out, the final
    // check after the loop decides.
    auto deadline = std::chrono::steady_clock::now() + (sig == SIGTERM ? grace : std::chrono::milliseconds(2000));
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      ::waitpid(pid, &status, WNOHANG);  // collects it when it is our own child
      if (!process_alive(pid)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return !process_alive(pid);
}

}  // namespace brusk::platform
