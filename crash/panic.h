#pragma once
// The launcher's panic hook. A panic is an exception that nothing caught:
// on the main thread it reaches std::terminate, on a worker thread the
// wrapper around the thread's body catches it. Either way the hook leaves
// Crash Reports/pending-launcher.json for the next start to offer, and a
// panic on the main thread tells the player to start the launcher again.
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace brusk::crash {

inline constexpr std::string_view kPanicNotice =
    "The launcher hit an error and has to close. Start it again to inspect and send a crash report.";
inline constexpr std::string_view kPanicFallbackMessage = "Launcher panic";
inline constexpr std::string_view kPendingLauncherName = "pending-launcher.json";

// Shows the player a fatal message; by default the platform's fatal box.
using PanicNotice = std::function<void(std::string_view)>;
void set_panic_notice(PanicNotice notice);

// Installs the hook as the std::terminate handler (keeping the handler it
// replaces, which runs last and ends the program) and handlers for the fatal
// signals. Start-up calls this first.
void install_launcher_panic_hook();

// A fatal signal (a bad memory access, an abort from a failed assertion)
// leaves a record too, but its handler may only make system calls: it
// writes what was made ready here. This builds the record as the hook would
// (logs, versions, machine; the message and stack left to the handler),
// opens its file without a name in the crash root, and notes where each
// loaded program lies in memory so the stack can name them. The handler
// then fills the file and names it Crash Reports/pending-launcher.json.
// Nothing is made ready while no crash root is set; a later call replaces
// what an earlier one made. False when nothing could be made ready.
// Either way the activity log says so (kFatalSignalRecordReady or
// kFatalSignalRecordNotReady), so whoever looks into a crash without a
// record knows whether one was ready.
bool prepare_fatal_signal_record();
inline constexpr std::string_view kFatalSignalRecordReady =
    "Crash record made ready: a fatal signal leaves it for the next start";
inline constexpr std::string_view kFatalSignalRecordNotReady =
    "Crash record could not be made ready: a fatal signal would leave none";
// The same on a thread of its own, so the window does not wait for it.
void prepare_fatal_signal_record_ahead();
// The record's message for a fatal signal.
std::string fatal_signal_message(int signal);

// The folder a launcher record takes its version, build and logs from: the
// crash root when it holds version.txt (a launcher run from the game
// folder); else the game folder the launcher settings name (an installed
// copy, whose crash root is its own folder); else the crash root.
std::filesystem::path launcher_record_folder(const std::filesystem::path& root,
                                             const std::optional<std::filesystem::path>& settings_game_folder);

// The hook's body: writes the record (when the crash root is set) and, on
// the main thread, shows the notice. A panic inside it writes nothing more.
void write_launcher_panic_report(std::string_view message, bool on_main_thread);

// The panic text of an exception: what() of a standard exception, a thrown
// text, or "Launcher panic".
std::string panic_message(std::exception_ptr error);

// The current thread's call stack, one numbered frame a line, or
// "unsupported backtrace".
std::string capture_backtrace();

bool on_main_thread();

// The std::terminate handler that install_launcher_panic_hook sets.
[[noreturn]] void launcher_terminate_handler();

// Wraps a thread's body: an exception escaping it runs the hook, and the
// thread then ends as a panicking thread would; the program goes on.
template <typename Body>
auto guarded_thread_body(Body body) {
  return [body = std::move(body)](auto&&... args) mutable {
    try {
      // std::jthread offers a stop token first; a body without one runs
      // without it.
      if constexpr (std::is_invocable_v<Body&, decltype(args)...>) {
        body(std::forward<decltype(args)>(args)...);
      } else {
        body();
      }
    } catch (...) {
      write_launcher_panic_report(panic_message(std::current_exception()), on_main_thread());
    }
  };
}

}  // namespace brusk::crash
