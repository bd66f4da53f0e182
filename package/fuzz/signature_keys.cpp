// Random signature files and key lists through their readers.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "package/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the built-in keys are read once per process rather than per input.
  static const std::vector<brusk::package::TrustedKey> keys = brusk::package::load_trusted_keys();
  // The same bytes go to both readers; results are discarded, so only crashes and sanitizer
  // reports count.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)brusk::package::verify_signature_file("signed bytes", bytes, keys);
  (void)brusk::package::check_key_list(bytes);
  return 0;
}
