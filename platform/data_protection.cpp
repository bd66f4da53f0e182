/*
 * Keeps a random 32-byte key per user in a file and seals data with AES-256-GCM under it. A sealed
 * blob is one version byte, a 12-byte random nonce, a ciphertext as long as the plain bytes and a
 * 16-byte tag. The caller's entropy goes in as additional authenticated data. protect_data makes
 * the key when it is missing, while unprotect_data only reads it, so a missing key makes opening
 * fail. Key bytes on the stack and decrypted bytes are wiped with OPENSSL_cleanse.
 */
#include "platform/data_protection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace brusk::platform {
namespace {

using basics::IoError;
using basics::SecretBuffer;

constexpr char kVersion = 1;
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

// Only absolute values count; unset or relative ones are skipped, and with none at all the result
// is empty, so the key path becomes relative to the working folder.
std::filesystem::path config_folder() {
  auto absolute_env = [](const char* name) -> std::optional<std::filesystem::path> {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return std::filesystem::path(v);
    return std::nullopt;
  };
  if (auto p = absolute_env("APPDATA")) return *p;
  if (auto p = absolute_env("XDG_CONFIG_HOME")) return *p;
  if (auto p = absolute_env("HOME")) return *p / ".config";
  return {};
}

std::expected<SecretBuffer, IoError> read_key(const std::filesystem::path& path) {
  // O_NOFOLLOW makes a symbolic link at the key path fail to open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(IoError::last());
  struct stat st{};
  // The key must be a regular file owned by this user, with no group or other permission bits, and
  // exactly 32 bytes long.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0 ||
      st.st_size != static_cast<off_t>(kKeyBytes)) {
    ::close(fd);
    return std::unexpected(IoError::own("the data protection key is not usable"));
  }
  char key[kKeyBytes];
  std::size_t got = 0;
  // Loops over short reads; a read of 0 or a failure stops early and is caught by the length check
  // below.
  while (got < kKeyBytes) {
    ssize_t n = ::read(fd, key + got, kKeyBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The bytes are copied out before the stack array is wiped, so the wipe also happens on the
  // short-read path.
  SecretBuffer out(std::string_view(key, got));
  OPENSSL_cleanse(key, sizeof key);
  if (got != kKeyBytes) return std::unexpected(IoError::own("the data protection key is not usable"));
  return out;
}

std::expected<SecretBuffer, IoError> make_or_read_key(const std::filesystem::path& path) {
  // Only a key that does not exist is made; any other failure, such as a key with wrong
  // permissions, is returned, so an existing file is never replaced.
  if (auto existing = read_key(path)) return existing;
  else if (existing.error().code != ENOENT) return existing;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(IoError::from_errno(ec.value()));
  unsigned char key[kKeyBytes];
  if (RAND_bytes(key, sizeof key) != 1) return std::unexpected(IoError::own("the random source failed"));
  auto tmp = path;
  // The key is written to "<path>.new" first, opened with O_EXCL after clearing a stale one, so
  // the real path never shows a half-written key.
  tmp += ".new";
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    OPENSSL_cleanse(key, sizeof key);
    return std::unexpected(IoError::last());
  }
  // fsync runs before link, so the key is on disk before it becomes visible at the real path.
  bool ok = ::write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
  ::close(fd);
  OPENSSL_cleanse(key, sizeof key);
  // link() does not replace: a key another launcher made first wins.
  if (!ok || (::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)) {
    IoError err = IoError::last();
    ::unlink(tmp.c_str());
    return std::unexpected(err);
  }
  ::unlink(tmp.c_str());
  // Reading back returns whichever key won a race between launchers and puts it through the same
  // checks.
  return read_key(path);
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

std::filesystem::path protection_key_path(const std::filesystem::path& folder) {
  // An empty `folder` means the user's config folder.
  std::filesystem::path base = folder.empty() ? config_folder() / "KalumBruskThandrels" : folder;
  return base / "data-protection.key";
}

std::expected<std::string, IoError> protect_data(std::string_view plain, std::string_view entropy,
                                                 const std::filesystem::path& key_folder) {
  auto key = make_or_read_key(protection_key_path(key_folder));
  if (!key) return std::unexpected(key.error());
  // The output is sized for the whole blob: 5 plain bytes give 1 + 12 + 5 + 16 = 34 bytes.
  std::string out(1 + kNonceBytes + plain.size() + kTagBytes, '\0');
  out[0] = kVersion;
  auto* nonce = reinterpret_cast<unsigned char*>(out.data() + 1);
  if (RAND_bytes(nonce, kNonceBytes) != 1) return std::unexpected(IoError::own("the random source failed"));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  auto* cipher = reinterpret_cast<unsigned char*>(out.data() + 1 + kNonceBytes);
  // The entropy update has no output buffer, which makes it authenticated data only; GCM has no
  // padding, so the final call adds no bytes, and the tag lands right after the ciphertext.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                               reinterpret_cast<const unsigned char*>(key->view().data()), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(entropy.data()),
                              static_cast<int>(entropy.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, cipher + plain.size()) == 1;
  if (!ok) return std::unexpected(IoError::own("the data could not be protected"));
  return out;
}

std::expected<SecretBuffer, IoError> unprotect_data(std::string_view blob, std::string_view entropy,
                                                    const std::filesystem::path& key_folder) {
  auto damaged = [] { return std::unexpected(IoError::own("the protected data cannot be opened")); };
  // Anything shorter than 29 bytes, or with another version byte, fails as damaged before the key
  // is read.
  if (blob.size() < 1 + kNonceBytes + kTagBytes || blob[0] != kVersion) return damaged();
  auto key = read_key(protection_key_path(key_folder));
  if (!key) return std::unexpected(key.error());
  // A 34-byte blob gives n = 34 - 1 - 12 - 16 = 5 plain bytes.
  std::size_t n = blob.size() - 1 - kNonceBytes - kTagBytes;
  const auto* nonce = reinterpret_cast<const unsigned char*>(blob.data() + 1);
  const auto* cipher = nonce + kNonceBytes;
  std::string tag(blob.substr(1 + kNonceBytes + n));
  // One extra byte keeps the buffer non-empty when n is 0.
  std::vector<unsigned char> plain(n + 1);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0, tail = 0;
  // The expected tag is set before the final call, which fails when the tag does not match the
  // key, nonce, entropy or ciphertext.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                               reinterpret_cast<const unsigned char*>(key->view().data()), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(entropy.data()),
                              static_cast<int>(entropy.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), plain.data(), &len, cipher, static_cast<int>(n)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &tail) == 1;
  SecretBuffer out;
  // Plain bytes are kept only when the tag matched; the buffer is wiped on both paths.
  if (ok) out = SecretBuffer(std::string_view(reinterpret_cast<const char*>(plain.data()), n));
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!ok) return damaged();
  return out;
}

}  // namespace brusk::platform
