// The player card: the title row with its minimise button, the transport
// row (play or pause, next, the song's place), and the volume row with mute
// and the way to the library. It tells the window the height its rows need.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/music_parts.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app {

namespace palette = look::palette;
using look::FontId;
using look::Rect;
using music::MusicPlayer;

// `close` is set only when the minimise button is clicked, while `needed_height` is written on
// every call.
void player_card(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, bool& close,
                 float& needed_height) {
  look::UiContext& ctx = ui.ctx();
  // The card's size comes from the player's stored width and height, measured from the cursor.
  const Rect W{ImGui::GetCursorScreenPos(), {ImGui::GetCursorScreenPos().x + p.player_width,
                                              ImGui::GetCursorScreenPos().y + p.player_height}};
  {
    // The painter's clip is 2 points larger than the card, so the edge of the frame is not cut
    // off.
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
    // The title is centred in a 28-point row. A title 24 points tall starts 2 points down.
    ImGui::SetCursorScreenPos({C.min.x, top + (28 - title->size.y) / 2});
    shell::label(ui, "Music", FontId::proportional(20), palette::kGold);
    // The minimise button sits 39 points in from the content's right edge.
    ImGui::SetCursorScreenPos({C.max.x - 39, top + 1});
    if (music_kit_button(ui, kit, "", "Minimise the music player",
                         or_emoji(art, ctx, art.close, "274c"), false,
                         "Minimise the music player into the top bar's music button. Music keeps playing.")
            .clicked)
      close = true;
    // The next row starts below the 28-point title row plus the 8-point spacing pushed above.
    ImGui::SetCursorScreenPos({C.min.x, top + 28 + 8});
  }
  // Transport row.
  {
    // In a party the card goes through the party: its song, its place and
    // whether it plays, even while this launcher's own sound is silent.
    const ShownSong song = shown_song(p);
    // The button shows the state of the song the card shows, which in a party is the party's song.
    const bool showing_pause = song.playing;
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
      // Next starts the music first when it is off, then moves one song on.
      if (!p.music_on()) music::play_or_pause(p);
      music::step_song(p, 1);
    }
    ImGui::SameLine();
    const double L = song.length;
    // The bar fills the rest of the row, but is never narrower than 40 points.
    const float avail = std::max(40.0f, C.max.x - ImGui::GetCursorScreenPos().x);
    // The bar is dropped 6 points so it lines up with the buttons beside it.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 6);
    if (auto f = music_bar(ui, kit, avail, L > 0 ? float(std::min(song.position / L, 1.0)) : 0.0f, song.may_move,
                           position_hover_text(p), "Song position")) {
      if (p.party) {
        // In a party, the fraction of the song goes to the party as a seek; otherwise it seeks the
        // player's own song.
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
    // The volume bar leaves 200 points for the label and buttons, but is never under 60. A
    // 360-point content area gives a 160-point bar.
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
      // The library opens only outside a party, but the request for focus is made either way.
      if (!p.party) p.library_open = true;
      p.window_focus = true;
    }
  }
  ImGui::EndGroup();
  ImGui::PopStyleVar();
  // The bottom of the group is where the last row ended.
  const float rows_bottom = ImGui::GetItemRectMax().y;
  // The border is painted after the rows, so it lies over anything that reaches it.
  paint_card_border(kit, ctx, W);
  // A mouse release over the card saves the settings while `p.volume` is set. The break saves at
  // most once a frame.
  if (W.contains(ImGui::GetIO().MousePos)) {
    for (int b = 0; b < 3; ++b)
      if (ImGui::IsMouseReleased(b) && p.volume) {
        music::save_music_settings(p);
        break;
      }
  }
  // The height needed is the frame's bottom margin plus how far the rows reach below the card's
  // top, plus 6, rounded up. A 20-point margin and rows ending 150 points down give 176.
  needed_height = std::ceil((W.max.y - C.max.y) + (rows_bottom - W.min.y) + 6);
}

}  // namespace brusk::app
