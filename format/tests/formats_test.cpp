/*
 * Tests the package policy reader and its path decisions, the file-list reader across its two
 * publication generations, and strict padded Base64 decoding. Each test builds its JSON with fmt
 * helpers and compares exact error strings, so the expected columns depend on the literal spacing
 * of every body.
 */
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "format/base64.h"
#include "format/manifest.h"
#include "format/policy.h"

namespace brusk::format {
namespace {

// Records a read failure as a test failure but still returns an empty Policy, so the comparisons
// that follow can run.
Policy policy_of(std::string_view json) {
  auto p = read_package_policy(json);
  EXPECT_TRUE(p) << (p ? "" : p.error());
  return p ? *p : Policy{};
}

TEST(Policy, Reading) {
  const std::string text = R"({"schemaVersion": 1, "rootFiles": ["version.txt"]})";
  // A leading byte-order mark is skipped, and the positional array form reads the same as the
  // keyed object.
  EXPECT_EQ(policy_of("\xEF\xBB\xBF" + text), policy_of(text));
  EXPECT_EQ(policy_of(R"([1, ["version.txt"]])"), policy_of(text));
  const Policy empty = policy_of(R"({"schemaVersion": 1})");
  // An empty policy allows nothing, not even a root file or a path under some folder.
  EXPECT_FALSE(policy_allows_path(empty, "version.txt"));
  EXPECT_FALSE(policy_allows_path(empty, "game/x"));

  EXPECT_EQ(read_package_policy(R"({"schemaVersion": 2})").error(), "the package policy has an unknown format");
  // Columns count from 1 at the character where the fault is seen. For a missing field that is the
  // closing brace, e.g. column 17 in the body that holds only rootFiles.
  const std::pair<std::string_view, std::string_view> faults[] = {
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {R"({"schemaVersion": 1} {})", "trailing characters at line 1 column 22"},
      {R"({"rootFiles": []})", "missing field `schemaVersion` at line 1 column 17"},
      {R"({"schemaVersion": 1, "rules": [], "rules": []})", "duplicate field `rules` at line 1 column 41"},
      {R"({"schemaVersion": 1, "rules": [{"prefix": "a", "extra": 1}]})",
       "unknown field `extra`, expected one of `prefix`, `extensions`, `files` at line 1 column 54"},
      {R"({"schemaVersion": 1, "rules": [{}]})", "missing field `prefix` at line 1 column 33"},
      {R"({"schemaVersion": "1"})", "invalid type: string \"1\", expected u32 at line 1 column 21"},
  };
  for (const auto& [json, description] : faults) {
    auto p = read_package_policy(json);
    ASSERT_FALSE(p) << json;
    EXPECT_EQ(p.error(), fmt::format("the package policy is not understood ({})", description));
  }
}

// Rules are tried in list order and the first prefix match decides, so the order of the two game
// rules settles the first two cases.
TEST(Policy, Decisions) {
  const Policy p = policy_of(R"({
    "schemaVersion": 1,
    "rootFiles": ["version.txt", "login.txt"],
    "rules": [
      {"prefix": "game/", "extensions": [".pak"], "files": ["bin/x.exe", "keep.txt"]},
      {"prefix": "game/bin/", "extensions": [".exe"]},
      {"prefix": "data/", "extensions": ["pak"]},
      {"prefix": "game2/content/worlds/", "extensions": [".toml"]},
      {"prefix": "bin/", "extensions": [".exe"]}
    ],
    "excludedNames": ["keep.txt"],
    "noticeNames": ["README.md"]
  })");
  // data/a.pak fails because its extension was written without the dot. bin/ holds neither addons/
  // nor worlds/, so notice and -ofl.txt names under it are refused.
  const std::pair<std::string_view, bool> cases[] = {
      {"game/bin/x.exe", true},          // decided by game/ through its files
      {"game/bin/y.exe", false},         // game/ decides alone, game/bin/ is never asked
      {"game/Maps.PAK", true},           {"data/a.pak", false},
      {"VERSION.TXT", true},             {"a/version.txt", false},
      {"game/keep.txt", false},          // excluded beats files
      {"game2/content/worlds/font-ofl.txt", true},
      {"game2/content/worlds/x/README.md", true},
      {"bin/font-ofl.txt", false},       {"bin/README.md", false},
      {"login.txt", false},              // the player's own file
      {"other/x.pak", false},
  };
  for (const auto& [path, allowed] : cases) EXPECT_EQ(policy_allows_path(p, path), allowed) << path;
}

// Sixty-four lowercase hex characters, the shape a sha256 field must have.
constexpr std::string_view hash_a = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

std::string entry(std::string_view path, std::string_view hash = hash_a) {
  // The doubled braces are fmt escapes for literal JSON braces. Every entry has size 0.
  return fmt::format(R"({{"path": "{}", "size": 0, "sha256": "{}"}})", path, hash);
}

// The defaults give a generation 1 list: schema 1, updater 1 and a null publication.
std::string manifest(std::string_view files, int schema = 1, int updater = 1, std::string_view publication = "null") {
  return fmt::format(R"({{"publication": {}, "schemaVersion": {}, "minimumUpdaterVersion": {}, "files": [{}]}})",
                     publication, schema, updater, files);
}

// A generation 2 publication with label, ordering scheme and sequence, and one legacy migration.
// The Refusals test edits copies of it.
constexpr std::string_view first_publication =
    R"({"display_label": "0.01", "order": {"scheme": "hundredths-v1", "sequence": 1}, "legacy_migrations": [{"manifest_sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "display_label": "1.2.3"}]})";

std::string manifest_error(const std::string& text) {
  auto m = read_raw_manifest(text);
  return m ? "ok" : m.error();
}

