#pragma once
// Sound output: one device whose mixing callback adds two inputs, the song
// sink (a queue of decoded songs with volume, pause, stop, seek and a play
// position) and the clip mixer (short clips that play to their end), and
// MP3 decoding from memory. The device is opened by whichever input needs
// it first; tests put a fake device in its place and pull samples by hand.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brusk::music {

// Every source is decoded to this: 48 kHz, two channels, 32-bit float.
inline constexpr int kOutputRate = 48000;
inline constexpr int kOutputChannels = 2;

// A source of interleaved stereo frames at the output rate.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Fills up to out.size() / 2 frames; fewer (0 at the end) when it ends.
  virtual std::size_t read(std::span<float> out) = 0;
  // Moves to the frame; false when the decoder refuses.
  virtual bool seek(std::uint64_t frame) = 0;
};

// An MP3 decoded from memory as it plays (mpg123 over a seekable reader
// with a 65,536-byte read-ahead). Error: the decoder's text. Bytes that hold
// no sound at all are an error too.
std::expected<std::unique_ptr<AudioSource>, std::string> decode_song(std::shared_ptr<const std::string> bytes);
// A whole short clip decoded to interleaved frames, scaled by `volume`.
std::expected<std::vector<float>, std::string> decode_clip(std::span<const std::uint8_t> bytes, float volume);

// The song sink. Controls are set from the main thread; the mixer reads
// them on the device's thread.
class SongSink {
 public:
  void append(std::unique_ptr<AudioSource> source);
  void stop();  // drops everything queued
  void set_volume(float v) { volume_.store(v); }
  float volume() const { return volume_.load(); }
  void set_paused(bool p) { paused_.store(p); }
  bool paused() const { return paused_.load(); }
  // Seeks the song playing now; false when none plays or the decoder refuses.
  bool try_seek(std::chrono::duration<double> to);
  // Where the current song stands.
  std::chrono::duration<double> position() const;
  std::size_t queue_count() const;
  // Adds the song's samples into `out` (the mixer's lock is not held).
  void mix_into(std::span<float> out);

 private:
  mutable std::mutex lock_;
  std::deque<std::unique_ptr<AudioSource>> queue_;
  std::uint64_t frames_played_ = 0;  // of the current source
  std::atomic<float> volume_{1.0f};
  std::atomic<bool> paused_{false};
  std::vector<float> scratch_;
};

class ClipMixer {
 public:
  void add(std::vector<float> frames);
  std::size_t playing() const;
  void mix_into(std::span<float> out);

 private:
  struct Clip {
    std::vector<float> samples;
    std::size_t at = 0;
  };
  mutable std::mutex lock_;
  std::vector<Clip> clips_;
};

// The two inputs of one device.
struct Mixer {
  SongSink songs;
  ClipMixer clips;
  // What the device's callback does: silence, then both inputs added.
  void render(std::span<float> out);
};

// An open output device, feeding itself from its mixer until dropped.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  Mixer& mixer() { return mixer_; }

 protected:
  Mixer mixer_;
};

// Opens the system's default output (SDL audio), or none. On a machine with
// no sound device nothing is opened (SDL's ALSA backend would print its
// own errors at every try): the launcher says once, on standard error, that
// it plays no sound.
std::shared_ptr<AudioDevice> open_sdl_device();

// Where sound could go: the audio driver asked for by name, a sound server's
// socket, or a playback device of the kernel's sound system.
struct SoundPlaces {
  std::string driver;                // SDL_AUDIODRIVER
  std::string pulse_server;          // PULSE_SERVER
  std::filesystem::path runtime;     // XDG_RUNTIME_DIR: pulse/native, pipewire-0
  std::filesystem::path sound_nodes = "/dev/snd";  // pcmC<card>D<device>p
};
SoundPlaces sound_places_of_this_machine();
bool sound_device_present(const SoundPlaces& places);
inline constexpr std::string_view kNoSoundDeviceText = "No sound device was found, so the launcher plays no sound.";

// The one device of the program, opened on first need by the music or the
// clips; each caller decides whether a failure is tried again.
class AudioHub {
 public:
  using Opener = std::function<std::shared_ptr<AudioDevice>()>;
  explicit AudioHub(Opener opener = open_sdl_device) : opener_(std::move(opener)) {}
  // The open device, opening it now when none is open.
  std::shared_ptr<AudioDevice> device();
  std::shared_ptr<AudioDevice> device_if_open() const { return device_; }

 private:
  Opener opener_;
  std::shared_ptr<AudioDevice> device_;
};

// A device without sound hardware: the test pulls frames with `advance`.
class ManualDevice final : public AudioDevice {
 public:
  void advance(std::size_t frames);
};

}  // namespace brusk::music
