// Signs a start plan body for test and development game folders.
//   brusk-sign-start-plan new-key                 prints "private=<hex>" and "public=<hex>"
//   brusk-sign-start-plan sign <key file> <plan body> <start-plan.signed>
// The key file holds the 64 hexadecimal digits of an Ed25519 private key.
// The public key goes into the launcher's BRUSK_START_PLAN_SIGNERS setting.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "brusk-start/signed_plan.h"

namespace {
// Lower-case hex, two digits per byte, high half first: the byte 0xA7 gives "a7", so 32 bytes
// become 64 digits.
std::string hex(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

// Code 2 marks unusable input, as for a bad key file or an unreadable plan body below; signing or
// writing failures return 1.
int usage() {
  std::fprintf(stderr, "usage: brusk-sign-start-plan new-key | sign <key file> <plan body> <output>\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  // A fresh Ed25519 key: 32 random bytes are the private key and OpenSSL derives the 32-byte
  // public key from them. A failure ends with code 1 and prints nothing.
  if (argc == 2 && std::string(argv[1]) == "new-key") {
    std::array<std::uint8_t, 32> priv{};
    std::array<std::uint8_t, 32> pub{};
    if (RAND_bytes(priv.data(), priv.size()) != 1) return 1;
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, priv.data(), priv.size());
    std::size_t len = pub.size();
    if (key == nullptr || EVP_PKEY_get_raw_public_key(key, pub.data(), &len) != 1) return 1;
    EVP_PKEY_free(key);
    std::printf("private=%s\npublic=%s\n", hex(priv.data(), priv.size()).c_str(), hex(pub.data(), pub.size()).c_str());
    return 0;
  }
  if (argc != 5 || std::string(argv[1]) != "sign") return usage();
  std::ifstream key_in(argv[2]);
  std::string key_text((std::istreambuf_iterator<char>(key_in)), std::istreambuf_iterator<char>());
  while (!key_text.empty() && (key_text.back() == '\n' || key_text.back() == '\r')) key_text.pop_back();
  if (key_text.starts_with("private=")) key_text.erase(0, 8);
  // Exactly one key must come out; none, or more than one, ends with code 2.
  auto keys = brusk::start::parse_signer_keys(key_text);
  if (!keys || keys->size() != 1) {
    std::fprintf(stderr, "the key file must hold one 64-digit hexadecimal private key\n");
    return 2;
  }
  std::ifstream body_in(argv[3], std::ios::binary);
  if (!body_in) {
    std::fprintf(stderr, "the plan body cannot be read\n");
    return 2;
  }
  // Read whole in binary mode, so line endings reach the signer unchanged.
  std::string body((std::istreambuf_iterator<char>(body_in)), std::istreambuf_iterator<char>());
  auto signed_file = brusk::start::sign_start_plan((*keys)[0], body);
  if (!signed_file) {
    std::fprintf(stderr, "%s\n", signed_file.error().c_str());
    return 1;
  }
  // The output is replaced whole; if opening or writing it fails the stream state turns false and
  // the code is 1.
  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out << *signed_file;
  return out ? 0 : 1;
}
