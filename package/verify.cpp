/*
 * Decides whether a package folder, freshly unpacked or already installed, holds exactly the
 * signed content that its manifest lists. verify_package_folder verifies the manifest signature,
 * loads the listed policy, and checks the listed files' sizes and digests on several threads. It
 * then walks the folder for unlisted files, checks required files, worlds and release evidence,
 * and returns the first fault, marked as local or as a package fault. The installed readers reuse
 * the signed manifest and the same size-and-digest match to read release.txt or
 * package-policy.json one at a time. search_content first decides whether an install folder holds
 * anything at all.
 */
#include "package/verify.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <unordered_set>

#include <fmt/format.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/io_error.h"
#include "brusk-basics/sha256.h"
#include "brusk-basics/text.h"
#include "format/package_path.h"
#include "format/utf8.h"
#include "format/version.h"
#include "package/archive.h"
#include "package/files.h"

namespace brusk::package {
namespace {

using Fail = std::unexpected<PackageCheckError>;

// The boolean marks who is blamed: true for a fault on this machine, false for the package's own
// content, matching the tests' local and package prefixes.
PackageCheckError local(std::string message) { return PackageCheckError{true, std::move(message)}; }
PackageCheckError package_fault(std::string message) { return PackageCheckError{false, std::move(message)}; }

// Linear search for the first entry whose path equals name without regard to letter case; returns
// null when none does. A later entry with the same name is never used.
const format::RawEntry* find_entry(const std::vector<format::RawEntry>& entries, std::string_view name) {
  for (const format::RawEntry& e : entries) {
    if (format::eq_name_ignore_case(e.path, name)) return &e;
  }
  return nullptr;
}

// Size and lowercase hex SHA-256 must both match; the size is compared first, so a read of the
// wrong length is not hashed.
bool content_matches(std::string_view bytes, const format::RawEntry& entry) {
  return bytes.size() == entry.size && basics::hex_lower(basics::sha256_of(bytes)) == entry.sha256;
}

// Long or odd paths are cut to a 200-character excerpt, so the message stays bounded.
std::string damaged(std::string_view path) {
  return fmt::format("package file is incomplete or damaged: {}", format::text_excerpt(path, 200));
}

}  // namespace

std::expected<std::string, PackageCheckError> read_required_package_file(const std::filesystem::path& path,
                                                                         std::size_t limit,
                                                                         std::string_view missing_message) {
  struct stat st {};
  // lstat does not follow links, so a link is seen as itself here, not as the file it points to.
  if (::lstat(path.c_str(), &st) != 0) {
    const int err = errno;
    // ENOTDIR covers a parent that is a regular file; both it and ENOENT count as absence and give
    // missing_message as a package fault, while any other lstat failure is local.
    if (err == ENOENT || err == ENOTDIR) return Fail(package_fault(std::string(missing_message)));
    return Fail(local(fmt::format("could not look at '{}' ({})", path.string(), basics::os_error_text(err))));
  }
  // A folder or a link where a file belongs is reported with the same message as an absent file.
  if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return Fail(package_fault(std::string(missing_message)));
  // The size from lstat is checked against limit before reading, and read_file_limited applies the
  // limit again to what it actually reads.
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    return Fail(package_fault(fmt::format("'{}' is too large", path.string())));
  }
  auto bytes = read_file_limited(path, limit);
  if (!bytes) return Fail(local(bytes.error()));
  return std::move(*bytes);
}

// An entry missing from the list gives an empty optional, not an error, and each caller decides
// whether that is allowed. A listed entry must be a plain file within small_file_limit that
// matches its listed size and digest.
std::expected<std::optional<std::string>, PackageCheckError> read_listed_file(
    const std::filesystem::path& folder, const std::vector<format::RawEntry>& entries, std::string_view name) {
  const format::RawEntry* entry = find_entry(entries, name);
  if (entry == nullptr) return std::optional<std::string>{};
  auto path = format::resolve_package_path(folder, entry->path);
  if (!path) return Fail(local(path.error()));
  // A missing or non-plain file at a listed path is reported as damage, not as absence.
  auto bytes = read_required_package_file(*path, small_file_limit, damaged(entry->path));
  if (!bytes) return Fail(bytes.error());
  if (!content_matches(*bytes, *entry)) return Fail(package_fault(damaged(entry->path)));
  return std::optional<std::string>{std::move(*bytes)};
}

