/*
 * Turns the change between two watched frames into interface clip numbers, then plays them.
 * interface_sound_clips compares this frame's values with those kept in the SoundWatch and stores
 * the new ones, so it must be called once per frame with the same watch. The first watched frame
 * only records values and hover ids, though a click or a hover can still sound. ClipPlayer opens
 * the shared device lazily and mixes each decoded clip in.
 */
#include "app/ui_sounds.h"

#include <fmt/format.h>

#include "assets/embedded.h"

namespace brusk::app {

std::vector<int> interface_sound_clips(SoundWatch& w, const SoundFrame& f) {
  std::vector<int> clips;
  const SoundWatchValues& n = f.now;
  bool click_step = true;
  if (w.last) {
    const SoundWatchValues& b = *w.last;
    const bool start_clip = n.starting && !b.starting;
    if (start_clip) clips.push_back(2);
    // A finished sign-in plays clip 3 in place of the click; otherwise a start beginning also
    // silences the click.
    if (n.signed_in && !b.signed_in && b.sign_in_shown) {
      clips.push_back(3);
      if (n.play_after_update && !b.play_after_update) clips.push_back(4);
      click_step = false;
    } else {
      if (n.play_after_update && !b.play_after_update) clips.push_back(4);
      click_step = !start_clip;
    }
  }
  if (click_step && f.clicked) clips.push_back(1);

  // At most one hover clip a frame, for a newly hovered live button.
  for (const auto& h : f.hovered) {
    // The watch's hover set is last frame's, so only a newly hovered widget counts.
    if (!w.hovered.empty() && w.hovered.contains(h.id)) continue;
    if (!h.senses_click || !h.enabled) continue;
    // Hover clips are at least 0.06 s apart; the loop stops at the first new live widget even when
    // this one is too soon.
    if (f.time - w.last_hover_time >= 0.06) {
      clips.push_back(0);
      w.last_hover_time = f.time;
    }
    break;
  }
  w.hovered.clear();
  for (const auto& h : f.hovered) w.hovered.insert(h.id);

  if (w.last) {
    const SoundWatchValues& b = *w.last;
    if (n.failed && !b.failed) clips.push_back(5);
    if (n.unread > b.unread) clips.push_back(6);
    if (n.online_friends > b.online_friends) clips.push_back(7);
    // A rise from zero listeners stays silent.
    if (n.listeners > b.listeners && b.listeners != 0) clips.push_back(8);
    if (n.score > b.score) {
      clips.push_back(9);
    } else if (n.score < b.score && b.score > 0) {
      clips.push_back(10);
    }
  }
  w.last = n;
  return clips;
}

namespace {
class Silent final : public UiSoundPlayer {
 public:
  void play(int, float) override {}
};
}  // namespace

std::unique_ptr<UiSoundPlayer> silent_ui_sounds() { return std::make_unique<Silent>(); }

namespace {
class ClipPlayer final : public UiSoundPlayer {
 public:
  explicit ClipPlayer(std::shared_ptr<music::AudioHub> hub) : hub_(std::move(hub)) {}
  void play(int clip, float volume) override {
    // Written as !(volume > 0) so a NaN volume is also rejected.
    if (!(volume > 0) || failed_ || clip < 0 || clip > 10) return;
    if (!output_) {
      output_ = hub_ ? hub_->device() : nullptr;
      if (!output_) {
        failed_ = true;  // no retry for the rest of the run
        return;
      }
    }
    // Clip 3 is looked up as "music/clips/ui-03.mp3".
    auto bytes = assets::find(fmt::format("music/clips/ui-{:02}.mp3", clip));
    if (!bytes) return;
    auto frames = music::decode_clip(*bytes, volume);
    if (!frames) return;  // a clip that does not decode is skipped
    output_->mixer().clips.add(std::move(*frames));
  }

 private:
  std::shared_ptr<music::AudioHub> hub_;
  std::shared_ptr<music::AudioDevice> output_;
  bool failed_ = false;
};
}  // namespace

std::unique_ptr<UiSoundPlayer> clip_player(std::shared_ptr<music::AudioHub> hub) {
  return std::make_unique<ClipPlayer>(std::move(hub));
}

}  // namespace brusk::app
