#pragma once
// A job's stop switch, shared by the window and the job's thread. The
// window's Pause asks the job to stop; the job, before the step it cannot be
// stopped in (putting the new files into the game folder, replacing the
// launcher) or before it reports success, passes the point of no stopping.
// Whichever comes first holds: a stop asked first is honoured (the job ends
// "stopped"), a stop asked later is refused and the job finishes. So a pause
// the window takes is always one the job keeps.
#include <atomic>
#include <mutex>

namespace brusk::update {

class StopSwitch {
 public:
  // The window: true when the job will stop, false once it is past stopping.
  bool request_stop();
  // The job: true to go on (a later stop is refused), false when a stop came
  // first and the job must end "stopped".
  bool pass_the_point();
  bool past_the_point() const;
  bool stop_requested() const { return flag_.load(); }
  // What the downloads and the steps before the point watch.
  const std::atomic<bool>& flag() const { return flag_; }

 private:
  mutable std::mutex lock_;
  std::atomic<bool> flag_{false};
  bool past_ = false;
};

}  // namespace brusk::update
