/*
 * Gathers this machine's facts from Linux sources and turns them into the pretty JSON hardware
 * summary. read_hardware_facts fills a HardwareFacts from /proc/cpuinfo (through parse_cpuinfo),
 * sysconf, the cpufreq maximum and sysinfo. When a display is available, it also uses SDL's
 * current display mode and a hidden GL context whose renderer goes to crash::set_gpu_renderer;
 * only after that is crash::gpu_description read. hardware_summary_text then maps the facts onto
 * the summary's keys, splitting the GPU text with parse_gpu_entries and rounding memory with
 * memory_gib. build_hardware_summary chains the two.
 */
#include "app/tools_hardware.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "brusk-basics/text.h"
#include "crash/envelope.h"
#include "crash/machine.h"
#include "platform/message_box.h"

namespace brusk::app {

namespace {

using Json = nlohmann::ordered_json;

// The whole file as raw bytes; a missing or unreadable file gives empty text, because the iterator
// range of a failed stream is empty.
std::string file_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Digits only, after trimming: "3600000\n" gives 3600000, while "-1", "3.6" and "4294967296" give
// none. The check on each step keeps the 64-bit total from overflowing.
std::optional<std::uint32_t> read_u32(std::string_view text) {
  text = basics::trim_unicode_space(text);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The GL renderer and version of a hidden window's context, told to the
// crash reports' adapter text.
void learn_gpu() {
  // A 16 by 16 hidden window exists only to carry a GL context; if it cannot be made, nothing is
  // learned.
  SDL_Window* window = SDL_CreateWindow("gpu", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return;
  if (SDL_GLContext gl = SDL_GL_CreateContext(window)) {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (renderer != nullptr) crash::set_gpu_renderer(renderer, version != nullptr ? version : "");
    // The context is deleted before its window is destroyed.
    SDL_GL_DeleteContext(gl);
  }
  SDL_DestroyWindow(window);
}

}  // namespace

// Example: "A (driver 1.2)); B" gives one entry {A, 1.2}, and B is skipped. Searching from the end
// keeps an earlier " (driver " inside the name.
std::vector<GpuEntry> parse_gpu_entries(std::string_view description) {
  std::vector<GpuEntry> entries;
  constexpr std::string_view kMarker = " (driver ";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = description.find("; ", start);
    const std::string_view piece = description.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const std::size_t at = piece.rfind(kMarker);
    if (at != std::string_view::npos) {
      std::string_view version = piece.substr(at + kMarker.size());
      while (!version.empty() && version.back() == ')') version.remove_suffix(1);
      entries.push_back({std::string(piece.substr(0, at)), std::string(version)});
    }
    if (end == std::string_view::npos) break;
    // Steps past the two-character "; " separator.
    start = end + 2;
  }
  return entries;
}

// The processor counter starts at -1, so the first "processor" line makes it 0. Only the first
// model name seen before or under processor 0 is kept. Example: 8 logical processors on 4 cores of
// one package give 4 distinct pairs, so cores is 4.
CpuInfoText parse_cpuinfo(std::string_view text) {
  CpuInfoText out;
  std::set<std::pair<std::string, std::string>> cores;
  std::string physical;
  int processor = -1;
  bool any_core = false;
  for (std::string_view line : crash::split_lines(text)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = basics::trim_unicode_space(line.substr(0, colon));
    const std::string_view value = basics::trim_unicode_space(line.substr(colon + 1));
    if (key == "processor") {
      ++processor;
      // Cleared at each processor, so a core id with no physical id of its own pairs with empty
      // text instead of the previous processor's.
      physical.clear();
    } else if (key == "model name" && processor <= 0 && !out.name) {
      out.name = std::string(value);
    } else if (key == "physical id") {
      physical = std::string(value);
    } else if (key == "core id") {
      any_core = true;
      cores.emplace(physical, std::string(value));
    }
  }
  if (any_core) out.cores = static_cast<std::uint32_t>(cores.size());
  return out;
}

std::optional<double> memory_gib(std::uint64_t bytes) {
  // Example: 8000000000 bytes is 7.4506 GiB, times 10 is 74.506, which rounds to 75, giving 7.5.
  const double tenths = std::round(static_cast<double>(bytes) / 1073741824.0 * 10.0);
  const double gib = tenths / 10.0;
  if (!std::isfinite(gib)) return std::nullopt;
  return gib;
}

std::string hardware_summary_text(const HardwareFacts& facts) {
  // A missing count is written as JSON null, so the key is always present.
  const auto number_or_null = [](const std::optional<std::uint32_t>& n) { return n ? Json(*n) : Json(nullptr); };
  Json summary;
  summary["windows"] = facts.system;
  if (facts.cpu) {
    Json cpu;
    cpu["Name"] = facts.cpu->name;
    cpu["NumberOfCores"] = number_or_null(facts.cpu->cores);
    cpu["NumberOfLogicalProcessors"] = number_or_null(facts.cpu->logical);
    cpu["MaxClockSpeed"] = number_or_null(facts.cpu->max_mhz);
    // The processor is written as a one-element array.
    summary["cpu"] = Json::array({cpu});
  } else {
    summary["cpu"] = "Unavailable";
  }
  // No byte count gives "Unavailable"; a non-finite GiB value gives null.
  if (!facts.memory_bytes) {
    summary["ram_gb"] = "Unavailable";
  } else if (const auto gib = memory_gib(*facts.memory_bytes)) {
    summary["ram_gb"] = *gib;
  } else {
    summary["ram_gb"] = nullptr;
  }
  const std::vector<GpuEntry> gpus = parse_gpu_entries(facts.gpu);
  if (gpus.empty()) {
    summary["gpu"] = "Unavailable";
  } else {
    Json list = Json::array();
    for (const GpuEntry& g : gpus) list.push_back(Json{{"Name", g.name}, {"DriverVersion", g.driver_version}});
    summary["gpu"] = std::move(list);
  }
  if (facts.display) {
    summary["display"] = Json{{"CurrentHorizontalResolution", facts.display->width},
                              {"CurrentVerticalResolution", facts.display->height},
                              {"CurrentRefreshRate", facts.display->refresh}};
  } else {
    summary["display"] = "Unavailable";
  }
  try {
    // With the replace handler, invalid UTF-8 becomes U+FFFD instead of throwing; any other
    // exception gives empty text.
    return summary.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return {};
  }
}

HardwareFacts read_hardware_facts() {
  HardwareFacts facts;
  facts.system = crash::system_version_text();

  const CpuInfoText info = parse_cpuinfo(file_text("/proc/cpuinfo"));
  if (info.name) {
    CpuFacts cpu;
    cpu.name = *info.name;
    cpu.cores = info.cores;
    // A failure (-1) leaves logical unset.
    const long logical = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (logical > 0) cpu.logical = static_cast<std::uint32_t>(logical);
    // The cpufreq maximum is in kHz.
    if (const auto khz = read_u32(file_text("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))) {
      // Integer division truncates: 3600000 kHz gives 3600 MHz.
      cpu.max_mhz = *khz / 1000;
    }
    facts.cpu = std::move(cpu);
  }

  struct sysinfo si {};
  // totalram is counted in units of mem_unit bytes.
  if (::sysinfo(&si) == 0) facts.memory_bytes = static_cast<std::uint64_t>(si.totalram) * si.mem_unit;

  // The video subsystem is started only with a display and is quit again after the display mode
  // and GPU are read.
  if (platform::message_box_display_available() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_DisplayMode mode{};
    // Display 0 only. A zero or negative size leaves the display unset, and a negative refresh
    // rate is clamped to 0.
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      facts.display = DisplayFacts{static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h),
                                   static_cast<std::uint32_t>(std::max(mode.refresh_rate, 0))};
    }
    learn_gpu();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  facts.gpu = crash::gpu_description();
  return facts;
}

std::string build_hardware_summary() { return hardware_summary_text(read_hardware_facts()); }

}  // namespace brusk::app
