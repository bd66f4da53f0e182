// Composes the launcher's own music: three tunes for the built-in songs, the
// eleven interface clips, the nine music icons and the built-in catalog
// text. Sounds come from a small synthesizer of our own and are encoded to
// MP3 by the ffmpeg program (libmp3lame).
//
//   art-gen-music <assets/music folder> [<test data folder>]
//
// The test data folder gets a two-second song and a file of silence-free
// noise that is not MP3, for the music library's tests.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tools/art-gen/canvas.h"

namespace brusk::artgen {
namespace {

constexpr int kRate = 48000;
constexpr float kPi = 3.14159265f;

struct Stereo {
  std::vector<float> l, r;
  explicit Stereo(std::size_t n) : l(n, 0), r(n, 0) {}
  std::size_t size() const { return l.size(); }
  void add(std::size_t i, float v, float pan = 0) {
    if (i >= l.size()) return;
    l[i] += v * (1 - pan) * 0.5f * 2 / 2;
    r[i] += v * (1 + pan) * 0.5f * 2 / 2;
  }
};

float note_freq(float midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

// One note of a plucked or held voice, added at `start` seconds.
void voice(Stereo& out, float start, float length, float freq, float gain, float pan, int shape, float attack,
           float release) {
  // The note starts at sample start * kRate, so 0.5 s begins at sample 24000; samples past the
  // buffer end are dropped by add.
  const auto s0 = static_cast<std::size_t>(start * kRate);
  // The loop covers the held part plus the release tail; a 0.5 s note with 0.05 s release runs
  // 0.55 * 48000 = 26400 samples.
  const auto n = static_cast<std::size_t>((length + release) * kRate);
  float phase = 0, lp = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const float t = float(k) / kRate;
    // The envelope rises linearly over attack, holds at 1 until length, then falls linearly to
    // zero across release.
    float env = t < attack ? t / attack : 1.0f;
    if (t > length) env *= std::max(0.0f, 1 - (t - length) / release);
    // The pluck shape also decays from its first sample, to e^-3 (about 0.05) after one second, so
    // long plucks fade before their release.
    if (shape == 1) env *= std::exp(-t * 3.0f);  // pluck
    // phase is the fraction of the current cycle; subtracting its floor keeps it in [0, 1) however
    // long the note runs.
    phase += freq / kRate;
    phase -= std::floor(phase);
    float v = 0;
    // Shape 0 is a sine, 1 a saw mixed with a sine, 2 a softer saw with some second harmonic, and
    // any other value a square.
    switch (shape) {
      case 0: v = std::sin(2 * kPi * phase); break;                                      // sine
      case 1: v = 0.6f * (2 * phase - 1) + 0.4f * std::sin(2 * kPi * phase); break;      // pluck
      case 2: v = (2 * phase - 1) * 0.5f + 0.5f * std::sin(4 * kPi * phase) * 0.3f; break;  // pad saw
      default: v = phase < 0.5f ? 0.7f : -0.7f; break;                                   // square
    }
    // A one-pole low-pass smooths the raw wave; the pad's 0.08 coefficient darkens it more than
    // 0.3 does for the other shapes.
    lp += (v - lp) * (shape == 2 ? 0.08f : 0.3f);
    out.add(s0 + k, lp * env * gain, pan);
  }
}

// A quarter second (12000 samples) of sine whose pitch sweeps from 155 Hz at t=0 down toward 45
// Hz, with amplitude decaying as e^-12t, mixed centred.
void kick(Stereo& out, float start, float gain) {
  const auto s0 = static_cast<std::size_t>(start * kRate);
  float phase = 0;
  for (int k = 0; k < kRate / 4; ++k) {
    const float t = float(k) / kRate;
    const float f = 45 + 110 * std::exp(-t * 30);
    phase += f / kRate;
    out.add(s0 + k, std::sin(2 * kPi * phase) * std::exp(-t * 12) * gain);
  }
}

// Noise drawn from the caller's generator, so each hit differs but a whole tune repeats for the
// same seed. Brightness above 0.5 uses the difference w - prev * (1 - brightness), which is hissy;
// 0.9 subtracts a tenth of the previous sample. Lower brightness uses the smoothed lp instead.
void noise_hit(Stereo& out, std::mt19937& rng, float start, float length, float gain, float decay, float pan,
               float brightness) {
  std::uniform_real_distribution<float> u(-1, 1);
  const auto s0 = static_cast<std::size_t>(start * kRate);
  float lp = 0, prev = 0;
  for (int k = 0; k < int(length * kRate); ++k) {
    const float t = float(k) / kRate;
    const float w = u(rng);
    lp += (w - lp) * 0.5f;
    const float hp = w - prev * (1 - brightness);
    prev = w;
    out.add(s0 + k, (brightness > 0.5f ? hp : lp) * std::exp(-t * decay) * gain, pan);
  }
}

// Input to compose. scale holds semitone offsets from root for each degree; chords lists scale
// degrees per bar, reused cyclically; seed fixes the random drums and melody, so equal Tunes give
// equal audio.
struct Tune {
  int root;            // midi note of the key
  std::vector<int> scale;
  float bpm;
  std::vector<std::vector<int>> chords;  // scale degrees per bar
  unsigned seed;
  float seconds;
};

// Renders a whole tune bar by bar, layering pad, bass, arpeggio, drums and a random-walk melody,
// then fades the ends and limits the peak.
Stereo compose(const Tune& tune) {
  const std::size_t n = static_cast<std::size_t>(tune.seconds * kRate);
  Stereo out(n);
  std::mt19937 rng(tune.seed);
  // At 112 bpm a beat is 0.5357 s and a bar 2.143 s; 168.78 s then gives 78 whole bars. The
  // leftover fraction of a bar gets only release tails and the fade.
  const float beat = 60.0f / tune.bpm;
  const float bar = beat * 4;
  const int bars = int(tune.seconds / bar);
  // Maps a scale degree, possibly negative or past the scale, to a MIDI note by floor division
  // into octave and index. With 7 notes, d=9 gives o=1, i=2, and d=-1 gives o=-1, i=6. For root
  // 57, d=9 at octave 0 is 57+12+3 = 72.
  auto degree = [&](int d, int octave) {
    const int size = int(tune.scale.size());
    const int o = (d >= 0 ? d / size : (d - size + 1) / size);
    const int i = d - o * size;
    return float(tune.root + 12 * (octave + o) + tune.scale[i]);
  };
  // The melody degree is kept outside the bar loop, so each melody bar continues from where the
  // last one stopped.
  int melody = 4;
  for (int b = 0; b < bars; ++b) {
    const float t0 = b * bar;
    const auto& chord = tune.chords[b % tune.chords.size()];
    // The section changes every 8 bars and repeats every 32: bars 0-7 are section 0, bars 8-15
    // section 1, and so on. The intro is the first 4 bars and the outro the last 4.
    const int section = (b / 8) % 4;  // 0 calm, 1 drive, 2 melody, 3 both
    const bool intro = b < 4, outro = b >= bars - 4;
    // Pad.
    for (int d : chord) voice(out, t0, bar * 0.95f, note_freq(degree(d, 0)), 0.05f, d % 2 ? -0.4f : 0.4f, 2, 0.3f, 0.6f);
    // Bass.
    for (int q = 0; q < 4; ++q)
      voice(out, t0 + q * beat, beat * 0.8f, note_freq(degree(chord[0], -2)), intro ? 0.08f : 0.16f, 0, q % 2 ? 3 : 0,
            0.005f, 0.05f);
    // Arpeggio.
    if (!intro) {
      // Eight eighth-notes cycle through the chord tones. The second four are raised 7 degrees, an
      // octave in these 7-note scales, and they alternate sides.
      for (int s = 0; s < 8; ++s) {
        const int d = chord[s % chord.size()] + (s >= 4 ? 7 : 0);
        voice(out, t0 + s * beat / 2, beat / 2, note_freq(degree(d, 1)), 0.045f, s % 2 ? -0.6f : 0.6f, 1, 0.003f, 0.1f);
      }
    }
    // Drums.
    if (!intro && !outro && section != 0) {
      // Kick on every beat, louder on 1 and 3, a darker noise hit on 2 and 4, and two bright short
      // hits per beat.
      for (int q = 0; q < 4; ++q) {
        kick(out, t0 + q * beat, q % 2 == 0 ? 0.5f : 0.25f);
        if (q % 2 == 1) noise_hit(out, rng, t0 + q * beat, 0.18f, 0.14f, 22, 0.1f, 0.2f);
        for (int h = 0; h < 2; ++h) noise_hit(out, rng, t0 + q * beat + h * beat / 2, 0.05f, 0.035f, 70, -0.3f, 0.9f);
      }
    }
    // Melody.
    if (section >= 2 && !outro) {
      // The walk steps -2..2 degrees, clamped to 0..11. Each note is 1 or 2 beats, and the last is
      // cut to fill exactly 4: at at=3, a drawn 2 becomes 1.
      std::uniform_int_distribution<int> step(-2, 2), len(1, 2);
      float at = 0;
      while (at < 4) {
        melody = std::clamp(melody + step(rng), 0, 11);
        const float l = std::min(float(len(rng)), 4 - at);
        voice(out, t0 + at * beat, l * beat * 0.9f, note_freq(degree(melody, 1)), 0.09f, 0.1f, 3, 0.01f, 0.15f);
        at += l;
      }
    }
  }
  // Fade in, fade out, and keep under full scale.
  float peak = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float t = float(i) / kRate;
    // The gain is the smallest of 1, a 1.5 s ramp in and a 4 s ramp out; t=0.75 gives 0.5, as does
    // 2 s before the end.
    const float f = std::min({1.0f, t / 1.5f, (tune.seconds - t) / 4.0f});
    out.l[i] *= std::max(f, 0.0f);
    out.r[i] *= std::max(f, 0.0f);
    peak = std::max({peak, std::abs(out.l[i]), std::abs(out.r[i])});
  }
  // Only mixes peaking above 0.9 are scaled, so their peak lands on 0.9; quieter mixes keep their
  // level.
  if (peak > 0.9f)
    for (std::size_t i = 0; i < n; ++i) out.l[i] *= 0.9f / peak, out.r[i] *= 0.9f / peak;
  return out;
}

// Pipes raw stereo floats to ffmpeg's stdin. ffmpeg downmixes to one channel when mono is set, and
// strips metadata and the ID3v2 tag. The function returns true only if the pipe opened and ffmpeg
// exited with status 0.
bool encode_mp3(const fs::path& path, const Stereo& s, int kbps, bool mono) {
  const std::string cmd = fmt::format(
      "ffmpeg -loglevel error -y -f f32le -ar {} -ac 2 -i - -c:a libmp3lame -b:a {}k {} -map_metadata -1 "
      "-write_xing 1 -id3v2_version 0 '{}'",
      kRate, kbps, mono ? "-ac 1" : "", path.string());
  FILE* pipe = popen(cmd.c_str(), "w");
  if (!pipe) return false;
  std::vector<float> inter(s.size() * 2);
  // f32le with -ac 2 reads frames of left then right, so the two channel vectors are interleaved L
  // R L R.
  for (std::size_t i = 0; i < s.size(); ++i) inter[2 * i] = s.l[i], inter[2 * i + 1] = s.r[i];
  fwrite(inter.data(), sizeof(float), inter.size(), pipe);
  // pclose waits for ffmpeg to exit, so the file is finished when its status is printed.
  const int rc = pclose(pipe);
  fmt::print("{} ({:.2f} s, exit {})\n", path.string(), double(s.size()) / kRate, rc);
  return rc == 0;
}

// ---------------------------------------------------------------- clips

Stereo chime(const std::vector<std::pair<float, float>>& notes, float length, float gain, int shape) {
  Stereo s(static_cast<std::size_t>(length * kRate));
  // Each note is held until 0.1 s before the clip ends (at least 0.02 s), so earlier notes ring
  // under later ones; in a 1.1 s clip the note at 0.45 holds 0.55 s.
  for (auto [at, midi] : notes) voice(s, at, std::max(0.02f, length - at - 0.1f), note_freq(midi), gain, 0, shape, 0.004f, 0.08f);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = float(i) / kRate;
    // The last 50 ms ramp to silence; in a 0.3 s clip, t=0.275 gets 0.5.
    const float f = std::min(1.0f, (length - t) / 0.05f);
    s.l[i] *= f, s.r[i] *= f;
  }
  return s;
}

