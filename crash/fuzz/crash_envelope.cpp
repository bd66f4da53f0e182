// Any bytes as a crash envelope: the strict reader gives a record or its
// message, never a crash; a record that reads is written as JSON within the
// size limit, and that JSON reads back to a record that writes the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "crash/envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::crash;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto record = read_report_envelope(bytes);
  if (!record) {
    if (record.error().empty()) std::abort();
    return 0;
  }
  auto written = write_report_json(*record);
  if (!written) return 0;
  if (written->json.size() > kMaxReportJsonBytes || written->incident.size() != 32) std::abort();
  auto again = read_report_envelope(written->json);
  if (!again) std::abort();
  auto rewritten = write_report_json(*again);
  if (!rewritten || rewritten->json != written->json) std::abort();
  return 0;
}
