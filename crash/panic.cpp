#include "crash/panic.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"
#include "brusk-basics/launcher_settings.h"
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

// ---- the record a fatal signal leaves

constexpr std::string_view kMessageMark = "FATALSIGNALMESSAGEMARK";
constexpr std::string_view kStackMark = "FATALSIGNALSTACKMARK";
constexpr std::string_view kNoStack = "unsupported backtrace";
// Room for the stack text the handler writes (escaped): the record is made
// ready with this much in its place, so the whole stays within its cap.
constexpr std::size_t kSignalStackRoom = 6144;
constexpr int kSignalFrames = 64;

// A program or library in memory, by the name the stack gives it.
struct LoadedProgram {
  std::uintptr_t start = 0, end = 0, base = 0;
  char name[64] = {};
};

// Everything the handler needs, made ready beforehand; the handler only
// reads it.
struct SignalRecord {
  int root = -1;            // the crash root, open
  int file = -1;            // the record's file without a name, or -1
  char file_link[40] = {};  // "/proc/self/fd/N" for that file
  char temporary[96] = {};  // its name in Crash Reports before the rename
  // The JSON text around the message and the stack.
  std::string head, middle, tail;
  std::string messages[std::size(kFatalSignals)];
  LoadedProgram programs[160];
  int program_count = 0;
};

std::atomic<SignalRecord*> signal_record{nullptr};
// The first fatal signal writes; one on another thread meanwhile waits for
// it, so that its own end does not end the process halfway through.
std::atomic<bool> signal_record_taken{false};
std::atomic<bool> signal_record_done{false};
char signal_stack_text[kSignalStackRoom];

std::string_view signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
  }
  return "a signal";
}

// ---- async-signal-safe pieces

bool write_at(int fd, off_t& at, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::pwrite(fd, p, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

// The whole record into `fd` from its start, cut to its length.
bool write_signal_record(int fd, const SignalRecord& r, std::string_view message, std::string_view stack) {
  off_t at = 0;
  const bool ok = write_at(fd, at, r.head) && write_at(fd, at, message) && write_at(fd, at, r.middle) &&
                  write_at(fd, at, stack) && write_at(fd, at, r.tail) && ::ftruncate(fd, at) == 0;
  (void)::fsync(fd);
  return ok;
}

class TextOut {
 public:
  TextOut(char* buffer, std::size_t room) : buffer_(buffer), room_(room) {}
  bool put(std::string_view text) {
    if (text.size() > room_ - size_) return false;
    std::memcpy(buffer_ + size_, text.data(), text.size());
    size_ += text.size();
    return true;
  }
  bool put_hex(std::uintptr_t value) {
    char digits[2 * sizeof value];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 15];
      value >>= 4;
    } while (value != 0);
    char out[2 + sizeof digits];
    out[0] = '0';
    out[1] = 'x';
    for (int i = 0; i < n; ++i) out[2 + i] = digits[n - 1 - i];
    return put({out, static_cast<std::size_t>(2 + n)});
  }
  // Right-aligned in four places, as the panic hook's stack numbers its frames.
  bool put_index(int value) {
    char out[4] = {' ', ' ', ' ', ' '};
    int at = 3;
    do {
      out[at--] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && at >= 0);
    return put({out, 4});
  }
  std::size_t size() const { return size_; }

 private:
  char* buffer_;
  std::size_t room_;
  std::size_t size_ = 0;
};

// The stack as "   0: brusk-launcher+0x1a2b" frames joined by an escaped
// line feed, from the instruction that failed; its length, 0 for none.
std::size_t render_signal_stack(const SignalRecord& r, void* context) {
  void* frames[kSignalFrames];
  const int count = ::backtrace(frames, kSignalFrames);
  if (count <= 0) return 0;
  int first = 0;
#if defined(__x86_64__)
  // The frames before the failing instruction are the handler's own.
  if (context != nullptr) {
    const auto pc = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    for (int i = 0; i < count; ++i)
      if (reinterpret_cast<std::uintptr_t>(frames[i]) == pc) {
        first = i;
        break;
      }
  }
#else
  (void)context;
#endif
  TextOut out(signal_stack_text, sizeof signal_stack_text);
  for (int i = first; i < count; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
    const LoadedProgram* in = nullptr;
    for (int p = 0; p < r.program_count && !in; ++p)
      if (address >= r.programs[p].start && address < r.programs[p].end) in = &r.programs[p];
    const std::size_t before = out.size();
    bool fits = (i == first || out.put("\\n")) && out.put_index(i - first) && out.put(": ");
    if (in) fits = fits && out.put(in->name) && out.put("+") && out.put_hex(address - in->base);
    else fits = fits && out.put_hex(address);
    if (!fits) return before;
  }
  return out.size();
}

