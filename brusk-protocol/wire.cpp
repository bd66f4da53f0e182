/*
 * Holds the non-template parts of the wire codec: the error names, the UTF-8 check used for texts,
 * and named read and write functions. These forward to the generic read_value and write_value or
 * to WireReader and WireWriter methods. Each reader returns the value or the reader's recorded
 * error.
 */
#include "brusk-protocol/wire.h"

namespace brusk::protocol {

std::string_view wire_error_name(WireError error) {
  switch (error) {
    case WireError::InputEnded: return "InputEnded";
    case WireError::BadVarint: return "BadVarint";
    case WireError::BadBool: return "BadBool";
    case WireError::BadUtf8: return "BadUtf8";
    case WireError::BadOption: return "BadOption";
    case WireError::BadVariant: return "BadVariant";
  }
  // Reached only for a value outside the listed errors.
  return "?";
}

bool is_valid_utf8(const std::uint8_t* p, std::size_t size) {
  const std::uint8_t* end = p + size;
  while (p < end) {
    // Eight ASCII bytes at a time: most social texts are plain ASCII.
    while (end - p >= 8) {
      std::uint64_t chunk;
      // memcpy avoids an unaligned load. A set high bit in any of the eight bytes stops the fast
      // path at that chunk, and the chunk is then walked byte by byte.
      std::memcpy(&chunk, p, 8);
      if (chunk & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    std::uint8_t b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    std::size_t need;
    std::uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so two-byte leads begin at 0xC2.
    // Continuation bytes and bytes from 0xF5 up fall through to the refusal below.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      // After 0xE0, and after 0xF0 below, the second byte must be higher to rule out overlong
      // forms.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    // The lead and its `need` continuation bytes must all fit. With p at the lead, fewer than need
    // + 1 bytes left means the character is cut.
    if (static_cast<std::size_t>(end - p) <= need) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (std::size_t i = 2; i <= need; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += need + 1;
  }
  return true;
}

template <class T>
static std::expected<T, WireError> one(WireReader& r) {
  // The value is zero-initialised before read_value fills it, and on failure the reader's own
  // error is passed on.
  T value{};
  if (!read_value(r, value)) return std::unexpected(r.error());
  return value;
}

std::expected<std::uint8_t, WireError> read_byte(WireReader& r) { return one<std::uint8_t>(r); }
std::expected<bool, WireError> read_flag(WireReader& r) { return one<bool>(r); }
std::expected<float, WireError> read_float32(WireReader& r) { return one<float>(r); }
std::expected<std::uint16_t, WireError> read_varint16(WireReader& r) { return one<std::uint16_t>(r); }
std::expected<std::uint32_t, WireError> read_varint32(WireReader& r) { return one<std::uint32_t>(r); }
std::expected<std::uint64_t, WireError> read_varint64(WireReader& r) { return one<std::uint64_t>(r); }
std::expected<std::string, WireError> read_text(WireReader& r) { return one<std::string>(r); }
std::expected<std::vector<std::string>, WireError> read_text_list(WireReader& r) {
  return one<std::vector<std::string>>(r);
}
std::expected<std::vector<std::uint64_t>, WireError> read_varint64_list(WireReader& r) {
  return one<std::vector<std::uint64_t>>(r);
}
// kinds is the number of tags the caller allows; it is handed to the reader's tag check, whose
// recorded error is returned on failure.
std::expected<std::uint32_t, WireError> read_tag(WireReader& r, std::uint32_t kinds) {
  std::uint32_t tag;
  if (!r.tag(tag, kinds)) return std::unexpected(r.error());
  return tag;
}
std::expected<ChannelKey, WireError> read_channel_key(WireReader& r) { return one<ChannelKey>(r); }

void write_byte(WireWriter& w, std::uint8_t b) { w.byte(b); }
void write_flag(WireWriter& w, bool b) { w.flag(b); }
void write_float32(WireWriter& w, float f) { w.float32(f); }
void write_varint(WireWriter& w, std::uint64_t v) { w.varint(v); }
void write_text(WireWriter& w, std::string_view t) { w.text(t); }
void write_list_len(WireWriter& w, std::size_t n) { w.list_len(n); }
void write_tag(WireWriter& w, std::uint32_t tag) { w.tag(tag); }
// A channel key is written through write_value, the same path that read_channel_key reverses.
void write_channel_key(WireWriter& w, const ChannelKey& key) { write_value(w, key); }

}  // namespace brusk::protocol
