// The fuzz driver: a main for a target that defines LLVMFuzzerTestOneInput.
// g++ has no libFuzzer, so this is a small coverage-guided fuzzer of our own:
// it starts from the seeds and the inputs kept from earlier runs, mutates
// them (bit and byte changes, interesting numbers, block moves, splices and
// the constants the code compared input against), and keeps every input that
// reaches new edges or edge counts.
//
// The fuzzing runs in a child process; the parent outlives the sanitizers'
// reports. When the child dies (a sanitizer report, an abort, a signal) or
// stops making progress (a hang), the parent saves the input it was running
// and starts a new child, until the time is up.
//
//   fuzz-<target> --seconds=N [--seeds=DIR] [--corpus=DIR] [--crashes=DIR]
//                 [--log=FILE] [--max-len=N]
//       prints "runs N crashes M corpus K" last; exit 1 after a crash.
//   fuzz-<target> FILE...
//       runs each file once in this process (to see a crash again).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz-driver/coverage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" const char* __asan_default_options() {
  // A single allocation above 2 GiB is a fault of the reader (it believed a
  // length from the input); leaks of a run are not looked for.
  return "detect_leaks=0:allocator_may_return_null=0:max_allocation_size_mb=2048:handle_abort=1:handle_sigill=1:"
         "handle_segv=1:print_summary=1";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace brusk::fuzz {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::string;

constexpr std::size_t kLargestInput = 1 << 20;
constexpr auto kHangAfter = std::chrono::seconds(20);
constexpr std::size_t kMostCrashes = 20;
constexpr std::size_t kMostCorpus = 50000;

// What the child shares with the parent: its run count and the input it is
// running, so that a crash can be saved after the child is gone.
struct Shared {
  std::atomic<std::uint64_t> runs;
  std::atomic<std::uint32_t> size;
  std::uint8_t data[kLargestInput];
};

struct Options {
  double seconds = 60;
  std::optional<fs::path> seeds, corpus, crashes, log;
  std::size_t max_len = 0;
  std::vector<fs::path> files;
};

std::uint64_t fnv(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

std::string hex16(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

std::optional<Bytes> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<Bytes> read_folder(const std::optional<fs::path>& folder) {
  std::vector<Bytes> out;
  if (!folder) return out;
  std::error_code ec;
  std::vector<fs::path> paths;
  for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) {
    if (auto bytes = read_file(p)) out.push_back(std::move(*bytes));
  }
  return out;
}

int run_one(const Bytes& input) {
  // An exact-size heap copy, so that a read past the end is seen.
  std::vector<std::uint8_t> copy(input.begin(), input.end());
  return LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

// ---- the child: coverage-guided mutation ---------------------------------------------

class Fuzzer {
 public:
  Fuzzer(const Options& options, Shared& shared, std::uint64_t seed)
      : options_(options), shared_(shared), random_(seed) {
    virgin_.assign(kMapSize, 0);
  }

  void run_until(Clock::time_point end) {
    std::vector<Bytes> start = read_folder(options_.seeds);
    for (auto& b : read_folder(options_.corpus)) start.push_back(std::move(b));
    std::size_t longest = 0;
    for (auto& b : start) {
      if (b.size() > kLargestInput) b.resize(kLargestInput);
      longest = std::max(longest, b.size());
    }
    max_len_ = options_.max_len ? options_.max_len : std::clamp<std::size_t>(longest * 2, 4096, kLargestInput);
    max_len_ = std::min(max_len_, kLargestInput);
    if (start.empty()) start = {Bytes(), Bytes("0")};
    for (const Bytes& input : start) {
      if (execute(input) || corpus_.empty()) corpus_.push_back(input);
    }
    std::uint64_t round = 0;
    while (Clock::now() < end) {
      if (round++ % 1000 == 0) refresh_constants();
      Bytes input = corpus_[pick(corpus_.size())];
      const int stacked = 1 << pick_between(0, 4);
      for (int i = 0; i < stacked; ++i) mutate(input);
      if (input.size() > max_len_) input.resize(max_len_);
      if (execute(input) && corpus_.size() < kMostCorpus) {
        corpus_.push_back(input);
        if (options_.corpus) write_file(*options_.corpus / hex16(fnv(input)), input);
      }
    }
  }

 private:
  // Runs the input and tells whether it reached anything new.
  bool execute(const Bytes& input) {
    const auto size = static_cast<std::uint32_t>(std::min(input.size(), kLargestInput));
    std::memcpy(shared_.data, input.data(), size);
    shared_.size.store(size, std::memory_order_relaxed);
    reset_edges();
    run_one(input);
    shared_.runs.fetch_add(1, std::memory_order_relaxed);
    return new_coverage();
  }

  static std::uint8_t bucket(std::uint8_t count) {
    if (count <= 3) return count == 3 ? 4 : count;
    if (count <= 7) return 8;
    if (count <= 15) return 16;
    if (count <= 31) return 32;
    if (count <= 127) return 64;
    return 128;
  }

  bool new_coverage() {
    const std::uint8_t* edges = edge_counters();
    bool found = false;
    for (std::size_t i = 0; i < kMapSize; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, edges + i, 8);
      if (word == 0) continue;
      for (std::size_t j = i; j < i + 8; ++j) {
        if (edges[j] == 0) continue;
        const std::uint8_t b = bucket(edges[j]);
        if (b & ~virgin_[j]) {
          virgin_[j] |= b;
          found = true;
        }
      }
    }
    return found;
  }

  void refresh_constants() {
    constants_ = compared_constants();
  }

  std::size_t pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  int pick_between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(random_); }

  // A token to put in: a constant the code compared against, a piece of
  // another kept input, or an interesting number.
  Bytes token() {
    static const char* const kWords[] = {"0", "-1", "65535", "4294967296", "1e308", "NaN", "\"", "\\u0000", "\xC3\xA9",
                                         "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\r\n", "//", "..", "%s", "=", "[", "{"};
    switch (pick(3)) {
      case 0:
        if (!constants_.empty()) return constants_[pick(constants_.size())];
        [[fallthrough]];
      case 1: {
        const Bytes& other = corpus_[pick(corpus_.size())];
        if (!other.empty()) {
          const std::size_t from = pick(other.size());
          return other.substr(from, 1 + pick(std::min<std::size_t>(32, other.size() - from)));
        }
        [[fallthrough]];
      }
      default:
        return kWords[pick(std::size(kWords))];
    }
  }

  void mutate(Bytes& b) {
    static const std::int64_t kInteresting[] = {0,   1,     -1,     0x7F,       0x80,       0xFF,        0x100,
                                                 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    const std::size_t n = b.size();
    switch (pick(13)) {
      case 0:  // flip a bit
        if (n) b[pick(n)] ^= static_cast<char>(1 << pick(8));
        break;
      case 1:  // a random byte
        if (n) b[pick(n)] = static_cast<char>(pick(256));
        break;
      case 2:  // add or take a little
        if (n) b[pick(n)] += static_cast<char>(pick_between(-16, 16));
        break;
      case 3: {  // an interesting number of 1, 2, 4 or 8 bytes, either order
        const std::size_t width = std::size_t{1} << pick(4);
        if (n < width) break;
        std::uint64_t v = static_cast<std::uint64_t>(kInteresting[pick(std::size(kInteresting))]);
        if (pick(2)) v = __builtin_bswap64(v) >> (64 - 8 * width);
        std::memcpy(b.data() + pick(n - width + 1), &v, width);
        break;
      }
      case 4:  // take a block out
        if (n > 1) {
          const std::size_t from = pick(n);
          b.erase(from, 1 + pick(std::min<std::size_t>(n - from, 64)));
        }
        break;
      case 5:  // put random bytes in
        if (n < max_len_) {
          Bytes block(1 + pick(16), '\0');
          for (char& c : block) c = static_cast<char>(pick(256));
          b.insert(pick(n + 1), block);
        }
        break;
      case 6:  // copy a block of the input somewhere else in it
        if (n > 1 && n < max_len_) {
          const std::size_t from = pick(n);
          const Bytes block = b.substr(from, 1 + pick(std::min<std::size_t>(n - from, 64)));
          b.insert(pick(n + 1), block);
        }
        break;
      case 7:
      case 8:  // insert a token
        if (n < max_len_) b.insert(pick(n + 1), token());
        break;
      case 9: {  // overwrite with a token
        const Bytes t = token();
        if (n >= t.size()) b.replace(pick(n - t.size() + 1), t.size(), t);
        break;
      }
      case 10: {  // splice with another kept input
        const Bytes& other = corpus_[pick(corpus_.size())];
        b = b.substr(0, pick(n + 1)) + other.substr(pick(other.size() + 1));
        break;
      }
      case 11: {  // a number written as text
        const std::int64_t v = pick(2) ? kInteresting[pick(std::size(kInteresting))] : pick_between(-1000, 100000);
        const std::string text = std::to_string(v);
        std::size_t at = n ? pick(n) : 0;
        std::size_t digits = 0;
        while (at + digits < n && b[at + digits] >= '0' && b[at + digits] <= '9') ++digits;
        b.replace(at, digits, text);
        break;
      }
      default:  // cut the end off
        if (n) b.resize(pick(n));
        break;
    }
  }

  const Options& options_;
  Shared& shared_;
  std::mt19937_64 random_;
  std::vector<std::uint8_t> virgin_;
  std::vector<Bytes> corpus_;
  std::vector<Bytes> constants_;
  std::size_t max_len_ = 4096;
};

// ---- the parent: children, crashes and hangs -----------------------------------------

int fuzz(const Options& options) {
  for (const auto& folder : {options.corpus, options.crashes}) {
    if (folder) fs::create_directories(*folder);
  }
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    std::perror("fuzz: shared memory");
    return 2;
  }
  auto* shared = new (memory) Shared{};
  const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long long>(options.seconds * 1000));
  std::size_t crashes = 0;
  std::uint64_t child_seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());

  while (Clock::now() < end && crashes < kMostCrashes) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
      std::perror("fuzz: fork");
      return 2;
    }
    if (child == 0) {
      if (options.log) {
        const int fd = ::open(options.log->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) ::dup2(fd, STDERR_FILENO);
      }
      Fuzzer fuzzer(options, *shared, child_seed);
      fuzzer.run_until(end);
      std::fflush(nullptr);
      ::_exit(0);
    }
    child_seed = child_seed * 6364136223846793005ull + 1442695040888963407ull;

    int status = 0;
    bool hung = false;
    std::uint64_t last_runs = shared->runs.load();
    auto last_progress = Clock::now();
    for (;;) {
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child) break;
      const std::uint64_t runs = shared->runs.load();
      if (runs != last_runs) {
        last_runs = runs;
        last_progress = Clock::now();
      } else if (Clock::now() - last_progress > kHangAfter) {
        hung = true;
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        break;
      }
      ::usleep(20000);
    }
    if (!hung && WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;

    ++crashes;
    const Bytes input(reinterpret_cast<const char*>(shared->data), shared->size.load());
    const std::string name = std::string(hung ? "hang-" : "crash-") + hex16(fnv(input));
    std::string how = hung ? "no progress for 20 s"
                           : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                 : "exit code " + std::to_string(WEXITSTATUS(status));
    if (options.crashes) write_file(*options.crashes / name, input);
    std::fprintf(stderr, "fuzz: %s (%s), %zu bytes%s%s\n", name.c_str(), how.c_str(), input.size(),
                 options.crashes ? " saved in " : "", options.crashes ? options.crashes->c_str() : "");
  }
  std::printf("runs %llu crashes %zu corpus %zu\n", static_cast<unsigned long long>(shared->runs.load()), crashes,
              read_folder(options.corpus).size());
  return crashes == 0 ? 0 : 1;
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](std::string_view name) -> std::optional<std::string_view> {
      if (!arg.starts_with(name)) return std::nullopt;
      return arg.substr(name.size());
    };
    if (auto v = value("--seconds=")) {
      o.seconds = std::stod(std::string(*v));
    } else if (auto v = value("--seeds=")) {
      o.seeds = fs::path(*v);
    } else if (auto v = value("--corpus=")) {
      o.corpus = fs::path(*v);
    } else if (auto v = value("--crashes=")) {
      o.crashes = fs::path(*v);
    } else if (auto v = value("--log=")) {
      o.log = fs::path(*v);
    } else if (auto v = value("--max-len=")) {
      o.max_len = std::stoul(std::string(*v));
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "fuzz: unknown option %s\n", argv[i]);
      return std::nullopt;
    } else {
      o.files.emplace_back(arg);
    }
  }
  return o;
}

}  // namespace
}  // namespace brusk::fuzz

int main(int argc, char** argv) {
  using namespace brusk::fuzz;
  const auto options = parse(argc, argv);
  if (!options) return 2;
  if (!options->files.empty()) {
    for (const auto& path : options->files) {
      auto input = read_file(path);
      if (!input) {
        std::fprintf(stderr, "fuzz: cannot read %s\n", path.c_str());
        return 2;
      }
      run_one(*input);
      std::printf("ok %s\n", path.c_str());
    }
    return 0;
  }
  return fuzz(*options);
}
