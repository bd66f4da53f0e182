/*
 * Tests the package check end to end. A folder written by the fixture's write_package is verified,
 * then damaged one way at a time to show which fault is reported first. The same checks are then
 * run through a zip download, the installed-release readers, the release-label evidence and the
 * size limits on the signed manifest. Each expected string joins the blame (local or package) with
 * the exact message, so these tests pin down the order of checks in verify_package_folder. The
 * fault cases run with one thread and with eight to show that threaded hashing reports the same
 * first fault.
 */
#include <filesystem>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "package/testing/fixture.h"
#include "package/release.h"
#include "package/files.h"
#include "package/verify.h"

namespace brusk::package {
namespace {

namespace fs = std::filesystem;
using testing::PackageSpec;
using testing::TempFolder;
using testing::TestKey;
using testing::write_file;

// Both fixture keys are listed, so packages signed with either of them verify.
std::vector<TrustedKey> trusted() { return {TestKey::everyday().trusted(), TestKey::backup().trusted()}; }

// Reduces a verification to "ok" or to "local: ..." or "package: ...", so each case compares one
// string that also records which side was blamed.
std::string outcome(const fs::path& folder, unsigned threads = 0) {
  auto keys = trusted();
  auto verified = verify_package_folder(folder, keys, threads);
  if (verified) return "ok";
  return fmt::format("{}: {}", verified.error().local ? "local" : "package", verified.error().message);
}

TEST(VerifyPackageFolder, AcceptsAGoodPackage) {
  TempFolder tmp;
  PackageSpec spec;
  // version.txt with a byte order mark, blank lines, spaces and an invalid 0xFF byte; the result
  // is trimmed, and the bad byte becomes U+FFFD (EF BF BD).
  spec.files["version.txt"] = "\xEF\xBB\xBF\n  1.2\xFF.3 \n\n";
  testing::write_package(tmp.path(), spec, TestKey::backup());
  auto keys = trusted();
  auto verified = verify_package_folder(tmp.path(), keys);
  ASSERT_TRUE(verified) << verified.error().message;
  // The fixture's default release.txt yields the label 1.02.
  EXPECT_EQ(verified->release_label, "1.02");
  EXPECT_EQ(verified->key_id, TestKey::backup().id());
  EXPECT_EQ(verified->version_text, "1.2\xEF\xBF\xBD.3");
  // The short id is the first 16 hex characters of the manifest digest.
  EXPECT_EQ(verified->short_id, verified->manifest_sha256.substr(0, 16));
  // The fixture's default package lists five files.
  EXPECT_EQ(verified->manifest.files.size(), 5u);
  EXPECT_EQ(verified->policy.required_paths.size(), 1u);
}

TEST(VerifyPackageFolder, RefusesEachFaultInOrder) {
  using Change = std::function<void(PackageSpec&, const fs::path&)>;
  auto write = [](PackageSpec& spec, const fs::path& folder) { testing::write_package(folder, spec, TestKey::everyday()); };
  const std::pair<Change, std::string> cases[] = {
      {[&](PackageSpec&, const fs::path& f) { fs::create_directories(f); },
       "package: the package has no file list"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         fs::remove(f / "package-manifest.json");
         // A folder where the manifest belongs is reported the same as an absent manifest.
         fs::create_directory(f / "package-manifest.json");
       },
       "package: the package has no file list"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         fs::remove(f / "package-manifest.sig");
       },
       "package: this update is not signed by the game's publisher; it was not installed"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         // A single trailing space added after signing is enough to break the signature.
         write_file(f / "package-manifest.json", testing::read_file(f / "package-manifest.json") + " ");
       },
       "package: this update's signature does not match its files; it was not installed"},
      {[&](PackageSpec& s, const fs::path& f) {
         // A manifest asking for a newer updater is refused only after its signature has been
         // verified.
         s.minimum_updater_version = 3;
         write(s, f);
       },
       "package: this update needs a newer launcher; download the newest launcher"},
      {[&](PackageSpec& s, const fs::path& f) {
         // A listed file that the policy does not approve is refused by name.
         s.files["bin/other.dll"] = "x";
         write(s, f);
       },
       "package: unapproved package file: bin/other.dll"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         // Same path and changed bytes: the listed size or digest no longer matches.
         write_file(f / "game/content/a.pak", "pak byteZ");
       },
       "package: package file is incomplete or damaged: game/content/a.pak"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         fs::remove(f / "game/content/a.pak");
         // A folder in place of a listed file counts as damage, not as absence.
         fs::create_directory(f / "game/content/a.pak");
       },
       "package: package file is incomplete or damaged: game/content/a.pak"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         fs::remove(f / "game/content/a.pak");
         // A link in place of a listed file is reported as a local fault about a linked path, not
         // as damage.
         fs::create_symlink(f / "version.txt", f / "game/content/a.pak");
       },
       "local: linked package paths are not supported ('game/content/a.pak')"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         // An extra file that is not in the list is found by the folder walk after every listed
         // file has matched.
         write_file(f / "game/extra.pak", "x");
       },
       "package: unlisted package file: game/extra.pak"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         // An unlisted link is met by the walk, which refuses links as a local fault.
         fs::create_symlink(f / "version.txt", f / "game/link.pak");
       },
       "local: linked package files are not supported ('game/link.pak')"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         // An uppercase copy of the signature file's name passes, because the two top-level
         // manifest names are skipped without regard to case.
         write_file(f / "PACKAGE-MANIFEST.SIG", "x");
       },
       "ok"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         // Only the top-level manifest name is skipped; the same name in a subfolder is an
         // ordinary unlisted file.
         write_file(f / "game/package-manifest.json", "x");
       },
       "package: unlisted package file: game/package-manifest.json"},
      {[&](PackageSpec& s, const fs::path& f) {
         // Damaged and unlisted together: every listed file is checked first.
         write(s, f);
         write_file(f / "aaa-unlisted.txt", "x");
         // aaa-unlisted.txt would be the first name the walk meets, yet the damage is reported,
         // because hashing comes before the walk.
         write_file(f / "bin/KalumBruskThandrels.exe", "changed");
       },
       "package: package file is incomplete or damaged: bin/KalumBruskThandrels.exe"},
      {[&](PackageSpec& s, const fs::path& f) {
         // Removing the file from the spec drops it from the manifest too, so only the policy's
         // required list catches it.
         s.files.erase("bin/KalumBruskThandrels.exe");
         write(s, f);
       },
       "package: required runtime file missing: bin/KalumBruskThandrels.exe"},
      {[&](PackageSpec& s, const fs::path& f) {
         // Requires one world and supplies two of its three files, the second under an uppercase
         // GAME/ prefix that a new policy rule approves. Listed paths are lowercased before the
         // world check, so that file still counts and only the third file is reported.
         s.policy.insert(s.policy.size() - 1, R"(, "requiredWorlds": ["north-field"])");
         s.files["game/content/worlds/north-field/world.toml"] = "w";
         s.files["GAME/content/worlds/north-field/baked/world.bake"] = "b";
         s.policy.replace(s.policy.find("\"rules\": ["), 10, R"("rules": [{"prefix": "GAME/", "extensions": [".bake", ".pak", ".toml"]}, )");
         write(s, f);
       },
       "package: required kalum world missing: game/content/worlds/north-field/baked/games/kalum-brusk.toml"},
      {[&](PackageSpec& s, const fs::path& f) {
         write(s, f);
         // Deleting a listed version.txt is damage, while leaving it out of the list altogether is
         // allowed.
         fs::remove(f / "version.txt");
       },
       "package: package file is incomplete or damaged: version.txt"},
      {[&](PackageSpec& s, const fs::path& f) {
         s.files.erase("version.txt");
         write(s, f);
       },
       "ok"},
      {[&](PackageSpec& s, const fs::path& f) {
         // Unlike version.txt, release.txt must be listed.
         s.files.erase("release.txt");
         write(s, f);
       },
       "package: signed release.txt is missing"},
      {[&](PackageSpec& s, const fs::path& f) {
         // A label that is neither a number nor a dotted version is refused after every file check
         // has passed.
         s.files["release.txt"] = "beta";
         write(s, f);
       },
       "package: signed release label is invalid"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TempFolder tmp;
    PackageSpec spec;
    // pkg does not exist yet, so each case creates the folder itself or leaves it absent.
    const fs::path folder = tmp.path() / "pkg";
    cases[i].first(spec, folder);
    // One thread and eight threads must report the same first fault.
    EXPECT_EQ(outcome(folder, 1), cases[i].second) << i;
    EXPECT_EQ(outcome(folder, 8), cases[i].second) << i;
  }
}

