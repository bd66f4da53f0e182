// Lookups from several threads at once: the first registration, the screen
// cache and the solves share nothing unguarded. Run under ThreadSanitizer in
// a build with -fsanitize=thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "layout/head.h"
#include "layout/lookup.h"

namespace brusk::layout {
namespace {

// Eight threads each run 40 rounds of var reads, solves, head-number writes and error checks over
// seven screens. Any wrong or missing answer adds to failures.
TEST(ConcurrentLookups, ManyThreadsAgree) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  const char* screens[] = {"launcher-frame", "launcher-top-bar", "launcher-post", "play-corner", "bottom-bar",
                           "launcher-chat", "launcher-gatehouse"};
  std::atomic<int> failures = 0;
  std::atomic<bool> go = false;
  TempStore window;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round) {
          // Thread t starts at screen t mod 7 and moves one screen per round, so in any round the
          // threads ask for different screens.
          const char* id = screens[(t + round) % std::size(screens)];
          if (sheet_var("launcher-frame", "gap", -1) != 8) ++failures;
          if (t % 2 == 0 && !play_corner_var("rise")) ++failures;
          // Every third thread solves play-corner through the app's registration instead.
          auto laid = (t % 3 == 0) ? lay_out_app_sheet("play-corner", LayoutRect{0, 0, 254, 330}, {})
                                   : lay_out_sheet(id, LayoutRect{0, 0, 1280, 760}, {});
          if (!laid || laid->entries.empty()) ++failures;
          // All threads write into one TempStore; the returned flag is ignored, since only
          // concurrent access is under test.
          keep_head_number(window, id, 28, static_cast<float>(round));
          (void)kept_head_number(window, id);
          if (screen_error(id)) ++failures;
        }
      });
    }
    // go is set only after every thread exists. Leaving the block joins all the jthreads before
    // failures is read.
    go = true;
  }
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace brusk::layout
