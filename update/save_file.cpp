/*
 * Serialises, within this process, saves whose sibling temporaries resolve to the same path, then
 * writes through that temporary and renames it over the target. A process-wide registry maps each
 * temporary's key to a shared mutex and a count of users. TempTurn registers under the registry
 * lock but waits on the per-key mutex outside it, so a save waiting on one name never holds up
 * saves on other names.
 */
#include "update/save_file.h"

#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "brusk-basics/files.h"

namespace brusk::update {
namespace fs = std::filesystem;

namespace {

// One lock per temporary name that a save is using right now; the entry goes
// when its last user is done.
struct TempLocks {
  std::mutex lock;
  // The int counts the TempTurn objects holding or waiting on this key, and the entry is erased
  // when it drops to zero.
  std::map<std::string, std::pair<std::shared_ptr<std::mutex>, int>> held;
};

TempLocks& temp_locks() {
  static TempLocks locks;
  return locks;
}

class TempTurn {
 public:
  explicit TempTurn(std::string key) : key_(std::move(key)) {
    auto& t = temp_locks();
    {
      std::lock_guard guard(t.lock);
      auto& entry = t.held[key_];
      if (!entry.first) entry.first = std::make_shared<std::mutex>();
      ++entry.second;
      mutex_ = entry.first;
    }
    // Locked only after the registry guard is released, so this wait does not block other keys.
    mutex_->lock();
  }
  ~TempTurn() {
    mutex_->unlock();
    auto& t = temp_locks();
    std::lock_guard guard(t.lock);
    auto it = t.held.find(key_);
    // Waiting users are counted too, so the shared mutex outlives every user.
    if (it != t.held.end() && --it->second.second == 0) t.held.erase(it);
  }
  TempTurn(const TempTurn&) = delete;
  TempTurn& operator=(const TempTurn&) = delete;

 private:
  std::string key_;
  std::shared_ptr<std::mutex> mutex_;
};

}  // namespace

std::expected<void, std::string> save_file_atomic(const fs::path& path, std::string_view bytes) {
  const fs::path temporary = basics::sibling_tmp_path(path);
  std::error_code ec;
  // Different spellings of one temporary share a key; if canonicalising fails, the absolute path
  // is used.
  fs::path key = fs::weakly_canonical(temporary, ec);
  if (ec) key = fs::absolute(temporary, ec);
  TempTurn turn(key.string());
  if (auto r = basics::write_file_atomically(path, temporary, bytes); !r) {
    return std::unexpected(fmt::format("could not save '{}' ({})", path.string(), r.error().message()));
  }
  return {};
}

}  // namespace brusk::update
