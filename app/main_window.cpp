#include "app/main_window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "app/app_window.h"
#include "app/frame_stats.h"
#include "app/widget_records.h"
#include "brusk-basics/process_flags.h"
#include "crash/machine.h"
#include "crash/panic.h"
#include "look/kit.h"
#include "look/window.h"
#include "shell/chrome.h"
#include "brusk-basics/user_folder.h"
#include "platform/desktop_scale.h"

namespace brusk::app {

StartGeometry geometry_from_work_area(const WorkArea& area) {
  StartGeometry g;
  // Displays without a physical size report no DPI: take the reference 96
  // then, so the window still fits the work area instead of overhanging it.
  const float dpi = area.dpi > 0 && std::isfinite(area.dpi) ? area.dpi : 96.0f;
  const float k = dpi / 96.0f;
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
  // The desktop's own scale first: SDL's DPI under X11 comes from the
  // monitor's millimetres, which is not what the desktop draws at. No DPI is
  // no reason to give up the work area (the geometry assumes 96).
  if (auto desktop = platform::desktop_dpi()) {
    hdpi = *desktop;
  } else if (SDL_GetDisplayDPI(index, nullptr, &hdpi, nullptr) != 0) {
    hdpi = 0;
  }
  return WorkArea{static_cast<float>(usable.x), static_cast<float>(usable.y), static_cast<float>(usable.x + usable.w),
                  static_cast<float>(usable.y + usable.h), hdpi};
}

class MainWindow final : public AppWindow {
 public:
  // `one_window`: a picture run, whose picture is this window alone.
  MainWindow(look::UiWindow& ui, bool one_window) : ui_(ui), control_(ui), one_window_(one_window) {
    if (records_ && WidgetRecordsWriter::texts_asked_for()) ui_.ctx().set_record_texts(true);
  }

