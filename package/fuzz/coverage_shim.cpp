// Our code is built with g++ (the only compiler here that has every C++23
// library part we use), while libFuzzer comes with clang and no longer reads
// g++'s block tracing. g++ can only call __sanitizer_cov_trace_pc for each
// block; this shim folds those calls into 8-bit counters that libFuzzer reads
// as coverage (run.sh weakens libFuzzer's own refusing definition).
// Comparison tracing goes to libFuzzer directly, except for floating point.
#include <cstddef>
#include <cstdint>

namespace {
std::uint8_t counters[1 << 16];
}

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

extern "C" __attribute__((no_sanitize_address)) void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  ++counters[(pc ^ (pc >> 16)) & 0xFFFF];
}

extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

namespace {
struct Register {
  Register() { __sanitizer_cov_8bit_counters_init(counters, counters + sizeof counters); }
} registered;
}  // namespace