TEST(UnpackAndVerify, ADownloadedPackageEndToEnd) {
  TempFolder tmp;
  PackageSpec spec;
  testing::write_package(tmp.path() / "made", spec, TestKey::everyday());
  std::vector<testing::ZipEntry> entries;
  const auto walked = walk_package_files(tmp.path() / "made", 100);
  ASSERT_TRUE(walked);
  for (const std::string& path : *walked) {
    testing::ZipEntry entry;
    // Every entry sits under one top folder in the archive, and unpack_and_verify returns that
    // folder as the package root.
    entry.name = "KalumBruskThandrelsClient/" + path;
    entry.data = testing::read_file(tmp.path() / "made" / path);
    entries.push_back(entry);
  }
  write_file(tmp.path() / "download.zip", testing::zip_bytes(entries));
  auto keys = trusted();
  std::vector<std::uint64_t> done;
  auto result = unpack_and_verify(tmp.path() / "download.zip", tmp.path() / "unpack", keys,
                                  [&](std::uint64_t d, std::uint64_t) { done.push_back(d); });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->first, tmp.path() / "unpack" / "KalumBruskThandrelsClient");
  EXPECT_EQ(result->second.release_label, "1.02");
  EXPECT_EQ(done, std::vector<std::uint64_t>{entries.size()});

  // One byte changed in the archive's copy of a listed file.
  entries[0].data += "!";
  write_file(tmp.path() / "download.zip", testing::zip_bytes(entries));
  fs::remove_all(tmp.path() / "unpack");
  EXPECT_EQ(unpack_and_verify(tmp.path() / "download.zip", tmp.path() / "unpack", keys, nullptr).error(),
            "package file is incomplete or damaged: " + entries[0].name.substr(26));
}

