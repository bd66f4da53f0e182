/*
 * Builds the material the package tests use: temporary folders, RSA keys, signed package folders
 * and ZIP archives written by hand. TestKey owns an OpenSSL key. trusted() and id() give its
 * public half in the same big-endian form and id scheme that verification uses, and signature_file
 * wraps a SHA-256 signature in the signature-file JSON. write_package writes the files and the
 * policy, then the list from manifest_for, then a signature over exactly those list bytes.
 * zip_bytes writes each header field itself, so a test can give any CRC, size, flag, method or
 * attribute a wrong value.
 */
#include "package/testing/fixture.h"

#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/sha256.h"

namespace brusk::package::testing {

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test processes apart, and the counter keeps apart several
  // folders made in one process.
  path_ = std::filesystem::temp_directory_path() /
          fmt::format("package-test-{}-{}", ::getpid(), counter.fetch_add(1));
  // This clears anything left by an earlier run that had the same process id.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form is used so that a failed removal never throws out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

TestKey::TestKey(int bits) : pkey_(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits))) {
  // OpenSSL returns null on failure, and a key object is never left holding a null key from here.
  if (pkey_ == nullptr) throw std::runtime_error("RSA key generation failed");
}

namespace {

// A key the build made for the tests, or a fresh one when there is none.
void* load_or_make(const char* name) {
#ifdef BRUSK_TEST_KEY_DIR
  const std::string path = std::string(BRUSK_TEST_KEY_DIR) + "/" + name + ".pem";
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    EVP_PKEY* pkey = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (pkey != nullptr) return pkey;
  }
#else
  (void)name;
#endif
  // The answer is null when no key file could be read. The caller then generates a new key.
  return nullptr;
}

}  // namespace

TestKey::TestKey(void* pkey) : pkey_(pkey) {}

TestKey::~TestKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(pkey_)); }

const TestKey& TestKey::everyday() {
  // Each key is made once per process, on first use, and is shared by every test after that.
  static const TestKey key = [] {
    void* loaded = load_or_make("everyday");
    return loaded != nullptr ? TestKey(loaded) : TestKey(3072);
  }();
  return key;
}

const TestKey& TestKey::backup() {
  static const TestKey key = [] {
    void* loaded = load_or_make("backup");
    return loaded != nullptr ? TestKey(loaded) : TestKey(3072);
  }();
  return key;
}

namespace {

std::vector<std::uint8_t> bn_param(EVP_PKEY* pkey, const char* name) {
  BIGNUM* bn = nullptr;
  EVP_PKEY_get_bn_param(pkey, name, &bn);
  // BN_bn2bin writes big-endian bytes with no leading zeros, matching the byte order TrustedKey
  // expects.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, out.data());
  BN_free(bn);
  return out;
}

}  // namespace

TrustedKey TestKey::trusted() const {
  auto* pkey = static_cast<EVP_PKEY*>(pkey_);
  return TrustedKey{bn_param(pkey, OSSL_PKEY_PARAM_RSA_N), bn_param(pkey, OSSL_PKEY_PARAM_RSA_E)};
}

// The id is derived with key_id_of, so it matches the id that signature checking computes from a
// trusted key.
std::string TestKey::id() const { return key_id_of(trusted().modulus); }

