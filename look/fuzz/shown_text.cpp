// Any bytes through the cut every outside text takes before it is drawn,
// and through the text fields' rule: never more characters than the limit
// (a line of a field, or the shown text with its ellipsis), the kept part a
// prefix of the input, and a second cut changes nothing. The first byte
// picks a small limit, so the cut is reached often.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "look/ui.h"
#include "look/widgets.h"

namespace {

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    const std::size_t step = brusk::look::character_bytes(s, end);
    if (step < 1 || step > 4) std::abort();
    s += step;
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t limit = data[0] % 24;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const brusk::look::ShownText shown(text, limit);
  const std::string_view view = shown.view();
  if (characters(view) > limit) std::abort();
  if (shown.cut()) {
    if (limit > 0 && !view.ends_with("\xE2\x80\xA6")) std::abort();
    const std::string_view kept = view.substr(0, limit > 0 ? view.size() - 3 : 0);
    if (!text.starts_with(kept)) std::abort();
  } else if (view != text) {
    std::abort();
  }
  if (brusk::look::ShownText(view, limit).view() != view) std::abort();

  // The fields' rule, at its own limit.
  std::string field(text);
  brusk::look::cut_field_lines(field);
  std::size_t start = 0;
  while (start <= field.size()) {
    std::size_t end = field.find('\n', start);
    if (end == std::string::npos) end = field.size();
    if (characters(std::string_view(field).substr(start, end - start)) > brusk::look::kShownTextLimit) std::abort();
    start = end + 1;
  }
  std::string again = field;
  if (brusk::look::cut_field_lines(again) || again != field) std::abort();
  return 0;
}