TEST(VerifyPackageFolder, PolicyMustBeListed) {
  TempFolder tmp;
  PackageSpec spec;
  testing::write_package(tmp.path(), spec, TestKey::everyday());
  // A list without the policy, signed properly.
  std::string manifest = testing::read_file(tmp.path() / "package-manifest.json");
  // Cuts the policy's entry out of the manifest text and joins the commas left around it, then
  // signs the result again, so only the missing entry differs.
  const std::size_t at = manifest.find("{\"path\": \"package-policy.json\"");
  manifest.erase(at, manifest.find('}', at) + 1 - at);
  manifest.replace(manifest.find(",\n    ,"), 7, ",");
  write_file(tmp.path() / "package-manifest.json", manifest);
  write_file(tmp.path() / "package-manifest.sig", TestKey::everyday().signature_file(manifest));
  // A properly signed manifest without the policy is refused both for a new package and for an
  // installed game.
  EXPECT_EQ(outcome(tmp.path()), "package: the package has no policy file");
  auto keys = trusted();
  EXPECT_EQ(read_installed_policy(tmp.path(), keys).error(), "the installed game has no policy");
}

TEST(InstalledRelease, EmptyMissingAndLinkedFolders) {
  TempFolder tmp;
  auto keys = trusted();
  auto release = [&](const fs::path& p) -> std::string {
    auto r = read_installed_release(p, keys);
    if (!r) return r.error();
    return *r ? (*r)->release_label : "none";
  };
  // A missing folder means nothing is installed, not an error.
  EXPECT_EQ(release(tmp.path() / "missing"), "none");
  fs::create_directories(tmp.path() / "empty/a/b");
  // Empty subfolders and a top-level update.lock still count as an empty install.
  write_file(tmp.path() / "empty/update.lock", "");
  EXPECT_EQ(release(tmp.path() / "empty"), "none");
  // The lock name is matched exactly, so Update.lock counts as content, and the folder then needs
  // a manifest.
  write_file(tmp.path() / "empty/Update.lock", "");
  EXPECT_EQ(release(tmp.path() / "empty"), "the package has no file list");
  fs::create_directory_symlink(tmp.path() / "empty", tmp.path() / "linked");
  // A linked install folder is refused before anything under it is read.
  EXPECT_EQ(release(tmp.path() / "linked"), "linked install refused");

  PackageSpec spec;
  testing::write_package(tmp.path() / "game", spec, TestKey::everyday());
  EXPECT_EQ(release(tmp.path() / "game"), "1.02");
  auto policy = read_installed_policy(tmp.path() / "game", keys);
  ASSERT_TRUE(policy) << policy.error();
  EXPECT_EQ(policy->files.size(), 5u);
  // Rewriting the installed release.txt breaks its listed size and digest.
  write_file(tmp.path() / "game/release.txt", "103\n");
  EXPECT_EQ(release(tmp.path() / "game"), "package file is incomplete or damaged: release.txt");
}

