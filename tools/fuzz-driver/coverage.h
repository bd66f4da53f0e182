#pragma once
// What the instrumented code of a fuzz build reports while a fuzz target
// runs: edge counters from g++'s -fsanitize-coverage=trace-pc, and the
// constants it compares input against (trace-cmp, switch cases and the
// sanitizers' memcmp/strcmp hooks), which the driver splices into inputs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brusk::fuzz {

inline constexpr std::size_t kMapSize = 1 << 16;

// Hit counts of the edges since the last reset (saturating at 255).
std::uint8_t* edge_counters();
void reset_edges();

// Constants met in comparisons, as byte strings (numbers in little-endian
// form), most recent last; at most a few hundred are kept.
std::vector<std::string> compared_constants();

}  // namespace brusk::fuzz
