/*
 * Decodes MP3 data held in memory with mpg123 and mixes the results into an SDL output device.
 * decode_song opens a decoder over a MemoryReader and pulls samples until some arrive, proving the
 * data holds sound. It then hands reader, decoder and those first samples to an Mp3Source, which
 * decodes more pieces as read asks for them; decode_clip drains such a source into one buffer
 * scaled by volume. On each device callback Mixer::render clears the buffer, lets the song sink
 * add its front source and the clip mixer add every clip, then clamps the sum.
 */
#include "brusk-music/audio.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brusk::music {

namespace fs = std::filesystem;

namespace {

// The decoder reads the song from memory through these.
struct MemoryReader {
  // Shared ownership keeps the song's bytes alive for as long as the source reads them; `at` is
  // the read offset and never passes the size, because read takes at most what remains and seek
  // refuses targets beyond the end.
  std::shared_ptr<const std::string> bytes;
  std::size_t at = 0;
};

constexpr std::size_t kReadAhead = 65'536;

// Copies the smallest of the asked count, kReadAhead and the bytes left; clamping `at` before
// subtracting keeps the remainder from wrapping, so at the end it returns 0.
mpg123_ssize_t reader_read(void* handle, void* out, size_t n) {
  auto* r = static_cast<MemoryReader*>(handle);
  // The decoder takes the bytes in read-ahead sized pieces at most.
  const std::size_t take = std::min({n, kReadAhead, r->bytes->size() - std::min(r->at, r->bytes->size())});
  std::memcpy(out, r->bytes->data() + r->at, take);
  r->at += take;
  return static_cast<mpg123_ssize_t>(take);
}

// SEEK_SET keeps base 0. A target outside 0..size returns -1 and leaves the position as it was:
// with 1000 bytes and `at` 400, SEEK_CUR by -500 gives -100 and is refused.
off_t reader_seek(void* handle, off_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(handle);
  long long base = 0;
  if (whence == SEEK_CUR) base = static_cast<long long>(r->at);
  if (whence == SEEK_END) base = static_cast<long long>(r->bytes->size());
  const long long to = base + offset;
  if (to < 0 || to > static_cast<long long>(r->bytes->size())) return -1;
  r->at = static_cast<std::size_t>(to);
  return static_cast<off_t>(to);
}

// Nothing to free: the MemoryReader belongs to the Mp3Source, not to the decoder.
void reader_cleanup(void*) {}

// Owns the mpg123 handle, so every early return of open_decoder still deletes it.
struct Handle {
  mpg123_handle* mh = nullptr;
  ~Handle() {
    if (mh) mpg123_delete(mh);
  }
};

std::expected<std::unique_ptr<Handle>, std::string> open_decoder(MemoryReader& reader) {
  auto h = std::make_unique<Handle>();
  int err = MPG123_OK;
  h->mh = mpg123_new(nullptr, &err);
  if (!h->mh) return std::unexpected(std::string(mpg123_plain_strerror(err)));
  mpg123_param(h->mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Clearing all formats and then allowing just one means every read yields interleaved stereo
  // 32-bit floats at kOutputRate, the layout the mixers add directly.
  mpg123_format_none(h->mh);
  mpg123_format(h->mh, kOutputRate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
  // The decoder keeps the reader's address, so the reader must stay at one place for the decoder's
  // life; decode_song keeps it in a unique_ptr for that.
  if (mpg123_replace_reader_handle(h->mh, reader_read, reader_seek, reader_cleanup) != MPG123_OK ||
      mpg123_open_handle(h->mh, &reader) != MPG123_OK)
    return std::unexpected(std::string(mpg123_strerror(h->mh)));
  return h;
}

class Mp3Source final : public AudioSource {
 public:
  Mp3Source(std::unique_ptr<MemoryReader> reader, std::unique_ptr<Handle> handle, std::vector<float> first)
      : reader_(std::move(reader)), handle_(std::move(handle)), pending_(std::move(first)) {}

  // Serves the already decoded samples in pending_ first, then decodes up to 8192 floats more.
  // With 2048 floats asked and 500 pending, it copies 500, decodes, copies 1548 and returns 1024
  // frames.
  std::size_t read(std::span<float> out) override {
    std::size_t filled = 0;
    while (filled < out.size()) {
      if (pending_at_ < pending_.size()) {
        const std::size_t n = std::min(out.size() - filled, pending_.size() - pending_at_);
        std::memcpy(out.data() + filled, pending_.data() + pending_at_, n * sizeof(float));
        filled += n;
        pending_at_ += n;
        continue;
      }
      if (ended_) break;
      // Grown before the read so the decoder has room, then shrunk to what arrived, so pending_'s
      // size always counts only valid samples.
      pending_.resize(8192);
      pending_at_ = 0;
      std::size_t done = 0;
      const int rc = mpg123_read(handle_->mh, reinterpret_cast<unsigned char*>(pending_.data()),
                                 pending_.size() * sizeof(float), &done);
      pending_.resize(done / sizeof(float));
      // A new-format notice with no samples just loops again; any other non-OK code with nothing
      // decoded marks the end.
      if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT && done == 0) ended_ = true;
    }
    return filled / kOutputChannels;
  }

  // Drops decoded but unread samples so the next read starts at the target, and clears ended_ so a
  // finished song plays again after a seek.
  bool seek(std::uint64_t frame) override {
    if (mpg123_seek(handle_->mh, static_cast<off_t>(frame), SEEK_SET) < 0) return false;
    pending_.clear();
    pending_at_ = 0;
    ended_ = false;
    return true;
  }

 private:
  // Members die in reverse order, so the decoder handle is deleted while the reader it reads from
  // still exists.
  std::unique_ptr<MemoryReader> reader_;
  std::unique_ptr<Handle> handle_;
  std::vector<float> pending_;
  std::size_t pending_at_ = 0;
  bool ended_ = false;
};

// Decodes until some samples come; none at all means nothing to play.
std::expected<std::vector<float>, std::string> first_samples(Handle& h) {
  std::vector<float> buf(8192);
  // A new format or a need for more data is tried again, up to 64 reads; the end of data gives the
  // no-sound error and any other failure the decoder's own text.
  for (int tries = 0; tries < 64; ++tries) {
    std::size_t done = 0;
    const int rc = mpg123_read(h.mh, reinterpret_cast<unsigned char*>(buf.data()), buf.size() * sizeof(float), &done);
    if (done > 0) {
      buf.resize(done / sizeof(float));
      return buf;
    }
    if (rc == MPG123_NEW_FORMAT || rc == MPG123_NEED_MORE) continue;
    if (rc == MPG123_DONE) break;
    if (rc != MPG123_OK) return std::unexpected(std::string(mpg123_strerror(h.mh)));
  }
  return std::unexpected(std::string("no sound in the data"));
}

}  // namespace

// Order matters: the reader exists before the decoder opens over it, and the first samples are
// read before the source is built around them.
std::expected<std::unique_ptr<AudioSource>, std::string> decode_song(std::shared_ptr<const std::string> bytes) {
  if (!bytes) return std::unexpected(std::string("no data"));
  auto reader = std::make_unique<MemoryReader>();
  reader->bytes = std::move(bytes);
  auto handle = open_decoder(*reader);
  if (!handle) return std::unexpected(handle.error());
  auto first = first_samples(**handle);
  if (!first) return std::unexpected(first.error());
  return std::make_unique<Mp3Source>(std::move(reader), std::move(*handle), std::move(*first));
}

std::expected<std::vector<float>, std::string> decode_clip(std::span<const std::uint8_t> bytes, float volume) {
  auto song = decode_song(std::make_shared<const std::string>(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!song) return std::unexpected(song.error());
  // The one-minute cap is 48000 × 2 × 60 = 5,760,000 floats, checked before each read, so a clip
  // can pass it by at most one 8192-float buffer.
  std::vector<float> all;
  std::vector<float> buf(8192);
  // A clip is short; a runaway stream stops at a minute.
  while (all.size() < std::size_t(kOutputRate) * kOutputChannels * 60) {
    const std::size_t frames = (*song)->read(buf);
    if (frames == 0) break;
    for (std::size_t i = 0; i < frames * kOutputChannels; ++i) all.push_back(buf[i] * volume);
  }
  return all;
}

// ---------------------------------------------------------------- sink

void SongSink::append(std::unique_ptr<AudioSource> source) {
  std::lock_guard g(lock_);
  // An empty queue means the new source becomes the current one, so the position restarts;
  // otherwise the count still belongs to the song playing now.
  if (queue_.empty()) frames_played_ = 0;
  queue_.push_back(std::move(source));
}

void SongSink::stop() {
  // The queue is swapped out under the lock, so the sources are destroyed after it is released and
  // the device thread is not kept waiting on that.
  std::deque<std::unique_ptr<AudioSource>> dropped;
  {
    std::lock_guard g(lock_);
    dropped.swap(queue_);
    frames_played_ = 0;
  }
}

bool SongSink::try_seek(std::chrono::duration<double> to) {
  std::lock_guard g(lock_);
  if (queue_.empty()) return false;
  const double s = std::max(0.0, to.count());
  // Negative times count as zero and seconds are truncated to frames: 1.5 s gives frame 72000. The
  // position changes only when the decoder accepts.
  const auto frame = static_cast<std::uint64_t>(s * kOutputRate);
  if (!queue_.front()->seek(frame)) return false;
  frames_played_ = frame;
  return true;
}

std::chrono::duration<double> SongSink::position() const {
  std::lock_guard g(lock_);
  // 96000 frames played give 2.0 seconds.
  return std::chrono::duration<double>(static_cast<double>(frames_played_) / kOutputRate);
}

std::size_t SongSink::queue_count() const {
  std::lock_guard g(lock_);
  return queue_.size();
}

void SongSink::mix_into(std::span<float> out) {
  // When paused nothing is added, so the buffer keeps the silence render wrote and the current
  // source stays where it is.
  if (paused_.load()) return;
  const float v = volume_.load();
  std::lock_guard g(lock_);
  scratch_.resize(out.size());
  std::size_t at = 0;
  while (at < out.size() && !queue_.empty()) {
    const std::size_t frames = queue_.front()->read(std::span<float>(scratch_.data(), out.size() - at));
    // A source that yields nothing is finished: it leaves the queue, the count restarts, and the
    // next source fills the rest of this same buffer.
    if (frames == 0) {
      queue_.pop_front();
      frames_played_ = 0;
      continue;
    }
    for (std::size_t i = 0; i < frames * kOutputChannels; ++i) out[at + i] += scratch_[i] * v;
    at += frames * kOutputChannels;
    frames_played_ += frames;
  }
}

// ---------------------------------------------------------------- clips

void ClipMixer::add(std::vector<float> frames) {
  std::lock_guard g(lock_);
  clips_.push_back({std::move(frames), 0});
}

std::size_t ClipMixer::playing() const {
  std::lock_guard g(lock_);
  return clips_.size();
}

void ClipMixer::mix_into(std::span<float> out) {
  std::lock_guard g(lock_);
  // Each clip adds from its own offset; a 3000-sample clip in 2048-sample buffers adds 2048, then
  // 952, and is then removed. Clips get no volume here, since decode_clip already scaled them.
  for (Clip& c : clips_) {
    const std::size_t n = std::min(out.size(), c.samples.size() - c.at);
    for (std::size_t i = 0; i < n; ++i) out[i] += c.samples[c.at + i];
    c.at += n;
  }
  std::erase_if(clips_, [](const Clip& c) { return c.at >= c.samples.size(); });
}

void Mixer::render(std::span<float> out) {
  // Both inputs add rather than write, so the buffer must start silent; clamping comes last so a
  // song plus clips cannot leave the -1..1 range.
  std::fill(out.begin(), out.end(), 0.0f);
  songs.mix_into(out);
  clips.mix_into(out);
  for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
}

// ---------------------------------------------------------------- devices

namespace {

class SdlDevice final : public AudioDevice {
 public:
  bool open() {
    // Marked as initialised at once, so the destructor quits the subsystem even when opening the
    // device fails afterwards.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialised_ = true;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = 1024;
    want.callback = &SdlDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id_ == 0) return false;
    // Unpausing starts the callbacks; from here on the device thread calls render.
    SDL_PauseAudioDevice(id_, 0);
    return true;
  }
  ~SdlDevice() override {
    if (id_ != 0) SDL_CloseAudioDevice(id_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

 private:
  static void callback(void* self, Uint8* stream, int len) {
    auto* d = static_cast<SdlDevice*>(self);
    // SDL gives the length in bytes, so dividing by the float size gives the sample count rendered
    // straight into its buffer.
    d->mixer_.render(std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float)));
  }
  SDL_AudioDeviceID id_ = 0;
  bool initialised_ = false;
};

// Said once a run, however often the device is asked for.
void say_once(std::atomic<bool>& said, const std::string& text) {
  // exchange returns the earlier value, so only the first caller prints.
  if (!said.exchange(true)) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

SoundPlaces sound_places_of_this_machine() {
  auto value = [](const char* name) {
    const char* v = std::getenv(name);
    // An unset variable becomes empty text, which sound_device_present treats as absent.
    return std::string(v ? v : "");
  };
  SoundPlaces places;
  places.driver = value("SDL_AUDIODRIVER");
  places.pulse_server = value("PULSE_SERVER");
  places.runtime = value("XDG_RUNTIME_DIR");
  return places;
}

// A named driver or server counts at once; next come the sound server sockets, then playback nodes
// such as "pcmC0D0p" (a capture node "pcmC0D0c" does not count). Filesystem errors go into ec and
// count as not found instead of throwing.
bool sound_device_present(const SoundPlaces& places) {
  if (!places.driver.empty() || !places.pulse_server.empty()) return true;
  std::error_code ec;
  if (!places.runtime.empty() &&
      (fs::exists(places.runtime / "pulse" / "native", ec) || fs::exists(places.runtime / "pipewire-0", ec)))
    return true;
  for (fs::directory_iterator it(places.sound_nodes, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with("p")) return true;
  }
  return false;
}

std::shared_ptr<AudioDevice> open_sdl_device() {
  // One flag per message, so each of the two texts is printed at most once a run however often
  // opening is tried.
  static std::atomic<bool> said_none{false}, said_failed{false};
  if (!sound_device_present(sound_places_of_this_machine())) {
    say_once(said_none, std::string(kNoSoundDeviceText));
    return nullptr;
  }
  auto d = std::make_shared<SdlDevice>();
  if (!d->open()) {
    say_once(said_failed, std::string("The sound device could not be opened (") + SDL_GetError() + "), so the launcher plays no sound.");
    return nullptr;
  }
  return d;
}

std::shared_ptr<AudioDevice> AudioHub::device() {
  // A null result is kept as null, so the next call asks the opener again.
  if (!device_) device_ = opener_();
  return device_;
}

void ManualDevice::advance(std::size_t frames) {
  std::vector<float> out(frames * kOutputChannels);
  // Renders into a throwaway buffer, moving songs and clips forward just as the device callback
  // would.
  mixer_.render(out);
}

}  // namespace brusk::music
