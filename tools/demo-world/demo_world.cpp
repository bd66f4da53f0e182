/*
 * Makes the demo world's signing keys once per folder, then uses them to produce a signed game
 * release, its ZIP package, the update notice that offers it, and short-lived world sign-in
 * grants. load_or_make_keys comes first: it creates any missing private key file, reads all three
 * back into Keys and rewrites the public files. release_files signs the start plan with the plan
 * key and the file list with the RSA package key. zip_of packs those files, signed_notice hashes
 * the resulting package bytes, and world_grant signs with the token key. OpenSSL objects live in
 * unique_ptr wrappers or are freed before each return, so failures surface as std::unexpected
 * strings rather than leaks.
 */
#include "tools/demo-world/demo_world.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "brusk-basics/hex.h"
#include "brusk-basics/sha256.h"
#include "brusk-basics/user_folder.h"
#include "brusk-pass/text.h"
#include "brusk-pass/world_login.h"
#include "brusk-start/signed_plan.h"
#include "package/keys.h"
#include "platform/known_folders.h"
#include "tools/demo-world/game_content.h"
#include "tools/fake-game/plan.h"

namespace brusk::demo_world {
namespace {

// Deleter that lets Pkey free an OpenSSL key on every return path, including the early error
// returns.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Reads the whole file as raw bytes; nullopt only when the file cannot be opened, so an empty file
// yields an empty string.
std::optional<std::string> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A private file: made with mode 0600 from the start, never readable by others.
bool write_private(const fs::path& p, std::string_view bytes) {
  // O_EXCL makes the call fail if the file already exists and O_NOFOLLOW refuses a symlink in its
  // place; the 0600 mode is set at creation, so the key bytes are never in a file with wider
  // permissions.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // fsync runs even after a short write, and both results must succeed for the call to report
  // success.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  return ok;
}

// Writes to a sibling "<name>.new" and renames it over the target, so a reader of the public file
// sees either the old or the new contents whole.
bool write_public(const fs::path& p, std::string_view bytes) {
  const fs::path tmp = p.string() + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked inside the block; leaving the block closes the stream before the
    // rename.
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  return !ec;
}

// On first use makes 32 random bytes and stores them as 64 lowercase hex digits plus a newline;
// later calls read that text back. Either way the caller gets the same 32-byte key for the folder.
std::expected<std::array<std::uint8_t, 32>, std::string> ed25519_key(const fs::path& file) {
  std::array<std::uint8_t, 32> key{};
  if (!fs::exists(file)) {
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::unexpected("no random bytes");
    if (!write_private(file, basics::hex_lower(std::span<const std::uint8_t>(key)) + "\n"))
      return std::unexpected(fmt::format("{} could not be written", file.string()));
    return key;
  }
  auto text = slurp(file);
  if (!text) return std::unexpected(fmt::format("{} could not be read", file.string()));
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  auto bytes = basics::hex_decode(*text);
  if (!bytes || bytes->size() != 32) return std::unexpected(fmt::format("{} is not a 64-digit key", file.string()));
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// Parses the PEM text in Keys afresh on each call, with no password callback; it returns a null
// Pkey when the text holds no readable private key.
Pkey rsa_of(const Keys& keys) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(keys.package_pem.data(), static_cast<int>(keys.package_pem.size())),
                                                 &BIO_free);
  return Pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Returns the named RSA number as minimal big-endian bytes, or an empty vector when the parameter
// cannot be read.
std::vector<std::uint8_t> rsa_param(EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return {};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, out.data());
  BN_free(bn);
  return out;
}

// EVP_EncodeBlock writes 4 characters per 3 input bytes, padded, plus a terminating NUL. For 32
// bytes the buffer is 4*11+1 = 45 and n = 44, so the resize drops only the NUL.
std::string base64(std::span<const std::uint8_t> bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string sha256_hex(std::string_view bytes) { return basics::hex_lower(basics::sha256_of(bytes)); }

// Derives the Ed25519 public half from the 32-byte private seed by importing it as a raw OpenSSL
// key and exporting the raw public key.
std::array<std::uint8_t, 32> public_of(const std::array<std::uint8_t, 32>& priv) {
  std::array<std::uint8_t, 32> pub{};
  Pkey k(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, priv.data(), priv.size()));
  std::size_t len = pub.size();
  if (k) EVP_PKEY_get_raw_public_key(k.get(), pub.data(), &len);
  return pub;
}

// Ed25519 is signed one-shot with a null digest, since the algorithm hashes internally; the result
// is always 64 bytes.
std::expected<std::string, std::string> ed25519_sign(const std::array<std::uint8_t, 32>& priv, std::string_view message) {
  Pkey k(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, priv.data(), priv.size()));
  if (!k) return std::unexpected("the token key is unusable");
  std::string sig(64, '\0');
  std::size_t len = sig.size();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, k.get()) == 1 &&
                  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                                 reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) return std::unexpected("signing failed");
  return sig;
}

