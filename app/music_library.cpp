// The music library's body: title, now playing, position, transport,
// volume, Listen Together, category chips, playlist tools, the notice and
// the song list with its rows, stars, playlist buttons and reordering.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/music_windows.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app {

namespace palette = look::palette;
using look::Color32;
using look::FontId;
using look::Rect;
using music::MusicPlayer;

namespace {

// Fill behind a song row while the pointer is over it, while it is the current song, or while it
// is the row being dragged.
constexpr Color32 kRowShade = Color32::rgb(36, 26, 14);

// Estimates a kit button's width from the label's laid-out text width. Icon room is 16 for an icon
// alone, or 16 plus a 5 gap when there is also a label. Padding adds 8 on each side, plus 7 more.
// Example: a 40-wide label with an icon gives 40 + 21 + 16 + 7 = 84.
float button_width(look::UiContext& ctx, std::string_view label, bool icon) {
  auto g = look::layout_text(ctx, label, FontId::proportional(12), palette::kGold);
  const float icon_room = !icon ? 0 : !label.empty() ? 16 + 5 : 16;
  return g->size.x + icon_room + 2 * 8 + 7;
}

// Keeps the next item on this line when it fits before `right`.
void flow(float width, float right, bool& first) {
  // The first item of a flow never joins the previous line. Each later item is tried on the same
  // line, then pushed to a new line if its estimated width would cross `right`. Example: with the
  // cursor at 430, a width of 84 and `right` at 500, 514 > 500 wraps.
  if (!first) {
    ImGui::SameLine();
    if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
  }
  first = false;
}

// Draws the heading and pins Close to the right edge of the same row. The heading is recorded as a
// label so it appears among the recorded widgets.
void title_row(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, float right) {
  const float top = ImGui::GetCursorScreenPos().y;
  const look::Response t = shell::label(ui, "Music library", FontId::proportional(20), palette::kGold);
  ui.ctx().record_widget({t.id, look::WidgetRole::Label, "Music library", t.rect, true, false, t.hovered, false, 0});
  const float w = button_width(ui.ctx(), "Close", true);
  ImGui::SameLine();
  // Moving back to `top` aligns Close with the heading whatever the heading's width.
  ImGui::SetCursorScreenPos({right - w, top});
  // Close only hides the library; playback state is left untouched.
  if (music_kit_button(ui, kit, "Close", "Close", or_emoji(art, ui.ctx(), art.close, "274c"), false,
                       "Close the music window. Music keeps playing.")
          .clicked)
    p.library_open = false;
}

// Lays out the clock text first because its width decides how much room the title gets and where
// the clock is right-aligned.
void now_playing_line(look::Area& ui, MusicPlayer& p, MusicArt& art, float right) {
  look::UiContext& ctx = ui.ctx();
  const float top = ImGui::GetCursorScreenPos().y;
  const std::string times =
      fmt::format("{} / {}", music::clock_text(music::song_position(p)), music::clock_text(current_length(p)));
  auto g = look::layout_text(ctx, times, FontId::proportional(14), palette::kParchment);
  // A missing current track, or an index past the track list, shows the placeholder instead of
  // indexing out of range.
  if (!p.current_track || *p.current_track >= p.tracks.size()) {
    shell::label(ui, "No song playing", FontId::proportional(12), palette::kMuted);
  } else {
    const music::Track& t = p.tracks[*p.current_track];
    // Only the three known paces get an icon; any other pace draws the title with no picture.
    const char* code = t.pace == "go" ? "1f525" : t.pace == "gaming" ? "1f3ae" : t.pace == "chill" ? "1f319" : nullptr;
    if (code) {
      if (auto pic = look::emoji_picture(art.emoji, ctx, code)) {
        ImGui::Image(pic->imgui_id(), {16, 16});
        ImGui::SameLine();
      }
    }
    // The title up to the song's clock, cut there when it is longer.
    const float room = right - g->size.x - 12 - ImGui::GetCursorScreenPos().x;
    // Example: with `right` at 500, a clock 80 wide and the cursor at 120, room is 500 - 80 - 12 -
    // 120 = 288.
    shell::label_within(ui, t.title, FontId::proportional(15), palette::kGold, room);
  }
  ImGui::SameLine();
  // Returns to the row's top so the clock sits level with the title, flush against `right`.
  ImGui::SetCursorScreenPos({right - g->size.x, top});
  shell::label(ui, times, FontId::proportional(14), palette::kParchment);
}

void transport_row(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art) {
  look::UiContext& ctx = ui.ctx();
  if (music_kit_button(ui, kit, "Previous", "Previous", or_emoji(art, ctx, art.previous, "23ee"), false,
                       "The previous song in this category.")
          .clicked)
    music::step_song(p, -1);
  ImGui::SameLine();
  // Pause shows only while a song plays unpaused; when stopped or paused, Play shows. Both buttons
  // call the same toggle.
  const bool pause = p.playing && !p.paused;
  const auto r = pause ? music_kit_button(ui, kit, "Pause", "Pause", or_emoji(art, ctx, art.pause, "23f8"), false,
                                          "Pause the song.")
                       : music_kit_button(ui, kit, "Play", "Play", or_emoji(art, ctx, art.play, "25b6"), false,
                                          "Play the song.");
  if (r.clicked) music::play_or_pause(p);
  ImGui::SameLine();
  if (music_kit_button(ui, kit, "Next", "Next", or_emoji(art, ctx, art.next, "23ed"), false,
                       "The next song in this category.")
          .clicked)
    music::step_song(p, 1);
  ImGui::SameLine();
  // `on` is read before the flip, so the label, tooltip and branch all describe the state as it
  // was at the click.
  const bool on = p.music_on();
  if (music_kit_button(ui, kit, on ? "Music on" : "Music off", on ? "Music on" : "Music off",
                       or_emoji(art, ctx, art.music, on ? "1f50a" : "1f507"), on,
                       "Turn the launcher's music on or off. The game keeps its own music setting.")
          .clicked) {
    // Settings are saved before playback changes. If the music was off it now starts; if it was on
    // it now stops.
    p.music = !on;
    music::save_music_settings(p);
    if (!on) {
      music::start_current_or_category(p);
    } else {
      music::stop_music(p);
    }
  }
}

void volume_row(look::Area& ui, const look::LookKit& kit, MusicPlayer& p) {
  const float top = ImGui::GetCursorScreenPos().y;
  shell::label(ui, "Volume", FontId::proportional(14), palette::kParchment);
  ImGui::SameLine();
  // Drops the bar 2 points below the label's top so the two line up.
  ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, top + 2});
  // The bar is at least 40 wide even when little room is left. The volume changes only on a frame
  // where the bar returns a value; saving waits for a mouse release in music_library.
  if (auto v = music_bar(ui, kit, std::max(ui.available_width(), 40.0f), p.shown_volume(), true,
                         "Volume: click or drag.", "Library volume"))
    music::set_music_volume(p, *v);
}

