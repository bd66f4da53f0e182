#pragma once
// A growing byte buffer for request bodies and answers that may carry
// secrets: every block it leaves behind when it grows, and its last block
// over its whole capacity, are overwritten with zeros before release.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "account/account_api.h"
#include "brusk-basics/strict_json.h"

namespace brusk::account {

class WipingText {
 public:
  explicit WipingText(std::size_t capacity = 128);
  ~WipingText();
  WipingText(const WipingText&) = delete;
  WipingText& operator=(const WipingText&) = delete;

  void append(std::string_view bytes);
  void push_back(char c) { append(std::string_view(&c, 1)); }
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // Zeros over the whole capacity; the text becomes empty.
  void wipe();
  const char* raw_block() const { return data_.get(); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Writes a JSON string: quote, backslash and control characters escaped
// (\b \t \n \f \r, others \u00xx), every other byte unchanged.
void append_json_string(WipingText& out, std::string_view text);
void append_json_string(std::string& out, std::string_view text);

// Overwrites every text in a parsed tree (keys, strings, numbers) with zeros
// over their capacity, for trees read from answers that carry secrets.
void wipe_json(basics::JsonValue& value);

}  // namespace brusk::account
