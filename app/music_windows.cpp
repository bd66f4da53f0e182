#include "app/music_windows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/see_through.h"
#include "assets/embedded.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/widgets.h"
#include "shell/chrome.h"
#include "shell/ui_util.h"

namespace brusk::app {

namespace palette = look::palette;
using look::Color32;
using look::FontId;
using look::Rect;
using music::MusicPlayer;

// ---------------------------------------------------------------- shared

void load_music_icons(look::UiContext& ctx, MusicArt& art) {
  if (art.loaded) return;
  art.loaded = true;
  const std::pair<const char*, look::Texture*> icons[] = {
      {"play", &art.play},   {"music", &art.music}, {"volume", &art.volume},
      {"mute", &art.mute},   {"close", &art.close}, {"pause", &art.pause},
      {"next", &art.next},   {"previous", &art.previous}, {"favourite", &art.favourite}};
  for (auto [name, slot] : icons) {
    auto bytes = assets::find(fmt::format("music/icons/{}.png", name));
    if (!bytes) continue;
    *slot = look::texture_from_png(ctx, fmt::format("music-control-{}", name), *bytes);
  }
}

look::Response music_kit_button(look::Area& ui, const look::LookKit& kit, std::string_view label, std::string_view name,
                                const look::Texture& icon, bool selected, std::string_view tooltip) {
  const std::string full = label.empty() ? fmt::format("##music-{}", name) : std::string(label);
  look::Response r = look::kit_button(ui, kit, full, icon, 16, FontId::proportional(12), 26, 8, 7, selected, false, true);
  if (label.empty()) {
    ui.ctx().record_widget({r.id, look::WidgetRole::Button, std::string(name), r.rect, r.enabled, selected, r.hovered,
                            r.clicked, 0});
  }
  shell::hover_text(r, tooltip);
  return r;
}

std::optional<float> music_bar(look::Area& ui, const look::LookKit& kit, float width, float value, bool enabled,
                               std::string_view hover, std::string_view label) {
  look::UiContext& ctx = ui.ctx();
  const ImGuiID id = ui.make_id(fmt::format("music-bar-{}", label));
  look::Response r = ui.allocate({width, 14}, enabled ? look::Sense::ClickAndDrag : look::Sense::Hover, id);
  const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  ctx.record_widget({id, look::WidgetRole::Slider, std::string(label), r.rect, enabled, false, r.hovered, r.clicked, v});
  look::Painter p = ui.painter();
  for (const auto& s : look::dark_panel_shape(kit, r.rect, look::kDimGold)) p.add(s);
  const float left = r.rect.min.x + 4, right = r.rect.max.x - 4, track = right - left;
  if (v > 0) {
    p.mesh(look::gradient_rect_mesh(kit.white, {{left, r.rect.min.y + 4}, {left + track * v, r.rect.max.y - 4}},
                                    palette::kGold, palette::kBronze));
  }
  const bool active = r.hovered || r.pressed;
  if (enabled) {
    const float grow = active ? 2.0f : 0.0f;
    const Rect knob = Rect::from_center_size({left + track * v, r.rect.center().y}, {6 + grow, r.rect.height() + 6 + grow});
    p.rect_filled(knob, 1, palette::kGold);
    p.rect_stroke(knob, 1, 1, Color32::rgb(0, 0, 0));
    if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  shell::hover_text(r, hover);
  if (enabled && r.pressed) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    if (ImGui::IsMousePosValid(&m)) return std::clamp((m.x - left) / std::max(track, 1.0f), 0.0f, 1.0f);
  }
  return std::nullopt;
}

double current_length(const MusicPlayer& p) {
  if (!p.current_track || *p.current_track >= p.tracks.size()) return 0;
  return music::usable_length(p.tracks[*p.current_track].seconds);
}

std::string position_hover_text(const MusicPlayer& p) {
  std::string title = "No song playing";
  if (p.current_track && *p.current_track < p.tracks.size()) title = p.tracks[*p.current_track].title;
  return fmt::format("{}\n{} / {} \u2014 click or drag to jump.", title, music::clock_text(music::song_position(p)),
                     music::clock_text(current_length(p)));
}

namespace {

look::Texture or_emoji(MusicArt& art, look::UiContext& ctx, const look::Texture& icon, std::string_view code) {
  if (icon) return icon;
  return look::emoji_picture(art.emoji, ctx, code);
}

// The frame of the player and library cards: the ornate card, and the
// rectangle inside its border.
Rect card_content(Rect w) {
  const float s = (14.0f / 41.0f) * std::min({1.0f, w.width() / 85.02439f, w.height() / 86.04878f});
  return {{w.min.x + 26 * 0.55f * s + 6, w.min.y + 41 * 0.8f * s + 6},
          {w.max.x - 26 * 0.55f * s - 6, w.max.y - 35 * 0.7f * s - 6}};
}

void paint_card_border(const look::LookKit& kit, look::UiContext& ctx, Rect w) {
  if (!kit.wrought_metal) return;
  look::Painter over(ctx, ImGui::GetWindowDrawList(), w.expand(2, 2));
  over.mesh(look::nine_slice_mesh(kit.wrought_metal, w, look::frame_slices(0), Color32::rgb(255, 255, 255)));
}

bool escape_over(Rect w) {
  return w.contains(ImGui::GetIO().MousePos) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) &&
         !ImGui::GetIO().WantTextInput;
}

ImVec2 clamp_into(Rect page, ImVec2 at, ImVec2 size) {
  return {std::clamp(at.x, page.min.x, std::max(page.min.x, page.max.x - size.x)),
          std::clamp(at.y, page.min.y, std::max(page.min.y, page.max.y - size.y))};
}

// A window over the pages exactly as big as what it holds (no margin that
// would take the pointer from what lies beside it), in front of the pages.
class MusicArea {
 public:
  // Out of the front while a pop-up covers the launcher.
  MusicArea(std::string_view id, ImVec2 top_left, bool in_front) {
    ImGui::SetNextWindowPos(top_left);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    const std::string name(id);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar(2);
    if (in_front) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  }
  ~MusicArea() {
    ImGui::End();
  }
  MusicArea(const MusicArea&) = delete;
  MusicArea& operator=(const MusicArea&) = delete;
};

}  // namespace