std::string read_version_text(std::string_view bytes) {
  // Drops one leading UTF-8 byte order mark, replaces invalid bytes, then trims Unicode space at
  // both ends; for example, a mark followed by "\n  1.2", a 0xFF byte, ".3 \n\n" gives "1.2",
  // U+FFFD, ".3".
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::string text = format::lossy_utf8(bytes);
  return std::string(basics::trim_unicode_space(text));
}

std::expected<VerifiedPackage, PackageCheckError> verify_package_folder(const std::filesystem::path& folder,
                                                                        std::span<const TrustedKey> keys,
                                                                        unsigned threads) {
  // Order of checks: manifest present, signature present and valid, manifest readable, policy
  // listed and valid, per-entry approval and hashing, unlisted files, required paths, required
  // worlds, then version and release evidence.
  auto manifest_path = format::resolve_package_path(folder, "package-manifest.json");
  if (!manifest_path) return Fail(local(manifest_path.error()));
  auto manifest = read_required_package_file(*manifest_path, manifest_limit, "the package has no file list");
  if (!manifest) return Fail(manifest.error());
  auto signature_path = format::resolve_package_path(folder, "package-manifest.sig");
  if (!signature_path) return Fail(local(signature_path.error()));
  auto signature = read_required_package_file(
      *signature_path, signature_limit, "this update is not signed by the game's publisher; it was not installed");
  if (!signature) return Fail(signature.error());
  // The signature covers the raw manifest bytes, so the manifest is parsed only after it verifies.
  auto key_id = verify_signature_file(*manifest, *signature, keys);
  if (!key_id) return Fail(package_fault(key_id.error()));
  auto entries = read_manifest(*manifest);
  if (!entries) return Fail(package_fault(entries.error()));

  // The policy file must itself be listed and match its digest before its rules are used to
  // approve other paths.
  auto policy_bytes = read_listed_file(folder, *entries, "package-policy.json");
  if (!policy_bytes) return Fail(policy_bytes.error());
  if (!*policy_bytes) return Fail(package_fault("the package has no policy file"));
  auto policy = format::read_package_policy(**policy_bytes);
  if (!policy) return Fail(package_fault(policy.error()));

  // Listed files: the policy and the join are cheap and go first; the
  // hashing runs on several threads, and the answers are read back in list
  // order so the first fault is the one a single pass would meet.
  std::size_t first_refused = entries->size();
  std::optional<PackageCheckError> refusal;
  std::vector<ListedFileCheck> checks;
  checks.reserve(entries->size());
  // Stops at the first entry that the policy refuses or whose path cannot be resolved and records
  // its index. The entries before it are still hashed, so an earlier damaged file is reported
  // ahead of this refusal.
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const format::RawEntry& entry = (*entries)[i];
    if (!format::policy_allows_path(*policy, entry.path)) {
      first_refused = i;
      refusal = package_fault(fmt::format("unapproved package file: {}", format::text_excerpt(entry.path, 200)));
      break;
    }
    auto path = format::resolve_package_path(folder, entry.path);
    if (!path) {
      first_refused = i;
      refusal = local(path.error());
      break;
    }
    // checks holds exactly first_refused items in entry order, so states[i] lines up with
    // entries[i].
    checks.push_back(ListedFileCheck{std::move(*path), entry.size, entry.sha256});
  }
  const auto states = check_listed_files(checks, threads);
  std::unordered_set<std::string> listed;
  listed.reserve(entries->size());
  // Reads the results in list order: a local read error or a mismatch at an earlier index is
  // returned before the recorded refusal.
  for (std::size_t i = 0; i < first_refused; ++i) {
    const auto& state = states[i];
    if (!state) break;  // never reached: a fault stands before it
    if (!*state) return Fail(local(state->error()));
    if (**state != ListedFileState::Matches) return Fail(package_fault(damaged((*entries)[i].path)));
    // Paths are stored lowercased, so the walk and the required checks compare them without regard
    // to case.
    listed.insert(format::ascii_lower((*entries)[i].path));
  }
  // Reached only when every entry before the refused one has matched.
  if (refusal) return Fail(*refusal);

  // The walk yields relative paths with forward slashes, is capped at package_walk_limit files,
  // and refuses links and names that are not valid text as local faults.
  auto walked = walk_package_files(folder, package_walk_limit);
  if (!walked) return Fail(local(walked.error()));
  // Every walked file except the two top-level manifest files must be among the matched listed
  // paths.
  for (const std::string& path : *walked) {
    if (format::eq_name_ignore_case(path, "package-manifest.json") ||
        format::eq_name_ignore_case(path, "package-manifest.sig")) {
      continue;
    }
    if (!listed.contains(format::ascii_lower(path))) {
      return Fail(package_fault(fmt::format("unlisted package file: {}", format::text_excerpt(path, 200))));
    }
  }
  for (const std::string& required : policy->required_paths) {
    if (!listed.contains(format::ascii_lower(required))) {
      return Fail(package_fault(fmt::format("required runtime file missing: {}", format::text_excerpt(required, 200))));
    }
  }
  // Each required world needs three files under game/content/worlds/<world>/; for example,
  // north-field needs world.toml, baked/world.bake and baked/games/kalum-brusk.toml there.
  for (const std::string& world : policy->required_worlds) {
    for (std::string_view file : {"world.toml", "baked/world.bake", "baked/games/kalum-brusk.toml"}) {
      const std::string path = fmt::format("game/content/worlds/{}/{}", world, file);
      if (!listed.contains(format::ascii_lower(path))) {
        return Fail(package_fault(fmt::format("required kalum world missing: {}", format::text_excerpt(path, 200))));
      }
    }
  }

  // These files were hashed above, but no bytes were kept, so they are read and matched again
  // here; version.txt may be unlisted, release.txt may not.
  auto version_bytes = read_listed_file(folder, *entries, "version.txt");
  if (!version_bytes) return Fail(version_bytes.error());
  auto release_bytes = read_listed_file(folder, *entries, "release.txt");
  if (!release_bytes) return Fail(release_bytes.error());
  if (!*release_bytes) return Fail(package_fault("signed release.txt is missing"));
  // The release evidence is checked against the same manifest and signature bytes that were
  // verified above.
  auto evidence = check_release_evidence(*manifest, *signature, **release_bytes, keys);
  if (!evidence) return Fail(package_fault(evidence.error()));

  VerifiedPackage verified;
  verified.manifest_sha256 = std::move(evidence->manifest_sha256);
  verified.release_label = std::move(evidence->release_label);
  verified.manifest = std::move(evidence->manifest);
  // short_id is computed before manifest is moved out on the next line; in the other order it
  // would hash a moved-from string.
  verified.short_id = short_sha256_hex(*manifest);
  verified.manifest_bytes = std::move(*manifest);
  verified.signature_bytes = std::move(*signature);
  verified.key_id = std::move(*key_id);
  // An unlisted version.txt leaves version_text empty.
  verified.version_text = *version_bytes ? read_version_text(**version_bytes) : std::string();
  verified.policy = std::move(*policy);
  return verified;
}

