#pragma once
// Heading heights a page keeps from one frame to the next, in the window's
// temporary store: one number per page under (screen id, "head"). Lost with
// the window; never saved.
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

namespace brusk::layout {

// The window's temporary store: read under a shared lock, written under an
// exclusive one. One per window, owned by whoever owns the window's GUI state.
class TempStore {
 public:
  std::optional<float> get_f32(std::string_view id, std::string_view slot) const;
  void set_f32(std::string_view id, std::string_view slot, float value);

 private:
  mutable std::shared_mutex lock_;
  std::map<std::pair<std::string, std::string>, float, std::less<>> floats_;
};

std::optional<float> kept_head_number(const TempStore& window, std::string_view screen_id);

// Stores `value` as the page's head number; true when it differs from
// `previous` by more than 0.25, so the caller lays the page out again.
bool keep_head_number(TempStore& window, std::string_view screen_id, float previous, float value);

}  // namespace brusk::layout
