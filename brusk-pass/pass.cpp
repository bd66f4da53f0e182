/*
 * Reads signed pass texts in three stages: read_pass_sig_line splits off the final "sig=" line,
 * read_signed_pass checks format, kind and game and returns the field values in key order, and
 * verify_pass_signature finds the named key and checks Ed25519 through OpenSSL over the exact
 * bytes above the signature. read_play_pass and read_service_notice run those stages, then parse
 * their own fields. check_notice_times then bounds a notice's times against the clock. The
 * built-in key list comes from a build setting of hex digits.
 */
#include "brusk-pass/pass.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "brusk-pass/folder.h"
#include "brusk-pass/text.h"

#ifndef BRUSK_TOKEN_KEY_LIVE_1
#define BRUSK_TOKEN_KEY_LIVE_1 "0000000000000000000000000000000000000000000000000000000000000000"
#endif

namespace brusk::pass {
namespace {

// Field order is fixed: the readers fetch values by these indexes, e.g. v[3] is the key id and
// v[10] the minimum version.
constexpr std::array<std::string_view, 11> kPlayKeys = {
    "format", "kind", "game", "key", "account", "tier", "session", "start", "made", "ends", "minver"};
constexpr std::array<std::string_view, 7> kNoticeKeys = {"format", "kind", "game", "key",
                                                         "made",   "since", "until"};

// Most seconds allowed between made and until, and between since and made.
constexpr std::uint64_t kNoticeSpan = 259200;  // three days
// How many seconds made may lie ahead of the local clock.
constexpr std::uint64_t kNoticeAhead = 120;

// Index counts from 0; a text with fewer lines gives empty, and a last line with no newline runs
// to the end.
std::string_view line_at(std::string_view text, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return {};
    pos = nl + 1;
  }
  const std::size_t nl = text.find('\n', pos);
  return text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
}

// Deleters so unique_ptr frees the OpenSSL objects on every early return.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::vector<TokenKey> key_list_from_hex(std::string_view id, std::string_view hex) {
  auto bytes = decode_lower_hex(hex);
  if (!bytes || bytes->size() != 32) return {};
  if (std::all_of(bytes->begin(), bytes->end(), [](std::uint8_t b) { return b == 0; })) return {};
  TokenKey key;
  key.id = std::string(id);
  std::copy(bytes->begin(), bytes->end(), key.public_key.begin());
  return {std::move(key)};
}

std::vector<TokenKey> token_key_list() {
  // The id "live-1" is what a pass's key line must name for verify_pass_signature to find this
  // key.
  auto keys = key_list_from_hex("live-1", BRUSK_TOKEN_KEY_LIVE_1);
#ifdef BRUSK_TEST_KEYS_FROM_ENV
  // Test builds only, which have no key of the service: a test's own key.
  if (const char* test_key = std::getenv("BRUSK_TEST_TOKEN_KEY_LIVE_1"); keys.empty() && test_key != nullptr)
    keys = key_list_from_hex("live-1", test_key);
#endif
  return keys;
}

bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::string_view message,
                    std::span<const std::uint8_t> signature) {
  if (signature.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, PkeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  // A key OpenSSL will not build fails the check instead of going on with a null key.
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // No digest is named: Ed25519 verifies the whole message in one EVP_DigestVerify call rather
  // than by update calls.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<SigLine> read_pass_sig_line(std::string_view text) {
  // The text must end in a newline and fit the pass-file cap; e.g. "a=1\nsig=<128 hex>\n" gives
  // last_start 4 and signed part "a=1\n".
  if (text.empty() || text.size() > kPassFileCap || text.back() != '\n') return std::nullopt;
  const std::string_view without_end = text.substr(0, text.size() - 1);
  const std::size_t nl = without_end.rfind('\n');
  const std::size_t last_start = nl == std::string_view::npos ? 0 : nl + 1;
  const std::string_view last = without_end.substr(last_start);
  if (!last.starts_with("sig=")) return std::nullopt;
  auto sig = decode_lower_hex(last.substr(4));
  if (!sig || sig->size() != 64) return std::nullopt;
  // A sig line with nothing above it is refused, so the signed part always holds at least one
  // line.
  if (last_start == 0) return std::nullopt;
  SigLine out;
  out.signed_part = text.substr(0, last_start);
  std::copy(sig->begin(), sig->end(), out.signature.begin());
  return out;
}

std::expected<std::vector<std::string>, PassError> read_signed_pass(
    std::string_view body, std::span<const std::string_view> keys, std::string_view kind) {
  // Kind and format are checked before the full field read so a pass of another kind or format
  // reports Kind or Format, not Malformed; a line without the prefix is left to read_pass_fields.
  const std::string_view kind_line = line_at(body, 1);
  if (kind_line.starts_with("kind=") && kind_line.substr(5) != kind)
    return std::unexpected(PassError::Kind);
  const std::string_view format_line = line_at(body, 0);
  if (format_line.starts_with("format=") && format_line.substr(7) != "1")
    return std::unexpected(PassError::Format);
  auto values = read_pass_fields(body, keys);
  if (!values) return std::unexpected(PassError::Malformed);
  // Index 2 is the game field in both key lists.
  if (values->size() < 3 || (*values)[2] != kGameSlug) return std::unexpected(PassError::Game);
  return std::move(*values);
}

std::expected<void, PassError> verify_pass_signature(std::span<const TokenKey> keys,
                                                     std::string_view key_id, std::string_view body,
                                                     std::span<const std::uint8_t> signature) {
  auto it = std::find_if(keys.begin(), keys.end(), [&](const TokenKey& k) { return k.id == key_id; });
  if (it == keys.end()) return std::unexpected(PassError::UnknownKey);
  if (!ed25519_verify(it->public_key, body, signature)) return std::unexpected(PassError::BadSignature);
  return {};
}

std::expected<PlayPass, PassError> read_play_pass(std::string_view text,
                                                  std::span<const TokenKey> keys) {
  auto sig = read_pass_sig_line(text);
  if (!sig) return std::unexpected(PassError::Malformed);
  auto values = read_signed_pass(sig->signed_part, kPlayKeys, "play");
  if (!values) return std::unexpected(values.error());
  auto& v = *values;
  // The signature is checked before the field contents are parsed, so a bad value in a pass
  // reports Malformed only once the key and signature hold.
  if (auto ok = verify_pass_signature(keys, v[3], sig->signed_part, sig->signature); !ok)
    return std::unexpected(ok.error());
  if (!is_lower_hex(v[4], 32) || !is_lower_hex(v[6], 32) || !is_lower_hex(v[7], 32))
    return std::unexpected(PassError::Malformed);
  auto tier = parse_pass_tier(v[5]);
  auto made = parse_pass_number(v[8]);
  auto ends = parse_pass_number(v[9]);
  auto minver = parse_version_parts(v[10]);
  if (!tier || !made || !ends || !minver) return std::unexpected(PassError::Malformed);
  PlayPass out;
  out.key = std::move(v[3]);
  out.account = std::move(v[4]);
  out.tier = *tier;
  out.session = std::move(v[6]);
  out.start = std::move(v[7]);
  out.made = *made;
  out.ends = *ends;
  out.minver = std::move(*minver);
  return out;
}

std::optional<ServiceNotice> read_service_notice(std::string_view text,
                                                 std::span<const TokenKey> keys) {
  auto sig = read_pass_sig_line(text);
  if (!sig) return std::nullopt;
  auto values = read_signed_pass(sig->signed_part, kNoticeKeys, "notice");
  if (!values) return std::nullopt;
  auto& v = *values;
  // Every failure, an unknown key or bad signature included, collapses to no notice.
  if (!verify_pass_signature(keys, v[3], sig->signed_part, sig->signature)) return std::nullopt;
  auto made = parse_pass_number(v[4]);
  auto since = parse_pass_number(v[5]);
  auto until = parse_pass_number(v[6]);
  if (!made || !since || !until) return std::nullopt;
  return ServiceNotice{std::move(v[3]), *made, *since, *until};
}

// E.g. now 1000 and made 1100: 100 ahead is within 120; until must follow made by 1 to 259200
// seconds, since lie 0 to 259200 before made, and the notice holds while now < until.
bool check_notice_times(const ServiceNotice& n, std::uint64_t now) {
  // Written to stay clear of overflow: every sum is turned into a difference.
  if (n.made > now && n.made - now > kNoticeAhead) return false;
  // until - made is computed only once until > made, so the subtraction cannot wrap.
  if (n.until <= n.made || n.until - n.made > kNoticeSpan) return false;
  if (n.made < n.since || n.made - n.since > kNoticeSpan) return false;
  return now < n.until;
}

// Exact, case-sensitive match: "Free" is refused.
std::optional<PassTier> parse_pass_tier(std::string_view text) {
  if (text == "free") return PassTier::Free;
  if (text == "full") return PassTier::Full;
  return std::nullopt;
}

}  // namespace brusk::pass
