/*
 * Turns Listen Together events into local playback and turns control actions into requests.
 * apply_together_event saves the solo song when the first party snapshot arrives, then hands off
 * to play_together_song, which follows the party's current song. The next, previous, pause and
 * seek actions only append to p.outbox, and listen_together_step passes that outbox to the sender
 * each frame and empties it. The shared position counts local time from local_anchor, which is
 * reset whenever the party's song id or changed_at moves. together_tick resyncs listeners and
 * moves the host on when a song ends.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "brusk-music/player.h"
#include "brusk-protocol/together.h"

namespace brusk::music {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Turns seconds into whole milliseconds, so 73.5 s becomes 73500.
std::uint64_t ms_from_seconds(double s) {
  if (!(s > 0)) return 0;  // negative and not-a-number give 0
  const double ms = s * 1000.0;
  // Casting a double at or above 2^64 to uint64 is undefined, so such values map to kMax instead.
  if (ms >= 18446744073709551615.0) return kMax;
  return static_cast<std::uint64_t>(ms);
}

void queue(MusicPlayer& p, TogetherRequest r) { p.outbox.push_back(std::move(r)); }

void queue_play(MusicPlayer& p, const std::string& id, std::string title, std::uint64_t position, bool playing) {
  queue(p, protocol::TogetherSongRequest{id, position, static_cast<std::uint8_t>(playing ? 1 : 0), 1000, std::move(title)});
}

// The playing and paused flags are cleared even when no output device is open.
void halt(MusicPlayer& p) {
  if (p.output) p.output->mixer().songs.stop();
  p.playing = false;
  p.paused = false;
}

std::optional<std::string> live_key(const MusicPlayer& p) { return live_category(p.category, p.playlists); }

}  // namespace

// Fills PartyNowPlaying from the party song and passes the local milliseconds elapsed since
// local_anchor. The tests expect position 60000, changed_at 7000 and sent_at 5000 to give 62000,
// and 3 s later 65000.
std::uint64_t shared_position_ms(const MusicPlayer& p) {
  if (!p.party || !p.party->current) return 0;
  const TogetherSong& s = *p.party->current;
  protocol::PartyNowPlaying n;
  n.song = s.id;
  n.position = s.position_ms;
  n.playing = s.playing;
  n.rate = s.rate;
  n.position_time = s.changed_at;
  n.service_time = s.sent_at;
  const auto now = p.now();
  std::uint64_t local = 0;
  // If the clock has not passed the anchor, no local time is added. The remainder is kept as
  // nanoseconds so that the total stays in whole milliseconds.
  if (now > p.local_anchor) {
    const auto d = now - p.local_anchor;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs);
    local = static_cast<std::uint64_t>(secs.count()) * 1000 + static_cast<std::uint64_t>(nanos.count()) / 1'000'000;
  }
  return protocol::party_position_ms(n, local);
}

bool can_control(const MusicPlayer& p) {
  // Outside a party no one can control.
  return p.party && (p.party->you == p.party->host || p.party->everyone_controls);
}

void apply_together_event(MusicPlayer& p, TogetherEvent event) {
  if (auto* e = std::get_if<together_event::Party>(&event)) {
    TogetherParty& party = e->party;
    // An ignored snapshot changes nothing, not even the current notice.
    if (party.ignore) return;
    if (!p.party) {
      // On the first snapshot, the solo track and position are saved, along with whether it was
      // audibly playing, for leave_together to restore. Clearing last_played makes the party song
      // start fresh.
      p.solo = SoloSong{p.current_track, song_position(p), p.playing && !p.paused};
      halt(p);
      p.last_played.reset();
      p.asked_next_for.reset();
      p.host_started = false;
      p.focus_party_window = true;
      p.section_open = false;
      p.library_open = false;
    }
    // A snapshot with the same id and changed_at keeps the anchor, so a newer sent_at does not
    // restart local counting. With no party song, the anchor is kept only if nothing has been
    // played yet.
    bool keep_anchor = false;
    if (party.current) {
      keep_anchor = p.last_played && p.last_played->id == party.current->id &&
                    p.last_played->changed_at == party.current->changed_at;
    } else {
      keep_anchor = !p.last_played;
    }
    if (!keep_anchor) p.local_anchor = p.now();
    p.party = std::move(party);
    p.together_notice.reset();
    p.opening.reset();
    p.invite_box.clear();
    play_together_song(p, false);
    // host_started makes this run once per party. A host whose party has no song yet queues the
    // saved solo song at its position, or else the category's first song at 0.
    if (!p.host_started && p.party->you == p.party->host) {
      p.host_started = true;
      if (!p.party->current) {
        if (p.solo && p.solo->track && *p.solo->track < p.tracks.size()) {
          const Track& t = p.tracks[*p.solo->track];
          queue_play(p, t.id, t.title, ms_from_seconds(p.solo->position_s), true);
        } else if (auto t = category_start_song(p.tracks, live_key(p), p.category_settings())) {
          queue_play(p, p.tracks[*t].id, p.tracks[*t].title, 0, true);
        }
      }
    }
    return;
  }
  if (auto* e = std::get_if<together_event::Opening>(&event)) {
    if (e->opening.ignore) return;
    p.opening = std::move(e->opening);
    p.together_notice.reset();
    return;
  }
  if (std::get_if<together_event::Left>(&event)) {
    leave_together(p);
    return;
  }
  if (auto* e = std::get_if<together_event::Error>(&event)) p.together_notice = together_error_text(e->code);
}

// With resync set, this only corrects drift in the song already playing. Otherwise it reacts to a
// new song or a new changed_at.
void play_together_song(MusicPlayer& p, bool resync) {
  if (!p.party || !p.party->current) return;
  const TogetherSong song = *p.party->current;
  const std::uint64_t shared = shared_position_ms(p);
  auto local_ms = [&] { return ms_from_seconds(song_position(p)); };
  // Drift of up to 1500 ms is left alone; 1501 ms or more triggers a seek.
  auto far = [](std::uint64_t a, std::uint64_t b) { return (a > b ? a - b : b - a) >= 1501; };
  if (resync) {
    if (song.playing && p.playing && !p.paused && far(local_ms(), shared)) seek_song(p, double(shared) / 1000.0);
    return;
  }
  const LastPlayed now_state{song.id, song.changed_at};
  // A song state already handled is skipped, so repeated snapshots never restart playback.
  if (p.last_played == now_state) return;
  p.last_played = now_state;
  if (song.id.empty()) {
    halt(p);
  } else if (auto index = track_by_id(p.tracks, song.id); !index) {
    p.together_notice = "The party plays a song your launcher does not have yet.";
    halt(p);
  } else if (p.current_track == *index && p.playing) {
    if (far(local_ms(), shared)) seek_song(p, double(shared) / 1000.0);
    if (p.output) p.output->mixer().songs.set_paused(!song.playing);
    p.paused = !song.playing;
  } else {
    p.current_track = *index;
    const Track& track = p.tracks[*index];
    auto bytes = read_song_bytes(p, track.file);
    if (!bytes) {
      p.together_notice = track.title + " is not in your launcher yet, so you hear nothing for this song.";
      halt(p);
    } else if (auto out = ensure_music_output(p)) {
      auto decoded = decode_song(*bytes);
      if (!decoded) {
        p.together_notice = track.title + " could not be read.";
        halt(p);
      } else {
        SongSink& sink = out->mixer().songs;
        sink.stop();
        sink.set_volume(p.effective_volume());
        sink.append(std::move(*decoded));
        (void)sink.try_seek(std::chrono::duration<double>(double(shared / 1000) + double(shared % 1000) / 1000.0));
        sink.set_paused(!song.playing);
        p.playing = true;
        p.paused = !song.playing;
      }
    }
  }
  // Once the party has moved to another song, together_tick may ask for the next song again.
  if (p.asked_next_for && *p.asked_next_for != song.id) p.asked_next_for.reset();
}

void together_next_song(MusicPlayer& p) {
  if (!can_control(p)) {
    p.together_notice = "Only the host controls what plays.";
    return;
  }
  // The first queued song plays, and the rest of the queue is sent back as the new queue.
  if (!p.party->queue.empty()) {
    const std::string first = p.party->queue.front();
    queue(p, protocol::SetQueue{std::vector<std::string>(p.party->queue.begin() + 1, p.party->queue.end())});
    queue_play(p, first, catalog_title(p, first), 0, true);
    return;
  }
  // With an empty queue, it steps +1 through the live category from the current track.
  if (auto t = next_in_category(p.tracks, p.current_track, live_key(p), p.category_settings(), 1))
    queue_play(p, p.tracks[*t].id, p.tracks[*t].title, 0, true);
}

void together_previous_song(MusicPlayer& p) {
  // Listeners are ignored without any notice here, unlike next and pause.
  if (!can_control(p)) return;
  if (auto t = next_in_category(p.tracks, p.current_track, live_key(p), p.category_settings(), -1))
    queue_play(p, p.tracks[*t].id, p.tracks[*t].title, 0, true);
}

void together_toggle_pause(MusicPlayer& p) {
  if (!can_control(p)) {
    p.together_notice = "Only the host controls what plays.";
    return;
  }
  // The current song is re-sent at the shared position with its playing flag flipped. With no
  // song, pause acts as next.
  if (p.party->current && !p.party->current->id.empty()) {
    const TogetherSong& s = *p.party->current;
    queue_play(p, s.id, catalog_title(p, s.id), shared_position_ms(p), !s.playing);
    return;
  }
  together_next_song(p);
}

void together_seek(MusicPlayer& p, double seconds) {
  if (!p.party || !p.party->current || !can_control(p)) return;
  const TogetherSong& s = *p.party->current;
  // A negative target is clamped to 0, and the play or pause state is kept.
  queue_play(p, s.id, catalog_title(p, s.id), ms_from_seconds(std::max(seconds, 0.0)), s.playing);
}

void leave_together(MusicPlayer& p) {
  if (!p.party) return;
  p.party.reset();
  halt(p);
  p.last_played.reset();
  if (p.solo) {
    const SoloSong solo = *p.solo;
    p.solo.reset();
    // The solo track comes back even when it was paused. It restarts and seeks only if it was
    // playing and music is on.
    p.current_track = solo.track;
    if (solo.was_playing && solo.track && p.music_on()) {
      play_song(p, *solo.track);
      seek_song(p, solo.position_s);
    }
  }
}

std::optional<std::chrono::milliseconds> together_tick(MusicPlayer& p) {
  const auto repaint = std::chrono::milliseconds(250);
  // Every path asks for a repaint in 250 ms.
  if (!p.party || !p.party->current || !p.party->current->playing) return repaint;
  const auto now = p.now();
  const TogetherSong song = *p.party->current;
  if (p.party->you != p.party->host) {
    // Listeners resync at most once every 5 s.
    if (now - p.last_resync >= std::chrono::seconds(5)) {
      p.last_resync = now;
      play_together_song(p, true);
    }
    return repaint;
  }
  // For the host, an empty sink queue while playing means the song has run out. asked_next_for
  // limits this to one next request per song id.
  if (!song.id.empty() && p.playing && p.output && p.output->mixer().songs.queue_count() == 0) {
    if (p.asked_next_for != song.id) {
      p.asked_next_for = song.id;
      together_next_song(p);
    }
    return repaint;
  }
  // While playing unpaused, the host reports its local position every 10 s.
  if (now - p.last_report >= std::chrono::seconds(10) && p.playing && !p.paused) {
    p.last_report = now;
    if (!song.id.empty()) queue_play(p, song.id, catalog_title(p, song.id), ms_from_seconds(song_position(p)), true);
  }
  return repaint;
}

void listen_together_step(MusicPlayer& p, bool connected, std::vector<protocol::TogetherNews> news,
                          std::optional<std::string> followed_invite,
                          const std::function<void(protocol::ClientMessage)>& send) {
  p.connected = connected;
  // A lost link ends the party locally, before any news is applied.
  if (!connected && p.party) apply_together_event(p, together_event::Left{false});
  for (auto& n : news) apply_together_event(p, together_event_from(protocol::Together{std::move(n)}));
  if (followed_invite) {
    // Only links of kind 0 are handled; any other kind is ignored.
    if (auto link = protocol::find_together_link(*followed_invite); link && link->kind == 0) {
      if (p.party) {
        p.together_notice = "Leave this party first to join another.";
      } else {
        p.invite_box = "listen-together:" + link->code;
        p.section_open = true;
        p.library_open = true;
        p.window_focus = true;
        p.outbox.push_back(protocol::JoinWithCode{link->code});
      }
    }
  }
  // The outbox is emptied before sending, so requests are dropped rather than kept when send is
  // null.
  for (auto& r : std::exchange(p.outbox, {}))
    if (send) send(protocol::together_request(std::move(r)));
}

}  // namespace brusk::music