// The package policy of the demo release.
constexpr std::string_view kPolicy = R"({"schemaVersion": 1,
  "rootFiles": ["version.txt", "release.txt", "package-policy.json", "start-plan.signed", "CHANGELOG.md"],
  "rules": [{"prefix": "bin/", "extensions": [".exe"]}, {"prefix": "game/", "extensions": [".txt", ".bin"]},
            {"prefix": "addons/BruskMenu/", "extensions": [".tga", ".png", ".json", ".mp3"]},
            {"prefix": "content/", "extensions": [".txt"]}],
  "requiredPaths": ["bin/KalumBruskThandrels.exe"]})";

}  // namespace

// Each private key file is created only when it is missing, so existing keys keep their identity
// across runs. The order is folder, RSA key, plan key, token key, then public files.
std::expected<Keys, std::string> load_or_make_keys(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("{} could not be made: {}", folder.string(), ec.message()));
  // Narrows the folder to 0700 even when it already existed.
  fs::permissions(folder, fs::perms::owner_all, ec);

  Keys keys;
  const fs::path pem = folder / kPackageKeyFile;
  if (!fs::exists(pem)) {
    // A fresh 3072-bit RSA key, written out as unencrypted PKCS#8 PEM.
    Pkey k(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(3072)));
    if (!k) return std::unexpected("RSA key generation failed");
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), k.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
      return std::unexpected("the RSA key could not be written out");
    char* data = nullptr;
    // data points into the BIO's own buffer, so the bytes must be written before the BIO is freed
    // at the end of this block.
    const long n = BIO_get_mem_data(bio.get(), &data);
    if (!write_private(pem, std::string_view(data, static_cast<std::size_t>(n))))
      return std::unexpected(fmt::format("{} could not be written", pem.string()));
  }
  // The PEM is always read back from disk, even just after making it, so new and existing keys
  // take the same path through validation.
  auto pem_text = slurp(pem);
  if (!pem_text) return std::unexpected(fmt::format("{} could not be read", pem.string()));
  keys.package_pem = std::move(*pem_text);
  // Rejects a file that exists but holds no parsable private key, before any signing depends on
  // it.
  if (!rsa_of(keys)) return std::unexpected(fmt::format("{} holds no usable RSA key", pem.string()));

  auto plan = ed25519_key(folder / kPlanKeyFile);
  if (!plan) return std::unexpected(plan.error());
  keys.plan = *plan;
  auto token = ed25519_key(folder / kTokenKeyFile);
  if (!token) return std::unexpected(token.error());
  keys.token = *token;

  // The public files are regenerated from the private keys on every call, so they cannot drift
  // from the keys actually in use.
  if (!write_public(folder / kTrustedKeyListFile, trusted_key_list(keys)) ||
      !write_public(folder / kPlanSignersFile, plan_signer_hex(keys)) ||
      !write_public(folder / kTokenKeyPublicFile, token_key_hex(keys)))
    return std::unexpected(fmt::format("the public key files could not be written in {}", folder.string()));
  return keys;
}

