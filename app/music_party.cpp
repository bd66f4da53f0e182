// Listen Together's two views: the section of the music library (start a
// party, look up an invite, join) and the party window (listeners, the
// shared song, controls for everyone, invite, queue, suggestions, playlists
// and the song picker). Both act only by queueing requests.
#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "app/music_windows.h"
#include "brusk-protocol/together.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/one_line.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app {

namespace palette = look::palette;
using look::Color32;
using look::FontId;
using look::Rect;
using music::MusicPlayer;

namespace {

// Colour of the local player's own name in the listener row; everyone else's name uses parchment.
constexpr Color32 kOwnGreen = Color32::rgb(115, 199, 107);
// Four type sizes that every line of both Listen Together views draws with.
const FontId kTitle = FontId::proportional(20), kHeading = FontId::proportional(15), kBody = FontId::proportional(14),
             kSmall = FontId::proportional(12);

// A text button that gets hover text only when `tip` is not empty; it returns the response so
// callers can test `clicked`.
look::Response tip_button(look::Area& ui, const look::LookKit& kit, std::string_view label, std::string_view tip) {
  auto r = look::text_button(ui, kit, label);
  if (!tip.empty()) shell::hover_text(r, tip);
  return r;
}

// Song ids fit to send: 1 to 64 of 0-9, a-z and "_", and in the catalog.
bool usable_song_id(const MusicPlayer& p, const std::string& id) {
  // Empty ids and ids over 64 characters are refused before any character is checked, so a
  // 65-character id stops here.
  if (id.empty() || id.size() > 64) return false;
  // Any character outside the set rejects the whole id: "song_1" passes this loop, but "Song-1"
  // fails at the capital letter.
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_')) return false;
  // An id that is well formed is still refused unless `p.tracks` holds it.
  return music::track_by_id(p.tracks, id).has_value();
}

// A player's name in the party's lines: on one line, and no longer than a
// name reads in a sentence.
constexpr std::size_t kPartyNameLimit = 64;
// Cuts the name to the limit, then makes it a single line, so a long or multi-line name from
// another player cannot stretch a sentence.
std::string party_name(std::string_view name) {
  const look::ShownText shown(name, kPartyNameLimit);
  return look::one_line_text(shown.view());
}

// Finds the listener by number with a linear scan. When no listener has that number, the fallback
// is returned as given, not passed through `party_name`.
std::string listener_name(const music::TogetherParty& party, std::uint32_t number, std::string_view fallback) {
  for (const auto& l : party.listeners)
    if (l.number == number) return party_name(l.name);
  return std::string(fallback);
}

// A name and what follows it on one line no wider than `width`: the name
// gives way (cut with "…") so the words after it keep their place. The
// whole line is recorded as `record`.
look::Response name_then(look::Area& ui, std::string_view name, std::string_view after, FontId font, Color32 colour,
                         float width, const std::string& record) {
  look::UiContext& ctx = ui.ctx();
  // The words after the name are laid out first, with at least 1 point of width so a zero or
  // negative width never reaches layout. The name gets what is left, never below 0. For example, a
  // width of 200 with a 80-wide rest leaves the name 120.
  const auto rest = look::layout_text_within(ctx, after, font, colour, std::max(width, 1.0f));
  const auto cut = look::layout_text_within(ctx, party_name(name), font, colour, std::max(width - rest->size.x, 0.0f));
  // The line is as wide as both pieces together and as tall as the taller one.
  const ImVec2 size{cut->size.x + rest->size.x, std::max(cut->size.y, rest->size.y)};
  // The id comes from the record text within the current ID scope, so it stays the same from frame
  // to frame.
  auto r = ui.allocate(size, look::Sense::Hover, ImGui::GetID(record.c_str()));
  // Painting happens only when the area is visible, but the space is taken and the record is
  // written either way.
  if (r.visible) {
    look::Painter painter = ui.painter();
    painter.galley(r.rect.min, *cut);
    painter.galley({r.rect.min.x + cut->size.x, r.rect.min.y}, *rest);
  }
  // The record carries the whole uncut text, not the name as cut for display.
  ctx.record_widget({r.id, look::WidgetRole::Label, record, r.rect, true, false, r.hovered, false, 0});
  return r;
}

// A line of the party window that a driving program can read: who is in,
// what plays and where.
void said(look::Area& ui, const std::string& text, FontId font, Color32 colour) {
  // Names and song titles from other players keep to the window's width.
  auto r = shell::label_within(ui, text, font, colour, std::max(ui.available_width(), 1.0f));
  // Recorded after drawing, so the record holds the rectangle the label actually took.
  ui.ctx().record_widget({r.id, look::WidgetRole::Label, text, r.rect, true, false, r.hovered, false, 0});
}

}  // namespace