// ---------------------------------------------------------------- the button

void draw_music_button(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art) {
  look::UiContext& ctx = ui.ctx();
  load_music_icons(ctx, art);
  const char* tip = p.player_open ? "Music player: minimise it into this button. Music keeps playing."
                                  : "Music player: open it.";
  const ImGuiID id = ui.make_id("music-top-bar-button");
  look::Response r = ui.allocate({34, 30}, look::Sense::Click, id);
  ctx.record_widget({id, look::WidgetRole::Button, tip, r.rect, true, p.player_open, r.hovered, r.clicked, 0});
  const bool hot = r.hovered || r.has_focus;
  look::Painter painter = ui.painter();
  look::paint_button_plate(kit, painter, r.rect, p.player_open, hot, r.pressed);
  const Rect in = r.rect.shrink(6);
  if (art.music) {
    const float side = std::min(in.width(), in.height());
    painter.image(art.music, Rect::from_center_size(in.center(), {side, side}), {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  } else {
    const Color32 c = hot ? palette::kParchment : palette::kGold;
    const float s = std::min(in.width(), in.height()) / 2;
    const ImVec2 m = in.center();
    painter.line_segment({m.x - 0.55f * s, m.y - 0.6f * s}, {m.x - 0.55f * s, m.y + 0.55f * s}, 2, c);
    painter.line_segment({m.x + 0.65f * s, m.y - 0.85f * s}, {m.x + 0.65f * s, m.y + 0.3f * s}, 2, c);
    painter.line_segment({m.x - 0.55f * s, m.y - 0.6f * s}, {m.x + 0.65f * s, m.y - 0.85f * s}, 3, c);
    painter.circle_filled({m.x - 0.83f * s, m.y + 0.55f * s}, 0.32f * s, c);
    painter.circle_filled({m.x + 0.37f * s, m.y + 0.3f * s}, 0.32f * s, c);
  }
  shell::hover_text(r, tip);
  if (r.clicked) {
    p.player_open = !p.player_open;
    p.player_focus = p.player_open;
  }
}

// ---------------------------------------------------------------- the player card

void player_card(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, bool& close,
                 float& needed_height) {
  look::UiContext& ctx = ui.ctx();
  const Rect W{ImGui::GetCursorScreenPos(), {ImGui::GetCursorScreenPos().x + p.player_width,
                                              ImGui::GetCursorScreenPos().y + p.player_height}};
  {
    look::Painter painter(ctx, ImGui::GetWindowDrawList(), W.expand(2, 2));
    look::paint_ornate_frame(kit, painter, W, 0);
  }
  const Rect C = card_content(W);
  ImGui::SetCursorScreenPos(C.min);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4, 8});
  ImGui::BeginGroup();
  // Title row.
  {
    const float top = ImGui::GetCursorScreenPos().y;
    auto title = look::layout_text(ctx, "Music", FontId::proportional(20), palette::kGold);
    ImGui::SetCursorScreenPos({C.min.x, top + (28 - title->size.y) / 2});
    shell::label(ui, "Music", FontId::proportional(20), palette::kGold);
    ImGui::SetCursorScreenPos({C.max.x - 39, top + 1});
    if (music_kit_button(ui, kit, "", "Minimise the music player",
                         or_emoji(art, ctx, art.close, "274c"), false,
                         "Minimise the music player into the top bar's music button. Music keeps playing.")
            .clicked)
      close = true;
    ImGui::SetCursorScreenPos({C.min.x, top + 28 + 8});
  }
  // Transport row.
  {
    const bool showing_pause = p.playing && !p.paused;
    const auto r = showing_pause
                       ? music_kit_button(ui, kit, "", "Pause", or_emoji(art, ctx, art.pause, "23f8"), false, "Pause")
                       : music_kit_button(ui, kit, "", "Play", or_emoji(art, ctx, art.play, "25b6"), false, "Play");
    if (r.clicked) {
      if (p.party) {
        music::together_toggle_pause(p);
      } else {
        music::play_or_pause(p);
      }
    }
    ImGui::SameLine();
    if (music_kit_button(ui, kit, "", "Next song", or_emoji(art, ctx, art.next, "23ed"), false,
                         "Skip to the next song.")
            .clicked) {
      if (!p.music_on()) music::play_or_pause(p);
      music::step_song(p, 1);
    }
    ImGui::SameLine();
    const double L = current_length(p);
    const double P = music::song_position(p);
    const float avail = std::max(40.0f, C.max.x - ImGui::GetCursorScreenPos().x);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 6);
    if (auto f = music_bar(ui, kit, avail, L > 0 ? float(P / L) : 0.0f, L > 0 && p.playing, position_hover_text(p),
                           "Song position")) {
      if (p.party) {
        music::together_seek(p, L * *f);
      } else {
        music::seek_song(p, L * *f);
      }
    }
  }
  // Volume row.
  {
    const float top = ImGui::GetCursorScreenPos().y;
    ImGui::SetCursorScreenPos({C.min.x, top + 5});
    shell::label(ui, "Volume", FontId::proportional(14), palette::kParchment);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x + 4, top + 6});
    const float width = std::max(C.width() - 200, 60.0f);
    if (auto v = music_bar(ui, kit, width, p.shown_volume(), true, "Volume: click or drag the knob.", "Volume"))
      music::set_music_volume(p, *v);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x + 4, top});
    if (p.muted) {
      if (music_kit_button(ui, kit, "Unmute", "Unmute", or_emoji(art, ctx, art.mute, "1f507"), true,
                           "Muted: the launcher's music is silent. Click to hear it again.")
              .clicked)
        music::set_music_muted(p, false);
    } else if (music_kit_button(ui, kit, "Mute", "Mute", or_emoji(art, ctx, art.volume, "1f50a"), false,
                                "Mute the launcher's music (the song keeps going, silently).")
                   .clicked) {
      music::set_music_muted(p, true);
    }
    ImGui::SameLine();
    if (music_kit_button(ui, kit, "Library", "Library", or_emoji(art, ctx, art.music, "1f3b6"), p.library_open,
                         "Music library: every song, your playlists, categories and Listen Together.")
            .clicked) {
      if (!p.party) p.library_open = true;
      p.window_focus = true;
    }
  }
  ImGui::EndGroup();
  ImGui::PopStyleVar();
  const float rows_bottom = ImGui::GetItemRectMax().y;
  paint_card_border(kit, ctx, W);
  if (W.contains(ImGui::GetIO().MousePos)) {
    for (int b = 0; b < 3; ++b)
      if (ImGui::IsMouseReleased(b) && p.volume) {
        music::save_music_settings(p);
        break;
      }
  }
  needed_height = std::ceil((W.max.y - C.max.y) + (rows_bottom - W.min.y) + 6);
}

