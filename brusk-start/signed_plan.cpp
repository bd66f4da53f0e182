/*
 * Reads, writes and checks the signed start plan file with OpenSSL's Ed25519 support.
 * split_signed_plan takes the hex signature off the first line and leaves the body as a view into
 * the caller's text. verify_ed25519 then checks that signature over the body against a key read by
 * parse_signer_keys. sign_start_plan writes the same form, so its output splits back into the body
 * it was given.
 */
#include "brusk-start/signed_plan.h"

#include <openssl/evp.h>

#include <memory>

namespace brusk::start {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Needs exactly 2*N digits in either case and fills out front to back, so a failure can leave out
// partly written; e.g. "bB" gives 11*16+11 = 0xBB.
template <std::size_t N>
bool read_hex(std::string_view text, std::array<std::uint8_t, N>& out) {
  if (text.size() != N * 2) return false;
  for (std::size_t i = 0; i < N; ++i) {
    int hi = hex_value(text[2 * i]), lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
}  // namespace

std::expected<SplitPlan, std::string> split_signed_plan(std::string_view file) {
  auto nl = file.find('\n');
  if (nl == std::string_view::npos) return std::unexpected(std::string("signature line unreadable"));
  std::string_view line = file.substr(0, nl);
  // A CR before the newline is dropped from the signature line only, because the body's bytes must
  // stay exactly as the signature covers them.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  SplitPlan out;
  if (!line.starts_with(kSignaturePrefix) || !read_hex(line.substr(kSignaturePrefix.size()), out.signature))
    return std::unexpected(std::string("signature line unreadable"));
  // body is a view into file, so the file text must outlive the returned SplitPlan; the cap counts
  // the body alone, not the signature line.
  out.body = file.substr(nl + 1);
  if (out.body.size() > kStartPlanBodyCap) return std::unexpected(std::string("too large"));
  return out;
}

bool verify_ed25519(const SignerKey& key, const PlanSignature& signature, std::string_view message) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  // Ed25519 signs the message whole, so no digest is named and the one-shot EVP_DigestVerify
  // follows; only a result of 1 counts as a match.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::expected<std::string, std::string> sign_start_plan(std::span<const std::uint8_t> private_key,
                                                        std::string_view body) {
  if (private_key.size() != 32) return std::unexpected(std::string("an Ed25519 private key has 32 bytes"));
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, private_key.data(), private_key.size()));
  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  PlanSignature sig{};
  // len is in and out: it passes the 64-byte buffer size and receives the signature length.
  std::size_t len = sig.size();
  if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &len, reinterpret_cast<const unsigned char*>(body.data()),
                     body.size()) != 1)
    return std::unexpected(std::string("the plan could not be signed"));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(kSignaturePrefix);
  // Lower-case hex, two digits a byte, so the line is the prefix plus 128 digits, the form
  // split_signed_plan reads.
  for (auto b : sig) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  out.push_back('\n');
  out.append(body);
  return out;
}

std::expected<std::vector<SignerKey>, std::string> parse_signer_keys(std::string_view text) {
  std::vector<SignerKey> keys;
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of separators collapse, so "k1, k2\n" gives two keys; start == i happens only when
    // trailing separators reach the end.
    auto sep = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < text.size() && sep(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !sep(text[i])) ++i;
    if (start == i) break;
    SignerKey key{};
    // One bad token fails the whole list; e.g. "1234" has 4 digits, not 64.
    if (!read_hex(text.substr(start, i - start), key))
      return std::unexpected(std::string("a start plan signer key must be 64 hexadecimal digits"));
    keys.push_back(key);
  }
  return keys;
}

}  // namespace brusk::start
