/*
 * Converts between bytes or numbers and their text forms: lower-case hex, unpadded base64url,
 * dotted version numbers and decimal pass numbers, plus random 32-digit hex ids. Each decoder
 * returns an empty optional on the first length or character it refuses, never a partial result.
 * The encoder and decoder for base64url depend on the alphabet order below.
 */
#include "brusk-pass/text.h"

#include <sys/random.h>

#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "brusk-basics/hex.h"

namespace brusk::pass {
namespace {

// The index is the 6-bit value, and b64_value must invert this order exactly, so a change here
// needs the same change there.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int lower_nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int b64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Keeps asking the kernel until all n bytes arrive, since getrandom may return fewer than asked. A
// signal interruption retries. Any other error ends the loop, and OpenSSL then refills the whole
// buffer from the start, not just the missing tail.
bool fill_random(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::getrandom(out + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  if (done == n) return true;
  return RAND_bytes(out, static_cast<int>(n)) == 1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_lower_hex(std::string_view text) {
  // Empty text gives an empty vector, not a failure. Example: "0aff" becomes {0x0a, 0xff}.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = lower_nibble(text[i]);
    int lo = lower_nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

bool is_lower_hex(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (lower_nibble(c) < 0) return false;
  return true;
}

bool is_hex32(std::string_view text) { return is_lower_hex(text, 32); }

std::string base64url_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // This is the exact unpadded length: 1, 2 and 3 bytes give 2, 3 and 4 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  // One leftover byte fills two characters and two bytes fill three. The unused low bits of the
  // last character stay zero, which base64url_decode requires.
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    std::uint32_t v = std::uint32_t(bytes[i]) << 16;
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
  } else if (rest == 2) {
    std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
  }
  return out;
}

std::string base64url_encode(std::string_view bytes) {
  return base64url_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text) {
  // A lone trailing character holds only 6 bits, too few for a byte, so the encoder never produces
  // such a length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int d = b64_value(text[i + k]);
      if (d < 0) return std::nullopt;
      v = v << 6 | std::uint32_t(d);
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  const std::size_t rest = text.size() - i;
  if (rest == 0) return out;
  int d[3] = {0, 0, 0};
  for (std::size_t k = 0; k < rest; ++k) {
    d[k] = b64_value(text[i + k]);
    if (d[k] < 0) return std::nullopt;
  }
  // Refusing set spare bits keeps one text per byte string. Example: "QQ" decodes to 0x41, since
  // 'Q' is 16 and 16<<2 | 16>>4 = 65, while "QR" leaves a 1 in the low bits and is refused.
  if (rest == 2) {
    if ((d[1] & 0x0f) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(d[0] << 2 | d[1] >> 4));
  } else {  // 3
    if ((d[2] & 0x03) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(d[0] << 2 | d[1] >> 4));
    out.push_back(static_cast<std::uint8_t>((d[1] & 0x0f) << 4 | d[2] >> 2));
  }
  return out;
}

std::string random_hex32() {
  std::uint8_t bytes[16];
  // If both sources fail, the process ends instead of returning an id.
  if (!fill_random(bytes, sizeof bytes)) {
    std::fputs("the system's random source works\n", stderr);
    std::abort();
  }
  return basics::hex_lower(std::span<const std::uint8_t>(bytes, sizeof bytes));
}

std::optional<std::vector<std::uint32_t>> parse_version_parts(std::string_view text) {
  std::vector<std::uint32_t> parts;
  std::size_t pos = 0;
  for (;;) {
    std::size_t dot = text.find('.', pos);
    std::string_view part = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    // Nine digits at most keeps each value below 1,000,000,000, so the sum below cannot overflow
    // 32 bits. The empty-part test refuses "", "1..2" and a trailing dot, while leading zeros such
    // as "01" pass.
    if (part.empty() || part.size() > 9 || !all_digits(part)) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : part) v = v * 10 + std::uint32_t(c - '0');
    parts.push_back(v);
    // The check comes after the push, so a fifth part refuses the whole text.
    if (parts.size() > 4) return std::nullopt;
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  return parts;
}

std::optional<std::uint64_t> parse_pass_number(std::string_view text) {
  // Twenty digits is the length of UINT64_MAX. Leading zeros pass, so "007" gives 7.
  if (text.empty() || text.size() > 20 || !all_digits(text)) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    const std::uint64_t d = std::uint64_t(c - '0');
    // Tests v*10+d > UINT64_MAX without overflowing. Example: at v = 1844674407370955161, d = 5
    // passes and gives UINT64_MAX, but d = 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Writes no leading zeros, so "01.2" read by parse_version_parts comes back as "1.2". An empty
// span gives an empty string.
std::string version_text(std::span<const std::uint32_t> parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('.');
    out += std::to_string(parts[i]);
  }
  return out;
}

}  // namespace brusk::pass
