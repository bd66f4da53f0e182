#pragma once
// Bytes that must not outlive their use (sign-in keys, typed passwords,
// request bodies): wiped when destroyed or cleared. Held in a vector, not a
// string, so that a move hands over the heap block and leaves no short-string
// copy behind.
#include <openssl/crypto.h>

#include <string_view>
#include <vector>

namespace brusk::basics {

class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecretBuffer(const SecretBuffer& o) : bytes_(o.bytes_) {}
  SecretBuffer(SecretBuffer&& o) noexcept : bytes_(std::move(o.bytes_)) { o.bytes_.clear(); }
  SecretBuffer& operator=(const SecretBuffer& o) {
    if (this != &o) { clear(); bytes_ = o.bytes_; }
    return *this;
  }
  SecretBuffer& operator=(SecretBuffer&& o) noexcept {
    if (this != &o) { clear(); bytes_ = std::move(o.bytes_); o.bytes_.clear(); }
    return *this;
  }
  ~SecretBuffer() { clear(); }

  void clear() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
  }
  std::string_view view() const { return {bytes_.data(), bytes_.size()}; }
  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }
  bool operator==(const SecretBuffer& o) const { return bytes_ == o.bytes_; }

 private:
  std::vector<char> bytes_;
};

}  // namespace brusk::basics
