/*
 * Bytes go out through a WireWriter, which appends to its own growing buffer, and come back
 * through a WireReader, which moves a pointer over borrowed bytes and keeps the reason it last
 * stopped. read_value and write_value choose one wire form per C++ type at compile time and
 * recurse through optionals, lists, arrays, variants and records, so one type tree drives both
 * directions. Each reader step returns false on failure and its caller returns at once, leaving
 * the error in the reader; read_whole turns that into a std::expected. The bytes a reader walks
 * must outlive it, since it keeps only pointers into them.
 */
#pragma once
// The compact social wire encoding: varints, flags, floats, texts, options,
// lists, fixed arrays, records and tagged choices, with no names, lengths or
// padding. A record type lists its fields with BRUSK_RECORD and is then read
// and written by the generic `read_value` / `write_value`, so every message
// has one reader and one writer that cannot drift apart.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace brusk::protocol {

namespace detail {
// std::tie behind a template parameter, so that a record's field list is
// only worked out where a record is read or written.
template <class Defer, class... T>
constexpr std::tuple<T&...> record_tie(T&... fields) noexcept {
  // The tuple holds references into the record, so reading through it fills the record's own
  // fields in place; it must not outlive the record.
  return std::tuple<T&...>(fields...);
}
}  // namespace detail

// Lists the fields of a record in wire order; also gives it equality. The
// member templates keep the header cheap for files that only name records.
#define BRUSK_RECORD(Type, ...)                                                                           \
  template <class Defer = void>                                                                           \
  auto fields() {                                                                                         \
    return ::brusk::protocol::detail::record_tie<Defer>(__VA_ARGS__);                                     \
  }                                                                                                       \
  template <class Defer = void>                                                                           \
  auto fields() const {                                                                                   \
    return ::brusk::protocol::detail::record_tie<Defer>(__VA_ARGS__);                                     \
  }                                                                                                       \
  bool operator==(const Type&) const = default

// A failing reader step stores one of these; InputEnded also covers a text length larger than the
// bytes left.
enum class WireError : std::uint8_t { InputEnded, BadVarint, BadBool, BadUtf8, BadOption, BadVariant };
std::string_view wire_error_name(WireError error);

// Lists never reserve more than this much item storage up front.
inline constexpr std::size_t kListReserveCap = 1u << 20;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(const std::uint8_t* data, std::size_t size);

// A choice of N kinds that carry no fields: only its tag.
template <std::uint32_t N>
struct Choice {
  // The reader keeps this below N; writing sends whatever it holds.
  std::uint32_t value = 0;
  bool operator==(const Choice&) const = default;
};

// The chat channel a social message names.
struct ChannelKey {
  enum class Kind : std::uint8_t { World = 0, Lfg = 1, Private = 2 };
  Kind kind = Kind::World;
  std::uint64_t id = 0;  // only for Private

  static ChannelKey world() { return {Kind::World, 0}; }
  static ChannelKey lfg() { return {Kind::Lfg, 0}; }
  static ChannelKey private_channel(std::uint64_t id) { return {Kind::Private, id}; }
  // The id takes part only for Private keys, as on the wire, where only a Private key carries one.
  bool operator==(const ChannelKey& o) const {
    return kind == o.kind && (kind != Kind::Private || id == o.id);
  }
};

class WireReader {
 public:
  // Only pointers are kept: the span or string must stay alive and unchanged while the reader is
  // in use.
  explicit WireReader(std::span<const std::uint8_t> bytes)
      : pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  explicit WireReader(std::string_view bytes)
      : pos_(reinterpret_cast<const std::uint8_t*>(bytes.data())), end_(pos_ + bytes.size()) {}

  std::size_t left() const { return static_cast<std::size_t>(end_ - pos_); }
  WireError error() const { return error_; }
  // Returning false lets a step record and give up in one statement; a later failure overwrites an
  // earlier one.
  bool fail(WireError error) {
    error_ = error;
    return false;
  }