// Builds a JSON list holding one "everyday" key, identified by package::key_id_of over the
// modulus, with modulus and exponent as base64 big-endian bytes. It returns an empty string when
// the RSA key is unusable.
std::string trusted_key_list(const Keys& keys) {
  Pkey k = rsa_of(keys);
  if (!k) return {};
  const auto modulus = rsa_param(k.get(), OSSL_PKEY_PARAM_RSA_N);
  const auto exponent = rsa_param(k.get(), OSSL_PKEY_PARAM_RSA_E);
  nlohmann::ordered_json list = {
      {"schemaVersion", 1},
      {"keys",
       {{{"id", package::key_id_of(modulus)}, {"role", "everyday"}, {"modulus", base64(modulus)}, {"exponent", base64(exponent)}}}}};
  return list.dump(2) + "\n";
}

std::string plan_signer_hex(const Keys& keys) {
  const auto pub = public_of(keys.plan);
  return basics::hex_lower(std::span<const std::uint8_t>(pub));
}

std::string token_key_hex(const Keys& keys) {
  const auto pub = public_of(keys.token);
  return basics::hex_lower(std::span<const std::uint8_t>(pub));
}

// Produces an RSA SHA-256 signature wrapped in JSON together with the key id derived from the
// modulus, which ties the signature to the entry in trusted_key_list.
std::expected<std::string, std::string> signature_file(const Keys& keys, std::string_view bytes) {
  Pkey k = rsa_of(keys);
  if (!k) return std::unexpected("the package key is unusable");
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  std::size_t len = 0;
  std::vector<std::uint8_t> sig;
  // The first DigestSign call passes a null buffer to learn the maximum signature length; the
  // second call signs, and the resize keeps only the bytes actually written.
  bool ok = md && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, k.get()) == 1 &&
            EVP_DigestSign(md, nullptr, &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
  if (ok) {
    sig.resize(len);
    ok = EVP_DigestSign(md, sig.data(), &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    sig.resize(len);
  }
  EVP_MD_CTX_free(md);
  if (!ok) return std::unexpected("the RSA signature failed");
  return fmt::format(R"({{"schemaVersion": 1, "key": "{}", "signature": "{}"}})",
                     package::key_id_of(rsa_param(k.get(), OSSL_PKEY_PARAM_RSA_N)), base64(sig));
}

// Gathers every release file into a std::map, which is ordered by path, so the manifest lists
// entries in a stable order. The manifest and its signature are added last.
std::expected<std::map<std::string, std::string>, std::string> release_files(const Keys& keys, const Programs& programs,
                                                                           const ReleaseOptions& options) {
  std::map<std::string, std::string> files;
  const std::pair<const char*, const fs::path*> bins[] = {{"bin/KalumBruskThandrels.exe", &programs.game},
                                                          {"bin/brusk-server.exe", &programs.server},
                                                          {"bin/brusk-loading.exe", &programs.loading}};
  // Each of the three programs must be readable and non-empty, or the whole release fails.
  for (const auto& [path, program] : bins) {
    auto bytes = slurp(*program);
    if (!bytes || bytes->empty()) return std::unexpected(fmt::format("{} could not be read", program->string()));
    files[path] = std::move(*bytes);
  }
  // Only looked for among running processes, never started.
  files["bin/pellock.exe"] = "pellock";
  // The start plan carries options.world_port and is signed with the Ed25519 plan key.
  auto plan = start::sign_start_plan(keys.plan, fake_game::plan_json(options.world_port).dump(2));
  if (!plan) return std::unexpected(plan.error());
  files[std::string(start::kStartPlanFileName)] = std::move(*plan);
  files["game/fake-behaviour.txt"] = options.behaviour;
  files["version.txt"] = options.version + "\n";
  files["release.txt"] = options.release + "\n";
  files["CHANGELOG.md"] = fmt::format(
      "# Kalum Brusk Thandrels - v{}\n\n## The demo world\n- The launcher installs this release from the demo world's update feed.\n"
      "- PLAY starts a small stand-in game with its play pass and a signed world sign-in.\n\n"
      "- The game's content (emoji, How to Play, music, the developer page, the leaderboard address) comes with "
      "it, so the launcher's pages stay as rich as before the install.\n\n"
      "## Known limits\n- The stand-in game shows a window of its own and nothing else.\n",
      options.version);
  // Made from a fixed seed: every build of the release has the same bytes.
  std::mt19937_64 random(0x6b616c756dULL);
  // Filler is split into three banks of filler_bytes/3 bytes each, filled with 8-byte words. For
  // 1,000,000 bytes each bank is 333,333 bytes; words fill the first 333,328, and the last 5 bytes
  // stay zero.
  const std::size_t banks = options.filler_bytes > 0 ? 3 : 0;
  for (std::size_t i = 0; i < banks; ++i) {
    std::string bank(options.filler_bytes / banks, '\0');
    for (std::size_t at = 0; at + 8 <= bank.size(); at += 8) {
      const std::uint64_t v = random();
      std::memcpy(bank.data() + at, &v, 8);
    }
    files[fmt::format("game/sound/bank-{}.bin", i + 1)] = std::move(bank);
  }
  if (options.content) {
    auto content = game_content({built_source_folder(), options.leaderboard_url});
    if (!content) return std::unexpected(content.error());
    // std::map::merge keeps the existing entry on a path clash, so a content file whose path is
    // already present is not taken.
    files.merge(*content);
  }
  // Extra files overwrite any earlier file with the same path.
  for (const auto& [path, bytes] : options.more) files[path] = bytes;
  // The policy is set after options.more, so it always ends up as the fixed kPolicy text.
  files["package-policy.json"] = std::string(kPolicy);

  std::string entries;
  // The manifest lists each file collected so far, policy included, with its size and SHA-256; the
  // manifest and its signature are not part of this list.
  for (const auto& [path, bytes] : files) {
    if (!entries.empty()) entries += ",\n    ";
    entries += fmt::format(R"({{"path": "{}", "size": {}, "sha256": "{}"}})", path, bytes.size(), sha256_hex(bytes));
  }
  const std::string manifest = fmt::format(
      "{{\n  \"publication\": null,\n  \"schemaVersion\": 1,\n  \"minimumUpdaterVersion\": 1,\n  \"files\": [\n    {}\n  ]\n}}\n",
      entries);
  // The signature covers these exact manifest bytes, so the manifest must be stored unchanged
  // alongside it.
  auto sig = signature_file(keys, manifest);
  if (!sig) return std::unexpected(sig.error());
  files["package-manifest.json"] = manifest;
  files["package-manifest.sig"] = std::move(*sig);
  return files;
}

// mkstemp reserves a unique temporary name, libzip then rewrites that file with ZIP_TRUNCATE, and
// the bytes are read back and the file removed. Every entry sits under one top folder.
std::expected<std::string, std::string> zip_of(const std::map<std::string, std::string>& files) {
  std::string name = (platform::temp_folder() / "brusk-demo-package.XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return std::unexpected("no temporary file for the package");
  ::close(fd);
  const fs::path path = name;
  int err = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_TRUNCATE, &err);
  if (zip == nullptr) return std::unexpected("the package could not be opened for writing");
  constexpr time_t kFixedTime = 1'796'000'000;  // the release's date
  for (const auto& [file, bytes] : files) {
    // With freep 0 the source borrows the bytes without copying them, so the map's strings must
    // stay alive until zip_close, which the const reference guarantees.
    zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(zip, ("KalumBruskThandrelsClient/" + file).c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add did not take the source on failure, so it is freed here before the archive is
      // discarded.
      zip_source_free(src);
      zip_discard(zip);
      return std::unexpected("the package could not take " + file);
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // The Unix mode goes in the high 16 bits of the external attributes: a regular file with 0755
    // for bin/ entries and 0644 for everything else.
    const std::uint32_t mode = file.starts_with("bin/") ? 0100755u : 0100644u;
    zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, mode << 16);
    zip_file_set_mtime(zip, i, kFixedTime, 0);
    // The banks are noise and songs are packed already: storing them saves
    // the time deflate would waste.
    if (file.ends_with(".bin") || file.ends_with(".mp3")) zip_set_file_compression(zip, i, ZIP_CM_STORE, 0);
  }
  // zip_close is where libzip actually reads the sources and writes the archive; on failure the
  // archive is discarded instead.
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    return std::unexpected("the package could not be written");
  }
  auto bytes = slurp(path);
  std::error_code ec;
  // The temporary file is removed whether or not it could be read back.
  fs::remove(path, ec);
  if (!bytes) return std::unexpected("the package could not be read back");
  return std::move(*bytes);
}

