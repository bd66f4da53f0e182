// Any bytes given to the decoders give a message or an
// error, never a crash; a decoded message writes back to bytes that read
// again and write the same (bytes, not values: a float may be a NaN).
#include <cstdint>
#include <cstdlib>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::protocol;
  std::span<const std::uint8_t> bytes(data, size);
  if (auto m = read_server_message(bytes)) {
    auto written = write_server_message(*m);
    auto again = read_server_message(written);
    if (!again || write_server_message(*again) != written) std::abort();
  }
  if (auto c = read_client_message(bytes)) {
    auto written = write_client_message(*c);
    auto again = read_client_message(written);
    if (!again || write_client_message(*again) != written) std::abort();
  }
  return 0;
}