// A category chip. An empty key stands for All songs; `emoji` is the code passed to emoji_picture
// for its icon.
struct Chip {
  std::optional<std::string> key;
  std::string label;
  const char* emoji;
};

// At most one category request a frame: none for All songs.
std::optional<std::optional<std::string>> category_chips(look::Area& ui, const look::LookKit& kit, MusicPlayer& p,
                                                         MusicArt& art, float right) {
  look::UiContext& ctx = ui.ctx();
  // Outer empty means no chip was clicked this frame. An inner empty means All songs was clicked.
  std::optional<std::optional<std::string>> request;
  // Compared with each chip's key so the active category's chip is drawn selected.
  const auto live = music::current_category(p);
  const Chip chips[] = {{std::nullopt, "All songs", "1f3b5"},
                        {"favorites", "Favorites", "2b50"},
                        {"chill", "Chill", "1f319"},
                        {"gaming", "Gaming", "1f3ae"},
                        {"go", "LETS FUCKING GO", "1f525"}};
  bool first = true;
  for (const Chip& c : chips) {
    const look::Texture icon = look::emoji_picture(art.emoji, ctx, c.emoji);
    flow(button_width(ctx, c.label, icon != nullptr), right, first);
    std::string lower = c.label;
    // Lowercases the label for the tooltip text. The cast to unsigned char keeps std::tolower
    // defined for bytes above 127.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (music_kit_button(ui, kit, c.label, c.label, icon, live == c.key,
                         fmt::format("Show {}; Next and Previous follow it.", lower))
            .clicked)
      request = c.key;
  }
  // A playlist's category key is kPlaylistPrefix followed by its name, so renaming a playlist
  // changes its key.
  for (const music::Playlist& pl : p.playlists) {
    const std::string key = std::string(music::kPlaylistPrefix) + pl.name;
    // Space for an icon is counted only when the music picture is loaded, because that same
    // picture is the chip's icon.
    flow(button_width(ctx, pl.name, art.music != nullptr), right, first);
    if (music_kit_button(ui, kit, pl.name, pl.name, art.music, live == key,
                         fmt::format("Your playlist \u201c{}\u201d: {} songs. Next and Previous follow it.", pl.name,
                                     pl.songs.size()))
            .clicked)
      request = key;
  }
  const float w = button_width(ctx, "+ New playlist", false);
  flow(w, right, first);
  const look::Response r = look::text_button(ui, kit, "+ New playlist");
  shell::hover_text(r, "Make a playlist of your own.");
  // Opens the name editor in New mode with an empty name. Setting the editor is all the click
  // does.
  if (r.clicked) p.playlist_editor = {music::EditorMode::New, 0, ""};
  return request;
}

