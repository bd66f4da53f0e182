/*
 * Computes SHA-256 through OpenSSL's EVP interface, either in one call or incrementally through
 * Sha256, which owns an EVP digest context from construction to destruction. sha256_file feeds a
 * file through Sha256 in 64 KiB reads and turns the digest into lower-case hex.
 */
#include "brusk-basics/sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/io_error.h"

namespace brusk::basics {

// The context is freed in the destructor; copying is deleted so it has one owner.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr);
}
Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}
void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

Digest Sha256::finish() {
  Digest d{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d.data(), &len);
  return d;
}

// One call over the whole buffer; the length written back is not used, since SHA-256 always gives
// 32 bytes.
Digest sha256_of(std::span<const std::uint8_t> bytes) {
  Digest d{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), d.data(), &len, EVP_sha256(), nullptr);
  return d;
}

Digest sha256_of(std::string_view bytes) {
  return sha256_of(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path) {
  auto fail = [](int err) {
    return std::unexpected(fmt::format("could not read the download ({})", os_error_text(err)));
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  Sha256 digest;
  std::vector<std::uint8_t> buf(65536);
  for (;;) {
    // A read interrupted by a signal is retried; any other failure ends the digest.
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close(), which could change it.
      int err = errno;
      ::close(fd);
      return fail(err);
    }
    if (n == 0) break;
    digest.update(std::span(buf.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  // Example: an empty file gives the 64-digit digest of zero bytes.
  return hex_lower(digest.finish());
}

}  // namespace brusk::basics