// Keeps only the message and drops the local/package flag, for callers that report text; the
// thread count is left at its default.
std::expected<VerifiedPackage, std::string> verify_package_folder_text(const std::filesystem::path& folder,
                                                                       std::span<const TrustedKey> keys) {
  auto verified = verify_package_folder(folder, keys);
  if (!verified) return std::unexpected(std::move(verified.error().message));
  return std::move(*verified);
}

// Unpacks first, then verifies the folder that the archive unpacked into, and returns that folder
// together with the verified package. Both kinds of failure are reduced to their message text.
std::expected<std::pair<std::filesystem::path, VerifiedPackage>, std::string> unpack_and_verify(
    const std::filesystem::path& download, const std::filesystem::path& unpack_folder,
    std::span<const TrustedKey> keys, const UnpackProgress& progress) {
  auto folder = unpack_download(download, unpack_folder, progress);
  if (!folder) return std::unexpected(std::move(folder.error().message));
  auto verified = verify_package_folder_text(*folder, keys);
  if (!verified) return std::unexpected(std::move(verified.error()));
  return std::pair{std::move(*folder), std::move(*verified)};
}

// Works like read_listed_file for an installed game, but with string errors and without the lstat
// pre-check. A read failure returns read_file_limited's own message; only a readable file with the
// wrong size or digest gets the damaged message.
std::expected<std::optional<std::string>, std::string> read_installed_listed_file(
    const std::filesystem::path& folder, const std::vector<format::RawEntry>& entries, std::string_view name) {
  const format::RawEntry* entry = find_entry(entries, name);
  if (entry == nullptr) return std::optional<std::string>{};
  auto path = format::resolve_package_path(folder, entry->path);
  if (!path) return std::unexpected(path.error());
  auto bytes = read_file_limited(*path, small_file_limit);
  if (!bytes) return std::unexpected(bytes.error());
  if (!content_matches(*bytes, *entry)) return std::unexpected(damaged(entry->path));
  return std::optional<std::string>{std::move(*bytes)};
}