// The section's button opens and closes it. Nothing beyond that button is drawn while the section
// is closed or the player is not connected.
void listen_together_section(look::Area& ui, const look::LookKit& kit, MusicPlayer& p) {
  if (tip_button(ui, kit, "Listen Together", "Listen to the same songs at the same moment with up to 4 friends.").clicked)
    p.section_open = !p.section_open;
  if (!p.section_open) return;
  if (!p.connected) {
    shell::label(ui, "Sign in and connect to Brusk Net to listen together.", kSmall, palette::kMuted);
    return;
  }
  if (tip_button(ui, kit, "Start a party", "You host: you pick the songs. Share the invite so others can join.").clicked)
    p.outbox.push_back(protocol::StartTogetherParty{0, 0});
  // The edit is bound to `p.invite_box`, so the pasted text stays between frames and is what the
  // lookup reads.
  auto edit = look::framed_text_edit(kit, ui, p.invite_box, "Paste an invite (listen-together:...)", 280);
  ImGui::SameLine();
  const bool look_pressed = look::text_button(ui, kit, "Look").clicked;
  // Enter counts only in the frame the edit loses focus with Enter down; `false` turns off key
  // repeat.
  const bool entered = edit.response.lost_focus && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
  if (look_pressed || entered) {
    // Only a link found in the box with kind 0 becomes a join request. No link, or a link of any
    // other kind, sets the notice instead.
    auto link = protocol::find_together_link(p.invite_box);
    if (link && link->kind == 0) {
      p.outbox.push_back(protocol::JoinWithCode{link->code});
    } else {
      p.together_notice = "That is not a Listen Together invite.";
    }
  }
  if (p.opening) {
    const music::TogetherOpening o = *p.opening;
    // With 3 people and a song "Song" this gives " is listening (3 of 5): Song."; with no song it
    // gives " is listening (3 of 5).".
    const std::string after =
        fmt::format(" is listening ({} of 5){}.", o.people, o.listening_to.empty() ? "" : ": " + o.listening_to);
    // The listener's name gives way to the count and the song, so the sentence keeps its ending on
    // a narrow section.
    name_then(ui, o.listener_name, after, kBody, palette::kParchment, ui.available_width(), o.listener_name + after);
    if (look::text_button(ui, kit, "Join").clicked) p.outbox.push_back(protocol::JoinFriendParty{o.party});
    ImGui::SameLine();
    // The "##opening" suffix keeps the shown label "Cancel" but gives the button an id of its own.
    // Cancelling only drops the offer locally and sends nothing.
    if (look::text_button(ui, kit, "Cancel##opening").clicked) p.opening.reset();
  }
  // The notice shows in every frame while it is set; nothing in this section clears it.
  if (p.together_notice) shell::label(ui, *p.together_notice, kSmall, palette::kAlarmRed);
}