// ---------------------------------------------------------------- the windows

MusicWindows::MusicWindows() = default;
MusicWindows::~MusicWindows() = default;
MusicWindows::MusicWindows(MusicWindows&&) noexcept = default;
MusicWindows& MusicWindows::operator=(MusicWindows&&) noexcept = default;

music::Point place_player_window(const std::optional<music::Point>& last, const std::optional<Rect>& main_on_screen,
                                 const std::optional<ImVec2>& monitor, ImVec2 size, float gap) {
  if (last) return *last;
  if (main_on_screen) {
    const ImVec2 c = main_on_screen->center();
    float x = c.x - size.x / 2, y = main_on_screen->min.y - size.y - gap;
    if (monitor && monitor->x > 0 && monitor->y > 0) {
      // The monitor cell that holds the main window's centre.
      const float L = std::floor(c.x / monitor->x) * monitor->x, T = std::floor(c.y / monitor->y) * monitor->y;
      x = std::clamp(x, L, std::max(L, L + monitor->x - size.x));
      y = std::max(y, T);
    }
    return {x, y};
  }
  const float width = monitor && monitor->x > 0 ? monitor->x : size.x;
  return {std::max((width - size.x) / 2, 0.0f), gap};
}

Rect in_window_player_rect(Rect page, ImVec2 size, const std::optional<music::Point>& dragged_to) {
  // The foot of the pages, at the left: the top bar and the pages' headings
  // stay clear above it.
  ImVec2 at{page.min.x + kInWindowMargin, page.max.y - size.y - kInWindowMargin};
  if (dragged_to) at = {dragged_to->first, dragged_to->second};
  at.x = std::clamp(at.x, page.min.x, std::max(page.min.x, page.max.x - size.x));
  at.y = std::clamp(at.y, page.min.y, std::max(page.min.y, page.max.y - size.y));
  return Rect::from_min_size(at, size);
}

