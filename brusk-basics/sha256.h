#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace brusk::basics {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256_of(std::span<const std::uint8_t> bytes);
Digest sha256_of(std::string_view bytes);

// A file's digest as 64 lower-case hex digits, read in 64 KiB steps; on a
// failure to open or read: "could not read the download ({})".
std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path);

// Incremental digest for callers that see their bytes in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);
  Digest finish();

 private:
  void* ctx_;
};

}  // namespace brusk::basics
