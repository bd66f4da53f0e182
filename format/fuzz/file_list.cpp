// Random bytes through the signed file list and package policy readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/manifest.h"
#include "format/policy.h"

// Both readers get the same bytes; only their accepted results are checked, never their errors.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto manifest = brusk::format::read_raw_manifest(bytes);
  // read_raw_manifest refuses an empty file list, so an accepted list without files traps.
  if (manifest && manifest->files.empty()) __builtin_trap();
  auto policy = brusk::format::read_package_policy(bytes);
  if (policy) {
    // The results are discarded; the calls run only to exercise the path check on each required
    // path.
    for (const auto& path : policy->required_paths) (void)brusk::format::policy_allows_path(*policy, path);
  }
  return 0;
}
