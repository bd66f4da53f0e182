#pragma once
// The interface sounds: short clips for what the player should notice since
// the last frame (a click, a hovered button, a start beginning or failing, a
// new message, a friend coming online, a mini-game score moving).
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "brusk-music/audio.h"

namespace brusk::app {

struct SoundWatchValues {
  bool starting = false;
  bool failed = false;
  bool signed_in = false;
  bool sign_in_shown = false;
  bool play_after_update = false;
  std::uint64_t unread = 0;
  std::uint64_t online_friends = 0;
  std::uint64_t listeners = 0;
  std::int64_t score = 0;
};

struct SoundWatch {
  std::optional<SoundWatchValues> last;  // none until the first frame was watched
  std::unordered_set<std::uint64_t> hovered;
  double last_hover_time = 0;
};

// A widget under the pointer this frame, in the toolkit's order.
struct HoveredWidget {
  std::uint64_t id = 0;
  bool senses_click = false;
  bool enabled = true;
};

struct SoundFrame {
  SoundWatchValues now;
  bool clicked = false;  // a widget was clicked this frame
  std::vector<HoveredWidget> hovered;
  double time = 0;  // the toolkit's input time in seconds
};

// The clips (0 to 10) to play this frame, in order; updates the watch.
std::vector<int> interface_sound_clips(SoundWatch& watch, const SoundFrame& frame);

// Where the clips go: the music player's interface sound output.
class UiSoundPlayer {
 public:
  virtual ~UiSoundPlayer() = default;
  virtual void play(int clip, float volume) = 0;
};
// Nothing is heard (tests, and programs without a sound device).
std::unique_ptr<UiSoundPlayer> silent_ui_sounds();

// The eleven clips carried in the program, played on the sound device the
// music shares. The device is opened by the first clip with a volume above
// 0; when it cannot open, no clip plays again in this run.
std::unique_ptr<UiSoundPlayer> clip_player(std::shared_ptr<music::AudioHub> hub);

}  // namespace brusk::app
