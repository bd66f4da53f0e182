#pragma once
// Test fixtures: RSA keys made here, signed package folders, and ZIP
// archives written by hand so that every header field can be made wrong.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "package/keys.h"

namespace brusk::package::testing {

// A fresh temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An RSA-3072 key pair made for the tests (two are made per test run).
class TestKey {
 public:
  static const TestKey& everyday();
  static const TestKey& backup();
  explicit TestKey(int bits);
  ~TestKey();
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  TestKey(TestKey&& other) noexcept : pkey_(other.pkey_) { other.pkey_ = nullptr; }

  TrustedKey trusted() const;
  std::string id() const;
  std::vector<std::uint8_t> sign(std::string_view bytes) const;
  // {"schemaVersion":1,"key":id,"signature":...}
  std::string signature_file(std::string_view bytes) const;

 private:
  explicit TestKey(void* pkey);
  void* pkey_;
};

std::string base64(const std::vector<std::uint8_t>& bytes);
std::string sha256_hex(std::string_view bytes);
void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// A package folder: files, a policy that allows them, a release file and a
// signed file list.
struct PackageSpec {
  std::map<std::string, std::string> files{{"bin/KalumBruskThandrels.exe", "game program"},
                                           {"game/content/a.pak", "pak bytes"},
                                           {"version.txt", "1.2.3\n"},
                                           {"release.txt", "102\n"}};
  std::string policy = R"({"schemaVersion": 1,
    "rootFiles": ["version.txt", "release.txt", "package-policy.json"],
    "rules": [{"prefix": "bin/", "extensions": [".exe"]}, {"prefix": "game/", "extensions": [".pak", ".toml", ".bake"]}],
    "requiredPaths": ["bin/KalumBruskThandrels.exe"]})";
  int schema_version = 1;
  int minimum_updater_version = 1;
  std::string publication = "null";
};

// The file list text for the package's files (policy included).
std::string manifest_for(const PackageSpec& spec);
// The file list text for exactly these files, in path order.
std::string manifest_text(const std::map<std::string, std::string>& files, std::string_view publication,
                          int schema_version, int minimum_updater_version);
// Writes the package into `folder` and signs its list with `key`.
void write_package(const std::filesystem::path& folder, const PackageSpec& spec, const TestKey& key);

// One ZIP entry written by hand.
struct ZipEntry {
  std::string name;
  std::string data;
  std::uint16_t method = 0;                     // 0 stored; other numbers are written as given
  std::optional<std::uint32_t> declared_size;   // uncompressed size to claim
  std::optional<std::uint32_t> crc;             // CRC to claim
  std::uint8_t made_by_system = 3;              // 0 MS-DOS, 3 Unix
  std::uint32_t external_attributes = 0100644u << 16;
  std::uint16_t flags = 0;                      // bit 0: encrypted
  bool bad_local_header = false;                // local header with a wrong signature
};

std::string zip_bytes(const std::vector<ZipEntry>& entries);

}  // namespace brusk::package::testing
