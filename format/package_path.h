#pragma once
// Package-relative paths: "/"-separated names of files inside a game folder
// or package, their checks, the link-refusing join, and the paths that
// belong to the player.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace brusk::format {

// Refuses an empty path, "\", a leading "/", ":" or control characters
// ("invalid package path '{}'"), and empty, ".", "..", trailing-space or
// trailing-dot components and Windows device names ("ambiguous package path
// '{}'").
std::expected<void, std::string> check_package_path(std::string_view path);

// Checks the path, then joins it onto the root, refusing a linked root and
// any existing component that is a link. Components that do not exist pass.
std::expected<std::filesystem::path, std::string> resolve_package_path(const std::filesystem::path& root,
                                                                       std::string_view path);

// Paths no package may name: the player's settings, saves and sign-in files.
bool is_player_own_path(std::string_view path);

// The wider set that installs, updates and recoveries leave in place.
bool is_kept_player_file(std::string_view path);

// Every byte below 0x80 and no "~".
bool is_ascii_without_tilde(std::string_view text);

// Same length and equal once ASCII letters are lower-cased.
bool eq_name_ignore_case(std::string_view a, std::string_view b);

// ASCII letters lower-cased, other bytes kept.
std::string ascii_lower(std::string_view text);

}  // namespace brusk::format
