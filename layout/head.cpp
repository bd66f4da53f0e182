/*
 * Stores floats in a map keyed by (id, slot) under a reader-writer lock, and keeps each page's
 * head number in it under the slot "head". keep_head_number always writes the new value first,
 * then reports whether it moved by more than 0.25.
 */
#include "layout/head.h"

#include <cmath>
#include <mutex>

namespace brusk::layout {

std::optional<float> TempStore::get_f32(std::string_view id, std::string_view slot) const {
  std::shared_lock guard(lock_);
  const auto found = floats_.find(std::pair<std::string, std::string>(id, slot));
  if (found == floats_.end()) return std::nullopt;
  return found->second;
}

void TempStore::set_f32(std::string_view id, std::string_view slot, float value) {
  std::unique_lock guard(lock_);
  floats_.insert_or_assign(std::pair<std::string, std::string>(id, slot), value);
}

std::optional<float> kept_head_number(const TempStore& window, std::string_view screen_id) {
  return window.get_f32(screen_id, "head");
}

bool keep_head_number(TempStore& window, std::string_view screen_id, float previous, float value) {
  window.set_f32(screen_id, "head", value);
  // For example, previous 28 and value 28.25 differ by exactly 0.25, which is not more, so the
  // result is false; 28.3 gives true.
  return std::fabs(previous - value) > 0.25f;
}

}  // namespace brusk::layout
