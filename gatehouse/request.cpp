#include "gatehouse/request.h"

#include "gatehouse/problems.h"

namespace brusk::gatehouse {

ResultReceiver::ResultReceiver() : state_(std::make_shared<detail::ChannelState>()) {}

ResultReceiver& ResultReceiver::operator=(ResultReceiver&& o) noexcept {
  if (this != &o) {
    close();
    state_ = std::move(o.state_);
  }
  return *this;
}

ResultReceiver::~ResultReceiver() { close(); }

void ResultReceiver::close() {
  if (!state_) return;
  std::lock_guard guard(state_->lock);
  state_->receiver_alive = false;
  state_->messages.clear();
}

std::optional<ResultMessage> ResultReceiver::try_take() {
  if (!state_) return std::nullopt;
  std::lock_guard guard(state_->lock);
  if (state_->messages.empty()) return std::nullopt;
  ResultMessage m = state_->messages.front();
  state_->messages.pop_front();
  return m;
}

bool ResultReceiver::closed_empty() {
  if (!state_) return true;
  std::lock_guard guard(state_->lock);
  return state_->senders == 0 && state_->messages.empty();
}

SendSignInResult::SendSignInResult(ResultReceiver& receiver, RequestKind kind) : state_(receiver.state_), kind_(kind) {
  std::lock_guard guard(state_->lock);
  ++state_->senders;
}

SendSignInResult::SendSignInResult(SendSignInResult&& o) noexcept : state_(std::move(o.state_)), kind_(o.kind_) {}

SendSignInResult::~SendSignInResult() {
  if (state_) send(code_of(FormProblem::Failed));
}

void SendSignInResult::operator()(std::uint8_t code) {
  if (state_) send(code);
}

void SendSignInResult::send(std::uint8_t code) {
  {
    std::lock_guard guard(state_->lock);
    if (state_->receiver_alive) state_->messages.push_back({kind_, code});
    --state_->senders;
  }
  state_.reset();
}

}  // namespace brusk::gatehouse
