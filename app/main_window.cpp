#include "app/main_window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "app/screenshot.h"
#include "assets/embedded.h"
#include "brusk-basics/user_folder.h"

namespace brusk::app {

StartGeometry geometry_from_work_area(const WorkArea& area) {
  StartGeometry g;
  if (!(area.dpi > 0)) return g;
  const float k = area.dpi / 96.0f;
  const float left = area.left / k, top = area.top / k;
  const float w = (area.right - area.left) / k, h = (area.bottom - area.top) / k;
  if (!(w > 0) || !(h > 0)) return g;
  float s = 1.0f;
  if (std::isfinite(w) && std::isfinite(h)) {
    s = std::min(w / kDesignWidth, h / kDesignHeight);
    if (std::isnan(s)) s = w / kDesignWidth;
    s = std::clamp(s, 0.5f, 1.0f);
  }
  g.computed = true;
  g.scale = s;
  g.width = kDesignWidth * s;
  g.height = kDesignHeight * s;
  g.min_width = kDesignMinWidth * s;
  g.min_height = kDesignMinHeight * s;
  g.x = left + std::max(0.0f, w - g.width) / 2;
  g.y = top + std::max(0.0f, h - g.height) / 2;
  return g;
}

WindowPlan plan_window(const LaunchOptions& options, const std::optional<WorkArea>& area) {
  WindowPlan plan;
  if (options.screenshot) {
    // Pictures come out the same every time: the size and place are fixed
    // from the command line, never from the monitor.
    if (options.size) {
      plan.width = options.size->first;
      plan.height = options.size->second;
    }
    if (options.position) {
      plan.centred = false;
      plan.x = options.position->first;
      plan.y = options.position->second;
    }
    return plan;
  }
  if (!area) return plan;
  const StartGeometry g = geometry_from_work_area(*area);
  if (!g.computed) return plan;
  plan.width = g.width;
  plan.height = g.height;
  plan.min_width = g.min_width;
  plan.min_height = g.min_height;
  plan.centred = false;
  plan.x = g.x;
  plan.y = g.y;
  plan.geometry = g;
  return plan;
}

namespace {

constexpr const char* kFailureText =
    "The launcher window could not open ({}). Updating your graphics driver usually helps. Until then, start the "
    "game with Play Kalum Brusk Thandrels.bat in the game folder.";

// The monitor holding the point (0, 0), the first one by default.
std::optional<WorkArea> primary_work_area() {
  int index = 0;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) == 0 && r.x <= 0 && r.y <= 0 && r.x + r.w > 0 && r.y + r.h > 0) {
      index = i;
      break;
    }
  }
  SDL_Rect usable;
  float hdpi = 0;
  if (SDL_GetDisplayUsableBounds(index, &usable) != 0) return std::nullopt;
  if (SDL_GetDisplayDPI(index, nullptr, &hdpi, nullptr) != 0) return std::nullopt;
  return WorkArea{static_cast<float>(usable.x), static_cast<float>(usable.y), static_cast<float>(usable.x + usable.w),
                  static_cast<float>(usable.y + usable.h), hdpi};
}

// The embedded icon; the window opens without one when it does not decode.
void set_window_icon(SDL_Window* window) {
  auto bytes = assets::find("icon/launcher-icon.png");
  if (!bytes) return;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()), &w, &h, &channels, 4);
  if (pixels == nullptr) return;
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
  }
  stbi_image_free(pixels);
}

// Owns SDL, the window, its GL context and the ImGui context, and releases
// them in reverse order on every way out.
struct WindowSession {
  bool sdl = false;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool imgui = false, imgui_sdl = false, imgui_gl = false;

  ~WindowSession() {
    if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_sdl) ImGui_ImplSDL2_Shutdown();
    if (imgui) ImGui::DestroyContext();
    if (gl != nullptr) SDL_GL_DeleteContext(gl);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (sdl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

}  // namespace

std::expected<void, std::string> open_main_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host,
                                                  Neighbours& neighbours) {
  auto failed = [](const char* why) { return std::unexpected(fmt::format(kFailureText, why)); };
  WindowSession session;
#ifdef SDL_HINT_APP_NAME
  SDL_SetHint(SDL_HINT_APP_NAME, "Kalum Brusk Thandrels");
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failed(SDL_GetError());
  session.sdl = true;

  const WindowPlan plan = plan_window(options, options.screenshot ? std::nullopt : primary_work_area());
  // X11 windows are sized in pixels; the plan is in points.
  float k = 1.0f;
  if (plan.geometry.computed) {
    if (auto area = primary_work_area(); area && area->dpi > 0) k = area->dpi / 96.0f;
  }
  auto px = [k](float points) { return static_cast<int>(std::lround(points * k)); };

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  const std::string title = fmt::format("Kalum Brusk Thandrels Launcher {}", basics::kLauncherVersion);
  const int x = plan.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : px(plan.x);
  const int y = plan.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : px(plan.y);
  session.window = SDL_CreateWindow(title.c_str(), x, y, px(plan.width), px(plan.height),
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (session.window == nullptr) return failed(SDL_GetError());
  SDL_SetWindowMinimumSize(session.window, px(plan.min_width), px(plan.min_height));
  set_window_icon(session.window);

  session.gl = SDL_GL_CreateContext(session.window);
  if (session.gl == nullptr) return failed(SDL_GetError());
  SDL_GL_MakeCurrent(session.window, session.gl);
  SDL_GL_SetSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  session.imgui = true;
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsDark();
  session.imgui_sdl = ImGui_ImplSDL2_InitForOpenGL(session.window, session.gl);
  session.imgui_gl = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!session.imgui_sdl || !session.imgui_gl) return failed("the interface toolkit could not start");

  std::unique_ptr<LauncherApp> app = neighbours.new_app(options, plan.geometry, std::move(pass_host));

  // A capture run writes its picture once the first frames have settled
  // (fonts built, layout stable) and then closes.
  constexpr int kCaptureFrame = 3;
  bool open = true;
  for (int frame = 0; open; ++frame) {
    SDL_Event event;
    // An idle launcher sleeps until something happens; the first frames are
    // drawn at once.
    const bool draw_at_once = frame < 2 || options.screenshot.has_value();
    const bool woken_by_event = !draw_at_once && SDL_WaitEventTimeout(&event, 500) == 1;
    auto handle = [&](const SDL_Event& e) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) open = false;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
          e.window.windowID == SDL_GetWindowID(session.window)) {
        open = false;
      }
    };
    if (woken_by_event) handle(event);
    while (SDL_PollEvent(&event)) handle(event);
    if (!open) break;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (!app->frame()) open = false;
    ImGui::Render();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(session.window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.106f, 0.102f, 0.141f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (options.screenshot && frame == kCaptureFrame) {
      if (auto r = write_screenshot_png(*options.screenshot, w, h); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
      }
      open = false;
    }
    SDL_GL_SwapWindow(session.window);
  }
  app.reset();
  return {};
}

}  // namespace brusk::app
