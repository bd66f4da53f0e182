/*
 * Reads a package folder's signed file list and checks the release evidence of a package or game
 * folder. read_file_limited is the bounded reader that refuses links, and read_signed_manifest
 * uses it for both package-manifest.json and package-manifest.sig. The signature is verified over
 * the raw list bytes before they are parsed, so read_manifest only sees a verified list.
 * check_release_evidence runs the same check on bytes already in memory, finds release.txt in the
 * list, and matches it by size and SHA-256 before reading its label. release_identity maps the
 * optional evidence to one of three version::ReleaseIdentity kinds.
 */
#include "package/release.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/io_error.h"
#include "brusk-basics/sha256.h"
#include "brusk-version/version_text.h"
#include "format/package_path.h"
#include "format/utf8.h"

namespace brusk::package {

std::expected<std::string, std::string> read_file_limited(const std::filesystem::path& path, std::size_t limit) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  struct stat st {};
  // This refuses a link early. If lstat itself fails, the open below reports the fault. O_NOFOLLOW
  // refuses a link put in place between the two calls, and open reports that as ELOOP.
  if (::lstat(text.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return std::unexpected(fmt::format("linked file refused ('{}')", path.string()));
  }
  // O_NONBLOCK: a pipe or device put where a file belongs must not hang the
  // reader; it is refused below.
  const int fd = ::open(text.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP) return std::unexpected(fmt::format("linked file refused ('{}')", path.string()));
    return std::unexpected(fmt::format("could not open '{}' ({})", path.string(), basics::os_error_text(err)));
  }
  // fstat checks the object that was actually opened, not the path. A folder, pipe or device is
  // refused here even though opening it succeeded.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(fmt::format("could not read '{}' (not a plain file)", path.string()));
  }
  std::string bytes;
  char block[65536];
  // Never more than limit + 1 bytes, however large the file is or grows.
  while (bytes.size() <= limit) {
    // Each read asks only for what remains up to limit + 1. With limit 10, a 10-byte file reads 10
    // bytes, then 0, and passes. An 11-byte file stops at 11 bytes and is refused.
    const std::size_t want = std::min(sizeof block, limit + 1 - bytes.size());
    const ssize_t n = ::read(fd, block, want);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      ::close(fd);
      return std::unexpected(fmt::format("could not read '{}' ({})", path.string(), basics::os_error_text(err)));
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (bytes.size() > limit) return std::unexpected(fmt::format("'{}' is too large", path.string()));
  return bytes;
}

namespace {

bool is_plain_file(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::expected<SignedManifest, std::string> read_signed_manifest(const std::filesystem::path& folder,
                                                                std::span<const TrustedKey> keys) {
  auto manifest_path = format::resolve_package_path(folder, "package-manifest.json");
  if (!manifest_path) return std::unexpected(manifest_path.error());
  // stat follows links, so this check only gives a missing or non-plain list its own message. A
  // linked list still goes on to read_file_limited, which refuses it.
  if (!is_plain_file(*manifest_path)) return std::unexpected(std::string("the package has no file list"));
  auto manifest = read_file_limited(*manifest_path, manifest_limit);
  if (!manifest) return std::unexpected(manifest.error());
  auto signature_path = format::resolve_package_path(folder, "package-manifest.sig");
  if (!signature_path) return std::unexpected(signature_path.error());
  if (!is_plain_file(*signature_path)) {
    return std::unexpected(std::string("this update is not signed by the game's publisher; it was not installed"));
  }
  auto signature = read_file_limited(*signature_path, signature_limit);
  if (!signature) return std::unexpected(signature.error());
  // The signature is checked over the exact bytes read, before any parsing. It yields the id of
  // the key that verified them.
  auto key_id = verify_signature_file(*manifest, *signature, keys);
  if (!key_id) return std::unexpected(key_id.error());
  auto files = read_manifest(*manifest);
  if (!files) return std::unexpected(files.error());
  return SignedManifest{std::move(*manifest), std::move(*key_id), std::move(*files), std::move(*signature)};
}

std::expected<format::RawManifest, std::string> read_manifest_for_install(std::string_view bytes) {
  auto manifest = format::read_raw_manifest(bytes);
  if (!manifest) return manifest;
  // Accepted levels run from 1 to updater_level, which is 2. A list asking for 3 is refused, and
  // so is one asking for 0.
  if (manifest->minimum_updater_version < 1 || manifest->minimum_updater_version > updater_level) {
    return std::unexpected(std::string("this package requires a newer updater"));
  }
  return manifest;
}

std::expected<std::vector<format::RawEntry>, std::string> read_manifest(std::string_view bytes) {
  auto manifest = format::read_raw_manifest(bytes);
  if (!manifest) return std::unexpected(manifest.error());
  // This is the same level check as in read_manifest_for_install, but with a message aimed at the
  // launcher, and only the entries are returned.
  if (manifest->minimum_updater_version < 1 || manifest->minimum_updater_version > updater_level) {
    return std::unexpected(std::string("this update needs a newer launcher; download the newest launcher"));
  }
  return std::move(manifest->files);
}

std::string short_sha256_hex(std::string_view bytes) {
  return basics::hex_lower(basics::sha256_of(bytes)).substr(0, 16);
}

std::expected<ReleaseEvidence, std::string> check_release_evidence(std::string_view manifest,
                                                                   std::string_view signature,
                                                                   std::string_view release,
                                                                   std::span<const TrustedKey> keys) {
  // Sizes are capped before any hashing or signature work is done.
  if (signature.size() > signature_limit || manifest.size() > manifest_limit || release.size() > small_file_limit) {
    return std::unexpected(std::string("release evidence is too large"));
  }
  auto key_id = verify_signature_file(manifest, signature, keys);
  if (!key_id) return std::unexpected(key_id.error());
  auto record = read_manifest_for_install(manifest);
  if (!record) return std::unexpected(record.error());
  const format::RawEntry* entry = nullptr;
  for (const format::RawEntry& e : record->files) {
    // The first entry whose path equals release.txt, ignoring case, is the one used.
    if (format::eq_name_ignore_case(e.path, "release.txt")) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) return std::unexpected(std::string("signed release.txt is missing"));
  // The size and the full SHA-256 are taken over the raw bytes, including any byte order mark.
  if (release.size() != entry->size || basics::hex_lower(basics::sha256_of(release)) != entry->sha256) {
    return std::unexpected(std::string("signed release.txt does not match"));
  }
  std::string_view text = release;
  // The UTF-8 byte order mark is removed only for the label checks below, after the hash has
  // matched.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!format::is_utf8(text)) return std::unexpected(std::string("release label is not UTF-8"));
  auto label = version::parse_release_number(text);
  if (!label) return std::unexpected(std::string("signed release label is invalid"));
  if (record->publication && !version::publication_matches_version_text(*record->publication, text)) {
    return std::unexpected(std::string(version::publication_refused_text));
  }
  // manifest_sha256 holds all 64 digits of the list hash, not the 16-digit short form.
  return ReleaseEvidence{basics::hex_lower(basics::sha256_of(manifest)), std::move(*key_id), std::move(*label),
                         std::move(*record)};
}

version::ReleaseIdentity release_identity(const std::optional<ReleaseEvidence>& evidence) {
  if (!evidence) return version::NoRelease{};
  // A list with a publication gives a published release keyed by the list hash. A list without one
  // gives a legacy base that carries the release label.
  if (evidence->manifest.publication) {
    return version::PublishedRelease{evidence->manifest_sha256, *evidence->manifest.publication};
  }
  return version::LegacyBase{evidence->release_label, evidence->manifest_sha256};
}

}  // namespace brusk::package
