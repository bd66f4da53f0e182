// The callbacks g++ puts into instrumented code (-fsanitize-coverage=
// trace-pc,trace-cmp) and the sanitizers' comparison hooks. Linked into every
// program of a fuzz build, so that any of them links; only the fuzz driver
// reads what they gather. Never instrumented itself, and kept cheap: the
// block callback runs for every basic block the target passes.
#include "tools/fuzz-driver/coverage.h"

#include <atomic>
#include <cstring>

namespace brusk::fuzz {
namespace {

std::uint8_t g_edges[kMapSize];
thread_local std::uintptr_t t_previous = 0;

// The constants, in plain arrays so that hooks that run before main find
// them ready.
constexpr std::size_t kTokens = 512;
constexpr std::size_t kTokenBytes = 64;
struct Token {
  std::uint8_t size;
  char bytes[kTokenBytes];
};
Token g_tokens[kTokens];
std::size_t g_next_token = 0;
std::size_t g_token_count = 0;
std::uint64_t g_seen[4096];
std::atomic_flag g_busy = ATOMIC_FLAG_INIT;

#define BRUSK_FUZZ_QUIET __attribute__((no_sanitize("address", "undefined"), noinline))

BRUSK_FUZZ_QUIET void note_bytes(const void* data, std::size_t size) {
  if (size == 0 || size > kTokenBytes || data == nullptr) return;
  std::uint64_t hash = 14695981039346656037ull ^ size;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  hash |= 1;
  std::uint64_t& slot = g_seen[hash % (sizeof g_seen / sizeof g_seen[0])];
  if (slot == hash) return;
  // Another thread adding a constant: this one is skipped, never waited for.
  if (g_busy.test_and_set(std::memory_order_acquire)) return;
  slot = hash;
  Token& token = g_tokens[g_next_token];
  token.size = static_cast<std::uint8_t>(size);
  for (std::size_t i = 0; i < size; ++i) token.bytes[i] = static_cast<char>(bytes[i]);
  g_next_token = (g_next_token + 1) % kTokens;
  if (g_token_count < kTokens) ++g_token_count;
  g_busy.clear(std::memory_order_release);
}

template <class T>
BRUSK_FUZZ_QUIET void note_constant(T value) {
  // 0 and 1 come up everywhere and say nothing.
  if (value == 0 || value == 1) return;
  note_bytes(&value, sizeof value);
}

}  // namespace

std::uint8_t* edge_counters() { return g_edges; }
void reset_edges() { std::memset(g_edges, 0, sizeof g_edges); }

std::vector<std::string> compared_constants() {
  std::vector<std::string> out;
  while (g_busy.test_and_set(std::memory_order_acquire)) {
  }
  out.reserve(g_token_count);
  for (std::size_t i = 0; i < g_token_count; ++i) out.emplace_back(g_tokens[i].bytes, g_tokens[i].size);
  g_busy.clear(std::memory_order_release);
  return out;
}

}  // namespace brusk::fuzz

using brusk::fuzz::note_bytes;
using brusk::fuzz::note_constant;

extern "C" {

BRUSK_FUZZ_QUIET void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::uintptr_t here = pc ^ (pc >> 15);
  std::uint8_t& count = brusk::fuzz::g_edges[(here ^ brusk::fuzz::t_previous) & (brusk::fuzz::kMapSize - 1)];
  brusk::fuzz::t_previous = here >> 1;
  count = static_cast<std::uint8_t>(count + (count != 255));
}

// The first argument of a const comparison is the constant.
BRUSK_FUZZ_QUIET void __sanitizer_cov_trace_const_cmp1(std::uint8_t a, std::uint8_t) { note_constant(a); }
BRUSK_FUZZ_QUIET void __sanitizer_cov_trace_const_cmp2(std::uint16_t a, std::uint16_t) { note_constant(a); }
BRUSK_FUZZ_QUIET void __sanitizer_cov_trace_const_cmp4(std::uint32_t a, std::uint32_t) { note_constant(a); }
BRUSK_FUZZ_QUIET void __sanitizer_cov_trace_const_cmp8(std::uint64_t a, std::uint64_t) { note_constant(a); }
void __sanitizer_cov_trace_cmp1(std::uint8_t, std::uint8_t) {}
void __sanitizer_cov_trace_cmp2(std::uint16_t, std::uint16_t) {}
void __sanitizer_cov_trace_cmp4(std::uint32_t, std::uint32_t) {}
void __sanitizer_cov_trace_cmp8(std::uint64_t, std::uint64_t) {}
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}

// cases[0] is the number of cases, cases[1] their width in bits.
BRUSK_FUZZ_QUIET void __sanitizer_cov_trace_switch(std::uint64_t, std::uint64_t* cases) {
  const std::uint64_t count = cases[0] < 64 ? cases[0] : 64;
  const std::uint64_t bytes = cases[1] / 8;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t value = cases[2 + i];
    if (value > 1) note_bytes(&value, bytes == 0 || bytes > 8 ? 8 : bytes);
  }
}

// The sanitizers call these from their memcmp, strcmp and search
// interceptors: a compare that failed names what the input should hold.
BRUSK_FUZZ_QUIET void __sanitizer_weak_hook_memcmp(void*, const void* s1, const void* s2, std::size_t n, int result) {
  if (result == 0 || n < 2) return;
  note_bytes(s1, n);
  note_bytes(s2, n);
}
BRUSK_FUZZ_QUIET void __sanitizer_weak_hook_strncmp(void*, const char* s1, const char* s2, std::size_t n, int result) {
  if (result == 0 || n < 2) return;
  note_bytes(s1, strnlen(s1, n));
  note_bytes(s2, strnlen(s2, n));
}
BRUSK_FUZZ_QUIET void __sanitizer_weak_hook_strcmp(void*, const char* s1, const char* s2, int result) {
  if (result == 0) return;
  note_bytes(s1, strnlen(s1, 65));
  note_bytes(s2, strnlen(s2, 65));
}
BRUSK_FUZZ_QUIET void __sanitizer_weak_hook_strstr(void*, const char*, const char* needle, char*) {
  note_bytes(needle, strnlen(needle, 65));
}
BRUSK_FUZZ_QUIET void __sanitizer_weak_hook_memmem(void*, const void*, std::size_t, const void* needle, std::size_t size,
                                                   void*) {
  note_bytes(needle, size);
}

}  // extern "C"