// A label the widget records name too, so programs that drive the launcher
// can read it.
look::Response recorded_label(look::Area& ui, std::string_view text, FontId font, Color32 colour) {
  // Records the label's own text as its name.
  const look::Response r = shell::label(ui, text, font, colour);
  ui.ctx().record_widget({r.id, look::WidgetRole::Label, std::string(text), r.rect, true, false, r.hovered, false, 0});
  return r;
}

// The error's text stays as the red notice until a later success resets it.
void set_notice(MusicPlayer& p, music::PlaylistError e) { p.notice = std::string(music::playlist_error_text(e)); }

// Whether the editor stays open.
bool playlist_editor_row(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, music::PlaylistEditor& editor) {
  // Returns true to keep the editor open. Errors keep it open too, showing a notice.
  auto edit = look::framed_text_edit(kit, ui, editor.name, "Playlist name", 200);
  // While the name is empty and the field lacks focus, focus is moved to the field just drawn
  // (offset -1), so typing can start at once.
  if (editor.name.empty() && !edit.response.has_focus) ImGui::SetKeyboardFocusHere(-1);
  ImGui::SameLine();
  const bool rename = editor.mode == music::EditorMode::Rename;
  // Submits on the button, or on Enter in the frame the field gives up focus, which is how a text
  // field commits.
  const bool submit = look::text_button(ui, kit, rename ? "Rename" : "Create").clicked ||
                      (edit.response.lost_focus && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false));
  ImGui::SameLine();
  // Cancel is checked before the submit, so it closes the editor without creating or renaming.
  if (look::text_button(ui, kit, "Cancel").clicked) return false;
  if (!submit) return true;
  if (rename) {
    // The old name is read before renaming changes it. It is empty if the index is out of range.
    const std::string old = editor.index < p.playlists.size() ? p.playlists[editor.index].name : "";
    auto done = music::rename_playlist(p.playlists, editor.index, editor.name);
    if (!done) {
      set_notice(p, done.error());
      return true;
    }
    // If the renamed playlist was the active category, the category key follows the new name so
    // the list stays shown.
    if (p.category == std::string(music::kPlaylistPrefix) + old) p.category = std::string(music::kPlaylistPrefix) + *done;
  } else {
    auto made = music::create_playlist(p.playlists, editor.name);
    if (!made) {
      set_notice(p, made.error());
      return true;
    }
    // `*made` is the new playlist's index; the new playlist becomes the shown category at once.
    p.category = std::string(music::kPlaylistPrefix) + p.playlists[*made].name;
  }
  // Success clears any old notice, saves, and closes the editor.
  p.notice.reset();
  music::save_music_settings(p);
  return false;
}

