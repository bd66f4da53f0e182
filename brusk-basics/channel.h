#pragma once
// An unbounded channel with many senders and one receiver. Sending never
// waits. The receiver takes what is queued without waiting, or waits until a
// deadline for the next value; a wait also ends when the last sender goes,
// so a worker blocked on its channel ends as soon as the other side drops
// it. Each side can ask whether the other is still there.
#include <chrono>
#include <condition_variable>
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
    std::condition_variable changed;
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
    Sender& operator=(Sender&& o) noexcept {
      if (this != &o) {
        release();
        state_ = std::move(o.state_);
      }
      return *this;
    }
    ~Sender() { release(); }
    // False when the receiver is gone; the value is then dropped.
    bool send(T value) const {
      {
        std::lock_guard guard(state_->lock);
        if (state_->receiver_gone) return false;
        state_->queue.push_back(std::move(value));
      }
      state_->changed.notify_one();
      return true;
    }
    bool receiver_alive() const {
      std::lock_guard guard(state_->lock);
      return !state_->receiver_gone;
    }

   private:
    void add() {
      std::lock_guard guard(state_->lock);
      ++state_->senders;
    }
    void release() {
      if (!state_) return;
      bool last = false;
      {
        std::lock_guard guard(state_->lock);
        last = --state_->senders == 0;
      }
      if (last) state_->changed.notify_all();
      state_.reset();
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
    // A further sender to this receiver, for a worker started later.
    Sender sender() const { return Sender(state_); }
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
      return take(out);
    }
    // Waits until a value comes (Item), the last sender goes with nothing
    // left (Disconnected) or the deadline passes (Empty). A value already
    // waiting is taken even when the deadline has passed.
    template <class Clock, class Duration>
    Status receive_until(const std::chrono::time_point<Clock, Duration>& deadline, std::optional<T>& out) {
      std::unique_lock guard(state_->lock);
      state_->changed.wait_until(guard, deadline,
                                 [&] { return !state_->queue.empty() || state_->senders == 0; });
      return take(out);
    }

   private:
    Status take(std::optional<T>& out) {
      if (!state_->queue.empty()) {
        out.emplace(std::move(state_->queue.front()));
        state_->queue.pop_front();
        return Status::Item;
      }
      return state_->senders == 0 ? Status::Disconnected : Status::Empty;
    }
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
