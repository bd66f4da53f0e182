/*
 * Keeps possibly secret bytes in a zero-initialised heap block. Growing cleanses the old block,
 * and wipe and the destructor cleanse the whole capacity. One template writes JSON strings into
 * either a WipingText or a std::string, and wipe_json walks a parsed tree cleansing every string
 * in it.
 */
#include "account/wiping_text.h"

#include <openssl/crypto.h>

#include <cstring>

namespace brusk::account {
namespace {

template <class Out>
void escape_into(Out& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  // Copies each run of bytes needing no escape in one append.
  auto flush = [&](std::size_t end) {
    if (end > run) out.append(text.substr(run, end - run));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    const char* esc = nullptr;
    switch (c) {
      case '"': esc = "\\\""; break;
      case '\\': esc = "\\\\"; break;
      case '\b': esc = "\\b"; break;
      case '\t': esc = "\\t"; break;
      case '\n': esc = "\\n"; break;
      case '\f': esc = "\\f"; break;
      case '\r': esc = "\\r"; break;
      default: break;
    }
    if (esc || c < 0x20) {
      flush(i);
      if (esc) {
        out.append(std::string_view(esc));
      } else {
        char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(std::string_view(u, 6));
      }
      run = i + 1;
    }
  }
  flush(text.size());
  out.push_back('"');
}

void wipe_string(std::string& s) {
  // The full capacity is cleansed because clear() keeps the buffer and any old contents past the
  // size.
  if (s.capacity() > 0) OPENSSL_cleanse(s.data(), s.capacity());
  s.clear();
}

}  // namespace

WipingText::WipingText(std::size_t capacity) : data_(new char[capacity]()), capacity_(capacity) {}

WipingText::~WipingText() { wipe(); }

void WipingText::append(std::string_view bytes) {
  if (size_ + bytes.size() > capacity_) {
    // At least doubles: capacity 512 with 500 used and 100 appended grows to 1024.
    std::size_t grown = std::max(capacity_ * 2, size_ + bytes.size());
    std::unique_ptr<char[]> bigger(new char[grown]());
    if (size_) std::memcpy(bigger.get(), data_.get(), size_);
    OPENSSL_cleanse(data_.get(), capacity_);
    data_ = std::move(bigger);
    capacity_ = grown;
  }
  if (!bytes.empty()) std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void WipingText::wipe() {
  if (data_ && capacity_) OPENSSL_cleanse(data_.get(), capacity_);
  // The block and its capacity stay, ready for reuse.
  size_ = 0;
}

void append_json_string(WipingText& out, std::string_view text) { escape_into(out, text); }
void append_json_string(std::string& out, std::string_view text) { escape_into(out, text); }

void wipe_json(basics::JsonValue& value) {
  wipe_string(value.text);
  for (auto& item : value.items) wipe_json(item);
  for (auto& m : value.members) {
    wipe_string(m.key);
    wipe_json(m.value);
  }
}

}  // namespace brusk::account
