/*
 * Wraps an OpenSSL Ed25519 key pair so tests can sign text and hand the matching public key to the
 * code under test. The constructor makes the key and copies out its 32-byte raw public half. sign
 * produces the 64-byte signature that signed_pass and token build on to make the two signed
 * formats the readers expect. key and public_hex give the verifier's side of the same key.
 */
#pragma once
// Test-only Ed25519 signing: fresh keys made per test, never a key of the
// service.
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "brusk-basics/hex.h"
#include "brusk-pass/pass.h"
#include "brusk-pass/text.h"

namespace brusk::pass::testing {

class TestSigner {
 public:
  TestSigner() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key_) != 1)
      throw std::runtime_error("ed25519 keygen failed");
    EVP_PKEY_CTX_free(ctx);
    std::size_t len = public_.size();
    EVP_PKEY_get_raw_public_key(key_, public_.data(), &len);
  }
  ~TestSigner() { EVP_PKEY_free(key_); }
  // Copying is deleted because the object owns key_, which the destructor frees; two copies would
  // free it twice.
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  std::string sign(std::string_view message) const {
    std::string sig(64, '\0');
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t len = sig.size();
    // Ed25519 signs the message whole, so no digest is named and the one-shot EVP_DigestSign is
    // used rather than update calls.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return sig;
  }

  TokenKey key(std::string id) const { return TokenKey{std::move(id), public_}; }
  std::string public_hex() const { return basics::hex_lower(std::span<const std::uint8_t>(public_)); }

  // A signed pass: the body lines followed by the signature line.
  std::string signed_pass(std::string_view body) const {
    // The signature covers the body bytes exactly, its final newline included, and is written in
    // lower hex.
    return std::string(body) + "sig=" + basics::hex_lower(sign(body)) + "\n";
  }

  // "scheme.keyid.payload.signature" with the payload text in base64url.
  std::string token(std::string_view scheme, std::string_view key_id, std::string_view payload_json) const {
    std::string head = std::string(scheme) + "." + std::string(key_id) + "." + base64url_encode(payload_json);
    // The signature is taken over the dotted head text as it is sent, not over the decoded
    // payload, and is itself base64url-encoded.
    return head + "." + base64url_encode(sign(head));
  }

 private:
  EVP_PKEY* key_ = nullptr;
  std::array<std::uint8_t, 32> public_{};
};

}  // namespace brusk::pass::testing
