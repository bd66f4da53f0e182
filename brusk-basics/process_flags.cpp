/*
 * Keeps the process-wide flags in atomics and the crash root under a mutex, so any thread can read
 * them. The atomics use the default sequentially consistent loads and stores.
 */
#include "brusk-basics/process_flags.h"

#include <mutex>

namespace brusk::basics {

namespace {
std::atomic<bool> network_flag{false};
std::atomic<bool> capture_flag{false};
std::atomic<bool> handoff_flag{false};
std::atomic<std::uint8_t> page{0};
std::mutex crash_root_mutex;
std::optional<std::filesystem::path> crash_root;
}  // namespace

void set_network_blocked() { network_flag.store(true); }
bool network_blocked() { return network_flag.load(); }

void set_capture_run(bool on) { capture_flag.store(on); }
bool capture_run() { return capture_flag.load(); }

void set_handoff(bool on) { handoff_flag.store(on); }
bool handoff() { return handoff_flag.load(); }

void set_crash_root_folder(const std::filesystem::path& root) {
  std::lock_guard lock(crash_root_mutex);
  // Later calls are ignored once a root is set.
  if (!crash_root) crash_root = root;
}

std::optional<std::filesystem::path> crash_root_folder() {
  std::lock_guard lock(crash_root_mutex);
  // Hands back a copy made while the lock is held.
  return crash_root;
}

void set_shown_page(std::uint8_t p) { page.store(p); }
std::uint8_t shown_page() { return page.load(); }

}  // namespace brusk::basics
