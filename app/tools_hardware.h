#pragma once
// The hardware summary of a frame-rate report ("hardware.json"): the
// system, the processor, the memory, the display adapters and the current
// display mode, with the Windows management classes' key names the report's
// readers know. On Linux the facts come from /proc/cpuinfo, sysconf, the
// cpufreq maximum, sysinfo, SDL's display mode and a short-lived hidden
// OpenGL context. Whatever cannot be read is "Unavailable" or null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::app {

struct CpuFacts {
  std::string name;  // trimmed
  std::optional<std::uint32_t> cores;
  std::optional<std::uint32_t> logical;
  std::optional<std::uint32_t> max_mhz;
};

struct DisplayFacts {
  std::uint32_t width = 0, height = 0, refresh = 0;
};

struct HardwareFacts {
  std::string system;             // the system's version line
  std::optional<CpuFacts> cpu;    // none when the processor's name is unreadable
  std::optional<std::uint64_t> memory_bytes;
  std::string gpu;                // "{name} (driver {version})" pieces joined by "; ", or "Unavailable"
  std::optional<DisplayFacts> display;
};

struct GpuEntry {
  std::string name;
  std::string driver_version;
  friend bool operator==(const GpuEntry&, const GpuEntry&) = default;
};

// Pieces split at "; ", each at its last " (driver ", trailing ")" removed
// from the version; pieces without the marker are skipped.
std::vector<GpuEntry> parse_gpu_entries(std::string_view description);

// From /proc/cpuinfo's text: the model name of processor 0 (trimmed; none
// when missing) and the number of distinct physical and core id pairs
// (none when the text has no core ids).
struct CpuInfoText {
  std::optional<std::string> name;
  std::optional<std::uint32_t> cores;
};
CpuInfoText parse_cpuinfo(std::string_view text);

// Bytes in GiB rounded half away from zero to one decimal; none when not
// finite.
std::optional<double> memory_gib(std::uint64_t bytes);

// The pretty JSON text: two-space indents, LF line ends, no final line end.
std::string hardware_summary_text(const HardwareFacts& facts);

// Reads this machine's facts; the GPU and display only with a display.
HardwareFacts read_hardware_facts();
std::string build_hardware_summary();

}  // namespace brusk::app
