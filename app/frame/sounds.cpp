#include "app/frame/steps.h"
#include "brusk-net-client/presence.h"

namespace brusk::app::frame {

void interface_sounds(AppState& a, look::UiContext& ctx, UiSoundPlayer& sounds) {
  SoundFrame f;
  f.now.starting = is_starting(a.start);
  f.now.failed = is_failed(a.start);
  f.now.signed_in = a.held_sign_in_key.has_value();
  f.now.sign_in_shown = a.view == kViewSignIn;
  f.now.play_after_update = a.play_after_update;
  a.play_after_update = false;
  for (const auto& [code, n] : a.social.net.model.unread) f.now.unread += n;
  // Friends who are not offline, by the latest presence or their list entry.
  if (const auto& list = a.social.net.model.friend_list) {
    for (const auto& entry : list->friends)
      if (net_client::presence_group(a.social.net.model.presence, entry) != 2) ++f.now.online_friends;
  }
  if (a.mini_games.games) f.now.score = a.mini_games.games->circle.score;
  const auto take = [&f](const look::WidgetRecord& w) {
    f.clicked |= w.clicked;
    if (w.hovered) f.hovered.push_back({w.id, w.role == look::WidgetRole::Button, w.enabled});
  };
  for (const auto& w : ctx.widgets()) take(w);
  for_each_music_window_widget(a.music_windows, take);
  f.time = ctx.time();
  if (a.music && a.music->party) f.now.listeners = a.music->party->listeners.size();
  // Silent in a screenshot run and while the music is muted; else at the
  // music's volume.
  float volume = a.music ? a.music->shown_volume() : 0.6f;
  if (a.screenshot || (a.music && a.music->muted)) volume = 0.0f;
  for (int clip : interface_sound_clips(a.ui_sounds, f)) {
    if (volume > 0) sounds.play(clip, volume);
  }
}

}  // namespace brusk::app::frame
