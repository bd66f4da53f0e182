// Downloads a 256 MiB file from the stand-in on loopback through net_download
// and through curl, in the same run, so the two throughputs can be compared
// (ours should reach at least 0.9 of curl's).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "net/fetch.h"
#include "tools/stand-in/stand_in_process.h"

namespace {

namespace fs = std::filesystem;
// 256 MiB is 268,435,456 bytes.
constexpr std::uint64_t kSize = 256ull << 20;

brusk::stand_in::StandInProcess& stand_in() {
  static brusk::stand_in::StandInProcess process(BRUSK_STAND_IN, {});
  return process;
}

std::string file_url() { return "http://127.0.0.1:" + std::to_string(stand_in().http_port) + "/files/" + std::to_string(kSize); }

// The process id in the name keeps parallel runs from writing the same file.
fs::path target() { return fs::temp_directory_path() / ("net-bench-" + std::to_string(::getpid()) + ".bin"); }

void BM_NetDownload(benchmark::State& state) {
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    // Removing the old file is kept out of the timing, so each timed pass writes a fresh file.
    state.PauseTiming();
    fs::remove(target());
    state.ResumeTiming();
    brusk::net::NetClient client;
    client.allow_local_http = true;
    auto done = brusk::net::net_download(client, {file_url(), kSize}, target(), cancel, {});
    if (!done) state.SkipWithError(done.error().text().c_str());
  }
  // Reports iterations × kSize bytes so the two benchmarks show comparable throughputs.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  fs::remove(target());
}

void BM_Curl(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(target());
    state.ResumeTiming();
    std::string url = file_url(), out = target().string();
    const char* argv[] = {"curl", "-s", "-o", out.c_str(), url.c_str(), nullptr};
    pid_t pid;
    // posix_spawnp searches PATH. If it fails, the benchmark is skipped and the loop stops.
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("curl is not installed");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Counts a run as good only if curl exits with 0 and the file has exactly kSize bytes.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fs::file_size(target()) != kSize) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  fs::remove(target());
}

// Real time is used because the work runs in other threads or another process.
BENCHMARK(BM_NetDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