namespace {

// Drags a framed card by `strip`; gives whether it moved.
bool drag_window(look::Area& ui, Rect strip, std::string_view id, std::optional<music::Point>& pos, Rect page,
                 ImVec2 size, bool background) {
  const look::Response drag = shell::sense_rect(ui, strip, ui.make_id(id), look::Sense::ClickAndDrag, background);
  if (drag.pressed && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0)) {
    const ImVec2 d = ImGui::GetIO().MouseDelta;
    const ImVec2 cur = pos ? ImVec2{pos->first, pos->second} : strip.min;
    const ImVec2 moved = clamp_into(page, {cur.x + d.x, cur.y + d.y}, size);
    pos = music::Point{moved.x, moved.y};
    return true;
  }
  return false;
}

// The library card: the card frame around a scrolling body that holds the
// library's content.
void library_card(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, Rect W,
                  std::string_view id) {
  look::UiContext& ctx = ui.ctx();
  {
    look::Painter painter(ctx, ImGui::GetWindowDrawList(), W.expand(2, 2));
    look::paint_ornate_frame(kit, painter, W, 0);
  }
  const Rect C = card_content(W);
  {
    shell::ChildRegion scroll(fmt::format("{}-body", id), C, true);
    look::Area body(ctx);
    music_library(body, kit, p, art);
  }
  paint_card_border(kit, ctx, W);
}

// The Listen Together window's content: the same card around the party's body.
void party_card(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, Rect W, std::string_view id) {
  look::UiContext& ctx = ui.ctx();
  {
    look::Painter painter(ctx, ImGui::GetWindowDrawList(), W.expand(2, 2));
    look::paint_ornate_frame(kit, painter, W, 0);
  }
  const Rect C = card_content(W);
  {
    shell::ChildRegion scroll(fmt::format("{}-body", id), C, true);
    look::Area body(ctx);
    listen_together_window(body, kit, p, art);
  }
  paint_card_border(kit, ctx, W);
}

// ---- inside the main window, where the platform gives no further window