// A sine burst decaying as e^-60t, so a 50 ms tick ends near e^-3 (about 0.05); both channels get
// the same value.
Stereo tick(float freq, float length, float gain) {
  Stereo s(static_cast<std::size_t>(length * kRate));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = float(i) / kRate;
    const float v = std::sin(2 * kPi * freq * t) * std::exp(-t * 60) * gain;
    s.l[i] = s.r[i] = v;
  }
  return s;
}

// ---------------------------------------------------------------- icons

const Px kGold = rgb(255, 209, 89);

// Even-odd ray casting at four sub-points per pixel gives a coverage of 0, 0.25, 0.5, 0.75 or 1,
// which is passed to over. Every pixel of the canvas is tested against every edge.
void fill_poly(Canvas& c, const std::vector<std::pair<float, float>>& pts, Px colour) {
  // Four samples a pixel for soft edges.
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx) {
          const float px = x + 0.25f + 0.5f * sx, py = y + 0.25f + 0.5f * sy;
          bool in = false;
          // j trails i, so the last pass tests the closing edge from the last point to the first.
          // Only edges straddling py enter the division, so horizontal edges never divide by zero.
          for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
          }
          inside += in;
        }
      c.over(x, y, colour, inside / 4.0f);
    }
}

void fill_rect(Canvas& c, float x0, float y0, float x1, float y1, Px colour) {
  fill_poly(c, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, colour);
}

