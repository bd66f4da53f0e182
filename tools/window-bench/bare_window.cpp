// The bare window the launcher is measured against: SDL2, an OpenGL 3.3
// context and Dear ImGui drawing its demo window, 1280x760, nothing else.
//   bare-window --capture <png>   draws until the demo has settled, saves a
//                                 screenshot and exits
//   bare-window --idle            draws only when an event arrives
//   bare-window --continuous      draws frame after frame
//   bare-window --paced <fps>     draws frame after frame, at most <fps> a
//                                 second (the pace of an animated page)
//   --at <x> <y>                  puts the window there (beside the
//                                 launcher's rather than under or over it)
// With BRUSK_FRAME_STATS set it writes the frame counts as the launcher does.
#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void write_stats(unsigned long long frames) {
  static auto last = std::chrono::steady_clock::time_point{};
  const char* path = std::getenv("BRUSK_FRAME_STATS");
  if (!path || !*path) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last < std::chrono::milliseconds(250)) return;
  last = now;
  const std::string temp = std::string(path) + ".part";
  if (FILE* f = std::fopen(temp.c_str(), "wb")) {
    std::fprintf(f, "frames_drawn %llu\nframes_shown %llu\n", frames, frames);
    std::fclose(f);
    std::rename(temp.c_str(), path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  enum class Mode { Capture, Idle, Continuous } mode = Mode::Idle;
  const char* capture_path = nullptr;
  int paced_fps = 0;
  int at_x = SDL_WINDOWPOS_CENTERED, at_y = SDL_WINDOWPOS_CENTERED;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--capture") && i + 1 < argc) {
      mode = Mode::Capture;
      capture_path = argv[++i];
    } else if (!std::strcmp(argv[i], "--idle")) {
      mode = Mode::Idle;
    } else if (!std::strcmp(argv[i], "--continuous")) {
      mode = Mode::Continuous;
    } else if (!std::strcmp(argv[i], "--paced") && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      mode = Mode::Continuous;
      paced_fps = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--at") && i + 2 < argc) {
      at_x = std::atoi(argv[++i]);
      at_y = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: bare-window --capture <png> | --idle | --continuous | --paced <fps> [--at <x> <y>]\n");
      return 2;
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("bare window", at_x, at_y, 1280, 760,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  SDL_GL_MakeCurrent(window, gl);
  SDL_GL_SetSwapInterval(1);
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 330 core");

  unsigned long long frames = 0;
  bool done = false;
  // A frame clock: each frame starts one interval after the last one did.
  const auto interval = std::chrono::nanoseconds(paced_fps > 0 ? 1000000000LL / paced_fps : 0);
  auto next_frame = std::chrono::steady_clock::now();
  int settle = 0;
  while (!done) {
    SDL_Event e;
    // Idle: sleep until something happens; ImGui needs a second frame
    // after an event to settle what it changed.
    if (mode == Mode::Idle && settle == 0) {
      if (SDL_WaitEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_QUIT) done = true;
      }
      settle = 2;
    }
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) done = true;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::ShowDemoWindow();
    ImGui::Render();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.2f, 0.2f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ++frames;
    if (mode == Mode::Capture && frames == 3) {
      std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      stbi_flip_vertically_on_write(1);
      if (!stbi_write_png(capture_path, w, h, 4, pixels.data(), w * 4)) {
        std::fprintf(stderr, "could not write %s\n", capture_path);
        return 1;
      }
      done = true;
    }
    SDL_GL_SwapWindow(window);
    write_stats(frames);
    if (settle > 0) --settle;
    if (paced_fps > 0) {
      next_frame += interval;
      const auto now = std::chrono::steady_clock::now();
      if (next_frame < now) next_frame = now;
      else std::this_thread::sleep_until(next_frame);
    }
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
