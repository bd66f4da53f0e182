#pragma once
// The update job's channel: many senders, one receiver, unbounded. A send
// tells whether the receiving side is still there.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "update/types.h"

namespace brusk::update {

class UpdateChannel {
  struct State {
    std::mutex lock;
    std::deque<UpdateMessage> queue;
    bool receiver_gone = false;
    int senders = 0;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) { add(); }
    Sender(const Sender& other) : state_(other.state_) { add(); }
    Sender& operator=(const Sender&) = delete;
    ~Sender() {
      if (state_) {
        std::lock_guard guard(state_->lock);
        --state_->senders;
      }
    }
    // False when the window has gone; the caller ignores that.
    bool send(UpdateMessage message) const {
      std::lock_guard guard(state_->lock);
      if (state_->receiver_gone) return false;
      state_->queue.push_back(std::move(message));
      return true;
    }

   private:
    void add() {
      std::lock_guard guard(state_->lock);
      ++state_->senders;
    }
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) = default;
    Receiver& operator=(Receiver&&) = default;
    ~Receiver() {
      if (state_) {
        std::lock_guard guard(state_->lock);
        state_->receiver_gone = true;
        state_->queue.clear();
      }
    }
    // The next waiting message; never waits.
    std::optional<UpdateMessage> try_receive() {
      std::lock_guard guard(state_->lock);
      if (state_->queue.empty()) return std::nullopt;
      UpdateMessage m = std::move(state_->queue.front());
      state_->queue.pop_front();
      return m;
    }
    // True when every sender is gone and nothing waits.
    bool closed() {
      std::lock_guard guard(state_->lock);
      return state_->senders == 0 && state_->queue.empty();
    }

   private:
    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> make() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace brusk::update