// Draws nothing when there is no party.
void listen_together_window(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art) {
  if (!p.party) return;
  look::UiContext& ctx = ui.ctx();
  // Every row below reads this copy, so what the frame shows stays consistent whatever the calls
  // below do to `p`.
  const music::TogetherParty party = *p.party;  // one snapshot for the frame
  const bool control = music::can_control(p);
  const bool host = party.you == party.host;
  // The right edge is the cursor plus the available width less 4, but never nearer than 300
  // points. With 250 available it lies 300 points out, so a narrow window lays out as if it were
  // 300 wide.
  const float right = ImGui::GetCursorScreenPos().x + std::max(ImGui::GetContentRegionAvail().x - 4, 300.0f);
  // Popped at the end of the function; no path between the two returns early.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6, 6});

  // Header.
  {
    const float top = ImGui::GetCursorScreenPos().y;
    shell::label(ui, "Listen Together", kTitle, palette::kGold);
    ImGui::SameLine();
    // The Leave button goes on the title's line, 60 points left of the right edge.
    ImGui::SetCursorScreenPos({right - 60, top});
    if (tip_button(ui, kit, "Leave", "Leave the party. Your own music comes back where it was.").clicked)
      p.outbox.push_back(protocol::LeaveTogetherParty{});
  }
  // Listeners, one after the other while they fit on the line.
  {
    bool first = true;
    // The first item starts a fresh line. Each later one joins the line and wraps only when its
    // measured width would pass `right`.
    const auto next = [&](float width) {
      if (first) {
        first = false;
        return;
      }
      ImGui::SameLine();
      if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
    };
    for (const auto& l : party.listeners) {
      std::string after;
      if (l.number == party.host) after += " (host)";
      if (l.number == party.you) after += " (you)";
      const Color32 colour = l.number == party.you ? kOwnGreen : palette::kParchment;
      // The measured width includes the " ·" drawn after the name, so the wrap decision counts the
      // separator too.
      const float whole = look::layout_text(ctx, party_name(l.name) + after + " \u00b7", kBody, colour)->size.x;
      next(whole);
      // Once placed, the name gets only the width left on its line and is cut if the line is still
      // too short.
      name_then(ui, l.name, after, kBody, colour, right - ImGui::GetCursorScreenPos().x, l.name + after);
      ImGui::SameLine();
      shell::label(ui, "\u00b7", kSmall, palette::kMuted);
    }
    // With three listeners this reads "3 of 5".
    const std::string count = fmt::format("{} of 5", party.listeners.size());
    next(look::layout_text(ctx, count, kSmall, palette::kMuted)->size.x);
    said(ui, count, kSmall, palette::kMuted);
  }
  // Now playing.
  if (party.current) {
    const auto& s = *party.current;
    said(ui, *music::party_song_name(party), kHeading, palette::kGold);
    ImGui::SameLine();
    // This names who last acted on the song; it reads "Someone" when that player is no longer
    // listed.
    said(ui, fmt::format("({} {})", listener_name(party, s.by, "Someone"), s.playing ? "played it" : "paused"), kSmall,
         palette::kMuted);
  } else {
    shell::label(ui, "Nothing playing yet.", kSmall, palette::kMuted);
  }
  // Position in seconds; it is 0 when no song is current.
  const double position = party.current ? double(music::shared_position_ms(p)) / 1000.0 : 0.0;
  const double duration = current_length(p);
  // The fill is position over duration, capped at 1, and 0 while the duration is 0. The bar moves
  // only with a known duration and control. The returned fraction is scaled by the duration: 0.25
  // of a 200-second song seeks to 50 seconds.
  if (auto f = music_bar(ui, kit, right - ImGui::GetCursorScreenPos().x,
                         duration > 0 ? float(std::min(position / duration, 1.0)) : 0.0f, duration > 0 && control,
                         control ? "Song position: click or drag to jump for everyone." : "Song position.",
                         "Party song position"))
    music::together_seek(p, duration * *f);
  said(ui, fmt::format("{} / {}", music::clock_text(position), music::clock_text(duration)), kBody,
       palette::kParchment);
  // Controls.
  {
    // Players without control still see the buttons; the note appended to each tip tells them why
    // nothing may change.
    const std::string note = control ? "" : " Only the host controls what plays.";
    // An empty texture is replaced by an emoji picture for the given code.
    auto icon = [&](const look::Texture& t, std::string_view code) { return t ? t : look::emoji_picture(art.emoji, ctx, code); };
    if (music_kit_button(ui, kit, "Previous", "Previous", icon(art.previous, "23ee"), false, "The previous song." + note)
            .clicked)
      music::together_previous_song(p);
    ImGui::SameLine();
    // A song that is playing shows Pause, anything else shows Play, including no song.
    const bool playing = party.current && party.current->playing;
    const char* word = playing ? "Pause" : "Play";
    if (music_kit_button(ui, kit, word, word, playing ? icon(art.pause, "23f8") : icon(art.play, "25b6"), false,
                         fmt::format("{} for everyone.{}", word, note))
            .clicked)
      music::together_toggle_pause(p);
    ImGui::SameLine();
    if (music_kit_button(ui, kit, "Next", "Next", icon(art.next, "23ed"), false, "The next song: the queue first." + note)
            .clicked)
      music::together_next_song(p);
    ImGui::SameLine();
    // Mute changes only this player's sound, so it is offered whether or not the player controls
    // the party.
    if (music_kit_button(ui, kit, "", p.muted ? "Unmute (only you)" : "Mute (only you)",
                         p.muted ? icon(art.mute, "1f507") : icon(art.volume, "1f50a"), p.muted,
                         p.muted ? "Unmute (only you)" : "Mute (only you)")
            .clicked)
      music::set_music_muted(p, !p.muted);
  }
  {
    const float top = ImGui::GetCursorScreenPos().y;
    shell::label(ui, "Volume", kBody, palette::kParchment);
    ImGui::SameLine();
    // The bar sits 2 points below the label's top so the two line up.
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, top + 2});
    if (auto v = music_bar(ui, kit, right - ImGui::GetCursorScreenPos().x, p.shown_volume(), true,
                           "Your volume (only you).", "Party volume"))
      music::set_music_volume(p, *v);
  }
  if (p.together_notice) shell::label(ui, *p.together_notice, kSmall, palette::kAlarmRed);
  // The divider reaches the same right edge as the rows above and takes 18 points of height.
  look::steel_divider(kit, ui, shell::reserve({right - ImGui::GetCursorScreenPos().x, 18}));
  // Invite.
  if (party.invite) {
    // This is the same text the section's invite box expects, so a copied invite can be pasted
    // there as it is.
    const std::string invite = "listen-together:" + party.invite->code;
    shell::label(ui, "Invite:", kBody, palette::kParchment);
    ImGui::SameLine();
    shell::label(ui, invite, kSmall, palette::kGold);
    if (tip_button(ui, kit, "Copy", "Copy the invite: paste it to a friend or in chat. It works for an hour.").clicked)
      ImGui::SetClipboardText(invite.c_str());
    // Only the host may replace the invite.
    if (host) {
      ImGui::SameLine();
      if (tip_button(ui, kit, "New invite", "A new invite; the old one stops working.").clicked)
        p.outbox.push_back(protocol::NewInvite{});
    }
  }
  if (host) {
    // The checkbox edits a local copy. The request carries the new value, while the box keeps
    // showing the party's value until the party changes.
    bool everyone = party.everyone_controls;
    const ImGuiID id = ui.make_id("everyone-controls");
    // Pushing the generated id keeps "##everyone" apart from any other checkbox with that label.
    ImGui::PushID(static_cast<int>(id));
    if (ImGui::Checkbox("##everyone", &everyone)) p.outbox.push_back(protocol::LetEveryoneControl{everyone});
    const Rect box{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    ctx.record_widget({id, look::WidgetRole::Button, "Everyone can play, pause and pick songs", box, true,
                       party.everyone_controls, ImGui::IsItemHovered(), ImGui::IsItemClicked(), 0});
    ImGui::PopID();
    ImGui::SameLine();
    shell::label(ui, "Everyone can play, pause and pick songs", kBody, palette::kParchment);
  }
  // Queue.
  if (!party.queue.empty()) {
    shell::label(ui, "Up next", kHeading, palette::kGold);
    // At most 8 songs are listed. A queue of 11 shows 8 lines and then "and 3 more".
    for (std::size_t i = 0; i < std::min<std::size_t>(party.queue.size(), 8); ++i) {
      const std::string title = music::catalog_title(p, party.queue[i]);
      // A song missing from the catalog shows its raw id.
      shell::label_within(ui, fmt::format("{}. {}", i + 1, title.empty() ? party.queue[i] : title), kBody,
                          palette::kParchment, std::max(ui.available_width(), 1.0f));
    }
    if (party.queue.size() > 8) shell::label(ui, fmt::format("and {} more", party.queue.size() - 8), kSmall, palette::kMuted);
    // An empty queue is sent to clear it.
    if (control && look::text_button(ui, kit, "Clear the queue").clicked) p.outbox.push_back(protocol::SetQueue{});
  }
  // Suggestions.
  std::vector<const music::TogetherSuggestion*> visible;
  // Players see their own suggestions in every state; the host also sees other players'
  // suggestions, but only while they wait.
  for (const auto& s : party.suggestions) {
    const bool own = s.from == party.you;
    if (own || (host && s.state == music::kSuggestionWaiting)) visible.push_back(&s);
  }
  if (!visible.empty()) {
    shell::label(ui, "Suggestions", kHeading, palette::kGold);
    std::size_t n = 0;
    for (const auto* s : visible) {
      // Each row pushes its index so its buttons stay distinct from other rows' buttons with the
      // same labels.
      ImGui::PushID(static_cast<int>(n++));
      const std::string who = s->from == party.you ? "You" : listener_name(party, s->from, "Someone");
      shell::label_within(ui, fmt::format("{} suggested \u201c{}\u201d ({} songs)", who, s->playlist, s->songs.size()),
                          kBody, palette::kParchment, std::max(ui.available_width(), 1.0f));
      static const char* kStates[] = {"queued by the host", "plays next", "playing now", "the host passed on it"};
      // States 0 to 3 have fixed words. Any higher state gets answer buttons for the host when
      // someone else made the suggestion, and "waiting" otherwise.
      if (s->state <= 3) {
        shell::label(ui, kStates[s->state], kSmall, palette::kMuted);
      } else if (host && s->from != party.you) {
        const std::pair<const char*, const char*> answers[] = {{"Queue", "Add its songs at the end of the queue."},
                                                              {"Play next", "Its songs play right after this one."},
                                                              {"Play instead", "Play it now; it becomes the queue."},
                                                              {"No thanks", "Turn it down."}};
        // The button's index, 0 to 3, is sent as the answer, so the order of `answers` fixes what
        // each answer means.
        for (std::uint8_t a = 0; a < 4; ++a) {
          if (a) ImGui::SameLine();
          if (tip_button(ui, kit, answers[a].first, answers[a].second).clicked)
            p.outbox.push_back(protocol::AnswerSuggestion{s->from, a});
        }
      } else {
        shell::label(ui, "waiting for the host", kSmall, palette::kMuted);
        if (s->from == party.you) {
          ImGui::SameLine();
          if (look::text_button(ui, kit, "Take back").clicked) p.outbox.push_back(protocol::TakeBack{});
        }
      }
      ImGui::PopID();
    }
  }
  // Playlists.
  if (!p.playlists.empty()) {
    shell::label(ui, control ? "Queue one of your playlists" : "Suggest one of your playlists", kHeading, palette::kGold);
    for (std::size_t i = 0; i < p.playlists.size(); ++i) {
      const auto& pl = p.playlists[i];
      // Only songs that pass `usable_song_id` count. The label shows that count, and a click with
      // none usable sends nothing.
      std::vector<std::string> usable;
      for (const auto& id : pl.songs)
        if (usable_song_id(p, id)) usable.push_back(id);
      const std::string label = fmt::format("{} ({})", pl.name, usable.size());
      // The "##pl-i" suffix keeps two playlists with the same name and count apart.
      if (music_kit_button(ui, kit, fmt::format("{}##pl-{}", label, i), label, {}, false,
                           control ? "Its songs go at the end of the queue."
                                   : "The host sees it and can queue it, play it next or play it instead.")
              .clicked &&
          !usable.empty()) {
        if (control) {
          // The songs are appended to the frame's snapshot of the queue, which is then cut at 200
          // from the end. A queue of 190 plus 20 songs keeps only the first 10 added.
          std::vector<std::string> queue = party.queue;
          queue.insert(queue.end(), usable.begin(), usable.end());
          if (queue.size() > 200) queue.resize(200);
          p.outbox.push_back(protocol::SetQueue{std::move(queue)});
        } else {
          p.outbox.push_back(protocol::SuggestPlaylist{pl.name, std::move(usable)});
        }
      }
    }
  }
  // The song picker.
  if (control) {
    shell::label(ui, "Play a song for everyone", kHeading, palette::kGold);
    // The panel is painted over the reserved box first; the scrolling region sits 10 points inside
    // it.
    const Rect box = shell::reserve({right - ImGui::GetCursorScreenPos().x, 188});
    {
      look::Painter painter = ui.painter();
      for (const auto& s : look::dark_panel_shape(kit, box, look::kDimGold)) painter.add(s);
    }
    std::optional<std::size_t> picked;
    {
      shell::ChildRegion scroll("party-song-picker", box.shrink(10), true);
      look::Area inner(ctx);
      const ImVec2 origin = ImGui::GetCursorScreenPos();
      const float width = ImGui::GetContentRegionAvail().x;
      for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        // Rows are placed by rectangle, 26 points each, so row i starts 26·i below the origin.
        const Rect row = Rect::from_min_size({origin.x, origin.y + 26.0f * float(i)}, {width, 26});
        // Each row's id comes from its index, so songs with equal titles stay distinct.
        auto r = shell::sense_rect(inner, row, ImGui::GetID(fmt::format("pick-{}", i).c_str()), look::Sense::Click);
        const bool current = p.current_track == i;
        look::Painter painter = inner.painter();
        // The hovered row and the current track share one highlight.
        if (r.hovered || current) painter.rect_filled(row, 0, Color32::rgb(36, 26, 14));
        // Titles leave 8 points on each side of the row.
        auto g = look::layout_text_within(ctx, p.tracks[i].title, kBody, current ? palette::kGold : palette::kParchment,
                                          width - 16);
        painter.galley({row.min.x + 8, row.center().y - g->size.y / 2}, *g);
        ctx.record_widget({r.id, look::WidgetRole::Button, "Play for everyone: " + p.tracks[i].title, row, true, current,
                           r.hovered, r.clicked, 0});
        shell::hover_text(r, "Play this song for everyone now.");
        if (r.clicked) picked = i;
      }
      // The rows do not move the cursor, so a dummy the height of the whole list gives the
      // scrolling region its full extent.
      ImGui::SetCursorScreenPos(origin);
      ImGui::Dummy({width, 26.0f * float(p.tracks.size())});
    }
    // Only the last row clicked in the frame is kept, and control is checked again before the
    // request goes out.
    if (picked && p.party && music::can_control(p)) {
      const auto& t = p.tracks[*picked];
      p.outbox.push_back(protocol::TogetherSongRequest{t.id, 0, 1, 1000, t.title});
    }
  }
  ImGui::PopStyleVar();
}

}  // namespace brusk::app
