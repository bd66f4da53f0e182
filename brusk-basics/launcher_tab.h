#pragma once
// "launcher-tab.txt" in the launcher folder: the page a successor launcher
// opens on. Written just before a hand-over, read and deleted once by the
// successor's window.
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace brusk::basics {

inline constexpr std::string_view kLauncherTabName = "launcher-tab.txt";

// Page names in the shell's page order; the index is the page's value.
inline constexpr std::array<std::string_view, 7> kPageNames = {
    "Home", "Patch Notes", "How to Play", "Mini-games", "Trading Post", "Meet the classes", "Meet Zarnet"};

// Writes the name of `shown_page()`; failures are ignored. Any thread.
void save_launcher_tab();

// Reads and deletes the file in `folder` (the launcher folder by default):
// the page index when the file is at most 120 seconds old and holds one of
// the names exactly (white space trimmed); nothing otherwise.
std::optional<std::uint8_t> take_launcher_tab(const std::filesystem::path& folder,
                                              std::filesystem::file_time_type now);
std::optional<std::uint8_t> take_launcher_tab();

}  // namespace brusk::basics
