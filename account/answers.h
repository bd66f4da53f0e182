#pragma once
// Readers of the account service's answer bodies. Each body is exactly one
// JSON object (white space around it allowed); a repeated key or trailing
// text makes it unreadable. Strict readers refuse unknown keys; lenient ones
// drop them. Trees read from bodies that carry secrets are wiped.
#include <optional>
#include <string>
#include <string_view>

#include "account/account_api.h"

namespace brusk::account {

std::optional<StartAnswer> read_start_answer(std::string_view body);              // strict
std::optional<AccessPassAnswer> read_access_pass_answer(std::string_view body);   // lenient
std::optional<WorldLoginGrantAnswer> read_world_grant_answer(std::string_view body);  // strict
std::optional<SecretBuffer> read_pass_answer(std::string_view body);              // strict
std::optional<SignInAnswer> read_sign_in_answer(std::string_view body);           // lenient
std::optional<bool> read_sign_up_answer(std::string_view body);                   // strict
// The error word of an ErrorAnswer (strict), or none.
std::optional<std::string> read_service_error(std::string_view body);
// Exactly one JSON value of any kind, surrounded only by white space.
bool is_one_json_value(std::string_view body);

}  // namespace brusk::account
