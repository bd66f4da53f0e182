#pragma once
// The role display: POST /v1/account/role-display answers a signed claim for
// the role the stand-in was told to give (--role-display KEYID:SEED:ROLE,
// the Ed25519 seed in 64 hexadecimal digits, ROLE "dev" or "gm"), bound to
// the request's nonce. Tests make the key themselves and trust its public
// half; without the option every account has no role (404).
#include <optional>
#include <string>
#include <string_view>

#include "tools/stand-in/server.h"

namespace brusk::stand_in {

void set_role_display(std::string_view spec);
// The answer for a signed-in account (its e-mail) and the request's body.
Response role_display_answer(std::string_view account, std::string_view body);

}  // namespace brusk::stand_in