// Names and fills the record; false when there is none to write.
bool leave_signal_record(int sig, void* context) {
  const SignalRecord* r = signal_record.load();
  if (r == nullptr) return false;
  std::string_view message;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == sig) message = r->messages[i];
  if (message.empty()) return false;
  (void)::mkdirat(r->root, "Crash Reports", 0777);
  // A Crash Reports folder that is a link is refused, as the hook refuses it.
  const int folder = ::openat(r->root, "Crash Reports", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  int fd = -1;
  if (r->file >= 0 && write_signal_record(r->file, *r, message, kNoStack)) {
    (void)::unlinkat(folder, r->temporary, 0);
    if (::linkat(AT_FDCWD, r->file_link, folder, r->temporary, AT_SYMLINK_FOLLOW) == 0) fd = r->file;
  }
  if (fd < 0) {
    // Nothing made ready, or not linkable here: an ordinary new file.
    (void)::unlinkat(folder, r->temporary, 0);
    fd = ::openat(folder, r->temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 && !write_signal_record(fd, *r, message, kNoStack)) {
      (void)::unlinkat(folder, r->temporary, 0);
      fd = -1;
    }
  }
  if (fd < 0 || ::renameat(folder, r->temporary, folder, kPendingLauncherName.data()) != 0) {
    if (fd >= 0) (void)::unlinkat(folder, r->temporary, 0);
    ::close(folder);
    return false;
  }
  (void)::fsync(folder);
  ::close(folder);
  // The record is there; now the stack, which walking may not survive (the
  // failure may have broken the stack, or hold a lock the unwinder needs):
  // the record above stays whole if it fails, and the alarm ends a walk
  // that never returns.
  (void)::alarm(5);
  const std::size_t stack = render_signal_stack(*r, context);
  if (stack > 0) (void)write_signal_record(fd, *r, message, {signal_stack_text, stack});
  (void)::alarm(0);
  return true;
}

