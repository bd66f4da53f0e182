// libFuzzer target: any bytes given to the role display answer reader and to
// the claim check give a claim or nothing, never a crash.
#include <cstdint>
#include <string_view>

#include "app/social/role_display_request.h"
#include "brusk-pass/role_display.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (auto claim = app::social::read_role_display_answer(body)) {
    static const pass::TokenKey kKey{"test-1", {}};
    (void)pass::verify_role_display(*claim, std::span<const pass::TokenKey>(&kKey, 1),
                                    "0123456789abcdef0123456789abcdef", 1'700'000'000);
  }
  return 0;
}