// Delete takes two presses: the first arms it and relabels the button, the second deletes.
// music_library disarms it whenever the category changes.
void playlist_actions_row(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, std::size_t index) {
  auto r = look::text_button(ui, kit, "Rename");
  shell::hover_text(r, "Rename this playlist.");
  if (r.clicked && index < p.playlists.size()) p.playlist_editor = {music::EditorMode::Rename, index, p.playlists[index].name};
  ImGui::SameLine();
  auto d = look::text_button(ui, kit, p.delete_armed ? "Delete: press again" : "Delete playlist");
  shell::hover_text(d, "Delete this playlist. Its songs stay in the game.");
  if (d.clicked) {
    if (!p.delete_armed) {
      p.delete_armed = true;
    } else {
      if (index < p.playlists.size()) {
        const std::string key = std::string(music::kPlaylistPrefix) + p.playlists[index].name;
        // Erasing shifts later playlists down. If the deleted playlist was shown, the category
        // falls back to All songs.
        p.playlists.erase(p.playlists.begin() + static_cast<std::ptrdiff_t>(index));
        if (p.category == key) p.category.reset();
      }
      // Disarms and saves even when the index was out of range and nothing was erased.
      p.delete_armed = false;
      music::save_music_settings(p);
    }
  }
  ImGui::SameLine();
  shell::label(ui, "Drag a song to reorder it.", FontId::proportional(12), palette::kMuted);
}

// Done when a playlist was chosen or "+ New playlist" pressed.
bool add_to_playlist_menu(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, const std::string& id) {
  shell::label(ui, "Add to playlist", FontId::proportional(14), palette::kParchment);
  if (p.playlists.empty()) shell::label(ui, "You have no playlists yet.", FontId::proportional(12), palette::kMuted);
  bool done = false;
  for (std::size_t i = 0; i < p.playlists.size(); ++i) {
    const auto& songs = p.playlists[i].songs;
    // A playlist that already holds the song gets a check mark. Clicking it still calls
    // add_song_to_playlist, whose error, if any, becomes the notice.
    const bool has = std::find(songs.begin(), songs.end(), id) != songs.end();
    const std::string label = has ? p.playlists[i].name + " \u2713" : p.playlists[i].name;
    // The `##add-i` suffix gives each button an id of its own, so playlists with equal labels do
    // not collide.
    const look::Response r = look::text_button(ui, kit, fmt::format("{}##add-{}", label, i));
    ui.ctx().record_widget({r.id, look::WidgetRole::Button, "Add to " + p.playlists[i].name, r.rect, true, has, r.hovered,
                            r.clicked, 0});
    if (r.clicked) {
      auto added = music::add_song_to_playlist(p.playlists, i, id);
      if (added) {
        p.notice.reset();
        music::save_music_settings(p);
      } else {
        set_notice(p, added.error());
      }
      // Any click on a playlist closes the menu, whether the add worked or failed.
      done = true;
    }
  }
  if (look::text_button(ui, kit, "+ New playlist##menu").clicked) {
    p.playlist_editor = {music::EditorMode::New, 0, ""};
    done = true;
  }
  return done;
}

// Collects what the rows asked for, so the track list, favourites and playlists are changed only
// after the list has been drawn. `play` and `drag` hold indices; the others hold song ids.
struct RowResults {
  std::optional<std::size_t> play;
  std::optional<std::string> flip_favourite;
  std::optional<std::string> take_out;
  std::optional<std::pair<std::string, music::Point>> menu;
  std::optional<std::pair<std::size_t, std::size_t>> drag;
};

