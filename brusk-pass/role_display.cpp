/*
 * Verifies role display tokens: open_token checks the scheme, size limits and signature and yields
 * the payload bytes, read_claim parses them as strict JSON with eight named fields, and the claim
 * must then be well formed, current at now, and carry the nonce the caller expected. Each stage
 * maps its failure to a TokenError, in that order.
 */
#include "brusk-pass/role_display.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "brusk-pass/text.h"

namespace brusk::pass {
namespace {

using nlohmann::json;

std::optional<DisplayRole> role_word(std::string_view word) {
  // Exact lower-case words only: "Dev" is refused.
  if (word == "dev") return DisplayRole::Dev;
  if (word == "gm") return DisplayRole::Gm;
  return std::nullopt;
}

// A string, null, or an object whose single key is the word and whose value
// is null.
std::optional<DisplayRole> read_role(const json* v) {
  // A missing or null role field means no role to show.
  if (!v || v->is_null()) return DisplayRole::None;
  if (v->is_string()) return role_word(v->get_ref<const std::string&>());
  if (v->is_object() && v->size() == 1 && v->begin().value().is_null())
    return role_word(v->begin().key());
  return std::nullopt;
}

std::optional<RoleDisplayClaim> read_claim(std::string_view bytes) {
  auto value = payload::parse_strict(bytes);
  if (!value) return std::nullopt;
  static constexpr std::array<std::string_view, 8> kNames = {
      "v", "audience", "account", "role", "epoch", "nonce", "issued_at", "expires_at"};
  // role is the one optional field, which is why read_role takes a pointer and handles its
  // absence.
  static constexpr std::array<bool, 8> kRequired = {true, true, true, false, true, true, true, true};
  auto f = payload::fields(*value, kNames, kRequired, 8);
  if (!f) return std::nullopt;
  const auto& p = *f;
  auto v = payload::as_u32(p[0]);
  auto audience = payload::as_text(p[1]);
  auto account = payload::as_text(p[2]);
  auto role = read_role(p[3]);
  auto epoch = payload::as_u64(p[4]);
  auto nonce = payload::as_text(p[5]);
  auto issued = payload::as_u64(p[6]);
  auto expires = payload::as_u64(p[7]);
  // One unreadable field fails the whole claim.
  if (!v || !audience || !account || !role || !epoch || !nonce || !issued || !expires)
    return std::nullopt;
  return RoleDisplayClaim{*v, std::move(*audience), std::move(*account), *role, *epoch,
                          std::move(*nonce), *issued, *expires};
}

bool is_account_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

bool claim_is_well_formed(const RoleDisplayClaim& c) {
  // Lifetime at most 60 seconds: issued_at 100 with expires_at 160 passes, 161 fails; account is 1
  // to 128 characters of letters, digits, '-', '.' and '_'.
  return c.v == 1 && c.audience == kRoleDisplayAudience && !c.account.empty() &&
         c.account.size() <= 128 && std::all_of(c.account.begin(), c.account.end(), is_account_char) &&
         is_hex32(c.nonce) && c.expires_at > c.issued_at && c.expires_at - c.issued_at <= 60;
}

bool claim_is_current(const RoleDisplayClaim& c, std::uint64_t now) {
  // Valid from issued_at inclusive to expires_at exclusive.
  return claim_is_well_formed(c) && c.issued_at <= now && now < c.expires_at;
}

std::expected<RoleDisplayClaim, TokenError> verify_role_display(std::string_view token,
                                                                std::span<const TokenKey> keys,
                                                                std::string_view expected_nonce,
                                                                std::uint64_t now) {
  // The caller's nonce is checked before any token work, so a bad one is Malformed whatever the
  // token holds.
  if (!is_hex32(expected_nonce)) return std::unexpected(TokenError::Malformed);
  static constexpr TokenShape kShape{kRoleDisplayScheme, 4096, 128};
  auto bytes = open_token(token, kShape, keys);
  if (!bytes) return std::unexpected(bytes.error());
  auto claim = read_claim(*bytes);
  if (!claim || !claim_is_well_formed(*claim)) return std::unexpected(TokenError::Malformed);
  if (!claim_is_current(*claim, now)) return std::unexpected(TokenError::NotCurrent);
  if (claim->nonce != expected_nonce) return std::unexpected(TokenError::NonceMismatch);
  return std::move(*claim);
}

}  // namespace brusk::pass
