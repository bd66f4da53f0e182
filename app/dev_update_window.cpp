#include "app/dev_update_window.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "platform/desktop_scale.h"
#include "shell/chrome.h"
#include "shell/ui_util.h"

namespace brusk::app {

using look::Color32;
using look::FontId;
using look::Rect;
namespace palette = look::palette;

namespace {

float clamp_unit(float f) { return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f); }

constexpr float kCardInset = 3;
constexpr float kMarginX = 24, kMarginY = 22;
constexpr float kTrackHeight = 20;
constexpr float kButtonHeight = 26;
// Long error texts step down to smaller sizes so they are shown whole.
constexpr float kErrorSizes[] = {14, 13, 12, 10};

// The window's pixels per point: the desktop's DPI (else the first
// display's) over 96.
float display_zoom() {
  float hdpi = 0;
  if (auto desktop = platform::desktop_dpi()) {
    hdpi = *desktop;
  } else if (SDL_GetDisplayDPI(0, nullptr, &hdpi, nullptr) != 0) {
    return 1.0f;
  }
  if (!std::isfinite(hdpi) || !(hdpi > 0)) return 1.0f;
  return std::clamp(hdpi / 96.0f, 0.5f, 4.0f);
}

void paint_error(look::Painter& painter, Rect area, std::string_view text) {
  look::UiContext& ctx = painter.ctx();
  std::vector<std::string> lines;
  float line_height = 0;
  FontId font;
  for (float size : kErrorSizes) {
    font = FontId::proportional(size);
    lines = shell::wrap_text(ctx, text, font, area.width());
    line_height = look::layout_text(ctx, "Ag", font, palette::kAlarmRed)->size.y;
    if (static_cast<float>(lines.size()) * line_height <= area.height()) break;
  }
  look::Painter clipped = painter.with_clip_rect(area);
  float y = area.min.y;
  for (const std::string& line : lines) {
    clipped.text({area.min.x, y}, line, font, palette::kAlarmRed);
    y += line_height;
  }
}

}  // namespace

int dev_update_percent(float fraction) {
  if (std::isnan(fraction)) return 0;
  return static_cast<int>(std::clamp(100.0f * fraction, 0.0f, 255.0f));
}

DevUpdateBody dev_update_body(std::string_view status, float fraction, const std::optional<std::string>& error) {
  DevUpdateBody body;
  body.fill = clamp_unit(fraction);
  if (error) {
    body.heading = "Launcher update paused";
    body.line = *error;
    body.paused = true;
  } else {
    body.heading = "Updating launcher";
    body.line = fmt::format("{} - {}%", status, dev_update_percent(fraction));
  }
  return body;
}

Rect progress_fill_rect(Rect track, float fraction) {
  const Rect inner = track.shrink(6);
  const float width = std::max(inner.width(), 0.0f) * clamp_unit(fraction);
  return {inner.min, {inner.min.x + width, inner.max.y}};
}

DevUpdateBodyInput dev_update_window_body(look::Area& ui, const look::LookKit& kit, Rect window,
                                          const DevUpdateBody& body) {
  DevUpdateBodyInput input;
  look::UiContext& ctx = ui.ctx();
  look::Painter painter = ui.painter();
  const Rect card = window.shrink(kCardInset);
  look::paint_ornate_frame(kit, painter, card, 1);

  // The window has no system frame: a drag anywhere on the card moves it.
  // Sensed first, so the Close button drawn over it keeps its clicks.
  const look::Response drag =
      shell::sense_rect(ui, card, ImGui::GetID("dev-update-card"), look::Sense::ClickAndDrag, true);
  input.start_move = drag.pressed && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f);

  const Rect content{{card.min.x + kMarginX, card.min.y + kMarginY}, {card.max.x - kMarginX, card.max.y - kMarginY}};
  const Rect heading = painter.text(content.min, body.heading, FontId::proportional(20), palette::kGold);
  const float below_heading = heading.max.y + 8;

  if (!body.paused) {
    const Rect line =
        painter.text({content.min.x, below_heading}, body.line, FontId::proportional(14), palette::kParchment);
    const Rect track = Rect::from_min_size({content.min.x, line.max.y + 10}, {content.width(), kTrackHeight});
    for (const look::Shape& shape : look::dark_panel_shape(kit, track, look::kDimGold)) painter.add(shape);
    const Rect fill = progress_fill_rect(track, body.fill);
    if (fill.is_positive()) {
      painter.mesh(
          look::gradient_rect_mesh(kit.white, fill, Color32::rgb(255, 224, 138), Color32::rgb(217, 165, 49)));
    }
  } else {
    // Close sits at the bottom right; the error takes the room beside and
    // above it.
    // text_button's width: its label, padding 8 on each side and 7 more.
    const float button_width = look::layout_text(ctx, "Close", FontId::proportional(12), palette::kGold)->size.x + 23;
    ImGui::SetCursorScreenPos({content.max.x - button_width, content.max.y - kButtonHeight});
    input.close = look::text_button(ui, kit, "Close").clicked;
    paint_error(painter, Rect{{content.min.x, below_heading}, {content.max.x - button_width - 16, content.max.y}},
                body.line);
  }

  // The frame once more over the content, so nothing covers its metal.
  if (kit.wrought_metal) {
    painter.mesh(look::nine_slice_mesh(kit.wrought_metal, card, look::frame_slices(1), Color32::rgb(255, 255, 255)));
  }
  return input;
}