  // The low-level steps: each reads one value or records why not and gives false.
  bool byte(std::uint8_t& out) {
    if (pos_ == end_) return fail(WireError::InputEnded);
    out = *pos_++;
    return true;
  }
  bool flag(bool& out) {
    if (pos_ == end_) return fail(WireError::InputEnded);
    std::uint8_t b = *pos_++;
    // Only 0 and 1 are accepted; any other byte is BadBool rather than being read as true.
    if (b > 1) return fail(WireError::BadBool);
    out = b == 1;
    return true;
  }
  // `limit_bytes` is 3, 5 or 10; `limit_value` what the last byte may carry.
  bool varint(std::uint64_t& out, int limit_bytes, std::uint8_t limit_value) {
    // Fast path: one byte below 0x80 is the whole value. At the end of input it falls through to
    // the loop, which reports InputEnded.
    if (pos_ != end_ && *pos_ < 0x80) {
      out = *pos_++;
      return true;
    }
    std::uint64_t value = 0;
    // Little-endian 7-bit groups, high bit set on every byte but the last: 0xAC 0x02 gives 0x2C |
    // 2 << 7 = 300.
    for (int i = 0; i < limit_bytes; ++i) {
      if (pos_ == end_) return fail(WireError::InputEnded);
      std::uint8_t b = *pos_++;
      // The last allowed byte may carry only the bits the width still has room for, and since
      // every limit_value is below 0x80 its high bit must be clear, so a varint never runs past
      // limit_bytes or overflows its target.
      if (i == limit_bytes - 1 && b > limit_value) return fail(WireError::BadVarint);
      value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) {
        out = value;
        return true;
      }
    }
    return fail(WireError::BadVarint);  // unreachable: the limit byte stops above
  }
  bool varint16(std::uint16_t& out) {
    std::uint64_t v;
    // Three bytes: 7 + 7 bits, then at most 0x03 (2 bits), 16 in all; 65535 is 0xFF 0xFF 0x03.
    if (!varint(v, 3, 0x03)) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
  }
  bool varint32(std::uint32_t& out) {
    std::uint64_t v;
    // Five bytes: 28 bits, then at most 0x0F for the last 4 bits.
    if (!varint(v, 5, 0x0F)) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
  }
  // Ten bytes: 63 bits, then at most 0x01 for the 64th.
  bool varint64(std::uint64_t& out) { return varint(out, 10, 0x01); }
  bool float32(float& out) {
    if (left() < 4) return fail(WireError::InputEnded);
    // Assembled low byte first, so the wire order does not depend on the host's byte order; memcpy
    // then reinterprets the bits as a float.
    std::uint32_t bits = static_cast<std::uint32_t>(pos_[0]) | static_cast<std::uint32_t>(pos_[1]) << 8 |
                         static_cast<std::uint32_t>(pos_[2]) << 16 | static_cast<std::uint32_t>(pos_[3]) << 24;
    std::memcpy(&out, &bits, 4);
    pos_ += 4;
    return true;
  }
  bool text(std::string& out) {
    std::uint64_t len;
    if (!varint64(len)) return false;
    // The length is checked against the bytes left before anything is copied, so a huge length
    // fails without allocating; on any failure out is left untouched.
    if (len > left()) return fail(WireError::InputEnded);
    if (!is_valid_utf8(pos_, static_cast<std::size_t>(len))) return fail(WireError::BadUtf8);
    out.assign(reinterpret_cast<const char*>(pos_), static_cast<std::size_t>(len));
    pos_ += len;
    return true;
  }
  bool tag(std::uint32_t& out, std::uint32_t kinds) {
    if (!varint32(out)) return false;
    // kinds is the number of alternatives; a tag at or above it is BadVariant, which is what keeps
    // the later indexing by tag in bounds.
    if (out >= kinds) return fail(WireError::BadVariant);
    return true;
  }

 private:
  const std::uint8_t* pos_;
  const std::uint8_t* end_;
  // Only meaningful after a step has returned false.
  WireError error_ = WireError::InputEnded;
};

class WireWriter {
 public:
  void byte(std::uint8_t b) { buf_.push_back(b); }
  void flag(bool b) { buf_.push_back(b ? 1 : 0); }
  // The same 7-bit groups the reader takes, in the shortest form; a uint16 or uint32 widened to 64
  // bits never needs more bytes than its reader allows.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      buf_.push_back(static_cast<std::uint8_t>(v) | 0x80);
      v >>= 7;
    }
    buf_.push_back(static_cast<std::uint8_t>(v));
  }
  void float32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Low byte first, mirroring WireReader::float32.
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  void text(std::string_view t) {
    // The length counts bytes, not characters; the reader accepts only valid UTF-8 here.
    varint(t.size());
    buf_.insert(buf_.end(), t.begin(), t.end());
  }
  void list_len(std::size_t n) { varint(n); }
  void tag(std::uint32_t t) { varint(t); }

  const std::vector<std::uint8_t>& bytes() const { return buf_; }
  // Moves the buffer out, leaving the writer's buffer in a valid but unspecified state.
  std::vector<std::uint8_t> take() { return std::move(buf_); }

 private:
  std::vector<std::uint8_t> buf_;
};

// ---- the generic reader and writer -------------------------------------------

// Enumerations read as a choice without fields; each declares its kind count
// with a `choice_count(E)` function found by argument lookup.
template <class T>
concept Record = requires(T& t) { t.fields(); };

