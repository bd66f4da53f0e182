/*
 * Implements the text helpers. It trims leading Unicode white space by stepping one scalar at a
 * time. Case mapping keeps plain ASCII on a byte loop and hands other text to ICU's UTF-8 case
 * maps through a per-thread UCaseMap.
 */
#include "brusk-protocol/text.h"

#include <unicode/ucasemap.h>

#include <memory>

namespace brusk::protocol {

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    // next_scalar advances `next` past one scalar, so pos moves only once that scalar has proved
    // to be white space.
    if (!is_white_space(next_scalar(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

UCaseMap* case_map() {
  // The map is opened once per thread with the root locale and closed when the thread ends, so no
  // map is shared between threads.
  thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, CaseMapCloser>(ucasemap_open("", 0, &status));
  }();
  return map.get();
}

template <class Fn>
std::string map_case(std::string_view text, Fn fn) {
  // Three output bytes per input byte plus some slack covers most mappings in one call. Otherwise
  // ICU reports the size it needs, and the call is repeated with a buffer of exactly that size.
  std::string out(text.size() * 3 + 4, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = fn(case_map(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                 static_cast<int32_t>(text.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), '\0');
    status = U_ZERO_ERROR;
    n = fn(case_map(), out.data(), n, text.data(), static_cast<int32_t>(text.size()), &status);
  }
  // On any other ICU failure the input comes back unchanged.
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool is_ascii(std::string_view text) {
  for (unsigned char ch : text)
    if (ch >= 0x80) return false;
  return true;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  // Pure ASCII skips ICU and only its letters A to Z change.
  if (is_ascii(text)) return ascii_lower(text);
  return map_case(text, ucasemap_utf8ToLower);
}

std::string unicode_upper(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& ch : out)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return out;
  }
  return map_case(text, ucasemap_utf8ToUpper);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

std::string normalize_friend_code(std::string_view text) { return unicode_upper(trim_white_space(text)); }

// Both sides are lower-cased anew on every call.
bool lower_less(std::string_view a, std::string_view b) { return unicode_lower(a) < unicode_lower(b); }

}  // namespace brusk::protocol