std::vector<std::uint8_t> TestKey::sign(std::string_view bytes) const {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(pkey_));
  std::size_t length = 0;
  // The first call passes a null buffer and only learns the largest possible signature length. The
  // second call signs and reports the real length.
  EVP_DigestSign(md, nullptr, &length, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::vector<std::uint8_t> signature(length);
  EVP_DigestSign(md, signature.data(), &length, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  signature.resize(length);
  EVP_MD_CTX_free(md);
  return signature;
}

std::string TestKey::signature_file(std::string_view bytes) const {
  // Doubled braces are literal braces in fmt, so the result is one JSON object.
  return fmt::format(R"({{"schemaVersion": 1, "key": "{}", "signature": "{}"}})", id(), base64(sign(bytes)));
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  // EVP_EncodeBlock writes 4 characters per 3 input bytes, plus a terminating NUL. A 384-byte
  // signature from a 3072-bit key needs 512 characters, so the buffer holds 513.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  // The returned count leaves out the NUL, and the text is padded with no line breaks.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string sha256_hex(std::string_view bytes) { return basics::hex_lower(basics::sha256_of(bytes)); }

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  // Missing parent folders are created, and an existing file is truncated.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string manifest_for(const PackageSpec& spec) {
  std::map<std::string, std::string> files = spec.files;
  // The policy is added to the list as an entry, so the signed list covers it together with the
  // other files.
  files["package-policy.json"] = spec.policy;
  return manifest_text(files, spec.publication, spec.schema_version, spec.minimum_updater_version);
}

std::string manifest_text(const std::map<std::string, std::string>& files, std::string_view publication,
                          int schema_version, int minimum_updater_version) {
  std::string entries;
  // std::map iterates in byte order of the paths, so the entries come out sorted.
  for (const auto& [path, bytes] : files) {
    if (!entries.empty()) entries += ",\n    ";
    entries += fmt::format(R"({{"path": "{}", "size": {}, "sha256": "{}"}})", path, bytes.size(), sha256_hex(bytes));
  }
  return fmt::format(
      "{{\n  \"publication\": {},\n  \"schemaVersion\": {},\n  \"minimumUpdaterVersion\": {},\n  \"files\": [\n    "
      "{}\n  ]\n}}\n",
      publication, schema_version, minimum_updater_version, entries);
}

void write_package(const std::filesystem::path& folder, const PackageSpec& spec, const TestKey& key) {
  for (const auto& [path, bytes] : spec.files) write_file(folder / path, bytes);
  write_file(folder / "package-policy.json", spec.policy);
  const std::string manifest = manifest_for(spec);
  write_file(folder / "package-manifest.json", manifest);
  // The signature is made over the same string that was written as the list, byte for byte.
  write_file(folder / "package-manifest.sig", key.signature_file(manifest));
}

namespace {

void put16(std::string& out, std::uint32_t v) {
  // ZIP numbers are little-endian, so the low byte is written first.
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

std::string zip_bytes(const std::vector<ZipEntry>& entries) {
  std::string out;
  std::string central;
  for (const ZipEntry& e : entries) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    // The CRC is zlib's crc32 of the stored data unless the entry gives a CRC to claim.
    const std::uint32_t crc = e.crc.value_or(static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
    const std::uint32_t size = e.declared_size.value_or(static_cast<std::uint32_t>(e.data.size()));
    const auto stored = static_cast<std::uint32_t>(e.data.size());
    // The bad signature differs from the local-header signature in its low byte only.
    put32(out, e.bad_local_header ? 0x04034b51u : 0x04034b50u);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    // The time and date fields are both zero.
    put16(out, 0);
    put16(out, 0);
    put32(out, crc);
    // The compressed size is always the real data length. Only the uncompressed size can be a
    // false claim.
    put32(out, stored);
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += e.data;

    put32(central, 0x02014b50u);
    // The high byte names the system that made the entry, and readers use it to decide how to read
    // external_attributes.
    put16(central, (static_cast<std::uint32_t>(e.made_by_system) << 8) | 20);
    put16(central, 20);
    put16(central, e.flags);
    put16(central, e.method);
    put16(central, 0);
    put16(central, 0);
    put32(central, crc);
    put32(central, stored);
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, e.external_attributes);
    // The offset points back at this entry's local header.
    put32(central, offset);
    central += e.name;
  }
  // The central directory follows all the local data. The end record gives its size and offset as
  // 32-bit values, and no ZIP64 records are written.
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50u);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

}  // namespace brusk::package::testing
