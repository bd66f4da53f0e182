#include "crash/panic.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "brusk-basics/process_flags.h"
#include "crash/envelope.h"
#include "crash/report_zip.h"
#include "platform/message_box.h"

namespace brusk::crash {

namespace fs = std::filesystem;

namespace {

std::mutex notice_lock;
PanicNotice& notice_slot() {
  static PanicNotice* slot = new PanicNotice;  // never destroyed: a panic may come during exit
  return *slot;
}

std::terminate_handler previous_terminate = nullptr;
// Set once std::terminate has begun: the abort that ends it is expected and
// must not be reported again.
std::atomic<bool> terminating{false};
// How many hooks run right now, on any thread; a fatal signal while one runs
// is a failure inside the hook.
std::atomic<int> hooks_running{0};
thread_local bool inside_hook = false;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
alignas(16) char signal_stack[64 * 1024];

// Only async-signal-safe calls here: one fixed line to standard error, then
// the signal's default action ends the program.
void fatal_signal_handler(int sig) {
  if (!terminating.load() && hooks_running.load() == 0) {
    static const char kLine[] = "The launcher stopped on a fatal signal; no crash record could be written.\n";
    [[maybe_unused]] const ssize_t n = ::write(2, kLine, sizeof kLine - 1);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

// Named and outside the anonymous namespace so that it shows by name in a
// backtrace and can be left out of the record's stack.
void launcher_terminate_handler() {
  const bool first = !terminating.exchange(true);
  if (first) {
    write_launcher_panic_report(panic_message(std::current_exception()), on_main_thread());
  }
  if (previous_terminate != nullptr && previous_terminate != &launcher_terminate_handler) previous_terminate();
  std::abort();
}

namespace {

// "/path/to/binary(mangled+0x1f) [0xaddr]" as "function (binary)" or
// "binary+0x1f": the folders of the binary would only be redacted away.
std::string demangled_frame(const char* symbol) {
  std::string_view text(symbol);
  const std::size_t open = text.find('(');
  const std::size_t close = text.find(')', open == std::string_view::npos ? 0 : open);
  std::string_view binary = text.substr(0, open);
  if (const std::size_t slash = binary.find_last_of('/'); slash != std::string_view::npos) binary.remove_prefix(slash + 1);
  if (open == std::string_view::npos || close == std::string_view::npos) return std::string(binary);
  const std::string_view inside = text.substr(open + 1, close - open - 1);
  const std::size_t plus = inside.find('+');
  const std::string mangled(inside.substr(0, plus));
  const std::string_view offset = plus == std::string_view::npos ? std::string_view() : inside.substr(plus);
  if (mangled.empty()) return fmt::format("{}{}", binary, offset);
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                   &std::free);
  return fmt::format("{} ({})", status == 0 && name ? std::string(name.get()) : mangled, binary);
}

// The hook itself, the terminate handler and the C++ runtime's unwinding
// frames come before the frames of the failing code.
bool is_runtime_frame(std::string_view frame) {
  for (std::string_view part : {"launcher_terminate_handler", "libstdc++.so", "libgcc_s.so", "__cxa_", "__cxxabiv1::",
                                "std::terminate", "_Unwind_", "guarded_thread_body"}) {
    if (frame.find(part) != std::string_view::npos) return true;
  }
  return false;
}

void write_record(std::string_view message) {
  const auto root = basics::crash_root_folder();
  if (!root) return;
  Report record = build_report_envelope(*root, ".", message, ReportSource::Launcher, std::nullopt, system_time_now());
  record.message = std::string(message);
  record.stack = capture_backtrace();
  const auto folder = crash_reports_folder(*root);
  if (!folder) return;
  const auto json = write_report_json(record);
  if (!json) return;
  // A temporary of our own per thread: two panics at once each write whole,
  // and the later rename wins.
  const fs::path target = *folder / kPendingLauncherName;
  const fs::path temporary =
      *folder / fmt::format("{}.{}-{}.tmp", kPendingLauncherName, ::getpid(), static_cast<long>(::syscall(SYS_gettid)));
  (void)basics::write_file_atomically(target, temporary, json->json);
}

}  // namespace

void set_panic_notice(PanicNotice notice) {
  std::lock_guard guard(notice_lock);
  notice_slot() = std::move(notice);
}

bool on_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

std::string panic_message(std::exception_ptr error) {
  if (!error) return std::string(kPanicFallbackMessage);
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    return text != nullptr ? std::string(text) : std::string(kPanicFallbackMessage);
  } catch (...) {
  }
  return std::string(kPanicFallbackMessage);
}

std::string capture_backtrace() {
  void* addresses[64];
  const int count = ::backtrace(addresses, 64);
  if (count <= 0) return "unsupported backtrace";
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(addresses, count), &std::free);
  if (!symbols) return "unsupported backtrace";
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) frames.push_back(demangled_frame(symbols.get()[i]));
  std::size_t first = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].find("write_launcher_panic_report") != std::string::npos) first = i + 1;
  }
  if (first > 0) {
    while (first < frames.size() && is_runtime_frame(frames[first])) ++first;
  }
  std::string text;
  int shown = 0;
  for (std::size_t i = first; i < frames.size(); ++i) {
    const std::string& frame = frames[i];
    if (!text.empty()) text += '\n';
    text += fmt::format("{:>4}: {}", shown++, frame);
  }
  return text.empty() ? std::string("unsupported backtrace") : text;
}

void write_launcher_panic_report(std::string_view message, bool main_thread) {
  // A panic inside the hook (a second panic, a rule that cannot be built)
  // ends up here again on the same thread: it writes and shows nothing more.
  if (inside_hook) return;
  inside_hook = true;
  hooks_running.fetch_add(1);
  try {
    std::fprintf(stderr, "The launcher panicked: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
  } catch (...) {
  }
  try {
    write_record(message);
  } catch (...) {
    // Silent: no record is written.
  }
  if (main_thread) {
    try {
      PanicNotice notice;
      {
        std::lock_guard guard(notice_lock);
        notice = notice_slot();
      }
      if (notice) {
        notice(kPanicNotice);
      } else {
        platform::show_fatal_error(kPanicNotice);
      }
    } catch (...) {
    }
  }
  hooks_running.fetch_sub(1);
  inside_hook = false;
}

void install_launcher_panic_hook() {
  const std::terminate_handler before = std::set_terminate(&launcher_terminate_handler);
  if (before != &launcher_terminate_handler) previous_terminate = before;

  stack_t alt{};
  alt.ss_sp = signal_stack;
  alt.ss_size = sizeof signal_stack;
  ::sigaltstack(&alt, nullptr);
  struct sigaction action {};
  action.sa_handler = &fatal_signal_handler;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : kFatalSignals) ::sigaction(sig, &action, nullptr);
  // backtrace() loads its unwinder on first use; do that now, not in a panic.
  void* warm[2];
  (void)::backtrace(warm, 2);
}

}  // namespace brusk::crash