// Builds the notice JSON with the package's URL, size and SHA-256 and the launcher's own version,
// then signs the exact dump(2) text with the RSA package key.
std::expected<SignedNotice, std::string> signed_notice(const Keys& keys, std::string_view version,
                                                       std::string_view package_url, std::string_view package,
                                                       std::string_view launcher_url, std::string_view launcher) {
  nlohmann::ordered_json notice = {
      {"schemaVersion", 1},
      {"issued", "2026-12-01T00:00:00Z"},
      {"game", {{"version", version}, {"full", {{"url", package_url}, {"size", package.size()}, {"sha256", sha256_hex(package)}}}}},
      {"launcher",
       {{"version", std::string(basics::kLauncherVersion)},
        {"url", launcher_url},
        {"size", launcher.size()},
        {"sha256", sha256_hex(launcher)}}},
      {"oldestLauncher", "0.1.0"},
      {"notice", "The demo world's gates are open."}};
  SignedNotice out;
  out.notice = notice.dump(2);
  auto sig = signature_file(keys, out.notice);
  if (!sig) return std::unexpected(sig.error());
  out.signature = std::move(*sig);
  return out;
}

// Makes a token of the form "<scheme>.live-1.<base64url payload>.<base64url signature>", where the
// Ed25519 token key signs everything before the last dot. Each grant gets a random 32-byte nonce
// and expires 60 units after g.now.
std::expected<std::string, std::string> world_grant(const Keys& keys, const GrantFor& g) {
  std::array<std::uint8_t, 32> nonce{};
  RAND_bytes(nonce.data(), static_cast<int>(nonce.size()));
  nlohmann::ordered_json payload = {
      {"v", 1},
      {"audience", std::string(pass::kWorldLoginAudience)},
      {"account", g.account},
      {"start", g.start},
      {"service",
       {{"service_id", g.service_id},
        {"tls_name", "localhost"},
        {"realmd_endpoint", "127.0.0.1:3724"},
        {"world_endpoint", "127.0.0.1:8085"}}},
      {"nonce", basics::hex_lower(std::span<const std::uint8_t>(nonce))},
      {"issued_at", g.now},
      {"expires_at", g.now + 60},
      {"display_name", nullptr}};
  // The signed head is the scheme, the key name and the encoded payload JSON, in that order.
  const std::string head =
      fmt::format("{}.live-1.{}", pass::kWorldLoginScheme, pass::base64url_encode(std::string_view(payload.dump())));
  auto sig = ed25519_sign(keys.token, head);
  if (!sig) return std::unexpected(sig.error());
  return head + "." + pass::base64url_encode(std::string_view(*sig));
}

}  // namespace brusk::demo_world
