/*
 * Table tests of the publication checks, each comparing check_code of a result with the expected
 * one-byte code, where 255 means acceptance. publication(n) builds a record that passes
 * check_publication: it gets the hundredths label of n and, above sequence 1, a previous one step
 * back. edited copies such a record and applies one change, so each case differs from a valid
 * record in a single field. The same builders feed the record check, the legacy pair check, the
 * two comparing checks and the version text match. The last test reads the scheme texts back.
 */
#include "brusk-version/publication.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace brusk::version {
namespace {

constexpr std::uint8_t kAccepted = accepted_code;

// Sixty-four copies of one character. With a lower-case hexadecimal digit this passes
// is_manifest_digest_text; 'A' or a shortened copy does not.
std::string digest(char c) { return std::string(64, c); }

// The label check_publication wants for a sequence: 1205 gives "12.05", 7 gives "0.07" and 100000
// gives "1000.00".
std::string label_of(std::uint64_t sequence) { return fmt::format("{}.{:02}", sequence / 100, sequence % 100); }

ReleaseOrder order(std::uint64_t sequence) { return ReleaseOrder{ReleaseScheme::hundredths_v1, sequence}; }

DeltaBase base(std::uint64_t sequence, char digest_char) { return DeltaBase{order(sequence), digest(digest_char)}; }

// A publication with a valid chain: one step after `sequence - 1`, whose file
// list digest is made of `previous_digest`.
ReleasePublication publication(std::uint64_t sequence, char previous_digest = 'a') {
  ReleasePublication p;
  p.order = order(sequence);
  p.display_label = label_of(sequence);
  // Sequence 1 starts the line and must have no previous. Any later sequence names sequence - 1,
  // so 205 gets previous 204 with a digest made of previous_digest.
  if (sequence > 1) p.previous = base(sequence - 1, previous_digest);
  return p;
}

LegacyBase legacy(const char* label, char digest_char) { return LegacyBase{label, digest(digest_char)}; }

// One table row: a name printed when the expectation fails, the record, and the expected code
// (kAccepted or a Refusal value).
struct Case {
  const char* name;
  ReleasePublication publication;
  std::uint8_t code;
};

template <typename Edit>
ReleasePublication edited(ReleasePublication p, Edit edit) {
  edit(p);
  return p;
}

TEST(CheckPublication, FormLabelLineageAndMigrations) {
  const auto legacy_scheme = edited(publication(205), [](auto& p) { p.order.scheme = ReleaseScheme::legacy; });
  std::vector<LegacyBase> sixty_four;
  // Sixty-four distinct digests under one shared label, the most a first publication may list.
  // "{:064x}" pads i to 64 lower-case digits. The rows below show that labels may repeat but
  // digests may not.
  for (int i = 0; i < 64; ++i) sixty_four.push_back(LegacyBase{"1.2", fmt::format("{:064x}", i)});

  // Codes follow the Refusal values: 0 form, 1 version text, 2 missing base, 3 broken line, 4
  // delta base. The label must be exactly label_of(sequence), so leading zeros, a single
  // fractional digit, a sign, a "v" or a non-ASCII digit are all form errors. UINT64_MAX reads as
  // "184467440737095516.15". The ".16" label one past it matches no 64-bit sequence and is
  // refused. A previous at UINT64_MAX is refused as a broken line rather than counted one step
  // back from anything.
  const Case cases[] = {
      // The order is judged before anything else: these would otherwise be code 2.
      {"legacy scheme", edited(legacy_scheme, [](auto& p) { p.previous.reset(); }), 0},
      {"sequence 0", edited(publication(1), [](auto& p) { p.order.sequence = 0, p.display_label = "0.00"; }), 0},
      {"first", publication(1), kAccepted},
      {"label 0.1", edited(publication(1), [](auto& p) { p.display_label = "0.1"; }), 0},
      {"label 00.01", edited(publication(1), [](auto& p) { p.display_label = "00.01"; }), 0},
      {"label 0.010", edited(publication(1), [](auto& p) { p.display_label = "0.010"; }), 0},
      {"label 001", edited(publication(1), [](auto& p) { p.display_label = "001"; }), 0},
      {"label x.01", edited(publication(1), [](auto& p) { p.display_label = "x.01"; }), 0},
      {"label +0.01", edited(publication(1), [](auto& p) { p.display_label = "+0.01"; }), 0},
      {"label v0.01", edited(publication(1), [](auto& p) { p.display_label = "v0.01"; }), 0},
      {"label 0.0١", edited(publication(1), [](auto& p) { p.display_label = "0.0\xD9\xA1"; }), 0},
      {"label of another sequence", edited(publication(1), [](auto& p) { p.display_label = "0.02"; }), 0},
      {"label 12.34", publication(1234), kAccepted},
      {"label 1000.00", publication(100000), kAccepted},
      {"label at the 64-bit limit", publication(UINT64_MAX), kAccepted},
      {"label beyond 64 bits",
       edited(publication(UINT64_MAX), [](auto& p) { p.display_label = "184467440737095516.16"; }), 0},
      {"first with previous", edited(publication(1), [](auto& p) { p.previous = base(1, 'a'); }), 0},
      {"first with delta base", edited(publication(1), [](auto& p) { p.delta_base = base(1, 'a'); }), 0},
      {"one step on", publication(205), kAccepted},
      {"previous two steps back", edited(publication(205), [](auto& p) { p.previous = base(203, 'a'); }), 3},
      {"previous at the same sequence", edited(publication(205), [](auto& p) { p.previous = base(205, 'a'); }), 3},
      {"previous at the top wraps",
       edited(publication(205), [](auto& p) { p.previous = base(UINT64_MAX, 'a'); }), 3},
      {"no previous", edited(publication(205), [](auto& p) { p.previous.reset(); }), 2},
      {"previous digest upper case",
       edited(publication(205), [](auto& p) { p.previous->manifest_sha256 = digest('A'); }), 0},
      {"previous digest short",
       edited(publication(205), [](auto& p) { p.previous->manifest_sha256.pop_back(); }), 0},
      {"previous legacy scheme",
       edited(publication(205), [](auto& p) { p.previous->order.scheme = ReleaseScheme::legacy; }), 0},
      {"delta base equals previous", edited(publication(205), [](auto& p) { p.delta_base = p.previous; }),
       kAccepted},
      {"delta base names another digest",
       edited(publication(205), [](auto& p) { p.delta_base = base(204, 'b'); }), 4},
      {"delta base names another sequence",
       edited(publication(205), [](auto& p) { p.delta_base = base(203, 'a'); }), 4},
      {"delta base malformed",
       edited(publication(205), [](auto& p) { p.delta_base = DeltaBase{order(204), "abc"}; }), 0},
      {"64 migrations", edited(publication(1), [&](auto& p) { p.legacy_migrations = sixty_four; }), kAccepted},
      {"65 migrations",
       edited(publication(1),
              [&](auto& p) {
                // Sixty-five entries, one over the limit of 64. The added entry has its own
                // digest, so only the count is at fault.
                p.legacy_migrations = sixty_four;
                p.legacy_migrations.push_back(legacy("1.3", 'f'));
              }),
       0},
      {"two migrations with one digest",
       edited(publication(1), [](auto& p) { p.legacy_migrations = {legacy("1.2", 'c'), legacy("1.3", 'c')}; }), 0},
      {"two migrations with one label",
       edited(publication(1), [](auto& p) { p.legacy_migrations = {legacy("1.2", 'c'), legacy("1.2", 'd')}; }),
       kAccepted},
      {"migration after the first",
       edited(publication(205), [](auto& p) { p.legacy_migrations = {legacy("1.2", 'c')}; }), 0},
      {"migration with previous",
       edited(publication(1),
              [](auto& p) {
                // Migrations belong only to sequence 1, and sequence 1 must not name a previous.
                // This row carries both faults and still expects a form refusal.
                p.legacy_migrations = {legacy("1.2", 'c')};
                p.previous = base(1, 'a');
              }),
       0},
  };
  // Each result goes through check_code, so a refusal shows as its numeric code and acceptance as
  // 255.
  for (const auto& c : cases) {
    EXPECT_EQ(check_code(check_publication(c.publication)), c.code) << c.name;
  }
}

TEST(CheckLegacyPair, LabelMustReadBackUnchanged) {
  struct PairCase {
    LegacyBase pair;
    bool valid;
  };
  // "1." plus 126 digits is 128 bytes, the longest label allowed. One more digit is refused even
  // though the text is still a dotted version.
  const PairCase cases[] = {
      {legacy("1.2", 'c'), true},
      {legacy("0.9.1.4", 'c'), true},
      {legacy("12", 'c'), false},  // reads back as 0.12
      {legacy("v1.2", 'c'), false},
      {legacy(" 1.2", 'c'), false},
      {legacy("1.2\n", 'c'), false},
      {legacy("1.2", 'C'), false},
      {LegacyBase{"1." + std::string(126, '1'), digest('c')}, true},
      {LegacyBase{"1." + std::string(127, '1'), digest('c')}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_legacy_pair(c.pair).has_value(), c.valid) << c.pair.display_label;
    // The same rule holds for an entry of a first publication's list.
    const auto first = edited(publication(1), [&](auto& p) { p.legacy_migrations = {c.pair}; });
    // Sequence 1 has no previous, so only the migration entry itself can refuse this record; the
    // two checks must agree on every pair.
    EXPECT_EQ(check_publication(first).has_value(), c.valid) << c.pair.display_label;
  }
}

// A row for the comparing checks: the offered record, the release it is compared with, and the
// expected code.
struct IdentityCase {
  const char* name;
  ReleasePublication publication;
  ReleaseIdentity identity;
  std::uint8_t code;
};

TEST(ReplacesInstalled, NewerPublicationsAndListedLegacyReleasesMayFollow) {
  const auto first_with_migration =
      edited(publication(1), [](auto& p) { p.legacy_migrations = {legacy("0.9.1", 'c')}; });
  // The offered record is judged first, so a record refused on its own gives its own code before
  // the installed release is looked at. A legacy release is accepted only by a first publication
  // listing the same label and digest. A published one is accepted only when its sequence is
  // lower, by any amount. The installed record must also pass check_publication, and its digest
  // must pass the digest form.
  const IdentityCase cases[] = {
      {"nothing installed", publication(205), NoRelease{}, kAccepted},
      {"refused offer", edited(publication(205), [](auto& p) { p.previous.reset(); }), NoRelease{}, 2},
      {"listed legacy", first_with_migration, legacy("0.9.1", 'c'), kAccepted},
      {"legacy with another label", first_with_migration, legacy("0.9.2", 'c'), 2},
      {"legacy with another digest", first_with_migration, legacy("0.9.1", 'd'), 2},
      {"legacy after the first", publication(205), legacy("0.9.1", 'c'), 2},
      {"malformed legacy", first_with_migration, legacy("v0.9.1", 'c'), 0},
      {"same sequence", publication(205), PublishedRelease{digest('a'), publication(205)}, 3},
      {"later sequence", publication(300), PublishedRelease{digest('a'), publication(205)}, kAccepted},
      {"next sequence", publication(206), PublishedRelease{digest('a'), publication(205)}, kAccepted},
      {"earlier sequence", publication(204), PublishedRelease{digest('a'), publication(205)}, 3},
      {"installed refused by its own rules", publication(300),
       PublishedRelease{digest('a'), edited(publication(205), [](auto& p) { p.previous.reset(); })}, 2},
      {"installed digest upper case", publication(300), PublishedRelease{digest('A'), publication(205)}, 0},
  };
  for (const auto& c : cases) {
    // Both names run on every row, so the update code's name stays bound to the same rules.
    EXPECT_EQ(check_code(check_publication_replaces_installed(c.publication, c.identity)), c.code) << c.name;
    EXPECT_EQ(check_code(publication_may_follow(c.publication, c.identity)), c.code) << c.name;
  }
}

TEST(PublicationBase, OnlyThePublicationOneStepBackNamedTwiceTakesADelta) {
  // A delta record at 205 whose previous and delta_base both name sequence 204 with digest 'd'. A
  // base is accepted only when its sequence and digest match both.
  const auto delta = edited(publication(205, 'd'), [](auto& p) { p.delta_base = p.previous; });
  const auto first_with_migration =
      edited(publication(1), [](auto& p) { p.legacy_migrations = {legacy("0.9.1", 'c')}; });
  // Legacy bases never take a delta: a listed one gives 4, an unlisted one 2 and a malformed one
  // 0, so form and listing are judged before the delta rule. A missing delta_base, nothing
  // installed, or an offer whose delta_base differs from previous each give 4. A base record that
  // breaks its own label rule gives 0.
  const IdentityCase cases[] = {
      {"one step back", delta, PublishedRelease{digest('d'), publication(204)}, kAccepted},
      {"two steps back", delta, PublishedRelease{digest('d'), publication(203)}, 3},
      {"another digest", delta, PublishedRelease{digest('e'), publication(204)}, 3},
      {"no delta base", publication(205, 'd'), PublishedRelease{digest('d'), publication(204)}, 4},
      {"nothing installed", delta, NoRelease{}, 4},
      {"refused base record", delta,
       PublishedRelease{digest('d'), edited(publication(204), [](auto& p) { p.display_label = "2.4"; })}, 0},
      {"base digest malformed", delta, PublishedRelease{"d", publication(204)}, 0},
      {"refused offer", edited(delta, [](auto& p) { p.delta_base = base(204, 'e'); }),
       PublishedRelease{digest('d'), publication(204)}, 4},
      {"listed legacy base", first_with_migration, legacy("0.9.1", 'c'), 4},
      {"unlisted legacy base", first_with_migration, legacy("0.9.0", 'c'), 2},
      {"legacy base after the first", delta, legacy("0.9.1", 'c'), 2},
      {"malformed legacy base", first_with_migration, legacy("0.9.1", 'x'), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_code(check_publication_base(c.publication, c.identity)), c.code) << c.name;
  }
}

TEST(MatchesVersionText, VersionLineMustBeTheLabel) {
  struct TextCase {
    std::string text;
    std::uint8_t code;
  };
  // The text passes through version_line before the comparison. A byte-order mark, Unicode spaces,
  // one lower-case "v" and anything after the first line break are therefore ignored. "205" is
  // refused although its release number label is 2.05, because only a dotted version equal to the
  // label matches.
  const TextCase cases[] = {
      {"2.05", kAccepted},
      {"v2.05\r\n", kAccepted},
      {"\xEF\xBB\xBF  2.05 \nnotes", kAccepted},
      {"\u00A0" "2.05\u3000", kAccepted},
      {"2.5", 1},
      {"205", 1},  // a release number, not a dotted version
      {"V2.05", 1},
      {"2.05.0", 1},
      {"", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_code(publication_matches_version_text(publication(205), c.text)), c.code) << c.text;
  }
  const auto refused = edited(publication(205), [](auto& p) { p.previous.reset(); });
  // The record is judged before the text, so a record without previous is refused with code 2 even
  // for matching text.
  EXPECT_EQ(check_code(publication_matches_version_text(refused, "2.05")), 2);
}

TEST(ReleaseScheme, TextsReadBack) {
  // Every scheme's text reads back as the same scheme. Reading is case-sensitive, and empty text
  // gives nothing.
  for (auto scheme : {ReleaseScheme::legacy, ReleaseScheme::hundredths_v1}) {
    EXPECT_EQ(scheme_from_text(scheme_text(scheme)), scheme);
  }
  EXPECT_EQ(scheme_text(ReleaseScheme::hundredths_v1), "hundredths-v1");
  EXPECT_EQ(scheme_from_text("Hundredths-v1"), std::nullopt);
  EXPECT_EQ(scheme_from_text(""), std::nullopt);
}

}  // namespace
}  // namespace brusk::version
