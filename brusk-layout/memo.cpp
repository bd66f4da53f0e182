#include "brusk-layout/memo.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace brusk::layout {
namespace {

struct Remembered {
  std::shared_ptr<const Screen> screen;
  Room room;
  LayoutInputs inputs;
  std::shared_ptr<const LaidOut> laid;  // null: the solve failed
};

// One a thread, so a look-up takes no lock.
struct Memo {
  std::vector<Remembered> recent;  // the busiest in front
  std::uint64_t solves = 0;
};

Memo& memo() {
  thread_local Memo m;
  return m;
}

}  // namespace

std::shared_ptr<const LaidOut> remembered_solve(const std::shared_ptr<const Screen>& screen, const Room& room,
                                                const LayoutInputs& inputs) {
  if (!screen) return nullptr;
  Memo& m = memo();
  auto& recent = m.recent;
  for (std::size_t i = 0; i < recent.size(); ++i) {
    const Remembered& r = recent[i];
    if (r.screen == screen && r.room.x == room.x && r.room.y == room.y && r.room.width == room.width &&
        r.room.height == room.height && r.inputs == inputs) {
      if (i != 0) std::swap(recent[0], recent[i]);
      return recent[0].laid;
    }
  }
  ++m.solves;
  auto solved = solve_screen(*screen, room, inputs);
  std::shared_ptr<const LaidOut> laid = solved ? std::make_shared<const LaidOut>(std::move(*solved)) : nullptr;
  // A screen only the memo still holds was replaced (reloaded) or dropped:
  // nobody can ask with it again.
  std::vector<const Screen*> gone;
  for (const Remembered& r : recent) {
    const auto own = std::count_if(recent.begin(), recent.end(), [&](const Remembered& o) { return o.screen == r.screen; });
    if (r.screen.use_count() == own) gone.push_back(r.screen.get());
  }
  if (!gone.empty())
    std::erase_if(recent, [&](const Remembered& r) { return std::find(gone.begin(), gone.end(), r.screen.get()) != gone.end(); });
  if (recent.size() >= kRememberedSolves) recent.pop_back();
  recent.insert(recent.begin(), Remembered{screen, room, inputs, laid});
  return laid;
}

std::uint64_t remembered_solves_run() { return memo().solves; }

std::size_t remembered_solves_kept() { return memo().recent.size(); }

}  // namespace brusk::layout