void in_window_player(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, Rect page,
                      bool in_front, std::optional<music::Point>& dragged_to) {
  look::UiContext& ctx = ui.ctx();
  const ImVec2 size{p.player_width, p.player_height};
  const Rect W = in_window_player_rect(page, size, dragged_to);
  p.player_focus = false;  // the card stands in front of the pages anyway
  bool close = false;
  float needed = p.player_height;
  {
    MusicArea area("music-player-window", W.min, in_front);
    // The card's own background moves it; controls on it win.
    std::optional<music::Point> at = music::Point{W.min.x, W.min.y};
    if (drag_window(ui, W, "music-player-drag", at, page, size, true)) dragged_to = at;
    if (escape_over(W)) close = true;
    if (!close) {
      ImGui::SetCursorScreenPos(W.min);
      player_card(ui, kit, p, art, close, needed);
    }
    ctx.request_repaint_after(std::chrono::milliseconds(250));
  }
  if (!close && std::abs(needed - p.player_height) > 1) {
    p.player_height = needed;
    ctx.request_repaint();
  }
  if (close) p.player_open = false;
}

// A framed card over the pages with a title strip that moves it.
void in_window_card(look::Area& ui, std::string_view id, std::optional<music::Point>& pos,
                    ImVec2 wanted, ImVec2 least, Rect page, bool in_front,
                    const std::function<void(look::Area&, Rect window, Rect content)>& card) {
  look::UiContext& ctx = ui.ctx();
  const ImVec2 size{std::max(std::min(wanted.x, page.width()), std::min(least.x, page.width())),
                    std::max(std::min(wanted.y, page.height()), std::min(least.y, page.height()))};
  if (!pos) {
    const ImVec2 c = page.center();
    pos = music::Point{c.x - size.x / 2, c.y - size.y / 2};
  }
  const ImVec2 at = clamp_into(page, {pos->first, pos->second}, size);
  pos = music::Point{at.x, at.y};
  MusicArea area(id, at, in_front);
  const Rect W = Rect::from_min_size(at, size);
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy(size);
  const Rect C = card_content(W);
  // The strip along the top border moves the card.
  drag_window(ui, {{W.min.x, W.min.y}, {W.max.x, C.min.y}}, fmt::format("{}-drag", id), pos, page, size, false);
  ImGui::SetCursorScreenPos(at);
  card(ui, W, C);
  ctx.request_repaint_after(std::chrono::milliseconds(250));
}

void in_window_music(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, Rect page,
                     bool in_front, MusicWindows& w) {
  // The player first: the library or party card, opened from it, stands in
  // front.
  if (p.player_open) in_window_player(ui, kit, p, art, page, in_front, w.player_card_at);
  if (p.party) {
    p.focus_party_window = false;
    p.window_focus = false;
    in_window_card(ui, "music-party-window", p.party_pos, {kPartyWidth, kPartyHeight},
                   {kPartyLeastWidth, kPartyLeastHeight}, page, in_front,
                   [&](look::Area& area, Rect W, Rect) { party_card(area, kit, p, art, W, "music-party-window"); });
  } else if (p.library_open) {
    p.window_focus = false;
    bool close = false;
    in_window_card(ui, "music-library-window", p.library_pos, {kLibraryWidth, kLibraryHeight},
                   {kLibraryLeastWidth, kLibraryLeastHeight}, page, in_front, [&](look::Area& area, Rect W, Rect C) {
                     if (escape_over(C)) {
                       close = true;
                       return;
                     }
                     library_card(area, kit, p, art, W, "music-library-window");
                   });
    if (close) p.library_open = false;
  }
}

// ---- native windows

// The window's whole inside, in points.
Rect whole(look::UiContext&) { return Rect{{0, 0}, ImGui::GetIO().DisplaySize}; }

bool escape_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) && !ImGui::GetIO().WantTextInput;
}

// Leaves the minimised state, then takes the keyboard.
void bring_forward(look::UiWindow& w) {
  SDL_RestoreWindow(w.sdl_window());
  SDL_RaiseWindow(w.sdl_window());
}

// A resizable window's size: as wanted, but never over the monitor.
ImVec2 clamped_to_monitor(ImVec2 wanted, const std::optional<ImVec2>& monitor, float zoom) {
  if (!monitor || zoom <= 0) return wanted;
  return {std::min(wanted.x, monitor->x / zoom), std::min(wanted.y, monitor->y / zoom)};
}