UpdatingLauncherWindow::UpdatingLauncherWindow(update::DevUpdateApp& app, std::unique_ptr<look::UiWindow> ui)
    : app_(app), ui_(std::move(ui)), mover_(std::make_unique<shell::SdlWindowControl>(*ui_)) {
  look::UiContext& ctx = ui_->ctx();
  ImGui::SetCurrentContext(ctx.imgui());
  look::install_fonts(ctx, ui_->pixels_per_point());
  kit_ = look::load_look_kit(ctx);
  shown_ = dev_update_body(app_.status, app_.fraction, app_.error);
  // Every message of the worker wakes the sleeping window.
  app_.set_repaint([signal = ctx.repaint_handle()] { signal->request(); });
  app_.start();
}

UpdatingLauncherWindow::~UpdatingLauncherWindow() { app_.set_repaint(nullptr); }

std::expected<std::unique_ptr<UpdatingLauncherWindow>, std::string> UpdatingLauncherWindow::open(
    update::DevUpdateApp& app) {
#ifdef SDL_HINT_APP_NAME
  SDL_SetHint(SDL_HINT_APP_NAME, std::string(kDevUpdateTitle).c_str());
#endif
  // The display's scale is read before the window exists.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return std::unexpected(fmt::format("the video system did not start: {}", SDL_GetError()));
  }
  look::WindowOptions options;
  options.title = std::string(kDevUpdateTitle);
  options.width = static_cast<int>(kDevUpdateWidth);
  options.height = static_cast<int>(kDevUpdateHeight);
  options.zoom = display_zoom();
  options.resizable = false;
  options.borderless = true;
  const auto icon = look::program_icon();
  if (icon) options.icon = &*icon;
  auto opened = look::UiWindow::open(options);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);  // the window holds its own use
  if (!opened) return std::unexpected(opened.error());
  return std::unique_ptr<UpdatingLauncherWindow>(new UpdatingLauncherWindow(app, std::move(*opened)));
}

bool UpdatingLauncherWindow::closing() const { return closing_ || ui_->close_requested(); }

std::optional<look::RgbaPicture> UpdatingLauncherWindow::draw(bool capture) {
  // A move in progress follows the pointer every frame until the button is up.
  if (mover_->follow_pointer()) ui_->ctx().request_repaint_after(std::chrono::milliseconds(16));
  return ui_->frame(
      [&](look::UiContext& ctx) {
        // Drained inside the frame: a message that arrives after this asks
        // for the next frame, never one already under way.
        if (app_.update()) {
          shown_ = dev_update_body(app_.status, app_.fraction, app_.error);
        } else {
          closing_ = true;  // done: the window goes at once, its last frame as it was
        }
        look::Area area(ctx);
        const DevUpdateBodyInput input =
            dev_update_window_body(area, kit_, Rect{{0, 0}, ImGui::GetIO().DisplaySize}, shown_);
        if (input.close) closing_ = true;
        if (input.start_move && !mover_->following()) {
          mover_->begin_move();
          ctx.request_repaint();
        }
      },
      capture);
}

bool UpdatingLauncherWindow::step(std::chrono::milliseconds longest) {
  if (closing()) return false;
  if (ui_->wait_for_frame(longest)) draw();
  return !closing();
}

bool run_dev_update_window(update::DevUpdateApp& app) {
  auto window = UpdatingLauncherWindow::open(app);
  if (!window) {
    std::fprintf(stderr, "The launcher update window could not open: %s\n", window.error().c_str());
    std::fflush(stderr);
    return false;
  }
  while ((*window)->step()) {
  }
  return true;
}

}  // namespace brusk::app
