#pragma once
// A text field's bytes in one fixed block that the text edit works on in
// place, so typing never leaves reallocated copies behind; wiping zeroes the
// whole block. Always NUL-terminated.
#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace brusk::gatehouse {

template <std::size_t Bytes>
class FixedText {
 public:
  static_assert(Bytes >= 2);
  FixedText() { bytes_.fill(0); }
  FixedText(const FixedText&) = delete;
  FixedText& operator=(const FixedText&) = delete;
  ~FixedText() { wipe(); }

  // Zeroes every byte of the block; the text becomes empty.
  void wipe() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
  // Replaces the text, cut to the block's room; the old bytes are zeroed.
  void set(std::string_view text) {
    wipe();
    const std::size_t n = std::min(text.size(), Bytes - 1);
    std::memcpy(bytes_.data(), text.data(), n);
  }
  std::string_view view() const { return {bytes_.data(), ::strnlen(bytes_.data(), Bytes)}; }
  bool empty() const { return bytes_[0] == 0; }
  std::size_t size() const { return view().size(); }
  char* data() { return bytes_.data(); }
  static constexpr std::size_t capacity() { return Bytes; }
  // True when every byte of the block is zero (for tests of wiping).
  bool all_zero() const {
    return std::all_of(bytes_.begin(), bytes_.end(), [](char c) { return c == 0; });
  }

 private:
  std::array<char, Bytes> bytes_;
};

}  // namespace brusk::gatehouse