// Only async-signal-safe calls here: the record made ready (if any), one
// line to standard error, then the signal's default action ends the program.
void fatal_signal_handler(int sig, siginfo_t*, void* context) {
  const int saved_errno = errno;
  if (!terminating.load() && hooks_running.load() == 0) {
    if (!signal_record_taken.exchange(true)) {
      const bool written = leave_signal_record(sig, context);
      signal_record_done.store(true);
      static const char kWritten[] =
          "The launcher stopped on a fatal signal; a crash record was left for the next start.\n";
      static const char kNotWritten[] =
          "The launcher stopped on a fatal signal; no crash record could be written.\n";
      [[maybe_unused]] const ssize_t n =
          written ? ::write(2, kWritten, sizeof kWritten - 1) : ::write(2, kNotWritten, sizeof kNotWritten - 1);
    } else {
      for (int i = 0; i < 500 && !signal_record_done.load(); ++i) {
        const timespec tick{0, 10'000'000};
        ::nanosleep(&tick, nullptr);
      }
    }
  }
  errno = saved_errno;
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

Report launcher_record(const fs::path& root, std::string_view message) {
  const fs::path base = launcher_record_folder(root, basics::read_launcher_settings().gameFolder);
  Report record = build_report_envelope(base, ".", message, ReportSource::Launcher, std::nullopt, system_time_now());
  record.message = std::string(message);
  return record;
}

void write_record(std::string_view message) {
  const auto root = basics::crash_root_folder();
  if (!root) return;
  Report record = launcher_record(*root, message);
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

fs::path launcher_record_folder(const fs::path& root, const std::optional<fs::path>& settings_game_folder) {
  struct stat st {};
  const bool root_has_version = ::lstat((root / "version.txt").c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (root_has_version || !settings_game_folder || settings_game_folder->empty()) return root;
  return *settings_game_folder;
}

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
  action.sa_sigaction = &fatal_signal_handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : kFatalSignals) ::sigaction(sig, &action, nullptr);
  // backtrace() loads its unwinder on first use; do that now, not in a panic.
  void* warm[2];
  (void)::backtrace(warm, 2);
}

namespace {

// The loaded programs and libraries, each by its file name (the program's
// own when the loader gives none) and its range in memory.
int note_loaded_program(dl_phdr_info* info, std::size_t, void* data) {
  auto& r = *static_cast<SignalRecord*>(data);
  if (r.program_count >= static_cast<int>(std::size(r.programs))) return 1;
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    low = std::min<std::uintptr_t>(low, info->dlpi_addr + segment.p_vaddr);
    high = std::max<std::uintptr_t>(high, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
  }
  if (low >= high) return 0;
  std::string name = info->dlpi_name != nullptr ? fs::path(info->dlpi_name).filename().string() : std::string();
  if (name.empty()) {
    std::error_code ec;
    name = fs::read_symlink("/proc/self/exe", ec).filename().string();
  }
  if (name.empty()) name = "program";
  // Plain characters only: the handler writes the name into JSON as it is.
  for (char& c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_' || c == '+'))
      c = '_';
  LoadedProgram& p = r.programs[r.program_count++];
  p.start = low;
  p.end = high;
  p.base = info->dlpi_addr;
  std::snprintf(p.name, sizeof p.name, "%s", name.c_str());
  return 0;
}

}  // namespace

std::string fatal_signal_message(int sig) {
  std::string_view what = "a fatal error";
  switch (sig) {
    case SIGSEGV:
    case SIGBUS: what = "a bad memory access"; break;
    case SIGILL: what = "an illegal instruction"; break;
    case SIGFPE: what = "an arithmetic fault"; break;
    case SIGABRT: what = "an abort, such as a failed check"; break;
  }
  return fmt::format("The launcher stopped on a fatal signal: {} ({}).", signal_name(sig), what);
}

bool prepare_fatal_signal_record() {
  const auto root = basics::crash_root_folder();
  if (!root) return false;
  auto r = std::make_unique<SignalRecord>();
  r->root = ::open(root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (r->root < 0) {
    basics::log_activity(kFatalSignalRecordNotReady);
    return false;
  }
  auto fail = [&] {
    if (r->file >= 0) ::close(r->file);
    ::close(r->root);
    basics::log_activity(kFatalSignalRecordNotReady);
    return false;
  };
  // The record with marks where the handler puts the message and the stack;
  // the stack's mark takes all the room the stack may take.
  Report record = launcher_record(*root, kMessageMark);
  record.stack = std::string(kStackMark) + std::string(kSignalStackRoom - kStackMark.size(), 'x');
  const auto json = write_report_json(record);
  if (!json) return fail();
  const std::size_t message_at = json->json.find(kMessageMark);
  const std::size_t stack_at = json->json.find(record.stack);
  if (message_at == std::string::npos || stack_at == std::string::npos || stack_at < message_at) return fail();
  r->head = json->json.substr(0, message_at);
  r->middle = json->json.substr(message_at + kMessageMark.size(), stack_at - message_at - kMessageMark.size());
  r->tail = json->json.substr(stack_at + record.stack.size());
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) r->messages[i] = fatal_signal_message(kFatalSignals[i]);

  // A file without a name until the handler gives it one, so nothing shows
  // in the game folder unless the launcher fails. Where the file system has
  // no such files the handler makes an ordinary one.
  r->file = ::openat(r->root, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (r->file >= 0) std::snprintf(r->file_link, sizeof r->file_link, "/proc/self/fd/%d", r->file);
  std::snprintf(r->temporary, sizeof r->temporary, "%s.%d-signal.tmp", kPendingLauncherName.data(),
                static_cast<int>(::getpid()));
  dl_iterate_phdr(&note_loaded_program, r.get());
  // A record made ready before stays: a handler may be reading it.
  (void)signal_record.exchange(r.release());
  basics::log_activity(kFatalSignalRecordReady);
  return true;
}

void prepare_fatal_signal_record_ahead() {
  // Kept, so that the program's end waits for it.
  static std::future<bool> ahead;
  try {
    ahead = std::async(std::launch::async, &prepare_fatal_signal_record);
  } catch (const std::system_error&) {
    (void)prepare_fatal_signal_record();
  }
}

}  // namespace brusk::crash
