/*
 * Keeps one Ed25519 signing key, set from a KEYID:SEED:ROLE option, and answers role-display
 * requests with a claim signed by it. set_role_display parses and stores the key under g_lock.
 * role_display_answer copies the key out under the same lock, builds a JSON claim from the
 * account, the stored role and the request's nonce, base64url-encodes it and signs the prefixed
 * text with sign. Until a key is set, a request with a valid body gets 404.
 */
#include "tools/stand-in/role_display.h"

#include <openssl/evp.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "brusk-basics/hex.h"

namespace brusk::stand_in {
namespace {

struct RoleKey {
  std::string key_id;
  std::vector<std::uint8_t> seed;
  std::string role;
};

std::mutex g_lock;
std::optional<RoleKey> g_key;

// Unpadded base64url: bits gather in acc and leave six at a time, and a remainder is shifted left
// to fill the last character. For the byte 0x4D, 010011 gives 'T', then the leftover bits 01
// shifted by four give 16, 'Q', so the result is "TQ".
std::string base64url(std::string_view bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(acc >> bits) & 63];
    }
  }
  if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 63];
  return out;
}

// Makes an Ed25519 key from the raw seed and signs message in one pass, with no digest named, as
// Ed25519 requires. The signature is 64 bytes, and any OpenSSL failure gives nullopt.
std::optional<std::string> sign(const std::vector<std::uint8_t>& seed, std::string_view message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()), EVP_PKEY_free);
  if (!key) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return std::nullopt;
  std::size_t n = 64;
  std::string sig(64, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    return std::nullopt;
  sig.resize(n);
  return sig;
}

}  // namespace

void set_role_display(std::string_view spec) {
  // The seed is the text between the first and second colon and must decode to exactly 32 bytes.
  // The role is everything after the second colon, so it may itself contain colons. A malformed
  // spec leaves any earlier key in place.
  const auto a = spec.find(':'), b = spec.find(':', a + 1);
  if (a == std::string_view::npos || b == std::string_view::npos) return;
  auto seed = basics::hex_decode(spec.substr(a + 1, b - a - 1));
  if (!seed || seed->size() != 32) return;
  std::lock_guard guard(g_lock);
  g_key = RoleKey{std::string(spec.substr(0, a)), std::move(*seed), std::string(spec.substr(b + 1))};
}

Response role_display_answer(std::string_view account, std::string_view body) {
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("nonce") || !doc["nonce"].is_string())
    return error_word(400, "bad-request");
  std::optional<RoleKey> key;
  {
    // Copied under the lock so that signing, which runs outside it, uses one whole key even if
    // set_role_display runs meanwhile.
    std::lock_guard guard(g_lock);
    key = g_key;
  }
  if (!key) return error_word(404, "bad-request");
  const auto now = static_cast<std::uint64_t>(std::time(nullptr));
  std::string name;
  for (char c : account) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
  // The claim is valid for 60 seconds from issued_at.
  const nlohmann::json claim{{"v", 1},           {"audience", "brusk-launcher-role-display"},
                             {"account", name},  {"role", key->role},
                             {"epoch", 1},       {"nonce", doc["nonce"]},
                             {"issued_at", now}, {"expires_at", now + 60}};
  // The signature covers "brusk-role-display-v1.KEYID.CLAIM", and the token appends ".SIGNATURE",
  // with both CLAIM and SIGNATURE in base64url.
  const std::string signed_part = "brusk-role-display-v1." + key->key_id + "." + base64url(claim.dump());
  auto sig = sign(key->seed, signed_part);
  if (!sig) return error_word(500, "internal");
  return json_response(200, nlohmann::json{{"claim", signed_part + "." + base64url(*sig)}}.dump());
}

}  // namespace brusk::stand_in
