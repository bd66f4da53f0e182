#pragma once
// Test fixtures of the update tests: temporary folders, signed release
// folders with the package tests' keys, ZIP archives of them, and snapshots
// of folders to compare byte for byte.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "package/keys.h"
#include "package/testing/fixture.h"

namespace brusk::update::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The package tests' keys, made once per build folder: `everyday` is the
// key the update tests trust; `backup` is one they never trust.
using package::testing::TestKey;
using package::testing::read_file;
using package::testing::sha256_hex;
using package::testing::write_file;

std::vector<package::TrustedKey> trusted_keys();

// A release: its files (besides the policy, which is added), its
// publication JSON ("null" for a legacy release) and list generation.
struct Release {
  std::map<std::string, std::string> files;
  std::string publication = "null";
  int schema_version = 1;
};

std::string default_policy();
// A legacy release with the version text and label, and a few game files.
Release legacy_release(std::string_view version, std::string_view release_number,
                       std::map<std::string, std::string> extra = {});

std::string manifest_for(const Release& release);
// Writes the release's files, policy and signed list into the folder.
void write_package(const std::filesystem::path& folder, const Release& release, const TestKey& key = TestKey::everyday());
// The package as a ZIP with the top folder "KalumBruskThandrelsClient".
std::string package_zip(const Release& release, const TestKey& key = TestKey::everyday());
// Exactly these files, under the top folder.
std::string zip_of(const std::map<std::string, std::string>& files);

// Every plain file under the folder with its bytes, by package path; the
// update lock is left out.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);
// The files a game folder holds after this release was installed.
std::map<std::string, std::string> installed_files(const Release& release, const TestKey& key = TestKey::everyday());

}  // namespace brusk::update::testing
