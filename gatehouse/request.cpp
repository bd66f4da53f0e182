/*
 * The first send releases the sender, so later calls and the destructor send nothing; a sender
 * that is never used sends Failed when it is destroyed.
 */
#include "gatehouse/request.h"

#include "gatehouse/problems.h"

namespace brusk::gatehouse {

SendSignInResult::~SendSignInResult() {
  if (sender_) send(code_of(FormProblem::Failed));
}

void SendSignInResult::operator()(std::uint8_t code) {
  if (sender_) send(code);
}

void SendSignInResult::send(std::uint8_t code) {
  sender_->send({kind_, code});
  sender_.reset();
}

}  // namespace brusk::gatehouse
