// The controls every music view shares (the icons, the ornate buttons, the
// gold bar and the texts of the song's place) and the top bar's music
// button that opens or minimises the player.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/music_windows.h"
#include "assets/embedded.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app {

namespace palette = look::palette;
using look::Color32;
using look::FontId;
using look::Rect;
using music::MusicPlayer;

void load_music_icons(look::UiContext& ctx, MusicArt& art) {
  // `loaded` is set before any icon is read, so a missing asset is not searched for again each
  // frame; its slot keeps its empty texture, which `or_emoji` and the top-bar button fall back on.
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
  // An empty label gives a hidden "##" ImGui label, and the widget is then recorded under `name`
  // so it still has a readable name.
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
  // A disabled bar only senses hover: it shows its hover text but cannot be clicked or dragged.
  look::Response r = ui.allocate({width, 14}, enabled ? look::Sense::ClickAndDrag : look::Sense::Hover, id);
  // NaN or infinite values draw as 0; others are clamped to 0..1.
  const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  ctx.record_widget({id, look::WidgetRole::Slider, std::string(label), r.rect, enabled, false, r.hovered, r.clicked, v});
  look::Painter p = ui.painter();
  for (const auto& s : look::dark_panel_shape(kit, r.rect, look::kDimGold)) p.add(s);
  // The track is inset 4 px at each side. A 200 px bar has a 192 px track, so v = 0.5 puts the
  // fill's end and the knob at left + 96.
  const float left = r.rect.min.x + 4, right = r.rect.max.x - 4, track = right - left;
  if (v > 0) {
    p.mesh(look::gradient_rect_mesh(kit.white, {{left, r.rect.min.y + 4}, {left + track * v, r.rect.max.y - 4}},
                                    palette::kGold, palette::kBronze));
  }
  const bool active = r.hovered || r.pressed;
  if (enabled) {
    // The knob grows by 2 px while hovered or pressed.
    const float grow = active ? 2.0f : 0.0f;
    const Rect knob = Rect::from_center_size({left + track * v, r.rect.center().y}, {6 + grow, r.rect.height() + 6 + grow});
    p.rect_filled(knob, 1, palette::kGold);
    p.rect_stroke(knob, 1, 1, Color32::rgb(0, 0, 0));
    if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  shell::hover_text(ctx, r, hover);
  // While pressed, returns the fraction under the pointer; `max(track, 1)` avoids dividing by zero
  // on a tiny bar. A pointer 48 px past `left` on a 192 px track gives 0.25. It gives nullopt when
  // the bar is not pressed or the mouse position is invalid.
  if (enabled && r.pressed) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    if (ImGui::IsMousePosValid(&m)) return std::clamp((m.x - left) / std::max(track, 1.0f), 0.0f, 1.0f);
  }
  return std::nullopt;
}

double current_length(const MusicPlayer& p) {
  if (p.party) return party_song_length(p);
  // Outside a party, a missing or out-of-range track index gives 0.
  if (!p.current_track || *p.current_track >= p.tracks.size()) return 0;
  return music::usable_length(p.tracks[*p.current_track].seconds);
}

double party_song_length(const MusicPlayer& p) {
  // The party's song is found by id among this launcher's own tracks; a song it does not have
  // gives length 0.
  if (!p.party || !p.party->current || p.party->current->id.empty()) return 0;
  for (const auto& t : p.tracks)
    if (t.id == p.party->current->id) return music::usable_length(t.seconds);
  return 0;
}

ShownSong shown_song(const MusicPlayer& p) {
  ShownSong song;
  if (p.party) {
    // The party's song, whether or not this launcher's own sound follows it
    // (a song it does not have, or one still starting, leaves it silent).
    const auto& current = p.party->current;
    if (current && !current->id.empty()) {
      song.title = music::party_song_name(*p.party).value_or(current->id);
      song.position = double(music::shared_position_ms(p)) / 1000.0;
      song.length = party_song_length(p);
      song.playing = current->playing;
    }
    song.in_party = true;
    // A zero length, or no control from `can_control`, stops the song's place from being moved.
    song.may_move = song.length > 0 && music::can_control(p);
    return song;
  }
  if (p.current_track && *p.current_track < p.tracks.size()) song.title = p.tracks[*p.current_track].title;
  song.position = music::song_position(p);
  song.length = current_length(p);
  song.playing = p.playing && !p.paused;
  // Seeking needs only `playing`, so a paused song can still be moved.
  song.may_move = song.length > 0 && p.playing;
  return song;
}

std::string position_hover_text(const MusicPlayer& p) {
  const ShownSong song = shown_song(p);
  const std::string place = fmt::format("{}\n{} / {}", song.title.empty() ? "No song playing" : song.title,
                                        music::clock_text(song.position), music::clock_text(song.length));
  // In a party without control, the hint says why the bar cannot be used; in every other case it
  // invites a click or drag.
  if (song.in_party && !music::can_control(p)) return place + ". Only the host controls what plays.";
  return place + " \u2014 click or drag to jump.";
}

look::Texture or_emoji(MusicArt& art, look::UiContext& ctx, const look::Texture& icon, std::string_view code) {
  // A loaded icon wins; otherwise the emoji picture for `code` stands in.
  if (icon) return icon;
  return look::emoji_picture(art.emoji, ctx, code);
}

// ---------------------------------------------------------------- the button

void draw_music_button(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art) {
  look::UiContext& ctx = ui.ctx();
  // Icons load lazily here on the first draw of the button.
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
    // Opening the player also focuses it, and minimising clears the focus.
    p.player_focus = p.player_open;
  }
}

}  // namespace brusk::app
