// Any bytes through the strict JSON reader, with and without a byte-order
// mark allowed, and a walk of what it read as a small record: a document and
// at most one fault, every fault worded with its position, never a crash.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brusk-basics/strict_json.h"

namespace {

using namespace brusk::basics;

void walk(const JsonDocument& document) {
  JsonWalk walk(document);
  static constexpr std::array<JsonField, 4> kFields{{{"name", true}, {"size", false}, {"list", false}, {"kind", false}}};
  static constexpr std::array<std::string_view, 3> kKinds{"one", "two", "three"};
  if (document.root.complete) {
    walk.record(
        document.root, "struct Fuzz", kFields,
        [&](std::size_t field, const JsonValue& v) {
          switch (field) {
            case 0: (void)walk.string(v); break;
            case 1: (void)walk.unsigned_integer(v, 0xFFFFFFFFu, "u32"); break;
            case 2: walk.array(v, "a sequence", [&](const JsonValue& item) { (void)walk.boolean(item); }); break;
            default: (void)walk.variant(v, "Kind", kKinds); break;
          }
        },
        UnknownKeys::skip, true);
  }
  if (auto error = walk.error()) {
    if (error->message().empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (ByteOrderMark mark : {ByteOrderMark::refuse, ByteOrderMark::skip}) {
    JsonReadOptions options;
    options.byte_order_mark = mark;
    const JsonDocument document = read_json_document(text, options);
    // A text that gave no whole value has a fault that says why.
    if (!document.root.complete && !document.syntax_fault) std::abort();
    walk(document);
  }
  (void)parse_strict_json(text);
  return 0;
}