namespace {

// Outcome of looking for installed content: nothing but empty folders, at least one entry that is
// not a folder, or something that could not be read.
enum class Content { none, found, unreadable };

// Depth first: is there anything but empty folders (and the top-level
// update.lock) under the folder?
Content search_content(const std::filesystem::path& folder, bool top) {
  // An opendir failure counts as unreadable rather than empty, so a folder that cannot be listed
  // is never taken to mean no install.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return Content::unreadable;
  // Closes the directory on every return path, including returns from inside the recursion.
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{dir};
  while (true) {
    // readdir returns null both at the end and on an error; errno is cleared first so the two
    // cases can be told apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) return errno != 0 ? Content::unreadable : Content::none;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Only the exact name update.lock at the top level is ignored; deeper copies or differently
    // cased names count as content.
    if (top && name == "update.lock") continue;
    const std::filesystem::path child = folder / std::string(name);
    struct stat st {};
    // lstat does not follow links, so a link is not a folder and counts as content instead of
    // being followed.
    if (::lstat(child.c_str(), &st) != 0) return Content::unreadable;
    if (!S_ISDIR(st.st_mode)) return Content::found;
    // The first answer other than none from a subfolder ends the search; for example, empty/a/b
    // with only update.lock at the top gives none.
    const Content inner = search_content(child, false);
    if (inner != Content::none) return inner;
  }
}

}  // namespace

// Gives an empty optional for a missing folder or for one that holds only empty folders and a
// top-level update.lock. Any other folder must carry a signed manifest that lists a matching
// release.txt.
std::expected<std::optional<ReleaseEvidence>, std::string> read_installed_release(const std::filesystem::path& folder,
                                                                                  std::span<const TrustedKey> keys) {
  // The link check comes before stat, which follows links, so a linked install is refused even
  // when its target exists.
  if (is_link(folder)) return std::unexpected(std::string("linked install refused"));
  struct stat st {};
  // Any stat failure is taken as no install, not only a missing path.
  if (::stat(folder.c_str(), &st) != 0) return std::optional<ReleaseEvidence>{};
  switch (search_content(folder, true)) {
    case Content::none:
      return std::optional<ReleaseEvidence>{};
    case Content::unreadable:
      return std::unexpected(std::string("installed evidence cannot be read"));
    case Content::found:
      break;
  }
  // From here on, the folder must hold a complete signed manifest; a non-empty folder without one
  // is an error, such as "the package has no file list".
  auto signed_manifest = read_signed_manifest(folder, keys);
  if (!signed_manifest) return std::unexpected(signed_manifest.error());
  auto release = read_installed_listed_file(folder, signed_manifest->files, "release.txt");
  if (!release) return std::unexpected(release.error());
  if (!*release) return std::unexpected(std::string("installed signed release evidence is missing"));
  auto evidence =
      check_release_evidence(signed_manifest->manifest_bytes, signed_manifest->signature_bytes, **release, keys);
  if (!evidence) return std::unexpected(evidence.error());
  return std::optional<ReleaseEvidence>{std::move(*evidence)};
}

// Unlike read_installed_release, there is no empty-folder case here: a folder without a signed
// manifest is an error. Returns the listed files together with the parsed policy.
std::expected<InstalledPolicy, std::string> read_installed_policy(const std::filesystem::path& folder,
                                                                  std::span<const TrustedKey> keys) {
  auto signed_manifest = read_signed_manifest(folder, keys);
  if (!signed_manifest) return std::unexpected(signed_manifest.error());
  auto bytes = read_installed_listed_file(folder, signed_manifest->files, "package-policy.json");
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::unexpected(std::string("the installed game has no policy"));
  auto policy = format::read_package_policy(**bytes);
  if (!policy) return std::unexpected(policy.error());
  return InstalledPolicy{std::move(signed_manifest->files), std::move(*policy)};
}

}  // namespace brusk::package