TEST(Manifest, ReadsBothGenerations) {
  // Generation 1 has no publication, and a byte-order mark is allowed here too.
  auto one = read_raw_manifest("\xEF\xBB\xBF" + manifest(entry("game/a.pak")));
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(one->files.size(), 1u);
  EXPECT_FALSE(one->publication);

  // Generation 2 needs schema 2, updater 2 and a publication object together.
  auto two = read_raw_manifest(manifest(entry("release.txt"), 2, 2, first_publication));
  ASSERT_TRUE(two) << two.error();
  ASSERT_TRUE(two->publication);
  EXPECT_EQ(two->publication->order.sequence, 1u);
  EXPECT_EQ(two->publication->legacy_migrations.size(), 1u);
  // The one-key object form of an enumeration.
  std::string object_form = std::string(first_publication);
  // Fifteen characters is the scheme name with its two quotes. It is replaced by the one-key
  // object form with a null value.
  object_form.replace(object_form.find("\"hundredths-v1\""), 15, R"({"hundredths-v1": null})");
  EXPECT_EQ(manifest_error(manifest(entry("a"), 2, 2, object_form)), "ok");
  // Array form of a record.
  EXPECT_EQ(manifest_error(fmt::format(R"([null, 1, 1, [["a", 0, "{}"]]])", hash_a)), "ok");
}

TEST(Manifest, Refusals) {
  const std::string inconsistent = "the file list has an unknown or inconsistent publication format";
  const std::string refused = "Publication identity or lineage was refused";
  std::string bad_label = std::string(first_publication);
  bad_label.replace(bad_label.find("0.01"), 4, "1.5");
  std::string legacy_scheme = std::string(first_publication);
  legacy_scheme.replace(legacy_scheme.find("hundredths-v1"), 13, "legacy");
  std::string with_delta = std::string(first_publication);
  with_delta.insert(with_delta.size() - 1,
                    fmt::format(R"(, "delta_base": {{"manifest_sha256": "{}", "order": {{"scheme": "hundredths-v1", "sequence": 1}}}})", hash_a));
  std::string many;
  // 100001 entries is one past the limit. The 100000 built below are accepted, so the limit is
  // inclusive.
  for (int i = 0; i < 100001; ++i) many.append(i ? "," : "").append(entry(fmt::format("f{}", i)));

  // The first four rows show that schema, updater version and publication must agree, and the
  // eighth shows this is tested before the file count. Paths are compared without case for
  // duplicates. Non-ASCII names appear escaped in the message. The C++ text "a\\\\b" is the JSON
  // escape of one backslash, which is an invalid path. The hash must be lowercase and exactly 64
  // characters.
  const std::pair<std::string, std::string> cases[] = {
      {manifest(entry("a"), 1, 1, first_publication), inconsistent},
      {manifest(entry("a"), 2, 2), inconsistent},
      {manifest(entry("a"), 2, 1, first_publication), inconsistent},
      {manifest(entry("a"), 3, 2), inconsistent},
      {manifest(entry("a"), 2, 2, bad_label), refused},
      {manifest(entry("a"), 2, 2, legacy_scheme), refused},
      {manifest(entry("a"), 2, 2, with_delta), refused},
      {manifest("", 3), inconsistent},  // the generation is tested first
      {manifest(""), "the file list has no files or too many"},
      {manifest(many), "the file list has no files or too many"},
      {manifest(entry("game/a.pak") + "," + entry("GAME/A.PAK")), "'GAME/A.PAK' is listed twice"},
      {manifest(entry("Package-Manifest.JSON")), "the file list may not name 'Package-Manifest.JSON'"},
      {manifest(entry("login.txt")), "the file list may not name 'login.txt'"},
      {manifest(entry("game/data/x")), "the file list may not name 'game/data/x'"},
      {manifest(entry("caf\xC3\xA9")), "the file list may not name 'caf\\u{e9}'"},
      {manifest(entry("a~b")), "the file list may not name 'a~b'"},
      {manifest(entry("a\\\\b")), "invalid package path 'a\\b'"},
      {manifest(entry("a", std::string(64, 'A'))), "'a' has a malformed hash"},
      {manifest(entry("a", std::string(63, 'a'))), "'a' has a malformed hash"},
      {R"({"schemaVersion": 1, "minimumUpdaterVersion": 1, "files": [{"path": "a", "size": 0, "sha256": "x", "mode": 1}]})",
       "the file list is not understood (unknown field `mode`, expected one of `path`, `size`, `sha256` at line 1 column 105)"},
  };
  // Only the first 200 characters of a failing text are printed, since the long bodies run to
  // millions.
  for (const auto& [text, want] : cases) EXPECT_EQ(manifest_error(text), want) << text.substr(0, 200);
  std::string exactly;
  for (int i = 0; i < 100000; ++i) exactly.append(i ? "," : "").append(entry(fmt::format("f{}", i)));
  EXPECT_EQ(manifest_error(manifest(exactly)), "ok");
}

// Only padded standard Base64 is decoded. Empty text, missing padding, a line break, URL-safe
// characters, data after padding and a last group with nonzero unused bits all give none.
TEST(Base64, StrictDecoding) {
  auto bytes = [](std::string_view t) -> std::string {
    auto b = decode_base64_padded(t);
    return b ? std::string(b->begin(), b->end()) : "none";
  };
  EXPECT_EQ(bytes("QUJD"), "ABC");
  EXPECT_EQ(bytes("QQ=="), "A");
  EXPECT_EQ(bytes("QUI="), "AB");
  for (std::string_view bad : {"QR==", "QU=A", "", "QUJ", "QUJD\n", "Q===", "QQ==QUJD", "QU-D", "QU_D"}) {
    EXPECT_EQ(bytes(bad), "none") << bad;
  }
}

}  // namespace
}  // namespace brusk::format