TEST(ReleaseEvidence, LabelsAndPublications) {
  auto keys = trusted();
  const TestKey& key = TestKey::everyday();
  // Puts release into the spec, so the signed manifest lists the very bytes that are checked, and
  // returns either the label or the error.
  auto evidence = [&](PackageSpec spec, std::string release) -> std::string {
    spec.files["release.txt"] = release;
    const std::string manifest = testing::manifest_for(spec);
    auto e = check_release_evidence(manifest, key.signature_file(manifest), release, keys);
    return e ? e->release_label : e.error();
  };
  PackageSpec legacy;
  // A plain integer becomes hundredths (101 gives 1.01, 7 gives 0.07), text after the first line
  // is ignored, a dotted version passes unchanged, and a leading byte order mark is dropped.
  EXPECT_EQ(evidence(legacy, "101"), "1.01");
  EXPECT_EQ(evidence(legacy, "7\r\nnotes"), "0.07");
  EXPECT_EQ(evidence(legacy, "1.2.3"), "1.2.3");
  EXPECT_EQ(evidence(legacy, "\xEF\xBB\xBF" "205"), "2.05");
  EXPECT_EQ(evidence(legacy, "beta"), "signed release label is invalid");
  EXPECT_EQ(evidence(legacy, "1\xFF"), "release label is not UTF-8");

  // In a schema 2 manifest the publication record's display label must agree with release.txt;
  // 0.02 against 0.01 is refused.
  PackageSpec published;
  published.schema_version = 2;
  published.minimum_updater_version = 2;
  published.publication =
      R"({"display_label": "0.01", "order": {"scheme": "hundredths-v1", "sequence": 1}, "legacy_migrations": []})";
  EXPECT_EQ(evidence(published, "0.01"), "0.01");
  EXPECT_EQ(evidence(published, "0.02"), "Publication identity or lineage was refused");

  // The entry found is the first named release.txt in any letter case, and
  // its size and digest are those of the stored bytes.
  PackageSpec spec;
  const std::string manifest = testing::manifest_for(spec);
  // The manifest lists release.txt as "102\n", so one extra space fails the size and digest check.
  EXPECT_EQ(check_release_evidence(manifest, key.signature_file(manifest), "102\n ", keys).error(),
            "signed release.txt does not match");
  // A signature file of 65537 spaces is refused for its size rather than for its content.
  EXPECT_EQ(check_release_evidence(manifest, std::string(65537, ' '), "102\n", keys).error(),
            "release evidence is too large");

  auto e = check_release_evidence(manifest, key.signature_file(manifest), "102\n", keys);
  ASSERT_TRUE(e);
  // Legacy evidence maps to a LegacyBase identity, and no evidence maps to NoRelease.
  EXPECT_TRUE(std::holds_alternative<version::LegacyBase>(release_identity(std::optional<ReleaseEvidence>(*e))));
  EXPECT_TRUE(std::holds_alternative<version::NoRelease>(release_identity(std::nullopt)));
}

TEST(SignedManifest, ReadersAndLimits) {
  TempFolder tmp;
  PackageSpec spec;
  testing::write_package(tmp.path(), spec, TestKey::everyday());
  auto keys = trusted();
  std::string signature = testing::read_file(tmp.path() / "package-manifest.sig");
  // Padding the signature file with spaces to exactly 65536 bytes stays within the limit, while
  // one byte more is refused.
  signature.resize(65536, ' ');
  write_file(tmp.path() / "package-manifest.sig", signature);
  EXPECT_TRUE(read_signed_manifest(tmp.path(), keys));
  write_file(tmp.path() / "package-manifest.sig", signature + " ");
  EXPECT_EQ(read_signed_manifest(tmp.path(), keys).error(),
            fmt::format("'{}' is too large", (tmp.path() / "package-manifest.sig").string()));

  // Levels 0 and 3 are both refused, and the two readers word the refusal differently.
  for (int level : {0, 3}) {
    PackageSpec s;
    s.minimum_updater_version = level;
    const std::string m = testing::manifest_for(s);
    EXPECT_EQ(read_manifest(m).error(), "this update needs a newer launcher; download the newest launcher");
    EXPECT_EQ(read_manifest_for_install(m).error(), "this package requires a newer updater");
  }
  // The short form is the first 16 hex characters of the SHA-256 digest.
  EXPECT_EQ(short_sha256_hex("abc"), "ba7816bf8f01cfea");
}

}  // namespace
}  // namespace brusk::package
