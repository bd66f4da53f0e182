#pragma once
// Data protection for the current user: AES-256-GCM under a random 32-byte
// key kept in a file only the user can read (mode 0600) in the user's config
// folder. The caller's fixed entropy is the additional authenticated data, so
// data protected with another entropy, by another user or on another machine
// fails to open like damaged data.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "brusk-basics/io_error.h"
#include "brusk-basics/secret.h"

namespace brusk::platform {

// Where the user's protection key lives: "KalumBruskThandrels" in the user's
// config folder (APPDATA, XDG_CONFIG_HOME or ~/.config), or `folder` when
// given (tests).
std::filesystem::path protection_key_path(const std::filesystem::path& folder = {});

// Protects the bytes; makes the user's key on first use.
std::expected<std::string, basics::IoError> protect_data(std::string_view plain, std::string_view entropy,
                                                         const std::filesystem::path& key_folder = {});

// The plain bytes, or a failure for damaged data, another entropy, another
// user's or machine's key, or a missing key.
std::expected<basics::SecretBuffer, basics::IoError> unprotect_data(std::string_view blob,
                                                                    std::string_view entropy,
                                                                    const std::filesystem::path& key_folder = {});

}  // namespace brusk::platform
