#pragma once
// Role display claims: signed "brusk-role-display-v1" tokens that let the
// launcher show a staff role for the signed-in player for at most a minute.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "brusk-pass/pass.h"
#include "brusk-pass/token.h"

namespace brusk::pass {

enum class DisplayRole : std::uint8_t { Dev = 0, Gm = 1, None = 2 };

struct RoleDisplayClaim {
  std::uint32_t v = 0;
  std::string audience;
  std::string account;
  DisplayRole role = DisplayRole::None;
  std::uint64_t epoch = 0;
  std::string nonce;
  std::uint64_t issued_at = 0;
  std::uint64_t expires_at = 0;
  bool operator==(const RoleDisplayClaim&) const = default;
};

inline constexpr std::string_view kRoleDisplayScheme = "brusk-role-display-v1";
inline constexpr std::string_view kRoleDisplayAudience = "brusk-launcher-role-display";

// `now` in seconds since 1970. Malformed, BadSignature, NotCurrent or
// NonceMismatch (checked last, so a stale claim is NotCurrent).
std::expected<RoleDisplayClaim, TokenError> verify_role_display(std::string_view token,
                                                                std::span<const TokenKey> keys,
                                                                std::string_view expected_nonce,
                                                                std::uint64_t now);

bool claim_is_well_formed(const RoleDisplayClaim& claim);
bool claim_is_current(const RoleDisplayClaim& claim, std::uint64_t now);

}  // namespace brusk::pass