// Rows are painted by hand at fixed 30-point steps from the start position. Afterwards one Dummy
// reserves their total height so the scrolling region knows its size.
void song_rows(look::Area& ui, MusicPlayer& p, MusicArt& art, const std::vector<std::size_t>& list, bool in_playlist,
               RowResults& out) {
  look::UiContext& ctx = ui.ctx();
  std::vector<Rect> rows;
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  for (std::size_t pos = 0; pos < list.size(); ++pos) {
    const std::size_t ti = list[pos];
    const music::Track& t = p.tracks[ti];
    // Example: the row at position 3 starts 90 points below `origin`.
    const Rect row = Rect::from_min_size({origin.x, origin.y + 30.0f * float(pos)}, {width, 30});
    rows.push_back(row);
    const float x0 = row.min.x, x1 = row.max.x, cy = row.center().y;
    // The id comes from the track index, not the row position, so a row keeps its id as songs
    // move. Drag sensing is on only inside a playlist.
    const look::Response r = shell::sense_rect(ui, row, ImGui::GetID(fmt::format("song-row-{}", ti).c_str()),
                                               in_playlist ? look::Sense::ClickAndDrag : look::Sense::Click, true);
    look::Painter painter = ui.painter();
    const bool current = p.current_track == ti;
    if (r.hovered || current || p.library_row == pos) painter.rect_filled(row, 0, kRowShade);
    const char* code = t.pace == "go" ? "1f525" : t.pace == "gaming" ? "1f3ae" : t.pace == "chill" ? "1f319" : nullptr;
    if (code) {
      if (auto pic = look::emoji_picture(art.emoji, ctx, code))
        painter.image(pic, Rect::from_center_size({x0 + 14, cy}, {16, 16}), {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
    }
    auto title = look::layout_text_within(ctx, t.title, FontId::proportional(14),
                                          current ? palette::kGold : palette::kParchment, x1 - 56 - (x0 + 30));
    painter.with_clip_rect({{x0, row.min.y}, {x1 - 56, row.max.y}}).galley({x0 + 30, cy - title->size.y / 2}, *title);
    ctx.record_widget({r.id, look::WidgetRole::Button, t.title, row, true, current, r.hovered, r.clicked, 0});
    shell::hover_text(r, in_playlist ? "Play this song; drag it to reorder." : "Play this song.");

    // The star.
    const bool fav = p.favorites.contains(t.id);
    // The star is centred 16 from the right edge; the side control is centred 41 from it.
    const Rect star = Rect::from_center_size({x1 - 16, cy}, {18, 18});
    const look::Response sr = shell::sense_rect(ui, star, ImGui::GetID(fmt::format("star-{}", ti).c_str()), look::Sense::Click);
    const look::Texture star_icon = art.favourite ? art.favourite : look::emoji_picture(art.emoji, ctx, "2b50");
    if (star_icon)
      painter.image(star_icon, star, {{0, 0}, {1, 1}}, fav ? Color32::rgb(255, 255, 255) : Color32::premultiplied(60, 60, 60, 60));
    ctx.record_widget({sr.id, look::WidgetRole::Button, fmt::format("Favourite {}", t.title), star, true, fav, sr.hovered,
                       sr.clicked, 0});
    shell::hover_text(sr, fav ? "Remove from Favorites." : "Add to Favorites.");
    // The side control.
    const Rect side = Rect::from_center_size({x1 - 41, cy}, {18, 18});
    const look::Response xr = shell::sense_rect(ui, side, ImGui::GetID(fmt::format("side-{}", ti).c_str()), look::Sense::Click);
    const Color32 glyph = xr.hovered ? palette::kParchment : palette::kGold;
    if (in_playlist) {
      if (art.close) {
        painter.image(art.close, side.shrink(2), {{0, 0}, {1, 1}},
                      xr.hovered ? Color32::rgb(255, 255, 255) : Color32::premultiplied(150, 150, 150, 150));
      } else {
        auto g = look::layout_text(ctx, "\u2715", FontId::proportional(17), glyph);
        painter.galley({side.center().x - g->size.x / 2, side.center().y - g->size.y / 2}, *g);
      }
      shell::hover_text(xr, "Take this song out of the playlist.");
    } else {
      auto g = look::layout_text(ctx, "+", FontId::proportional(17), glyph);
      painter.galley({side.center().x - g->size.x / 2, side.center().y - g->size.y / 2}, *g);
      shell::hover_text(xr, "Add this song to one of your playlists.");
    }
    ctx.record_widget({xr.id, look::WidgetRole::Button,
                       in_playlist ? fmt::format("Take out {}", t.title) : fmt::format("Add {} to a playlist", t.title), side, true, false,
                       xr.hovered, xr.clicked, 0});
    // The star and the side control lie inside the row's rectangle too. This order gives them
    // priority, so a click on one is not also taken as Play.
    if (sr.clicked) {
      out.flip_favourite = t.id;
    } else if (xr.clicked) {
      if (in_playlist) {
        out.take_out = t.id;
      } else {
        // The menu is anchored just left of the side control and below the row's centre.
        out.menu = {t.id, {x1 - 50, cy + 9}};
      }
    } else if (r.clicked) {
      out.play = ti;
    }
    // The drag's source position is recorded only once, at the first dragged frame, and kept until
    // a release clears it in music_library.
    if (in_playlist && r.dragged && !p.library_row) p.library_row = pos;
  }
  // Returns to the start and reserves the rows' whole height, since the rows were painted without
  // advancing the cursor.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({width, 30.0f * float(list.size())});

  // Reordering: the drop line, and the finished drag.
  if (in_playlist && p.library_row && !rows.empty()) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    // The drop slot is the first row whose centre lies below the pointer, or the end when the
    // pointer is below every centre.
    std::size_t drop = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].center().y > m.y) {
        drop = i;
        break;
      }
    // The drop line is drawn at the top edge of the slot's row, or under the last row when the
    // slot is the end.
    const float y = drop < rows.size() ? rows[drop].min.y : rows.back().max.y;
    ui.painter().line_segment({rows.front().min.x, y}, {rows.back().max.x, y}, 2, palette::kGold);
    for (int b = 0; b < 3; ++b)
      if (ImGui::IsMouseReleased(b)) {
        const std::size_t from = *p.library_row;
        // Moving down subtracts one, since taking the song out shifts the rows after it. Example:
        // from 1 with drop 4 gives 3; from 4 with drop 1 gives 1.
        out.drag = {from, from < drop ? drop - 1 : drop};
        break;
      }
  }
}

}  // namespace