// These traits tell the generic functions which standard template a type is; vectors with any
// allocator match.
template <class T>
struct is_std_vector : std::false_type {};
template <class T, class A>
struct is_std_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_std_optional : std::false_type {};
template <class T>
struct is_std_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_std_variant : std::false_type {};
template <class... Ts>
struct is_std_variant<std::variant<Ts...>> : std::true_type {};
template <class T>
struct is_choice : std::false_type {};
template <std::uint32_t N>
struct is_choice<Choice<N>> : std::true_type {};

// Declared ahead so the detail helpers and the nested branches below can recurse into each other.
template <class T>
bool read_value(WireReader& r, T& out);
template <class T>
void write_value(WireWriter& w, const T& value);

namespace detail {

template <class V, std::size_t I>
bool read_alternative(WireReader& r, V& v) {
  // emplace<I> replaces whatever alternative was held with a default-constructed I-th one, which
  // is then filled from the wire.
  return read_value(r, v.template emplace<I>());
}

template <class V, std::size_t... I>
bool read_variant(WireReader& r, V& v, std::uint32_t tag, std::index_sequence<I...>) {
  using Fn = bool (*)(WireReader&, V&);
  // One function per alternative, built once per variant type; the tag has already been checked
  // below variant_size, so table[tag] stays in bounds.
  static constexpr Fn table[] = {&read_alternative<V, I>...};
  return table[tag](r, v);
}

template <class Tuple, std::size_t... I>
bool read_fields(WireReader& r, Tuple&& t, std::index_sequence<I...>) {
  // The && fold reads fields left to right and stops at the first failure, so wire order is the
  // BRUSK_RECORD argument order.
  return (read_value(r, std::get<I>(t)) && ...);
}

}  // namespace detail

