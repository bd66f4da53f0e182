// Finding the launcher's own windows by exact title.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "app/see_through.h"

namespace brusk::app {
namespace {

TEST(SeeThrough, FindsTheFirstWindowWithTheExactTitle) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // With no window of that title yet, make_see_through reports false.
  EXPECT_FALSE(make_see_through("Kalum Brusk Thandrels: music"));
  SDL_Window* a = SDL_CreateWindow("Kalum Brusk Thandrels: music", 0, 0, 10, 10, SDL_WINDOW_HIDDEN);
  SDL_Window* b = SDL_CreateWindow("Kalum Brusk Thandrels: music", 0, 0, 10, 10, SDL_WINDOW_HIDDEN);
  SDL_Window* c = SDL_CreateWindow("kalum brusk thandrels: MUSIC", 0, 0, 10, 10, SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(a && b && c);
  // Titles match exactly and case-sensitively. Of two windows with one title the first made is
  // found, and once it is destroyed the second is.
  EXPECT_EQ(find_window_by_title("Kalum Brusk Thandrels: music"), a);
  EXPECT_EQ(find_window_by_title("kalum brusk thandrels: MUSIC"), c);
  EXPECT_EQ(find_window_by_title("Kalum Brusk Thandrels: Music"), nullptr);
  EXPECT_TRUE(make_see_through("Kalum Brusk Thandrels: music"));
  SDL_DestroyWindow(a);
  EXPECT_EQ(find_window_by_title("Kalum Brusk Thandrels: music"), b);
  SDL_DestroyWindow(b);
  SDL_DestroyWindow(c);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace brusk::app