look::ChildWindowOptions library_options(std::string_view title, ImVec2 wanted, ImVec2 least, AppWindow& window) {
  const ImVec2 size = clamped_to_monitor(wanted, window.monitor_size(), window.zoom());
  look::ChildWindowOptions o;
  o.title = std::string(title);
  o.width = int(std::lround(size.x));
  o.height = int(std::lround(size.y));
  o.min_width = int(std::lround(std::min(least.x, size.x)));
  o.min_height = int(std::lround(std::min(least.y, size.y)));
  o.resizable = true;
  return o;
}

// Gives false when the platform gave no window (the caller draws the
// music inside the main window from then on).
bool native_player(const look::LookKit& kit, MusicPlayer& p, MusicArt& art, MusicWindows& w, AppWindow& window) {
  if (!p.player_open) {
    w.player_mover.reset();
    w.player.reset();
    p.blur_applied = false;
    return true;
  }
  const float zoom = window.zoom() > 0 ? window.zoom() : 1.0f;
  if (!p.player_placed_pos) {
    p.player_placed_pos = place_player_window(p.player_last_pos, window.screen_rect(), window.monitor_size(),
                                              {p.player_width * zoom, p.player_height * zoom}, 8 * zoom);
  }
  // Decoded once; a picture that does not decode is tried again next frame.
  if (!w.player_icon) w.player_icon = look::program_icon();
  const bool focus = std::exchange(p.player_focus, false);
  if (!w.player) {
    look::ChildWindowOptions o;
    o.title = std::string(kPlayerWindowTitle);
    o.width = int(std::lround(p.player_width));
    o.height = int(std::lround(p.player_height));
    o.x = int(std::lround(p.player_placed_pos->first));
    o.y = int(std::lround(p.player_placed_pos->second));
    o.borderless = true;
    o.see_through = true;
    if (w.player_icon) o.icon = &*w.player_icon;
    auto opened = window.open_child_window(o);
    if (!opened) {
      w.refusal = opened.error();
      return false;
    }
    w.player = std::move(*opened);
    w.player_mover = std::make_unique<shell::SdlWindowControl>(*w.player);
    w.player_height_shown = p.player_height;
  } else if (std::abs(w.player_height_shown - p.player_height) > 0.5f) {
    // The height the card asked for in the last frame.
    SDL_SetWindowSize(w.player->sdl_window(), int(std::lround(p.player_width * zoom)),
                      int(std::lround(p.player_height * zoom)));
    w.player_height_shown = p.player_height;
    w.player->ctx().request_repaint();
  }
  if (focus) bring_forward(*w.player);
  // A move under way follows the pointer until the button is let go.
  if (w.player_mover->follow_pointer()) w.player->ctx().request_repaint_after(std::chrono::milliseconds(16));
  bool close = false, start_move = false;
  float needed = p.player_height;
  // The see-through step, tried every frame until it is done.
  if (!p.blur_applied) p.blur_applied = make_see_through(kPlayerWindowTitle);
  // Drawn only when it has something new to show (input, or its quarter
  // second), so an idle launcher stays idle with the player open.
  if (!w.player->wants_frame()) return true;
  w.drawn_now.push_back(w.player.get());
  w.player->frame([&](look::UiContext& ctx) {
    if (w.player->close_requested() || escape_pressed()) {
      close = true;
      return;
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(w.player->sdl_window(), &x, &y);
    p.player_last_pos = music::Point{float(x), float(y)};
    look::Area ui(ctx);
    const Rect W = whole(ctx);
    // The card's own background moves the window; its controls, drawn
    // after, keep their clicks.
    const look::Response drag =
        shell::sense_rect(ui, W, ui.make_id("music-player-move"), look::Sense::ClickAndDrag, true);
    start_move = drag.pressed && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f);
    ImGui::SetCursorScreenPos(W.min);
    player_card(ui, kit, p, art, close, needed);
    ctx.request_repaint_after(std::chrono::milliseconds(250));
  });
  w.player->clear_close_request();
  if (start_move && !w.player_mover->following()) {
    w.player_mover->begin_move();
    w.player->ctx().request_repaint();
  }
  if (!close && std::abs(needed - p.player_height) > 1) {
    p.player_height = needed;
    w.player->ctx().request_repaint();
  }
  if (close) {
    p.player_open = false;
    p.player_placed_pos.reset();
    p.blur_applied = false;
    w.player_mover.reset();
    w.player.reset();
  }
  return true;
}