void thick_line(Canvas& c, float x0, float y0, float x1, float y1, float w, Px colour) {
  const float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  // The offset is half the width along the normal; for (8,8)-(24,24) with w=4 the length is 22.63
  // and the offset is (-1.414, 1.414).
  const float nx = -dy / len * w / 2, ny = dx / len * w / 2;
  fill_poly(c, {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, colour);
}

void disc(Canvas& c, float cx, float cy, float r, Px colour) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy));
      // Coverage is linear in the distance from the pixel centre: 1 at r-0.5 or closer, 0 at r+0.5
      // or beyond.
      c.over(x, y, colour, std::clamp(r - d + 0.5f, 0.0f, 1.0f));
    }
}

// The speaker body sits on the left, leaving room on the right for the waves or the cross of the
// two icons that use it.
void speaker(Canvas& c) { fill_poly(c, {{5, 12}, {11, 12}, {18, 6}, {18, 26}, {11, 20}, {5, 20}}, kGold); }

void write_icons(const fs::path& folder) {
  fs::create_directories(folder);
  // Each icon gets a fresh 32x32 canvas and is saved as <name>.png in the folder.
  auto save = [&](const char* name, const std::function<void(Canvas&)>& draw) {
    Canvas c(32, 32);
    draw(c);
    write_png(folder / (std::string(name) + ".png"), c);
  };
  save("play", [](Canvas& c) { fill_poly(c, {{9, 5}, {27, 16}, {9, 27}}, kGold); });
  save("pause", [](Canvas& c) {
    fill_rect(c, 8, 6, 14, 26, kGold);
    fill_rect(c, 18, 6, 24, 26, kGold);
  });
  save("next", [](Canvas& c) {
    fill_poly(c, {{5, 6}, {18, 16}, {5, 26}}, kGold);
    fill_poly(c, {{14, 6}, {25, 16}, {14, 26}}, kGold);
    fill_rect(c, 25, 6, 28, 26, kGold);
  });
  save("previous", [](Canvas& c) {
    fill_poly(c, {{27, 6}, {14, 16}, {27, 26}}, kGold);
    fill_poly(c, {{18, 6}, {7, 16}, {18, 26}}, kGold);
    fill_rect(c, 4, 6, 7, 26, kGold);
  });
  save("close", [](Canvas& c) {
    thick_line(c, 8, 8, 24, 24, 4, kGold);
    thick_line(c, 24, 8, 8, 24, 4, kGold);
  });
  save("music", [](Canvas& c) {
    thick_line(c, 11, 7, 11, 23, 2.5f, kGold);
    thick_line(c, 25, 4, 25, 20, 2.5f, kGold);
    thick_line(c, 11, 7.5f, 25, 4.5f, 4, kGold);
    disc(c, 8, 23, 4, kGold);
    disc(c, 22, 20, 4, kGold);
  });
  save("volume", [](Canvas& c) {
    speaker(c);
    for (float r : {6.0f, 10.0f})
      for (int a = -40; a <= 40; a += 4) {
        // Each arc is drawn as short 4-degree segments centred at (18,16), running from -40 to 44
        // degrees.
        const float t0 = a * kPi / 180, t1 = (a + 4) * kPi / 180;
        thick_line(c, 18 + r * std::cos(t0), 16 + r * std::sin(t0), 18 + r * std::cos(t1), 16 + r * std::sin(t1), 2, kGold);
      }
  });
  save("mute", [](Canvas& c) {
    speaker(c);
    thick_line(c, 21, 11, 29, 21, 2.5f, rgb(255, 110, 92));
    thick_line(c, 29, 11, 21, 21, 2.5f, rgb(255, 110, 92));
  });
  save("favourite", [](Canvas& c) {
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < 10; ++i) {
      // Ten points alternate between outer radius 14 and inner radius 6 in 36-degree steps,
      // starting straight up from (16,17).
      const float a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 6.0f : 14.0f;
      pts.push_back({16 + r * std::cos(a), 17 + r * std::sin(a)});
    }
    fill_poly(c, pts, kGold);
  });
}

