// A small launcher stand-in that panics through the hook, so tests can watch
// the whole road of a panic in a process of its own.
//   crash-panic-helper ROOT main TEXT      panics on the main thread
//   crash-panic-helper ROOT worker TEXT    panics on a worker thread, then exits 0
//   crash-panic-helper ROOT segv           dies on a fatal signal
//   crash-panic-helper ROOT fault          dies on a bad memory access
//   crash-panic-helper ROOT abort          dies on an abort (a failed check)
//   crash-panic-helper ROOT bare-segv      dies on a fatal signal before a
//                                          record was made ready for one
//   crash-panic-helper - main TEXT         panics before a crash root is registered
// The notice for the player is printed to standard output as "NOTICE: ...".
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "brusk-basics/process_flags.h"
#include "crash/panic.h"

int main(int argc, char** argv) {
  brusk::crash::install_launcher_panic_hook();
  brusk::crash::set_panic_notice([](std::string_view text) {
    std::printf("NOTICE: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  });
  if (argc < 3) return 2;
  const std::string root = argv[1];
  const std::string mode = argv[2];
  const std::string text = argc > 3 ? argv[3] : "";
  if (root != "-") brusk::basics::set_crash_root_folder(root);
  if (mode == "main") throw std::runtime_error(text);
  if (mode == "worker") {
    std::jthread worker(brusk::crash::guarded_thread_body([&] { throw std::runtime_error(text); }));
    worker.join();
    std::printf("worker ended\n");
    return 0;
  }
  if (mode == "segv" || mode == "fault" || mode == "abort") {
    if (!brusk::crash::prepare_fatal_signal_record()) return 4;
  }
  if (mode == "segv" || mode == "bare-segv") {
    std::raise(SIGSEGV);
    return 3;
  }
  if (mode == "fault") {
    // An address the compiler cannot see, so the store is really made.
    volatile std::uintptr_t nowhere = 8;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
    return 3;
  }
  if (mode == "abort") {
    std::abort();
  }
  return 2;
}
