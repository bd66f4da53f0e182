/*
 * Builds the shared fixtures of the update tests: a per-process user root exported through
 * BRUSK_USER_ROOT during static initialization, uniquely named temporary folders, release file
 * maps and their signed manifests. A Release map passes through manifest_for, write_package and
 * installed_files. Each of these adds package-policy.json with the default policy only when the
 * release lacks one, so a test can supply its own policy. installed_files is the expected result
 * that tests compare snapshot output against, and package_zip packs that same map under a top
 * folder.
 */
#include "fixture.h"

#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "brusk-basics/testing/temp_folder.h"

namespace brusk::update::testing {
namespace fs = std::filesystem;

namespace {
// The activity log and every other file of the launcher folder go to a
// folder of this test run in the system's temporary folder, never to the
// user's own.
const fs::path user_root = basics::testing::make_temp_folder("update-test-user");
// The immediately called lambda runs before main, so BRUSK_USER_ROOT is in place before any test
// reads the launcher folder; the last argument 1 replaces any value already in the environment.
const bool user_root_set = [] {
  ::setenv("BRUSK_USER_ROOT", user_root.c_str(), 1);
  // Errors are taken into the error_code so a failed removal cannot throw during process shutdown.
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(user_root, ec);
  });
  return true;
}();
}  // namespace

TempFolder::TempFolder() {
  (void)user_root_set;
  // The atomic counter gives folders made at the same time by different threads distinct names,
  // and the pid keeps processes apart; the second folder of process 4242 is update-test-4242-1.
  static std::atomic<int> counter{0};
  // A memory file system keeps the many flushes of the apply tests cheap.
  std::error_code ec;
  const fs::path base = ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path(ec);
  path_ = base / fmt::format("update-test-{}-{}", ::getpid(), counter.fetch_add(1));
  // This clears a folder left by an earlier process that had the same pid; unlike the destructor,
  // it throws on failure.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::vector<package::TrustedKey> trusted_keys() { return {TestKey::everyday().trusted()}; }

std::string default_policy() {
  return R"({"schemaVersion": 1,
    "rootFiles": ["version.txt", "release.txt", "package-policy.json", "brusk-starter.exe"],
    "rules": [{"prefix": "bin/", "extensions": [".exe", ".dll"]}, {"prefix": "game/", "extensions": [".pak", ".toml"]}],
    "requiredPaths": ["bin/KalumBruskThandrels.exe"]})";
}

Release legacy_release(std::string_view version, std::string_view release_number,
                       std::map<std::string, std::string> extra) {
  Release r;
  r.files = {{"bin/KalumBruskThandrels.exe", fmt::format("game program {}", version)},
             {"bin/pellock.exe", "pellock"},
             {"bin/brusk-server.exe", "server"},
             {"version.txt", fmt::format("{}\n", version)},
             {"release.txt", fmt::format("{}\n", release_number)}};
  // The extra entries are assigned after the base files, so an extra with the same path replaces
  // the base content.
  for (auto& [k, v] : extra) r.files[k] = v;
  return r;
}

std::string manifest_for(const Release& release) {
  std::map<std::string, std::string> files = release.files;
  files.try_emplace("package-policy.json", default_policy());
  // The release's schema_version is passed as both of the last two arguments.
  return package::testing::manifest_text(files, release.publication, release.schema_version, release.schema_version);
}

void write_package(const fs::path& folder, const Release& release, const TestKey& key) {
  std::map<std::string, std::string> files = release.files;
  files.try_emplace("package-policy.json", default_policy());
  for (const auto& [path, bytes] : files) write_file(folder / path, bytes);
  const std::string manifest = manifest_for(release);
  write_file(folder / "package-manifest.json", manifest);
  // The signature covers exactly the manifest text written just before it.
  write_file(folder / "package-manifest.sig", key.signature_file(manifest));
}

// Goes through installed_files, so the archive also holds the policy, manifest and signature.
std::string package_zip(const Release& release, const TestKey& key) { return zip_of(installed_files(release, key)); }

std::string zip_of(const std::map<std::string, std::string>& files) {
  // The temporary folder and the archive in it are removed when this returns; the bytes are read
  // out first.
  TempFolder temp;
  const fs::path zip_path = temp.path() / "p.zip";
  int err = 0;
  zip_t* zip = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (zip == nullptr) throw std::runtime_error("zip_open");
  // libzip reads the buffers at zip_close.
  for (const auto& [path, bytes] : files) {
    // A last argument of 0 means libzip does not free the buffer; the bytes stay owned by the
    // caller's map, which outlives zip_close.
    zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    zip_int64_t index = zip_file_add(zip, ("KalumBruskThandrelsClient/" + path).c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add");
    // The upper 16 bits hold the Unix mode: 0100644 is a regular file with rw-r--r-- permissions.
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, 0100644u << 16);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
  return read_file(zip_path);
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  // A missing folder gives an empty map, not an error.
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // is_regular_file follows links, so the extra is_symlink check keeps links to files out.
    if (!e.is_regular_file() || e.is_symlink()) continue;
    std::string rel = fs::relative(e.path(), folder).generic_string();
    if (rel == "update.lock") continue;
    out[rel] = read_file(e.path());
  }
  return out;
}

std::map<std::string, std::string> installed_files(const Release& release, const TestKey& key) {
  std::map<std::string, std::string> files = release.files;
  files.try_emplace("package-policy.json", default_policy());
  const std::string manifest = manifest_for(release);
  files["package-manifest.json"] = manifest;
  files["package-manifest.sig"] = key.signature_file(manifest);
  return files;
}

}  // namespace brusk::update::testing