// ---------------------------------------------------------------- catalog

std::string id_from_title(const std::string& title) {
  // Keeps ASCII letters and digits, lowercased, and turns each run of other characters between
  // them into a single underscore. "One More Run: Unbroken" becomes "one_more_run_unbroken"; a
  // title with no letters or digits gives an empty id.
  std::string id;
  bool gap = false;
  for (char ch : title) {
    const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (alnum) {
      if (gap && !id.empty()) id += '_';
      gap = false;
      id += char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    } else {
      gap = true;
    }
  }
  return id;
}

// Writes the JSON by hand with CRLF line ends. The separators depend on fixed counts, 8 zones (i <
// 7) and 60 tracks (++written < 60), so adding entries means changing those numbers.
void write_catalog(const fs::path& path) {
  struct Z {
    const char* key;
    const char* name;
    const char* stem;
    const char* titles[3];
  };
  const Z zones[] = {
      {"menu", "Main Menu", "main_menu", {"Lanterns at Dusk", "Gatehouse Waltz", "Before the Gates"}},
      {"hollowmere", "Hollowmere", "hollowmere_green", {"Reed and Mist", "Mossbank Reel", "Hold the Green"}},
      {"ashfield", "Ashfield", "ashfield", {"Cinders Sleeping", "Plough and Ember", "Rust Harvest"}},
      {"gloamwood", "Gloamwood", "gloamwood", {"Under the Gloam", "Owl Lantern", "Thornpath Run"}},
      {"tanglewater", "Tanglewater", "tanglewater", {"Slow Current", "Ferryman's Count", "Flood Gate"}},
      {"cairnmoor", "Cairnmoor", "cairnmoor", {"Stone Circle", "Heather Watch", "Cairn Breaker"}},
      {"brinehook", "Brinehook Cove", "brinehook_cove", {"Low Tide", "Netmender's Song", "Storm on the Hook"}},
      {"cinderhollow", "Cinderhollow", "cinderhollow", {"Warm Ashes", "Forge Tally", "Hollow Blaze"}},
  };
  // The same lengths as the three tunes main composes, used for the v3 entries of the first three
  // zones, whose files main writes.
  const double kept[3] = {168.777083, 158.1975, 153.12975};
  const char* free_titles[36] = {
      "One More Run: Unbroken", "Kalum Rising", "Iron Banner", "Shieldwall", "The Long Charge", "Bridge of Teeth",
      "Warhorn at Dawn", "Break the Line", "Ember Crown", "Last Stand at the Ford", "Boss of the Barrow",
      "Hammerfall", "Blood Moon Rally", "Skyfire", "Spear and Storm", "Ravenclaw", "Ten Thousand Steps",
      "Victory Lap", "Torchbearer", "Thunder Road", "Gold in the Mud", "Running Red", "Wild Hunt",
      "Dice and Daggers", "Tavern Brawl", "Map Table", "Scouting Party", "Quartermaster", "Night Watch",
      "Guild Hall", "Second Wind", "Caravan Trail", "Snowbound", "Campfire Tales", "Quiet Harbour",
      "Stars over Cairnmoor"};
  std::string out = "{\r\n \"note\": \"One line per zone and per song; a null zone means a song of no kalum; paces are "
                    "chill, gaming and go.\",\r\n \"zones\": [\r\n";
  for (int i = 0; i < 8; ++i)
    out += fmt::format("  {{\r\n   \"key\": \"{}\",\r\n   \"name\": \"{}\"\r\n  }}{}\r\n", zones[i].key, zones[i].name,
                       i < 7 ? "," : "");
  out += " ],\r\n \"tracks\": [\r\n";
  // With a fixed seed the lengths are the same on every run. Entries with a fixed length skip the
  // draw, so reordering entries changes every later length.
  std::mt19937 rng(2026);
  std::uniform_real_distribution<double> len(129.279958, 181.08075);
  int written = 0;
  auto track = [&](const std::string& id, const char* zone, const std::string& title, double seconds, const char* pace,
                   bool boss) {
    // Trailing zeros are trimmed: 158.197500 becomes 158.1975 and 130.000000 becomes 130.
    std::string secs = fmt::format("{:.6f}", seconds);
    while (secs.back() == '0') secs.pop_back();
    if (secs.back() == '.') secs.pop_back();
    // A null zone is written as bare null. The C++ literal gives two backslashes per separator,
    // which JSON reads as one.
    out += fmt::format(
        "  {{\r\n   \"id\": \"{}\",\r\n   \"zone\": {},\r\n   \"title\": \"{}\",\r\n   \"seconds\": {},\r\n   \"file\": "
        "\"Interface\\\\AddOns\\\\BruskMenu\\\\Music\\\\{}.mp3\",\r\n   \"pace\": \"{}\"{}\r\n  }}{}\r\n",
        id, zone ? fmt::format("\"{}\"", zone) : "null", title, secs, id, pace,
        boss ? ",\r\n   \"moods\": [\r\n    \"boss\"\r\n   ]" : "", ++written < 60 ? "," : "");
  };
  for (int z = 0; z < 8; ++z)
    for (int v = 0; v < 3; ++v) {
      // The first three zones' v3 use kept, menu v1 uses the lower bound of len, and every other
      // entry draws from len.
      const double seconds = z < 3 && v == 2 ? kept[z] : (z == 0 && v == 0 ? 129.279958 : len(rng));
      track(fmt::format("{}_v{}", zones[z].stem, v + 1), zones[z].key, zones[z].titles[v], seconds,
            v == 2 ? "go" : v == 1 ? "gaming" : "chill", false);
    }
  // 23 go (the first six with the boss mood), 10 gaming, 3 chill.
  for (int i = 0; i < 36; ++i) {
    // The first 23 are go, the next 10 gaming and the last 3 chill; the first six also get the
    // boss mood, and the last one uses len's upper bound.
    const char* pace = i < 23 ? "go" : i < 33 ? "gaming" : "chill";
    const double seconds = i == 35 ? 181.08075 : len(rng);
    track(id_from_title(free_titles[i]), nullptr, free_titles[i], seconds, pace, i < 6);
  }
  out += " ]\r\n}\r\n";
  // Binary mode writes the \r\n sequences unchanged.
  std::ofstream(path, std::ios::binary) << out;
  fmt::print("{} ({} bytes)\n", path.string(), out.size());
}

}  // namespace
}  // namespace brusk::artgen