template <class T>
bool read_value(WireReader& r, T& out) {
  // Branch order matters: exact integer and float types first, ChannelKey before the generic enum
  // branch. Only these exact widths have a wire form; int, other signed types and double reach the
  // static_assert.
  if constexpr (std::is_same_v<T, bool>) {
    return r.flag(out);
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return r.byte(out);
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    return r.varint16(out);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return r.varint32(out);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return r.varint64(out);
  } else if constexpr (std::is_same_v<T, float>) {
    return r.float32(out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return r.text(out);
  } else if constexpr (std::is_same_v<T, ChannelKey>) {
    std::uint32_t tag;
    if (!r.tag(tag, 3)) return false;
    out.kind = static_cast<ChannelKey::Kind>(tag);
    out.id = 0;
    // Only a Private key is followed by its id; other kinds leave id at 0.
    return tag != 2 || r.varint64(out.id);
  } else if constexpr (std::is_enum_v<T>) {
    std::uint32_t tag;
    // choice_count is found by argument-dependent lookup on the enum, so it must be declared in
    // the enum's namespace; each tag below it is cast straight to the enum.
    if (!r.tag(tag, choice_count(T{}))) return false;
    out = static_cast<T>(tag);
    return true;
  } else if constexpr (is_choice<T>::value) {
    // The immediately called lambda recovers N from the Choice<N> type.
    return r.tag(out.value, []<std::uint32_t N>(Choice<N>*) { return N; }(static_cast<T*>(nullptr)));
  } else if constexpr (is_std_optional<T>::value) {
    std::uint8_t marker;
    if (!r.byte(marker)) return false;
    if (marker == 0) {
      out.reset();
      return true;
    }
    // Any marker other than 0 or 1 is BadOption.
    if (marker != 1) return r.fail(WireError::BadOption);
    return read_value(r, out.emplace());
  } else if constexpr (is_std_vector<T>::value) {
    using Item = typename T::value_type;
    std::uint64_t count;
    if (!r.varint64(count)) return false;
    out.clear();
    // The count is not trusted for memory: reserve at most 1 MiB of items,
    // and nothing when the frame cannot possibly hold that many.
    if (count <= r.left()) {
      // For 8-byte items the cap is (1 << 20) / 8 = 131072 items; a count of 10 with 3 bytes left
      // reserves nothing, and reading uint64 items then fails with InputEnded at the fourth.
      out.reserve(static_cast<std::size_t>(
          std::min<std::uint64_t>(count, kListReserveCap / sizeof(Item))));
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      if (!read_value(r, out.emplace_back())) {
        // A failed list is left empty rather than partly filled.
        out.clear();
        return false;
      }
    }
    return true;
  } else if constexpr (is_std_array<T>::value) {
    // No length on the wire: exactly N items, and a failure leaves the items already read in
    // place.
    for (auto& item : out)
      if (!read_value(r, item)) return false;
    return true;
  } else if constexpr (is_std_variant<T>::value) {
    std::uint32_t tag;
    // The variant index comes first and is checked against the alternative count before dispatch.
    if (!r.tag(tag, std::variant_size_v<T>)) return false;
    return detail::read_variant(r, out, tag, std::make_index_sequence<std::variant_size_v<T>>{});
  } else if constexpr (Record<T>) {
    // fields() returns references into out, so each field is filled in place.
    auto f = out.fields();
    return detail::read_fields(r, f, std::make_index_sequence<std::tuple_size_v<decltype(f)>>{});
  } else {
    // The condition depends on T, so this fires only when an unsupported type is actually
    // instantiated.
    static_assert(sizeof(T) == 0, "no wire form for this type");
  }
}

template <class T>
void write_value(WireWriter& w, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    w.flag(value);
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    w.byte(value);
  } else if constexpr (std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t> ||
                       std::is_same_v<T, std::uint64_t>) {
    w.varint(value);
  } else if constexpr (std::is_same_v<T, float>) {
    w.float32(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.text(value);
  } else if constexpr (std::is_same_v<T, ChannelKey>) {
    // The Kind's numeric value is the tag, matching the reader's cast.
    w.tag(static_cast<std::uint32_t>(value.kind));
    if (value.kind == ChannelKey::Kind::Private) w.varint(value.id);
  } else if constexpr (std::is_enum_v<T>) {
    w.tag(static_cast<std::uint32_t>(value));
  } else if constexpr (is_choice<T>::value) {
    w.tag(value.value);
  } else if constexpr (is_std_optional<T>::value) {
    // 0 when absent; 1 and then the value when present.
    w.byte(value ? 1 : 0);
    if (value) write_value(w, *value);
  } else if constexpr (is_std_vector<T>::value) {
    // A count of items, not of bytes.
    w.list_len(value.size());
    for (const auto& item : value) write_value(w, item);
  } else if constexpr (is_std_array<T>::value) {
    for (const auto& item : value) write_value(w, item);
  } else if constexpr (is_std_variant<T>::value) {
    // The index and then the held alternative, mirroring the reader's tag dispatch.
    w.tag(static_cast<std::uint32_t>(value.index()));
    std::visit([&](const auto& alt) { write_value(w, alt); }, value);
  } else if constexpr (Record<T>) {
    // apply unpacks the field references, and the comma fold writes them in declaration order,
    // matching read_fields.
    std::apply([&](const auto&... f) { (write_value(w, f), ...); }, value.fields());
  } else {
    static_assert(sizeof(T) == 0, "no wire form for this type");
  }
}

// Reads one value of type T from the start of a frame; bytes after it are ignored.
template <class T>
std::expected<T, WireError> read_whole(std::span<const std::uint8_t> bytes) {
  WireReader r(bytes);
  // T must be default-constructible; on failure the partly read value is dropped and only the
  // reader's error is returned.
  T value{};
  if (!read_value(r, value)) return std::unexpected(r.error());
  return value;
}

template <class T>
std::vector<std::uint8_t> write_whole(const T& value) {
  WireWriter w;
  write_value(w, value);
  // take moves the finished buffer out, so the encoded bytes are not copied.
  return w.take();
}

// ---- the named operations ------------------------------------------------------

std::expected<std::uint8_t, WireError> read_byte(WireReader& r);
std::expected<bool, WireError> read_flag(WireReader& r);
std::expected<float, WireError> read_float32(WireReader& r);
std::expected<std::uint16_t, WireError> read_varint16(WireReader& r);
std::expected<std::uint32_t, WireError> read_varint32(WireReader& r);
std::expected<std::uint64_t, WireError> read_varint64(WireReader& r);
std::expected<std::string, WireError> read_text(WireReader& r);
std::expected<std::vector<std::string>, WireError> read_text_list(WireReader& r);
std::expected<std::vector<std::uint64_t>, WireError> read_varint64_list(WireReader& r);
std::expected<std::uint32_t, WireError> read_tag(WireReader& r, std::uint32_t kinds);
std::expected<ChannelKey, WireError> read_channel_key(WireReader& r);

void write_byte(WireWriter& w, std::uint8_t b);
void write_flag(WireWriter& w, bool b);
void write_float32(WireWriter& w, float f);
void write_varint(WireWriter& w, std::uint64_t v);
void write_text(WireWriter& w, std::string_view t);
void write_list_len(WireWriter& w, std::size_t n);
void write_tag(WireWriter& w, std::uint32_t tag);
void write_channel_key(WireWriter& w, const ChannelKey& key);

}  // namespace brusk::protocol
