/*
 * Reads key lists and signature files written as JSON and checks RSA signatures against listed
 * keys. check_key_list decodes each listed key from base64 and checks its length, exponent, id and
 * uniqueness; load_trusted_keys applies it to the list built in at build time and throws when that
 * fails. verify_signature_file reads a signature file, takes the trusted key whose id matches the
 * named one, and verifies the signed bytes with RSA PKCS#1 v1.5 over SHA-256 through OpenSSL. A
 * key id is the first 8 bytes of the modulus's SHA-256 in lower-case hex.
 */
#include "package/keys.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/sha256.h"
#include "format/base64.h"
#include "format/version.h"
#include "package/built_in_keys.h"

namespace brusk::package {

using basics::JsonField;
using basics::JsonValue;
using basics::JsonWalk;

namespace {

// Each entry's index is the field number the record callbacks below switch on.
constexpr std::array<JsonField, 4> key_fields{{{"id", true}, {"role", false}, {"modulus", true}, {"exponent", true}}};
constexpr std::array<JsonField, 2> list_fields{{{"schemaVersion", true}, {"keys", true}}};
constexpr std::array<JsonField, 3> signature_fields{{{"schemaVersion", true}, {"key", true}, {"signature", true}}};

std::optional<RawKeyList> read_key_list(std::string_view text, std::string& error) {
  // A byte order mark is refused in key lists but skipped in signature files.
  const basics::JsonDocument document = basics::read_json_document(text, {basics::ByteOrderMark::refuse, 128});
  JsonWalk walk(document);
  RawKeyList list;
  walk.record(
      walk.root(), "struct RawKeyList", list_fields,
      [&](std::size_t field, const JsonValue& v) {
        if (field == 0) {
          if (auto n = walk.unsigned_integer(v, 0xFFFFFFFFu, "u32")) list.schema_version = static_cast<std::uint32_t>(*n);
        } else {
          walk.array(v, "a sequence", [&](const JsonValue& item) {
            RawKey key = read_raw_key(walk, item);
            // A key is kept only while the walk has no error.
            if (walk.ok()) list.keys.push_back(std::move(key));
          });
        }
      },
      basics::UnknownKeys::refuse, true);
  // Any walk error, including an unknown key since unknown keys are refused, turns into no list
  // with its message.
  if (auto e = walk.error()) {
    error = e->message();
    return std::nullopt;
  }
  return list;
}

std::optional<RawSignature> read_signature(std::string_view text) {
  const basics::JsonDocument document = basics::read_json_document(text, {basics::ByteOrderMark::skip, 128});
  JsonWalk walk(document);
  RawSignature signature;
  walk.record(
      walk.root(), "struct RawSignature", signature_fields,
      [&](std::size_t field, const JsonValue& v) {
        if (field == 0) {
          if (auto n = walk.unsigned_integer(v, 0xFFFFFFFFu, "u32"))
            signature.schema_version = static_cast<std::uint32_t>(*n);
        } else if (auto s = walk.string(v)) {
          (field == 1 ? signature.key : signature.signature) = std::move(*s);
        }
      },
      basics::UnknownKeys::refuse, true);
  // The reason is dropped; verify_signature_file reports one fixed text.
  if (walk.error()) return std::nullopt;
  return signature;
}

// An all-zero or empty input gives an empty span, which becomes zero below and is refused by the
// bit range or zero checks.
std::span<const std::uint8_t> without_leading_zeros(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] == 0) ++i;
  return bytes.subspan(i);
}

// RSASSA-PKCS1-v1_5 with SHA-256, moduli of 2048 to 8192 bits.
bool rsa_sha256_verifies(const TrustedKey& key, std::string_view data, std::span<const std::uint8_t> signature) {
  const auto modulus = without_leading_zeros(key.modulus);
  const auto exponent = without_leading_zeros(key.exponent);
  // Each conversion allocates a new number; every handle here is freed at the end whichever step
  // failed.
  BIGNUM* n = BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr);
  BIGNUM* e = BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr);
  OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* from_data = nullptr;
  EVP_PKEY* pkey = nullptr;
  EVP_MD_CTX* md = nullptr;
  // The && chain stops at the first failing step, leaving later handles null and ok false.
  bool ok = false;
  // Keys from check_key_list have at least 384 bytes with a nonzero first byte, i.e. at least 3065
  // bits, inside this range.
  const int bits = n != nullptr ? BN_num_bits(n) : 0;
  if (n != nullptr && e != nullptr && builder != nullptr && bits >= 2048 && bits <= 8192 && !BN_is_zero(e) &&
      OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n) == 1 &&
      OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e) == 1 &&
      (params = OSSL_PARAM_BLD_to_param(builder)) != nullptr &&
      (from_data = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) != nullptr &&
      EVP_PKEY_fromdata_init(from_data) == 1 &&
      EVP_PKEY_fromdata(from_data, &pkey, EVP_PKEY_PUBLIC_KEY, params) == 1 && (md = EVP_MD_CTX_new()) != nullptr) {
    // Belongs to md and is released with it, so it is not freed separately.
    EVP_PKEY_CTX* verify_ctx = nullptr;
    if (EVP_DigestVerifyInit(md, &verify_ctx, EVP_sha256(), nullptr, pkey) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(verify_ctx, RSA_PKCS1_PADDING) == 1) {
      // Only 1 means the signature verified; a mismatch and an error both give false.
      ok = EVP_DigestVerify(md, signature.data(), signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
    }
  }
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(pkey);
  EVP_PKEY_CTX_free(from_data);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(builder);
  BN_free(n);
  BN_free(e);
  return ok;
}

}  // namespace