// Writes the catalog and icons, then the three tunes, the clips and an optional test song. It
// exits 2 on a missing argument, 1 if any encode failed, otherwise 0.
int main(int argc, char** argv) {
  using namespace brusk::artgen;
  if (argc < 2) {
    fmt::print(stderr, "usage: art-gen-music <assets/music folder> [<test data folder>]\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  write_catalog(out / "music.json");
  write_icons(out / "icons");

  const Tune tunes[3] = {
      {57, {0, 2, 3, 5, 7, 8, 10}, 112, {{0, 2, 4}, {5, 7, 9}, {3, 5, 7}, {4, 6, 8}}, 11, 168.777083f},  // A minor
      {55, {0, 2, 4, 5, 7, 9, 11}, 124, {{0, 2, 4}, {4, 6, 8}, {5, 7, 9}, {3, 5, 7}}, 23, 158.1975f},   // G major
      {50, {0, 2, 3, 5, 7, 9, 10}, 132, {{0, 2, 4}, {6, 8, 10}, {3, 5, 7}, {4, 6, 8}}, 37, 153.12975f},  // D dorian
  };
  const char* names[3] = {"main_menu_v3.mp3", "hollowmere_green_v3.mp3", "ashfield_v3.mp3"};
  bool ok = true;
  // &= with a bool call does not short-circuit, so every file is still tried after a failure.
  for (int i = 0; i < 3; ++i) ok &= encode_mp3(out / names[i], compose(tunes[i]), 80, false);

  const fs::path clips = out / "clips";
  fs::create_directories(clips);
  // Array order sets the file numbers, ui-00 to ui-10, each written mono at 64 kbps.
  const Stereo clip_sounds[11] = {
      tick(2200, 0.05f, 0.25f),                                                        // 0 hover
      tick(1400, 0.04f, 0.4f),                                                         // 1 click
      chime({{0, 62}, {0.15f, 66}, {0.3f, 69}, {0.45f, 74}}, 1.1f, 0.18f, 1),         // 2 start begins
      chime({{0, 67}, {0.12f, 71}, {0.24f, 74}, {0.5f, 79}}, 1.2f, 0.16f, 0),          // 3 signed in
      chime({{0, 72}, {0.1f, 79}}, 0.3f, 0.18f, 1),                                    // 4 install finished
      chime({{0, 58}, {0.08f, 55}}, 0.2f, 0.2f, 3),                                    // 5 start failed
      tick(1760, 0.04f, 0.3f),                                                         // 6 chat
      chime({{0, 76}, {0.12f, 81}}, 0.55f, 0.15f, 0),                                  // 7 friend online
      chime({{0, 69}, {0.1f, 73}, {0.2f, 76}}, 0.5f, 0.15f, 1),                        // 8 listener joined
      chime({{0, 79}, {0.07f, 84}}, 0.28f, 0.15f, 1),                                  // 9 counter up
      chime({{0, 64}, {0.2f, 60}, {0.4f, 57}}, 0.8f, 0.16f, 0),                        // 10 counter down
  };
  for (int i = 0; i < 11; ++i) ok &= encode_mp3(clips / fmt::format("ui-{:02}.mp3", i), clip_sounds[i], 64, true);

  if (argc >= 3) {
    const fs::path data = argv[2];
    fs::create_directories(data);
    // At 120 bpm a bar is 2 s, so the single bar is both intro and outro and gets only pad and
    // bass. The fade already cuts t=1 to min(1, 0.667, 0.25) = 0.25.
    Tune short_tune{60, {0, 2, 4, 5, 7, 9, 11}, 120, {{0, 2, 4}}, 5, 2.0f};
    ok &= encode_mp3(data / "short.mp3", compose(short_tune), 64, false);
  }
  return ok ? 0 : 1;
}
