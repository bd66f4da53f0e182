/*
 * Both decisions take the same mutex, so a stop request and passing the point cannot interleave;
 * whichever locks first decides.
 */
#include "update/stop.h"

namespace brusk::update {

bool StopSwitch::request_stop() {
  std::lock_guard hold(lock_);
  if (past_) return false;
  flag_.store(true);
  return true;
}

bool StopSwitch::pass_the_point() {
  std::lock_guard hold(lock_);
  if (flag_.load()) return false;
  past_ = true;
  return true;
}

bool StopSwitch::past_the_point() const {
  std::lock_guard hold(lock_);
  return past_;
}

}  // namespace brusk::update