// 16 hex characters from the first 8 digest bytes.
std::string key_id_of(std::span<const std::uint8_t> modulus) {
  const basics::Digest digest = basics::sha256_of(modulus);
  return basics::hex_lower(std::span<const std::uint8_t>(digest.data(), 8));
}

RawKey read_raw_key(JsonWalk& walk, const JsonValue& value) {
  RawKey key;
  walk.record(
      value, "struct RawKey", key_fields,
      [&](std::size_t field, const JsonValue& v) {
        switch (field) {
          case 0:
            if (auto s = walk.string(v)) key.id = std::move(*s);
            break;
          case 1:
            // An explicit null leaves role unset; any other value goes through walk.string.
            if (!v.is_null() || !v.complete) key.role = walk.string(v);
            break;
          case 2:
            if (auto s = walk.string(v)) key.modulus = std::move(*s);
            break;
          case 3:
            if (auto s = walk.string(v)) key.exponent = std::move(*s);
            break;
        }
      },
      basics::UnknownKeys::refuse, true);
  return key;
}

std::expected<std::vector<TrustedKey>, std::string> check_key_list(std::string_view text) {
  std::string error;
  const auto list = read_key_list(text, error);
  if (!list) return std::unexpected(fmt::format("the key list is not understood ({})", error));
  // Any nonzero version is accepted here, while signature files need exactly 1.
  if (list->schema_version == 0 || list->keys.empty()) {
    return std::unexpected(std::string("the key list is empty or unknown"));
  }
  std::vector<TrustedKey> keys;
  for (const RawKey& raw : list->keys) {
    auto modulus = format::decode_base64_padded(raw.modulus);
    // The exponent is decoded only when the modulus decoded.
    auto exponent = modulus ? format::decode_base64_padded(raw.exponent) : std::nullopt;
    if (!modulus || !exponent) return std::unexpected(std::string("a listed key is malformed"));
    // 384 bytes is 3072 bits; a leading zero byte would let a shorter number pass the length test.
    if (modulus->size() < 384 || modulus->front() == 0) return std::unexpected(std::string("a listed key is too short"));
    // Only 65537 written as exactly three bytes; {0x00, 0x01, 0x00, 0x01} is refused.
    if (*exponent != std::vector<std::uint8_t>{0x01, 0x00, 0x01}) {
      return std::unexpected(std::string("a listed key has an unusual exponent"));
    }
    // Compared exactly, so an id in upper-case hex is refused.
    if (key_id_of(*modulus) != raw.id) {
      return std::unexpected(
          fmt::format("the listed key '{}' does not have that id", format::text_excerpt(raw.id, 40)));
    }
    for (const TrustedKey& earlier : keys) {
      if (earlier.modulus == *modulus) return std::unexpected(std::string("a key is listed twice"));
    }
    // Id and role are not kept; ids are recomputed from the modulus when needed.
    keys.push_back(TrustedKey{std::move(*modulus), std::move(*exponent)});
  }
  return keys;
}

std::string_view built_in_key_list_text() { return built_in_key_list; }

std::expected<std::vector<TrustedKey>, std::string> built_in_trusted_keys() {
  return check_key_list(built_in_key_list_text());
}

std::vector<TrustedKey> load_trusted_keys() {
  auto keys = built_in_trusted_keys();
#ifdef BRUSK_TEST_KEYS_FROM_ENV
  // Test builds only, whose list is the placeholder one: the keys of a
  // test's own list too. A list that does not read adds nothing.
  if (const char* extra = std::getenv("BRUSK_TEST_TRUSTED_KEY_LIST"); keys && extra != nullptr) {
    std::ifstream in(extra, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Appended after the built-in keys, so for a given id a built-in key is tried first.
    if (auto more = check_key_list(text)) keys->insert(keys->end(), more->begin(), more->end());
    else std::fprintf(stderr, "BRUSK_TEST_TRUSTED_KEY_LIST: %s\n", more.error().c_str());
  }
#endif
  if (!keys) {
    std::string quoted;
    for (char c : keys.error()) {
      if (c == '"' || c == '\\') quoted += '\\';
      if (static_cast<unsigned char>(c) < 0x20) {
        quoted += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        continue;
      }
      quoted += c;
    }
    throw std::logic_error(fmt::format("the built-in key list is valid: \"{}\"", quoted));
  }
  return std::move(*keys);
}

std::expected<std::string, std::string> verify_signature_file(std::string_view signed_bytes,
                                                              std::string_view signature_file,
                                                              std::span<const TrustedKey> keys) {
  const auto raw = read_signature(signature_file);
  if (!raw) return std::unexpected(std::string("the signature file is not understood"));
  if (raw->schema_version != 1) return std::unexpected(std::string("the signature file has an unknown format"));
  const auto signature = format::decode_base64_padded(raw->signature);
  if (!signature) return std::unexpected(std::string("the signature is malformed"));
  // The first key with the named id decides; a failed check returns at once without trying any
  // later key with the same id.
  for (const TrustedKey& key : keys) {
    if (key_id_of(key.modulus) != raw->key) continue;
    if (!rsa_sha256_verifies(key, signed_bytes, *signature)) {
      return std::unexpected(std::string("this update's signature does not match its files; it was not installed"));
    }
    // On success the answer is the id of the key that verified.
    return raw->key;
  }
  // No trusted key has the id the signature names.
  return std::unexpected(
      std::string("this update is signed by a key this launcher does not trust; it was not installed"));
}

}  // namespace brusk::package
