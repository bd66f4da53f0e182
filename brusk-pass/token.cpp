/*
 * Opens signed tokens and reads their JSON payloads. open_token checks the length, the four
 * dot-separated pieces, the scheme and the key id, then verifies the signature over the first
 * three pieces, and only then decodes the payload text. The caller passes those bytes to
 * payload::parse_strict. Its StrictBuilder assembles the value from parser callbacks and refuses
 * each forbidden construct as it arrives. Records are then read with fields and the as_ helpers.
 */
#include "brusk-pass/token.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "brusk-pass/text.h"

namespace brusk::pass {
namespace {

bool is_key_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

using nlohmann::json;

// Builds a value while refusing what the payload rules refuse.
class StrictBuilder : public nlohmann::json_sax<json> {
 public:
  // Holds the finished value, which is only meaningful after sax_parse reports success.
  json root;

  bool null() override { return put(json(nullptr)); }
  bool boolean(bool b) override { return put(json(b)); }
  bool number_integer(number_integer_t) override { return false; }  // only negatives come here
  bool number_unsigned(number_unsigned_t v) override { return put(json(v)); }
  // Any number with a fraction or exponent ends the parse here.
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool string(string_t& s) override { return put(json(std::move(s))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool key(string_t& k) override {
    json& obj = *stack_.back();
    // A repeated key within one object stops the parse.
    if (obj.contains(k)) return false;
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Holds the open containers from outermost to innermost. Only ancestors of the current position
  // are kept here, and appending to the innermost one never moves them, so these pointers stay
  // valid.
  std::vector<json*> stack_;
  std::string key_;
  // Set once a top-level value is placed, so a second top-level value is refused.
  bool started_ = false;

  json* place(json value) {
    if (stack_.empty()) {
      if (started_) return nullptr;
      started_ = true;
      root = std::move(value);
      return &root;
    }
    json& parent = *stack_.back();
    // An object takes the key stored by the preceding key callback, and an array appends in order.
    if (parent.is_object()) return &(parent[key_] = std::move(value));
    parent.push_back(std::move(value));
    return &parent.back();
  }
  bool put(json value) { return place(std::move(value)) != nullptr; }
  bool open(json value) {
    // Limits nesting to 16 containers: the seventeenth open finds 16 entries and fails.
    if (stack_.size() >= 16) return false;
    json* at = place(std::move(value));
    if (!at) return false;
    stack_.push_back(at);
    return true;
  }
  bool close() {
    if (stack_.empty()) return false;
    stack_.pop_back();
    return true;
  }
};

}  // namespace

std::expected<void, PassError> verify_token_signature(std::span<const TokenKey> keys,
                                                      std::string_view key_id,
                                                      std::string_view signed_bytes,
                                                      std::span<const std::uint8_t> signature) {
  // Token signatures go through the same check as pass signatures.
  return verify_pass_signature(keys, key_id, signed_bytes, signature);
}

std::expected<std::string, TokenError> open_token(std::string_view token, const TokenShape& shape,
                                                  std::span<const TokenKey> keys) {
  if (token.size() > shape.largest) return std::unexpected(TokenError::Malformed);
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t dot = token.find('.', pos);
    pieces.push_back(token.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos));
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
    // Stops after a fifth piece, so a token with many dots costs little and still fails the count
    // check below.
    if (pieces.size() > 4) break;
  }
  if (pieces.size() != 4) return std::unexpected(TokenError::Malformed);
  if (pieces[0] != shape.scheme) return std::unexpected(TokenError::Malformed);
  const std::string_view key_id = pieces[1];
  if (key_id.empty() || key_id.size() > shape.key_id_most ||
      !std::all_of(key_id.begin(), key_id.end(), is_key_id_char))
    return std::unexpected(TokenError::Malformed);
  auto signature = base64url_decode(pieces[3]);
  if (!signature) return std::unexpected(TokenError::Malformed);
  // With exactly four pieces the last dot precedes the signature, so the signed text is
  // "scheme.keyid.payload" as written.
  const std::string_view signed_bytes = token.substr(0, token.rfind('.'));
  // Both an unknown key id and a failed check are reported as BadSignature.
  if (!verify_token_signature(keys, key_id, signed_bytes, *signature))
    return std::unexpected(TokenError::BadSignature);
  // The payload is decoded only after verification, and its bytes are returned without being
  // interpreted.
  auto payload_bytes = base64url_decode(pieces[2]);
  if (!payload_bytes) return std::unexpected(TokenError::Malformed);
  return std::string(payload_bytes->begin(), payload_bytes->end());
}

namespace payload {

std::optional<json> parse_strict(std::string_view bytes) {
  // The parser would skip a byte-order mark; the payload rules allow none.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  StrictBuilder builder;
  bool ok = false;
  try {
    // Strict mode refuses anything but white space after the value, and a false from any callback
    // makes sax_parse return false.
    ok = json::sax_parse(bytes.begin(), bytes.end(), &builder, json::input_format_t::json, true);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!ok) return std::nullopt;
  return std::move(builder.root);
}

// required must have at least as many entries as names, and it is consulted only for objects.
std::optional<std::vector<const json*>> fields(const json& value, std::span<const std::string_view> names,
                                               std::span<const bool> required,
                                               std::size_t least_in_array) {
  std::vector<const json*> out(names.size(), nullptr);
  if (value.is_object()) {
    for (const auto& [k, v] : value.items()) {
      auto it = std::find(names.begin(), names.end(), k);
      // Any key not among the names refuses the record.
      if (it == names.end()) return std::nullopt;
      out[static_cast<std::size_t>(it - names.begin())] = &v;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
      if (required[i] && !out[i]) return std::nullopt;
    return out;
  }
  if (value.is_array()) {
    // The array form is positional. Example: with names a, b, c and least_in_array 2, [1,2] gives
    // {1, 2, nullptr}, while [1] and [1,2,3,4] are refused.
    if (value.size() < least_in_array || value.size() > names.size()) return std::nullopt;
    for (std::size_t i = 0; i < value.size(); ++i) out[i] = &value[i];
    return out;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> as_u32(const json* v) {
  if (!v || !v->is_number_unsigned()) return std::nullopt;
  const auto n = v->get<std::uint64_t>();
  // Example: 4294967296 is refused. An absent field, passed as nullptr, also gives an empty
  // optional.
  if (n > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

std::optional<std::uint64_t> as_u64(const json* v) {
  if (!v || !v->is_number_unsigned()) return std::nullopt;
  return v->get<std::uint64_t>();
}

std::optional<std::string> as_text(const json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

}  // namespace payload
}  // namespace brusk::pass