bool native_party(const look::LookKit& kit, MusicPlayer& p, MusicArt& art, MusicWindows& w, AppWindow& window) {
  if (!p.party) {
    w.party.reset();
    return true;
  }
  bool focus = false;
  if (p.focus_party_window) {
    p.focus_party_window = false;
    focus = true;
  } else {
    focus = std::exchange(p.window_focus, false);
  }
  if (!w.party) {
    auto opened = window.open_child_window(library_options(kPartyWindowTitle, {kPartyWidth, kPartyHeight},
                                                           {kPartyLeastWidth, kPartyLeastHeight}, window));
    if (!opened) {
      w.refusal = opened.error();
      return false;
    }
    w.party = std::move(*opened);
  }
  if (focus) bring_forward(*w.party);
  if (!w.party->wants_frame()) return true;
  w.drawn_now.push_back(w.party.get());
  w.party->frame([&](look::UiContext& ctx) {
    // Closing the window asks to leave; it stays while the party lasts.
    if (w.party->close_requested()) p.outbox.push_back(protocol::LeaveTogetherParty{});
    look::Area ui(ctx);
    party_card(ui, kit, p, art, whole(ctx), "music-party-window");
    // The party's news (listeners, the song, its place) shows within a
    // quarter second, as the player's does.
    ctx.request_repaint_after(std::chrono::milliseconds(250));
  });
  w.party->clear_close_request();
  return true;
}

bool native_library(const look::LookKit& kit, MusicPlayer& p, MusicArt& art, MusicWindows& w, AppWindow& window) {
  if (p.party || !p.library_open) {
    w.library.reset();
    return true;
  }
  const bool focus = std::exchange(p.window_focus, false);
  if (!w.library) {
    auto opened = window.open_child_window(library_options(kLibraryWindowTitle, {kLibraryWidth, kLibraryHeight},
                                                           {kLibraryLeastWidth, kLibraryLeastHeight}, window));
    if (!opened) {
      w.refusal = opened.error();
      return false;
    }
    w.library = std::move(*opened);
  }
  if (focus) bring_forward(*w.library);
  if (!w.library->wants_frame()) return true;
  w.drawn_now.push_back(w.library.get());
  bool close = false;
  w.library->frame([&](look::UiContext& ctx) {
    if (w.library->close_requested() || escape_pressed()) {
      close = true;
      return;
    }
    look::Area ui(ctx);
    library_card(ui, kit, p, art, whole(ctx), "music-library-window");
    ctx.request_repaint_after(std::chrono::milliseconds(250));
  });
  w.library->clear_close_request();
  if (close) {
    p.library_open = false;
    w.library.reset();
  }
  return true;
}

}  // namespace

void close_music_windows(MusicWindows& w) {
  w.player_mover.reset();
  w.player.reset();
  w.library.reset();
  w.party.reset();
}

void draw_music_windows(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, Rect page,
                        MusicWindows& w, AppWindow* window, bool in_front) {
  load_music_icons(ui.ctx(), art);
  w.described = true;
  w.drawn_now.clear();
  if (!w.one_window && window) {
    const bool shown = native_player(kit, p, art, w, *window) && native_party(kit, p, art, w, *window) &&
                       native_library(kit, p, art, w, *window);
    if (shown) return;
    // No further window: the music is drawn inside the main window from
    // now on.
    w.one_window = true;
    close_music_windows(w);
    p.blur_applied = false;
  }
  in_window_music(ui, kit, p, art, page, in_front, w);
}

void for_each_music_window_widget(const MusicWindows& w, const std::function<void(const look::WidgetRecord&)>& take) {
  for (look::UiWindow* c : {w.player.get(), w.library.get(), w.party.get()}) {
    if (!c) continue;
    // A window not drawn in this frame shows its last frame's controls:
    // still hovered, but their clicks were taken then.
    const bool drawn = std::find(w.drawn_now.begin(), w.drawn_now.end(), c) != w.drawn_now.end();
    for (look::WidgetRecord r : c->ctx().widgets()) {
      if (!drawn) r.clicked = false;
      take(r);
    }
  }
}

}  // namespace brusk::app