  look::UiContext& ctx() override { return ui_.ctx(); }
  bool close_requested() const override { return ui_.close_requested(); }
  void cancel_close() override {
    ui_.clear_close_request();
  }
  void close(int exit_code) override { exit_code_ = exit_code; }
  void close_when(std::future<int> exit_code) override {
    pending_exit_ = std::move(exit_code);
    exit_code_ = 0;
  }
  // The exit code, once what it waits for has finished.
  int final_exit_code(int code) { return pending_exit_.valid() ? pending_exit_.get() : code; }
  void minimise() override { ui_.minimise(); }
  void unminimise() override { SDL_RestoreWindow(ui_.sdl_window()); }
  void focus() override { ui_.focus(); }
  look::Rect content_rect() const override {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return look::Rect{{0, 0}, size};
  }
  float native_pixels_per_point() const override { return ui_.pixels_per_point() / ui_.zoom(); }
  float zoom() const override { return ui_.zoom(); }
  void set_zoom(float zoom) override { ui_.set_zoom(zoom); }
  void set_inner_size(float width, float height) override {
    SDL_SetWindowSize(ui_.sdl_window(), static_cast<int>(std::lround(width * ui_.zoom())),
                      static_cast<int>(std::lround(height * ui_.zoom())));
  }
  void request_screenshot() override { ui_.capture_this_frame(); }
  std::optional<look::RgbaPicture> take_screenshot() override {
    auto shot = std::move(shot_);
    shot_.reset();
    return shot;
  }
  shell::WindowControl* window_control() override { return &control_; }
  std::span<const SDL_Event> frame_events() const override { return ui_.frame_events(); }
  std::expected<std::unique_ptr<look::UiWindow>, std::string> open_child_window(
      const look::ChildWindowOptions& options) override {
    if (one_window_) return std::unexpected(std::string("a picture run keeps to its one window"));
    return ui_.open_child(options);
  }
  std::optional<look::Rect> screen_rect() const override {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(ui_.sdl_window(), &x, &y);
    SDL_GetWindowSize(ui_.sdl_window(), &w, &h);
    if (w <= 0 || h <= 0) return std::nullopt;
    return look::Rect::from_min_size({float(x), float(y)}, {float(w), float(h)});
  }
  std::optional<ImVec2> monitor_size() const override {
    SDL_Rect r;
    const int display = SDL_GetWindowDisplayIndex(ui_.sdl_window());
    if (display < 0 || SDL_GetDisplayBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return std::nullopt;
    return ImVec2{float(r.w), float(r.h)};
  }

  // The loop: a frame whenever input arrives or a repaint is due; gives the
  // exit code.
  int run(LauncherApp& app) {
    for (;;) {
      if (!ui_.wait_for_frame(std::chrono::seconds(1))) continue;
      ImGui::SetCurrentContext(ui_.ctx().imgui());
      app.input_hook(*this);
      auto shot = ui_.frame([&](look::UiContext&) { app.update(*this); });
      if (shot) shot_ = std::move(shot);
      if (records_)
        if (const auto held = records_->write(records_frame(app)))
          ui_.ctx().request_repaint_after(records_timer(*held));
      if (frame_stats_) frame_stats_->note(ui_.frames_drawn(), ui_.frames_shown());
      app.frame_drawn(*this);
      if (exit_code_ || close_requested()) {
        if (records_) records_->write_last(records_frame(app));
        if (frame_stats_) frame_stats_->note(ui_.frames_drawn(), ui_.frames_shown(), true);
        return exit_code_.value_or(0);
      }
    }
  }

 private:
  WidgetRecordsFrame records_frame(const LauncherApp& app) {
    WidgetRecordsFrame f = window_records_frame(ui_);
    f.page = basics::shown_page();
    f.view = app.view();
    f.emoji_missing = app.missing_emoji();
    return f;
  }

  look::UiWindow& ui_;
  std::optional<WidgetRecordsWriter> records_ = WidgetRecordsWriter::from_environment();
  std::optional<FrameStatsWriter> frame_stats_ = FrameStatsWriter::from_environment();
  shell::SdlWindowControl control_;
  bool one_window_ = false;
  std::optional<look::RgbaPicture> shot_;
  std::optional<int> exit_code_;
  std::future<int> pending_exit_;
};

// Keeps the video subsystem up for the monitor queries around the window.
struct VideoUse {
  bool on = false;
  ~VideoUse() {
    if (on) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

}  // namespace

std::expected<int, std::string> open_main_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host,
                                                 Neighbours& neighbours) {
  auto failed = [](const std::string& why) { return std::unexpected(fmt::format(kFailureText, why)); };
#ifdef SDL_HINT_APP_NAME
  SDL_SetHint(SDL_HINT_APP_NAME, "Kalum Brusk Thandrels");
#endif
  // The pictures of the first frames decode, and the glyphs bake, while the
  // video system starts and the window opens. The glyphs are baked at one
  // pixel a point, as the app installs them; they can bake on a worker only
  // while no toolkit context exists anywhere in the program (the window
  // makes the first one).
  look::decode_look_kit_ahead();
  std::future<look::BakedFonts> glyphs;
  if (!ImGui::GetCurrentContext()) {
    try {
      glyphs = std::async(std::launch::async, [] { return look::bake_fonts(1.0f); });
    } catch (const std::system_error&) {
      // No thread to spare: the app bakes them itself.
    }
  }
  VideoUse video;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failed(SDL_GetError());
  video.on = true;

  const std::optional<WorkArea> area = options.screenshot ? std::nullopt : primary_work_area();
  const WindowPlan plan = plan_window(options, area);
  // The window's pixels per point: the monitor's DPI over 96, times the
  // scale that fits the design on a small screen.
  float k = 1.0f;
  if (plan.geometry.computed && area && area->dpi > 0 && std::isfinite(area->dpi)) k = area->dpi / 96.0f;
  const float scale = plan.geometry.computed ? plan.geometry.scale : 1.0f;

  look::WindowOptions wo;
  wo.title = fmt::format("Kalum Brusk Thandrels Launcher {}", basics::kLauncherVersion);
  wo.width = static_cast<int>(std::lround(plan.width / scale));
  wo.height = static_cast<int>(std::lround(plan.height / scale));
  wo.zoom = k * scale;
  // The shell draws the window's own caption and edges.
  wo.borderless = true;
  wo.paced = !options.screenshot;
  wo.draw_captured_frames_only = options.screenshot.has_value();
  if (!plan.centred) {
    wo.x = static_cast<int>(std::lround(plan.x * k));
    wo.y = static_cast<int>(std::lround(plan.y * k));
  }
  if (glyphs.valid()) wo.take_fonts = [&glyphs] { return glyphs.get(); };
  const auto icon = look::program_icon();
  if (icon) wo.icon = &*icon;
  auto opened = look::UiWindow::open(wo);
  if (!opened) return failed(opened.error());
  look::UiWindow& ui = **opened;
  // Crash reports name the display adapter by the renderer this context got.
  {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    crash::set_gpu_renderer(renderer != nullptr ? renderer : "", version != nullptr ? version : "");
  }
  // From here on a fatal signal leaves a crash record too (with the GPU).
  crash::prepare_fatal_signal_record_ahead();
  // A picture is taken at exactly the size asked for, even a small one.
  if (!options.screenshot) {
    SDL_SetWindowMinimumSize(ui.sdl_window(), static_cast<int>(std::lround(plan.min_width * k)),
                             static_cast<int>(std::lround(plan.min_height * k)));
  }

  MainWindow window(ui, options.screenshot.has_value());
  ImGui::SetCurrentContext(ui.ctx().imgui());
  std::unique_ptr<LauncherApp> app = neighbours.new_app(window, options, plan.geometry, std::move(pass_host));
  const int code = window.run(*app);
  // The app and the window are taken down while the screenshot is written.
  app.reset();
  if (options.screenshot) {
    // A picture's run ends the program once the file is written (see
    // run_launcher): the window, the driver and the video system are left
    // for the exit to take down, which it does at once, where closing them
    // one by one costs more than the frame the window drew.
    (void)opened->release();
    video.on = false;
  } else {
    opened->reset();
  }
  return window.final_exit_code(code);
}

}  // namespace brusk::app
