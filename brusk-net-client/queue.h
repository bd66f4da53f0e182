#pragma once
// A small typed queue between two threads: one sending end, one receiving
// end. Sending never waits; either side learns when the other end is gone.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brusk::net_client {

template <class T>
struct QueueState {
  std::mutex mutex;
  std::deque<T> items;
  bool sender_alive = true;
  bool receiver_alive = true;
};

template <class T>
class QueueSender {
 public:
  explicit QueueSender(std::shared_ptr<QueueState<T>> s) : s_(std::move(s)) {}
  QueueSender(QueueSender&&) noexcept = default;
  QueueSender& operator=(QueueSender&& o) noexcept {
    release();
    s_ = std::move(o.s_);
    return *this;
  }
  ~QueueSender() { release(); }
  // False when the receiving end is gone; the item is then dropped.
  bool send(T item) {
    std::lock_guard lock(s_->mutex);
    if (!s_->receiver_alive) return false;
    s_->items.push_back(std::move(item));
    return true;
  }
  bool receiver_alive() const {
    std::lock_guard lock(s_->mutex);
    return s_->receiver_alive;
  }

 private:
  void release() {
    if (!s_) return;
    std::lock_guard lock(s_->mutex);
    s_->sender_alive = false;
  }
  std::shared_ptr<QueueState<T>> s_;
};

template <class T>
class QueueReceiver {
 public:
  explicit QueueReceiver(std::shared_ptr<QueueState<T>> s) : s_(std::move(s)) {}
  QueueReceiver(QueueReceiver&&) noexcept = default;
  QueueReceiver& operator=(QueueReceiver&& o) noexcept {
    release();
    s_ = std::move(o.s_);
    return *this;
  }
  ~QueueReceiver() { release(); }
  std::optional<T> try_receive() {
    std::lock_guard lock(s_->mutex);
    if (s_->items.empty()) return std::nullopt;
    T item = std::move(s_->items.front());
    s_->items.pop_front();
    return item;
  }
  // The sending end is gone and nothing is left.
  bool closed() const {
    std::lock_guard lock(s_->mutex);
    return !s_->sender_alive && s_->items.empty();
  }
  bool sender_alive() const {
    std::lock_guard lock(s_->mutex);
    return s_->sender_alive;
  }

 private:
  void release() {
    if (!s_) return;
    std::lock_guard lock(s_->mutex);
    s_->receiver_alive = false;
  }
  std::shared_ptr<QueueState<T>> s_;
};

template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_queue() {
  auto s = std::make_shared<QueueState<T>>();
  return {QueueSender<T>(s), QueueReceiver<T>(s)};
}

}  // namespace brusk::net_client
