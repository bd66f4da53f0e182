#pragma once
// The request behind the role badge: POST /v1/account/role-display with the
// sign-in key as bearer and {"nonce":"..."}, answered by {"claim":"..."},
// whose token must verify with one of the given keys and carry the nonce.
// Each request runs on an unnamed thread of its own and sends exactly one
// answer.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/role_display.h"
#include "brusk-pass/pass.h"

namespace brusk::app::social {

inline constexpr std::size_t kRoleDisplayAnswerCap = 4224;

// The claim text of an answer body: an object with exactly the one key
// "claim" holding a string, white space around it allowed; none otherwise.
std::optional<std::string> read_role_display_answer(std::string_view body);

// The request's body: {"nonce":"<nonce>"} without white space.
std::string role_display_body(std::string_view nonce);

// One request, made on the calling thread; the claim, or why there is none.
// The claim is checked at `unix_now()`, read once the answer is in: a time
// read before asking would turn down a claim the service issued in the
// next second.
RoleDisplayAnswer role_display_request(const RoleDisplayRequest& request, const std::vector<pass::TokenKey>& keys,
                                       const std::function<std::uint64_t()>& unix_now);

// The worker the frame update starts requests with.
std::unique_ptr<RoleDisplayWorker> role_display_worker(std::vector<pass::TokenKey> keys = pass::token_key_list());

}  // namespace brusk::app::social