void music_library(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art) {
  look::UiContext& ctx = ui.ctx();
  // The right edge leaves a 4-point margin but never makes the layout narrower than 280.
  const float right = ImGui::GetCursorScreenPos().x + std::max(ImGui::GetContentRegionAvail().x - 4, 280.0f);
  // The style push is popped on both exits: the no-songs return and the end of the list.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6, 6});
  title_row(ui, kit, p, art, right);
  if (p.tracks.empty()) {
    const auto r = shell::label(ui, "No songs found.", FontId::proportional(12), palette::kMuted);
    shell::hover_text(r, "The game folder has no soundtrack yet: install or update the game.");
    ImGui::PopStyleVar();
    return;
  }
  now_playing_line(ui, p, art, right);
  const double L = current_length(p);
  // The bar's fraction is position / length, or 0 when the length is not known. A returned
  // fraction f seeks to L * f.
  if (auto f = music_bar(ui, kit, right - ImGui::GetCursorScreenPos().x, L > 0 ? float(music::song_position(p) / L) : 0,
                         L > 0 && p.playing, "Song position: click or drag to jump.", "Library song position"))
    music::seek_song(p, L * *f);
  transport_row(ui, kit, p, art);
  volume_row(ui, kit, p);
  // Volume is saved once, on a mouse release, rather than on every drag step, and only while
  // `p.volume` holds a value.
  for (int b = 0; b < 3; ++b)
    if (ImGui::IsMouseReleased(b) && p.volume) {
      music::save_music_settings(p);
      break;
    }
  listen_together_section(ui, kit, p);
  // Switching category disarms a pending delete and drops any drag in progress before saving.
  if (auto request = category_chips(ui, kit, p, art, right)) {
    p.category = *request;
    p.delete_armed = false;
    p.library_row.reset();
    music::save_music_settings(p);
  }
  if (p.playlist_editor.mode != music::EditorMode::Closed) {
    // The editor is moved out and the slot left at its default. It goes back only if the row says
    // the editor stays open; otherwise it is closed.
    music::PlaylistEditor editor = std::move(p.playlist_editor);
    p.playlist_editor = {};
    if (playlist_editor_row(ui, kit, p, editor)) p.playlist_editor = std::move(editor);
  }
  const auto key = music::current_category(p);
  const auto playlist = music::playlist_of_key(key, p.playlists);
  if (playlist) playlist_actions_row(ui, kit, p, *playlist);
  if (p.notice) recorded_label(ui, *p.notice, FontId::proportional(12), palette::kAlarmRed);

  // The song list.
  const std::vector<std::size_t> list = music::category_song_list(p.tracks, key, p.category_settings());
  const Rect box = shell::reserve({right - ImGui::GetCursorScreenPos().x, 218});
  {
    look::Painter painter = ui.painter();
    for (const auto& s : look::dark_panel_shape(kit, box, look::kDimGold)) painter.add(s);
  }
  RowResults results;
  {
    // The scrolling region closes at the end of this block, before any of the row results change
    // the data the list was drawn from.
    shell::ChildRegion scroll("music-song-list", box.shrink(10), true);
    look::Area inner(ctx);
    if (list.empty()) {
      if (playlist) {
        auto r = recorded_label(inner, "This playlist is empty.", FontId::proportional(12), palette::kMuted);
        shell::hover_text(r, "Open any other list and press a song's + to add it here.");
      } else if (key == std::optional<std::string>("favorites")) {
        auto r = recorded_label(inner, "No favorites yet.", FontId::proportional(12), palette::kMuted);
        shell::hover_text(r, "Click a song's star to add it to Favorites.");
      } else {
        recorded_label(inner, "No songs in this list.", FontId::proportional(12), palette::kMuted);
      }
    } else {
      song_rows(inner, p, art, list, playlist.has_value(), results);
    }
  }
  ImGui::PopStyleVar();

  // The results, in order.
  bool released = false;
  for (int b = 0; b < 3; ++b) released |= ImGui::IsMouseReleased(b);
  // The move is done on song ids. The target's index is found before erasing. Example: songs a, b,
  // c, d with a moved to position 2: target c is at 2, erasing a gives b, c, d, and inserting at 2
  // gives b, c, a, d.
  if (results.drag && playlist) {
    auto& songs = p.playlists[*playlist].songs;
    const auto [from, to] = *results.drag;
    if (from < list.size()) {
      const std::string dragged = p.tracks[list[from]].id;
      auto it = std::find(songs.begin(), songs.end(), dragged);
      if (it != songs.end()) {
        std::optional<std::size_t> target;
        if (to < list.size()) {
          auto t = std::find(songs.begin(), songs.end(), p.tracks[list[to]].id);
          if (t != songs.end()) target = static_cast<std::size_t>(t - songs.begin());
        }
        songs.erase(it);
        // With no target (a drop at the end), the song goes last. The clamp keeps the insert
        // within the shortened list.
        const std::size_t at = target ? std::min(*target, songs.size()) : songs.size();
        songs.insert(songs.begin() + static_cast<std::ptrdiff_t>(at), dragged);
        music::save_music_settings(p);
      }
    }
  }
  // Cleared only after the drag above has used it, so a finished drag applies exactly once.
  if (released) p.library_row.reset();
  if (results.flip_favourite) {
    // erase returns the count removed. Zero means the song was not a favourite, so it is added
    // instead, which makes the click a toggle.
    if (!p.favorites.erase(*results.flip_favourite)) p.favorites.insert(*results.flip_favourite);
    music::save_music_settings(p);
  }
  if (results.take_out && playlist) {
    // std::erase removes every copy of the id from the playlist.
    std::erase(p.playlists[*playlist].songs, *results.take_out);
    music::save_music_settings(p);
  }
  // A new + press opens the menu, or moves it to that row's anchor.
  if (results.menu) p.library_message = results.menu;
  if (p.library_message) {
    const auto [id, anchor] = *p.library_message;
    bool done = false;
    Rect menu_rect;
    {
      shell::ForegroundArea area("music-add-to-playlist", {anchor.first, anchor.second + 4});
      menu_rect = area.rect();
      look::Painter painter(ctx, ImGui::GetWindowDrawList(), menu_rect.expand(2, 2));
      if (menu_rect.is_positive()) look::paint_ornate_frame(kit, painter, menu_rect, 0);
      ImGui::SetCursorScreenPos({menu_rect.min.x + 15, menu_rect.min.y + 20});
      ImGui::BeginGroup();
      look::Area in(ctx);
      done = add_to_playlist_menu(in, kit, p, id);
      ImGui::EndGroup();
      ImGui::Dummy({1, 4});
    }
    // A click outside the menu closes it, except on the frame the menu opened, when that click is
    // the + press itself.
    const bool outside = ImGui::IsMouseClicked(0) && !menu_rect.contains(ImGui::GetIO().MousePos) && !results.menu;
    // The menu also closes after a choice or on Escape.
    if (done || outside || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) p.library_message.reset();
  }
  if (results.play) {
    // If music is off, it is turned on and the chosen track is set as current and saved before
    // play_song starts it.
    if (!p.music_on()) {
      p.current_track = *results.play;
      p.music = true;
      music::save_music_settings(p);
    }
    music::play_song(p, *results.play);
  }
}

}  // namespace brusk::app
