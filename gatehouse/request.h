#pragma once
// One request of the sign-in form, its two-byte result message and the
// channel that carries that message from the worker back to the form.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "brusk-basics/channel.h"
#include "brusk-basics/secret.h"

namespace brusk::gatehouse {

using basics::SecretBuffer;

struct SignInReq {
  std::string email;
  SecretBuffer password;
  bool keep = true;
};
struct SignUpReq {
  std::string email;
  SecretBuffer password;
  SecretBuffer repeat;
  SecretBuffer invite;
  std::string player_name;
  bool adult = false;
};
struct AskResetReq {
  std::string email;
};
struct VerifyReq {
  SecretBuffer code;  // the code or the whole link pasted from the mail
};
struct AskVerifyReq {
  std::string email;
};
struct SetPasswordReq {
  std::string email;
  SecretBuffer code;
  SecretBuffer password;
  SecretBuffer repeat;
};

// The variant's index is the request's kind.
using SignInRequest = std::variant<SignInReq, SignUpReq, AskResetReq, VerifyReq, AskVerifyReq, SetPasswordReq>;

enum class RequestKind : std::uint8_t { SignIn = 0, SignUp = 1, AskReset = 2, Verify = 3, AskVerify = 4, SetPassword = 5 };
inline RequestKind kind_of(const SignInRequest& r) { return static_cast<RequestKind>(r.index()); }

struct ResultMessage {
  RequestKind kind = RequestKind::SignIn;
  std::uint8_t code = 0;  // 255 done, else a FormProblem
  friend bool operator==(const ResultMessage&, const ResultMessage&) = default;
};

using ResultChannel = basics::Channel<ResultMessage>;

// The form's end of the result channel.
class ResultReceiver {
 public:
  ResultReceiver() : receiver_(ResultChannel::make().second) {}

  // One message without waiting, or none.
  std::optional<ResultMessage> try_take() { return receiver_.try_receive(); }

 private:
  friend class SendSignInResult;
  ResultChannel::Receiver receiver_;
};

// The one-shot callback a worker gets: the sending end and the request's
// kind. Calling it sends (kind, code); a gone receiver makes the send a
// no-op. Dropped without being called (the worker died or never ran), it
// sends Failed, so the form is never left waiting.
class SendSignInResult {
 public:
  SendSignInResult(ResultReceiver& receiver, RequestKind kind) : sender_(receiver.receiver_.sender()), kind_(kind) {}
  SendSignInResult(SendSignInResult&& o) noexcept : sender_(std::exchange(o.sender_, std::nullopt)), kind_(o.kind_) {}
  SendSignInResult& operator=(SendSignInResult&&) = delete;
  SendSignInResult(const SendSignInResult&) = delete;
  ~SendSignInResult();

  void operator()(std::uint8_t code);
  RequestKind kind() const { return kind_; }

 private:
  void send(std::uint8_t code);
  std::optional<ResultChannel::Sender> sender_;
  RequestKind kind_;
};

}  // namespace brusk::gatehouse
