/*
 * Checks release publications: a hundredths ordering with a nonzero sequence, a display label
 * equal to that sequence in hundredths, a bounded list of legacy migrations, and the previous and
 * delta bases pointing back. check_publication holds the rules a publication must meet alone;
 * check_publication_replaces_installed, check_publication_base and
 * publication_matches_version_text run it first and then compare against an installed release, a
 * delta base or a version text. The installed or base identity is nothing, a legacy pair or a
 * published release. Each check gives success or one Refusal, which check_code turns into a byte.
 */
#include "brusk-version/publication.h"

#include <charconv>

#include "brusk-version/version_text.h"

namespace brusk::version {

namespace {

// The duplicate-digest scan compares each pair once, so 64 migrations mean at most 2016
// comparisons.
constexpr std::size_t kMaxLegacyMigrations = 64;
constexpr std::size_t kMaxLegacyLabelBytes = 128;

using Check = PublicationCheck;

Check refuse(Refusal code) { return std::unexpected(code); }

// Empty text passes; callers check length themselves.
bool all_ascii_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The label's value in hundredths, when it has the form whole "." two digits.
std::optional<std::uint64_t> label_hundredths(std::string_view label) {
  const std::size_t dot = label.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view major = label.substr(0, dot);
  const std::string_view minor = label.substr(dot + 1);
  if (major.empty() || minor.size() != 2) return std::nullopt;
  // Leading zeros are refused, so each value has one spelling: "01.05" fails while "0.05" gives 5.
  if (major.size() > 1 && major.front() == '0') return std::nullopt;
  if (!all_ascii_digits(major) || !all_ascii_digits(minor)) return std::nullopt;
  std::uint64_t whole = 0;
  const auto [end, ec] = std::from_chars(major.data(), major.data() + major.size(), whole);
  if (ec != std::errc() || end != major.data() + major.size()) return std::nullopt;
  std::uint64_t value = 0;
  // Overflow in either step yields nothing rather than a wrapped value; "12.34" gives 12 * 100 +
  // 34 = 1234.
  if (__builtin_mul_overflow(whole, std::uint64_t{100}, &value)) return std::nullopt;
  const std::uint64_t hundredths = static_cast<std::uint64_t>((minor[0] - '0') * 10 + (minor[1] - '0'));
  if (__builtin_add_overflow(value, hundredths, &value)) return std::nullopt;
  return value;
}

// A base matches only when the digest and the whole order, scheme and sequence, are equal.
bool same_base(const DeltaBase& base, std::string_view digest, const ReleaseOrder& order) {
  return base.manifest_sha256 == digest && base.order == order;
}

}  // namespace

// Any scheme other than hundredths_v1 is written as "legacy".
std::string_view scheme_text(ReleaseScheme scheme) {
  return scheme == ReleaseScheme::hundredths_v1 ? "hundredths-v1" : "legacy";
}

// Exact, case-sensitive match; the two texts round-trip with scheme_text.
std::optional<ReleaseScheme> scheme_from_text(std::string_view text) {
  if (text == "legacy") return ReleaseScheme::legacy;
  if (text == "hundredths-v1") return ReleaseScheme::hundredths_v1;
  return std::nullopt;
}

// Success maps to accepted_code; a refusal becomes its enum value as a byte.
std::uint8_t check_code(const PublicationCheck& check) {
  return check ? accepted_code : static_cast<std::uint8_t>(check.error());
}

// Only lowercase hex is accepted, so a digest has one spelling and digests compare as plain
// strings.
bool is_manifest_digest_text(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Sequence 0 and the legacy scheme can never serve as a base.
bool is_valid_delta_base(const DeltaBase& base) {
  return base.order.scheme == ReleaseScheme::hundredths_v1 && base.order.sequence != 0 &&
         is_manifest_digest_text(base.manifest_sha256);
}

// The size limit comes before parsing; the parsed label must then equal the text as given.
PublicationCheck check_legacy_pair(const LegacyBase& pair) {
  if (!is_manifest_digest_text(pair.manifest_sha256)) return refuse(Refusal::form);
  if (pair.display_label.size() > kMaxLegacyLabelBytes) return refuse(Refusal::form);
  const auto label = parse_release_number(pair.display_label);
  if (!label || *label != pair.display_label) return refuse(Refusal::form);
  return {};
}

PublicationCheck check_publication(const ReleasePublication& publication) {
  const ReleaseOrder& order = publication.order;
  if (order.scheme != ReleaseScheme::hundredths_v1 || order.sequence == 0) return refuse(Refusal::form);

  const auto hundredths = label_hundredths(publication.display_label);
  // Label and sequence must agree: sequence 105 needs the label "1.05".
  if (!hundredths || *hundredths != order.sequence) return refuse(Refusal::form);

  const auto& migrations = publication.legacy_migrations;
  if (migrations.size() > kMaxLegacyMigrations) return refuse(Refusal::form);
  for (std::size_t i = 0; i < migrations.size(); ++i) {
    // Any refusal of a single pair becomes form.
    if (!check_legacy_pair(migrations[i])) return refuse(Refusal::form);
    // Labels may repeat; digests may not.
    for (std::size_t j = 0; j < i; ++j) {
      if (migrations[j].manifest_sha256 == migrations[i].manifest_sha256) return refuse(Refusal::form);
    }
  }
  // Legacy migrations may appear only on the first publication, sequence 1.
  if (!migrations.empty() && order.sequence != 1) return refuse(Refusal::form);

  // The first publication has nothing before it, so naming any previous or delta base is
  // malformed.
  if (order.sequence == 1) {
    if (publication.previous || publication.delta_base) return refuse(Refusal::form);
    return {};
  }

  if (!publication.previous) return refuse(Refusal::missing_base);
  const DeltaBase& previous = *publication.previous;
  if (!is_valid_delta_base(previous)) return refuse(Refusal::form);
  std::uint64_t next = 0;
  // The previous release must be exactly one step back: 104 before 105. The overflow check keeps
  // the largest sequence from wrapping to 0.
  if (__builtin_add_overflow(previous.order.sequence, std::uint64_t{1}, &next) || next != order.sequence) {
    return refuse(Refusal::broken_line);
  }

  // A delta base is optional here; when given it must name the previous release by digest and
  // order.
  if (!publication.delta_base) return {};
  const DeltaBase& delta = *publication.delta_base;
  if (!is_valid_delta_base(delta)) return refuse(Refusal::form);
  if (!same_base(delta, previous.manifest_sha256, previous.order)) return refuse(Refusal::delta_base);
  return {};
}

namespace {

// Only a first publication can list migrations; a pair must match on both digest and label.
bool lists_migration(const ReleasePublication& publication, const LegacyBase& legacy) {
  if (publication.order.sequence != 1) return false;
  for (const LegacyBase& entry : publication.legacy_migrations) {
    if (entry.manifest_sha256 == legacy.manifest_sha256 && entry.display_label == legacy.display_label) {
      return true;
    }
  }
  return false;
}

// The installed or base publication must pass its own checks and carry a
// well-formed digest.
PublicationCheck check_published(const PublishedRelease& release) {
  if (auto check = check_publication(release.publication); !check) return check;
  if (!is_manifest_digest_text(release.manifest_sha256)) return refuse(Refusal::form);
  return {};
}

}  // namespace

PublicationCheck check_publication_replaces_installed(const ReleasePublication& publication,
                                                      const ReleaseIdentity& installed) {
  if (auto check = check_publication(publication); !check) return check;

  // With nothing installed, any valid publication is accepted.
  if (std::holds_alternative<NoRelease>(installed)) return {};

  if (const auto* legacy = std::get_if<LegacyBase>(&installed)) {
    if (!check_legacy_pair(*legacy)) return refuse(Refusal::form);
    // A legacy install is replaced only by a first publication that lists that exact pair.
    if (lists_migration(publication, *legacy)) return {};
    return refuse(Refusal::missing_base);
  }

  const auto& release = std::get<PublishedRelease>(installed);
  if (auto check = check_published(release); !check) return check;
  const ReleaseOrder& was = release.publication.order;
  // Any later sequence in the same scheme replaces a published release, not only the next one; an
  // equal or older one is broken_line.
  if (was.scheme == publication.order.scheme && was.sequence < publication.order.sequence) return {};
  return refuse(Refusal::broken_line);
}

PublicationCheck check_publication_base(const ReleasePublication& publication,
                                        const ReleaseIdentity& base) {
  if (auto check = check_publication(publication); !check) return check;

  // A delta needs something to apply to.
  if (std::holds_alternative<NoRelease>(base)) return refuse(Refusal::delta_base);

  if (const auto* legacy = std::get_if<LegacyBase>(&base)) {
    if (!check_legacy_pair(*legacy)) return refuse(Refusal::form);
    // An unlisted pair reports missing_base before the general delta refusal below.
    if (!lists_migration(publication, *legacy)) return refuse(Refusal::missing_base);
    // A delta is never applied to a release from before publications.
    return refuse(Refusal::delta_base);
  }

  const auto& release = std::get<PublishedRelease>(base);
  if (auto check = check_published(release); !check) return check;
  const ReleaseOrder& base_order = release.publication.order;
  std::uint64_t next = 0;
  // The base must be exactly one sequence before the publication, and previous must name it by
  // digest and order.
  const bool one_step_back = !__builtin_add_overflow(base_order.sequence, std::uint64_t{1}, &next) &&
                             next == publication.order.sequence;
  if (!publication.previous || !same_base(*publication.previous, release.manifest_sha256, base_order) ||
      !one_step_back) {
    return refuse(Refusal::broken_line);
  }
  // Unlike check_publication, this check needs a delta base, and it must name this exact base.
  if (!publication.delta_base || !same_base(*publication.delta_base, release.manifest_sha256, base_order)) {
    return refuse(Refusal::delta_base);
  }
  return {};
}

PublicationCheck publication_matches_version_text(const ReleasePublication& publication,
                                                  std::string_view text) {
  if (auto check = check_publication(publication); !check) return check;
  // The line chosen by version_line must be a dotted version and equal the display label byte for
  // byte.
  const std::string_view line = version_line(text);
  if (!is_dotted_version(line) || line != publication.display_label) return refuse(Refusal::version_text);
  return {};
}

}  // namespace brusk::version
