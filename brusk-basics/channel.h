#pragma once
// An unbounded channel with many senders and one receiver. Sending never
// waits; the receiver takes what is queued without waiting and learns when
// every sender is gone.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brusk::basics {

template <class T>
class Channel {
  struct State {
    std::mutex lock;
    std::deque<T> queue;
    int senders = 0;
    bool receiver_gone = false;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) { add(); }
    Sender(const Sender& o) : state_(o.state_) { add(); }
    Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
    Sender& operator=(const Sender&) = delete;
    Sender& operator=(Sender&&) = delete;
    ~Sender() {
      if (!state_) return;
      std::lock_guard guard(state_->lock);
      --state_->senders;
    }
    // False when the receiver is gone; the value is then dropped.
    bool send(T value) const {
      std::lock_guard guard(state_->lock);
      if (state_->receiver_gone) return false;
      state_->queue.push_back(std::move(value));
      return true;
    }

   private:
    void add() {
      std::lock_guard guard(state_->lock);
      ++state_->senders;
    }
    std::shared_ptr<State> state_;
  };

  enum class Status { Item, Empty, Disconnected };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& o) noexcept {
      if (this != &o) {
        release();
        state_ = std::move(o.state_);
      }
      return *this;
    }
    ~Receiver() { release(); }
    // The next waiting value; never waits.
    std::optional<T> try_receive() {
      std::lock_guard guard(state_->lock);
      if (state_->queue.empty()) return std::nullopt;
      T value = std::move(state_->queue.front());
      state_->queue.pop_front();
      return value;
    }
    // True when every sender is gone and nothing waits.
    bool closed() {
      std::lock_guard guard(state_->lock);
      return state_->senders == 0 && state_->queue.empty();
    }
    // True when a receive would not come back empty-handed: a value waits or
    // every sender is gone.
    bool ready() {
      std::lock_guard guard(state_->lock);
      return !state_->queue.empty() || state_->senders == 0;
    }
    // Item (stored in `out`), Empty (senders remain) or Disconnected.
    Status try_receive(std::optional<T>& out) {
      std::lock_guard guard(state_->lock);
      if (!state_->queue.empty()) {
        out.emplace(std::move(state_->queue.front()));
        state_->queue.pop_front();
        return Status::Item;
      }
      return state_->senders == 0 ? Status::Disconnected : Status::Empty;
    }

   private:
    void release() {
      if (!state_) return;
      std::lock_guard guard(state_->lock);
      state_->receiver_gone = true;
      state_->queue.clear();
    }
    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> make() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace brusk::basics
