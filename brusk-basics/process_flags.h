#pragma once
// Process-wide values that start-up sets once, before any thread of its own
// runs, and that the rest of the launcher only reads.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace brusk::basics {

// Text of every network request refused while the flag is set.
inline constexpr std::string_view kNoNetworkText = "no network in a picture or test start";

// Set for a capture (picture) run or a test start; never cleared.
void set_network_blocked();
bool network_blocked();
inline bool no_network() { return network_blocked(); }

// True for a run with a screenshot or preview option; false until set.
void set_capture_run(bool on);
bool capture_run();

// From "-handoff": the launcher closes when the game it started ends.
void set_handoff(bool on);
bool handoff();

// The game root that crash reports hang off; write-once (the first set
// wins), empty when start-up ended before it was set.
void set_crash_root_folder(const std::filesystem::path& root);
std::optional<std::filesystem::path> crash_root_folder();

// The page the shell shows now, as the index of launcher_tab.h's table
// (Home is 0). Kept by the frame update, read from any thread.
void set_shown_page(std::uint8_t page);
std::uint8_t shown_page();

}  // namespace brusk::basics
