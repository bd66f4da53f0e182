/*
 * Asks the account service for a signed role display claim and checks it. role_display_request
 * posts the nonce with the sign-in key as bearer and rejects any status other than 200 or a body
 * over the cap. It then reads the single claim string and verifies it against the keys, the nonce
 * and the time read afterwards, giving a distinct error text at each failing step. Worker runs one
 * such request per start on a detached thread, sends its answer down the request's channel and
 * asks for a repaint.
 */
#include "app/social/role_display_request.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "account/account_api.h"
#include "brusk-basics/strict_json.h"
#include "brusk-pass/role_display.h"

namespace brusk::app::social {

std::optional<std::string> read_role_display_answer(std::string_view body) {
  auto value = basics::parse_strict_json(body);
  // Strict parse: the body must be an object with exactly one member.
  if (!value || !value->is_object() || value->members.size() != 1) return std::nullopt;
  const auto& member = value->members[0];
  if (member.key != "claim" || !member.value.is_string()) return std::nullopt;
  return member.value.text;
}

std::string role_display_body(std::string_view nonce) {
  // The nonce goes through the JSON library's string dump, so quotes or backslashes in it are
  // escaped.
  return "{\"nonce\":" + nlohmann::json(std::string(nonce)).dump() + "}";
}

RoleDisplayAnswer role_display_request(const RoleDisplayRequest& request, const std::vector<pass::TokenKey>& keys,
                                       const std::function<std::uint64_t()>& unix_now) {
  auto client = account::new_https_client(request.service, std::nullopt);
  account::RequestOptions options;
  const auto key = request.sign_in_key.view();
  // The sign-in key is copied into a SecretBuffer as the bearer.
  options.bearer = basics::SecretBuffer(std::string_view(key.data(), key.size()));
  auto answer = client->request_with("POST", "/v1/account/role-display", role_display_body(request.nonce), options);
  // No answer at all means the request itself failed, as opposed to being refused.
  if (!answer) return std::unexpected(std::string("the role display could not be asked"));
  const auto body = answer->body.view();
  // Any status but 200, or a body over kRoleDisplayAnswerCap bytes, is refused before parsing.
  if (answer->status != 200 || body.size() > kRoleDisplayAnswerCap)
    return std::unexpected(std::string("the role display was not given"));
  auto token = read_role_display_answer(std::string_view(body.data(), body.size()));
  if (!token) return std::unexpected(std::string("the role display answer is unreadable"));
  auto claim = pass::verify_role_display(*token, keys, request.nonce, unix_now());
  if (!claim) return std::unexpected(std::string("the role display claim does not verify"));
  return *claim;
}

namespace {

std::uint64_t unix_seconds() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  // A clock set before the epoch reads as 0.
  return s.count() < 0 ? 0 : static_cast<std::uint64_t>(s.count());
}

class Worker final : public RoleDisplayWorker {
 public:
  explicit Worker(std::vector<pass::TokenKey> keys) : keys_(std::move(keys)) {}
  void start(RoleDisplayRequest request) override {
    try {
      // The request is moved into the thread and the keys are copied, so the detached thread owns
      // all it uses and does not depend on the Worker.
      std::thread([request = std::move(request), keys = keys_]() mutable {
        RoleDisplayAnswer answer = role_display_request(request, keys, unix_seconds);
        (void)request.answer.send(std::move(answer));  // a closed channel: the sign-in is gone
        // The repaint is optional; without one, the answer waits for the next frame.
        if (request.repaint) request.repaint->request();
        // The key copy wipes itself as the request goes.
      }).detach();
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "The role display request could not start: %s\n", e.what());
    }
  }

 private:
  std::vector<pass::TokenKey> keys_;
};

}  // namespace

std::unique_ptr<RoleDisplayWorker> role_display_worker(std::vector<pass::TokenKey> keys) {
  return std::make_unique<Worker>(std::move(keys));
}

}  // namespace brusk::app::social
