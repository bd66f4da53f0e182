// Hashing a generated game folder of 2 GiB in 2,000 files: our listed-file
// check on one thread and on every core, beside sha256sum over the same
// files in the same run. The folder is made once under BRUSK_BENCH_DIR (or
// the temporary folder) and removed at the end.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/sha256.h"
#include "package/files.h"

namespace {

namespace fs = std::filesystem;
using brusk::package::ListedFileCheck;

constexpr std::size_t file_count = 2000;
constexpr std::size_t file_size = (std::size_t{2} << 30) / file_count;

struct Folder {
  fs::path root;
  std::vector<ListedFileCheck> items;

  Folder() {
    const char* base = std::getenv("BRUSK_BENCH_DIR");
    root = fs::path(base != nullptr ? base : fs::temp_directory_path().c_str()) /
           fmt::format("brusk-verify-bench-{}", ::getpid());
    fs::create_directories(root);
    std::mt19937_64 random(7);
    std::string bytes(file_size, '\0');
    for (std::size_t i = 0; i < file_count; ++i) {
      for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        const std::uint64_t v = random();
        std::memcpy(bytes.data() + at, &v, 8);
      }
      const fs::path path = root / fmt::format("game/{:02}/file{:04}.pak", i % 20, i);
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      items.push_back({path, bytes.size(), brusk::basics::hex_lower(brusk::basics::sha256_of(bytes))});
    }
  }
  ~Folder() { fs::remove_all(root); }
};

Folder& folder() {
  static Folder f;
  return f;
}

void check(benchmark::State& state, unsigned threads) {
  Folder& f = folder();
  for (auto _ : state) {
    const auto results = brusk::package::check_listed_files(f.items, threads);
    for (const auto& r : results) {
      if (!r || !*r || **r != brusk::package::ListedFileState::Matches) state.SkipWithError("a file did not match");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_count * file_size));
  state.SetLabel(fmt::format("{} thread(s)", threads == 0 ? std::thread::hardware_concurrency() : threads));
}

void BM_OursOneThread(benchmark::State& state) { check(state, 1); }
void BM_OursEveryCore(benchmark::State& state) { check(state, 0); }

void BM_Sha256sum(benchmark::State& state) {
  Folder& f = folder();
  const std::string command = fmt::format("find '{}' -type f -print0 | xargs -0 sha256sum > /dev/null", f.root.string());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_count * file_size));
  state.SetLabel("sha256sum, one process");
}

// The first run of any of them reads the files into the page cache; they all
// run twice so every figure is taken with a warm cache.
BENCHMARK(BM_Sha256sum)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursOneThread)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursEveryCore)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
