// art-gen-classes: draws every picture and clip of the Meet the classes page
// from code and writes its data files: the card layout with each card
// frame's light trace, and the talent catalog with its texts. Run
// `art-gen-classes <assets/classes folder>` and commit what it writes.
//
// Pictures are drawn at about half the sizes the page was designed with,
// keeping every shape: the page scales what it draws, and the program and
// the repository stay small. Clips keep their frame counts and rates, which
// the card layout and the page's timing depend on.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "brusk-class-window/catalog.h"
#include "tools/art-gen/canvas.h"

namespace {

using namespace brusk::artgen;

constexpr float kPi = 3.14159265f;
constexpr float kTau = 2 * kPi;

// The folder every writer below joins its file names to; main sets it before any part runs.
fs::path out_dir;

// ---------------------------------------------------------------- shapes

struct V2 {
  float x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float len(V2 a) { return std::sqrt(dot(a, a)); }
// The usual rotation matrix; in this y-down space a positive angle turns a vector from +x towards
// +y, so a hanging vector (0, d) swings towards −x.
V2 rot(V2 p, float a) { return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)}; }

float seg_dist(V2 p, V2 a, V2 b) {
  const V2 pa = p - a, ba = b - a;
  // The max keeps a zero-length segment from dividing by zero; h is then 0 and the distance is to
  // a.
  const float h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-9f), 0.f, 1.f);
  return len(pa - ba * h);
}
// Signed distance to a closed polygon (negative inside).
float poly_dist(V2 p, const std::vector<V2>& v) {
  // Works in squared distances and takes one square root at the end; seeding with the first vertex
  // changes nothing, as that vertex lies on an edge.
  float d = dot(p - v[0], p - v[0]);
  float s = 1;
  // j is the previous vertex, starting at the last, so the closing edge is included.
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const V2 e = v[j] - v[i], w = p - v[i];
    // b runs from the nearest point of edge j–i to p, the projection clamped to the edge.
    const V2 b = w - e * std::clamp(dot(w, e) / std::max(dot(e, e), 1e-9f), 0.f, 1.f);
    d = std::min(d, dot(b, b));
    // An edge crossing p's row upwards with p on one side, or downwards with p on the other, flips
    // the sign; an odd number of flips leaves it negative, meaning inside.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
float circle(V2 p, V2 c, float r) { return len(p - c) - r; }
float capsule(V2 p, V2 a, V2 b, float r) { return seg_dist(p, a, b) - r; }
// Rounded-rectangle distance: q is the signed gap on each axis to the box shrunk by round, m its
// outside part; subtracting round rounds the corners while the outer size stays half. Exact
// outside too: half {10, 10}, no rounding, a point 13 right of the centre gives q = (3, −10) and
// distance 3.
float box(V2 p, V2 c, V2 half, float round = 0) {
  const V2 q{std::abs(p.x - c.x) - half.x + round, std::abs(p.y - c.y) - half.y + round};
  const V2 m{std::max(q.x, 0.f), std::max(q.y, 0.f)};
  return len(m) + std::min(std::max(q.x, q.y), 0.f) - round;
}
// Coverage of a shape at distance d (in pixels) from its edge.
float cover(float d_px) { return std::clamp(0.5f - d_px, 0.f, 1.f); }

// Splits 0xRRGGBB into bytes: 0xff6652 gives 255, 102, 82.
Px hex(std::uint32_t c, float a = 1) { return rgb(int(c >> 16) & 255, int(c >> 8) & 255, int(c) & 255, a); }
Px scale(Px c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Moves the channels towards white by k, keeping the alpha.
Px lighten(Px c, float k) { return mix(c, {1, 1, 1, c.a}, k); }

// Writes a canvas as PNG, keeping colour depth in `levels` steps (fewer
// distinct values pack smaller).
void save_png(const std::string& name, Canvas c, bool alpha = true, int levels = 0) {
  // Quantizes red, green and blue to levels steps before writing; alpha is untouched, and the
  // canvas is taken by value, so the caller's copy stays as it was. With 48 levels, 0.51 becomes
  // round(24.48) / 48 = 0.5.
  if (levels > 0)
    for (auto& p : c.px) {
      auto q = [&](float v) { return std::round(std::clamp(v, 0.f, 1.f) * levels) / levels; };
      p.r = q(p.r), p.g = q(p.g), p.b = q(p.b);
    }
  write_png(out_dir / name, c, alpha);
}

// Runs body(y) for every row on a few threads.
void rows(int h, const std::function<void(int)>& body) {
  // hardware_concurrency may report 0, so the count is held between 1 and 4.
  const int n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (int t = 0; t < n; ++t)
    threads.emplace_back([&, t] {
      // Thread t takes rows t, t + n, t + 2n and so on; every row runs exactly once, and body must
      // only write that row's pixels.
      for (int y = t; y < h; y += n) body(y);
    });
  // Every thread is joined before returning, so the captured references stay valid throughout.
  for (auto& th : threads) th.join();
}

// Encodes frames drawn by `frame(index, rgba)` (w x h straight RGBA) into an
// H.264 MP4 at `rate` frames per second; with `stacked`, the matte goes
// under the picture.
bool encode(const std::string& name, int w, int h, int frames, const std::string& rate, bool stacked,
            const std::function<void(int, std::vector<Px>&)>& frame, int crf = 30) {
  // rate is passed to ffmpeg's -r as text, so a rate such as "21.6" reaches it exactly as written.
  const fs::path out = out_dir / name;
  const int oh = stacked ? 2 * h : h;
  const std::string cmd = fmt::format(
      "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s {}x{} -r {} -i - -c:v libx264 -preset veryslow "
      "-tune animation -crf {} -pix_fmt yuv420p -movflags +faststart -an '{}'",
      w, oh, rate, crf, out.string());
  // Needs POSIX popen and an ffmpeg with libx264 on the PATH; if the process can't start, false
  // comes back and nothing is written.
  FILE* pipe = popen(cmd.c_str(), "w");
  if (!pipe) return false;
  // px is the frame the callback draws into; buf holds its packed RGB24 bytes, twice as tall when
  // stacked.
  std::vector<Px> px(std::size_t(w) * h);
  std::vector<std::uint8_t> buf(std::size_t(w) * oh * 3);
  // Clamps and rounds to nearest, as Canvas::rgba does.
  auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
  for (int i = 0; i < frames; ++i) {
    // Each frame starts transparent black, so the callback only needs to draw what it covers.
    std::fill(px.begin(), px.end(), Px{});
    frame(i, px);
    for (std::size_t k = 0; k < px.size(); ++k) {
      const Px& p = px[k];
      std::uint8_t* o = &buf[k * 3];
      o[0] = byte(p.r), o[1] = byte(p.g), o[2] = byte(p.b);
      if (stacked) {
        // Matte rows follow all the picture rows: pixel k's alpha goes to the same place h rows
        // lower.
        std::uint8_t* m = &buf[(std::size_t(w) * h + k) * 3];
        m[0] = m[1] = m[2] = byte(p.a);
      }
    }
    fwrite(buf.data(), 1, buf.size(), pipe);
  }
  // pclose waits for ffmpeg to finish the file; only exit status 0 is success.
  const int rc = pclose(pipe);
  // The size is reported as 0 when no file came out.
  fmt::print("{} ({} x {}, {} frames at {}, exit {}, {} bytes)\n", out.string(), w, oh, frames, rate, rc,
             fs::exists(out) ? fs::file_size(out) : 0);
  return rc == 0;
}

// ---------------------------------------------------------------- classes

struct ClassArt {
  // The file-name stem and the class's key in the card layout.
  const char* id;
  std::uint32_t colour;   // the card layout's class colour
  std::uint32_t cloth;    // banner and robe colour
  std::uint32_t accent;   // trim and magic
  // Frames in the idle and hero clips, and loopFrames in the card layout; over 200 also makes
  // pose_at use five motion cycles per loop instead of three.
  int loop_frames;
  const char* rate;       // clip frames per second
  const char* playback;   // the card layout's playbackRate
  // How many evenly spaced points of the frame's centre line go into frameTracePoints01.
  int trace_points;
  float crest;            // the top crest's half width, in card pixels
  float corner;           // the frame's corner cut, in card pixels
  // Four x, y pairs, in that order.
  std::array<float, 8> gem;  // percent of the card: top, right, bottom, left
};

// A row's index here is the class number k used throughout: 0 warrior, 1 hunter, 2 rogue, 3
// priest, 4 mage; figure, class_sign, the tree definitions and the abilities all depend on this
// order.
const ClassArt kClasses[5] = {
    {"warrior", 0xff6652, 0x8c2a1f, 0xd9a441, 314, "16", "0.6667", 60, 30, 74,
     {50.1f, 0.9f, 56.05f, 5.85f, 50.1f, 11.1f, 44.15f, 5.85f}},
    {"hunter", 0x78da70, 0x2f5a2a, 0xc89a52, 166, "16", "0.6667", 56, 26, 62,
     {49.9f, 1.0f, 54.8f, 5.62f, 49.9f, 10.95f, 45.0f, 5.62f}},
    {"rogue", 0xffe45b, 0x3a3340, 0xffe45b, 314, "16", "0.6667", 62, 27, 80,
     {50, 0.9f, 55.1f, 5.62f, 50, 10.95f, 44.9f, 5.62f}},
    {"priest", 0xffeac1, 0xd8cfb8, 0xf4c96a, 230, "21.6", "0.9", 54, 27, 56,
     {49.9f, 0.9f, 55.1f, 5.85f, 49.9f, 11.0f, 44.7f, 5.85f}},
    {"mage", 0xba83ff, 0x3b2a73, 0x8fd0ff, 314, "16", "0.6667", 60, 26, 68,
     {50, 0.9f, 54.9f, 5.51f, 50, 10.95f, 45.1f, 5.51f}},
};

// ---------------------------------------------------------------- card frames

constexpr int kCardW = 480, kCardH = 880;

// The frame band's centre line, in card pixels, from the top of the crest
// leftwards all the way round (the last point joins the first).
std::vector<V2> frame_path(const ClassArt& c) {
  // The left half is listed from the crest's top down to the bottom tip at (240, 880); corner cuts
  // run cut across and 0.65·cut down, so the warrior's 74 puts the top-left corners at (96, 52)
  // and (22, 100.1).
  const float W = kCardW, cx = W / 2, top = 52, bottom = 845, side = 22, cut = c.corner;
  std::vector<V2> left = {
      {cx, 0}, {cx - c.crest * 0.55f, 30}, {cx - c.crest, top}, {side + cut, top}, {side, top + cut * 0.65f},
      {side, bottom - cut * 0.65f}, {side + cut, bottom}, {cx - 34, bottom}, {cx, 880},
  };
  std::vector<V2> path = left;
  // Mirrors left[7] back to left[1] (x becomes 480 − x), walking up the right side; left[0] and
  // left[8] sit on the centre line and aren't repeated, which gives 16 points.
  for (int i = int(left.size()) - 2; i >= 1; --i) path.push_back({W - left[std::size_t(i)].x, left[std::size_t(i)].y});
  return path;
}

// N points evenly spaced along the closed path by length, from its start.
std::vector<V2> resample(const std::vector<V2>& path, int n) {
  // acc[i] is the length along the path up to vertex i; it has one entry more than the path, the
  // last being the whole perimeter including the closing edge.
  std::vector<float> acc{0};
  for (std::size_t i = 0; i < path.size(); ++i) acc.push_back(acc.back() + len(path[(i + 1) % path.size()] - path[i]));
  const float total = acc.back();
  std::vector<V2> out;
  for (int k = 0; k < n; ++k) {
    // k / n of the perimeter: the first point is the path's first vertex and the last stops one
    // step short of it, so nothing repeats.
    const float d = total * float(k) / float(n);
    // A linear walk finds the segment holding distance d, never going past the closing segment;
    // the point is then interpolated along it, the max guarding zero-length segments.
    std::size_t s = 0;
    while (s + 1 < acc.size() - 1 && acc[s + 1] <= d) ++s;
    const float t = (d - acc[s]) / std::max(acc[s + 1] - acc[s], 1e-6f);
    out.push_back(path[s] + (path[(s + 1) % path.size()] - path[s]) * t);
  }
  return out;
}

// Unsigned distance to the nearest segment of the closed path, closing edge included.
float path_dist(V2 p, const std::vector<V2>& path) {
  float d = 1e9f;
  for (std::size_t i = 0; i < path.size(); ++i) d = std::min(d, seg_dist(p, path[i], path[(i + 1) % path.size()]));
  return d;
}

// The card's metal frame: a band 12.5 pixels either side of frame_path's line, joined with a crest
// diamond at the top and a point at the bottom; pixels off the frame keep the canvas's transparent
// black.
Canvas card_frame(const ClassArt& c) {
  Canvas out(kCardW, kCardH);
  const auto path = frame_path(c);
  const float cx = kCardW / 2.f;
  const float hw = 12.5f;
  const Px dark = rgb(44, 30, 14), mid = rgb(150, 108, 44), light = rgb(248, 214, 128), rim = rgb(22, 14, 6);
  // A darkened class colour for the thin line along the band's middle.
  const Px inlay = mix(hex(c.colour), rgb(30, 20, 10), 0.35f);
  // The crest around the gem and the point under the bottom edge.
  const std::vector<V2> crest = {{cx, 0}, {cx + c.crest + 6, 56}, {cx, 112}, {cx - c.crest - 6, 56}};
  // A smaller diamond inside the crest, from y 10 to 96 and 8 pixels narrower on each side.
  const std::vector<V2> socket = {{cx, 10}, {cx + c.crest - 2, 52}, {cx, 96}, {cx - c.crest + 2, 52}};
  // A 92-wide triangle from y 832 down to the card's bottom edge.
  const std::vector<V2> point = {{cx - 46, 832}, {cx + 46, 832}, {cx, 880}};
  // Rows run on threads; each pixel is written once, straight into the canvas, without blending.
  rows(kCardH, [&](int y) {
    for (int x = 0; x < kCardW; ++x) {
      const V2 p{x + 0.5f, y + 0.5f};
      const float d = path_dist(p, path);
      const float dc = std::min(poly_dist(p, crest), poly_dist(p, point));
      // The frame's distance is the nearer of the band (d − hw) and the two polygons; cover turns
      // it into the pixel's alpha.
      const float band = std::min(d - hw, dc);
      const float a = cover(band);
      // Pixels clear of every part are skipped and stay transparent.
      if (a <= 0) continue;
      // Bevelled metal: light along the ridge, dark at the edges, a rim.
      const float t = std::clamp(d / hw, 0.f, 1.f);
      // Across the band t runs from 0 on the centre line to 1 at its edges; squaring keeps the
      // middle light.
      Px m = mix(light, mid, t * t);
      // Where a polygon is nearer than the band, shading follows depth inside the polygon instead:
      // 0.2 of the way to mid at its edge, all the way at 18 pixels in.
      if (dc < d - hw) m = mix(light, mid, std::clamp(-dc / 18.f, 0.f, 1.f) * 0.8f + 0.2f);
      // The outer 2.2 pixels of the whole frame turn 85% to the rim colour.
      if (band > -2.2f) m = mix(m, rim, 0.85f);
      // Within 2.2 pixels of the centre line, outside the crest and point, the inlay colour takes
      // over.
      if (d < 2.2f && dc > 0) m = mix(m, inlay, 0.85f);
      // Inside the socket everything chosen above is replaced by a dark class-coloured fill.
      if (poly_dist(p, socket) < 0) m = mix(rgb(16, 10, 8), scale(hex(c.colour), 0.35f), 0.5f);
      // Rivets along the sides.
      for (float ry = 160; ry < 800; ry += 160)
        for (float rx : {22.f, float(kCardW) - 22})
          if (circle(p, {rx, ry}, 5) < 0) m = mix(light, dark, std::clamp(len(p - V2{rx - 1.5f, ry - 1.5f}) / 5, 0.f, 1.f));
      // Alpha comes from coverage alone; the colour chosen above, including the eight rivets (at y
      // 160, 320, 480 and 640, 22 pixels in from each side, lit from a point 1.5 up and left of
      // each centre), keeps full strength.
      m.a = a;
      out.at(x, y) = m;
    }
  });
  return out;
}

// Four decimals, the format of the layout's trace points.
std::string fixed4(float v) { return fmt::format("{:.4f}", v); }

// Builds the card layout's JSON by hand with CRLF line endings; in the fmt strings {{ and }}
// produce literal braces.
void card_layout_json() {
  std::string classes;
  for (const auto& c : kClasses) {
    // The trace comes from the same frame_path that card_frame paints, so its points follow the
    // band's centre line.
    const auto trace = resample(frame_path(c), c.trace_points);
    std::string points;
    for (const auto& p : trace) {
      if (!points.empty()) points += ", ";
      // Normalized by the card's size: the first point, the crest top (240, 0), is written
      // [0.5000, 0.0000].
      points += fmt::format("[{}, {}]", fixed4(p.x / kCardW), fixed4(p.y / kCardH));
    }
    const auto& g = c.gem;
    // Only the rogue gets a shiftLoop entry; hero_clips likewise gives only the rogue a
    // two-variant hero clip.
    std::string extra = std::string(c.id) == "rogue" ? ",\r\n      \"shiftLoop\": \"hero-rogue (right half)\"" : "";
    // The separator goes only between entries.
    if (!classes.empty()) classes += ",\r\n";
    // {0} is the id, reused in every file name; {1:06x} prints the colour as six lowercase hex
    // digits, so 0xff6652 becomes #ff6652.
    classes += fmt::format(
        "    \"{0}\": {{\r\n      \"color\": \"#{1:06x}\",\r\n      \"frame\": \"{0}-frame.png\",\r\n"
        "      \"background\": \"{0}-background.png\",\r\n      \"still\": \"{0}-still.png\",\r\n"
        "      \"loop\": \"{0}-hero.mp4\",\r\n      \"personPlacement\": \"feet on the window's floor, head under the "
        "crest\",\r\n      \"playbackRate\": {2},\r\n      \"loopFrames\": {3},\r\n"
        "      \"gemPolygonPctOfCard\": [[{4}, {5}], [{6}, {7}], [{8}, {9}], [{10}, {11}]],\r\n"
        "      \"frameTracePoints01\": [{12}]{13}\r\n    }}",
        c.id, c.colour, c.playback, c.loop_frames, g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], points, extra);
  }
  // The fixed part of the layout; its order list names the same ids as kClasses.
  const std::string text = fmt::format(
      "{{\r\n  \"cardAspect\": [925, 1700],\r\n  \"sourceFps\": 24,\r\n"
      "  \"order\": [\"warrior\", \"hunter\", \"rogue\", \"priest\", \"mage\"],\r\n"
      "  \"window\": {{\r\n    \"leftPct\": 7,\r\n    \"topPct\": 6,\r\n    \"widthPct\": 86,\r\n    \"heightPct\": 88,\r\n"
      "    \"clipPolygonPctOfWindow\": [[14, 1.8], [86, 1.8], [100, 9], [100, 92], [84, 100], [16, 100], [0, 92], [0, 9]]\r\n"
      "  }},\r\n  \"background\": {{\r\n    \"positionPct\": [74, 50],\r\n    \"fit\": \"cover\",\r\n"
      "    \"brightness\": 0.65\r\n  }},\r\n  \"classes\": {{\r\n{}\r\n  }}\r\n}}\r\n",
      classes);
  // Binary mode writes the CRLF endings unchanged on every platform.
  std::ofstream(out_dir / "card-layout.json", std::ios::binary) << text;
  fmt::print("{}\n", (out_dir / "card-layout.json").string());
}

// ---------------------------------------------------------------- heroes

// A figure is a list of filled shapes, back to front, in units of the
// frame's width (y runs to about 1.88 at the frame's bottom).
struct Shape {
  // Signed distance in figure units, negative inside.
  std::function<float(V2)> sdf;
  Px colour;
  // paint_figure only tests whether this is above zero: then the shape gets the top-down lighting
  // and the dark edge, at zero it is painted flat.
  float shade = 1;  // 0: flat (glows)
};

struct Pose {
  float breath = 0;   // -1..1
  float swing = 0;    // the weapon arm's angle, radians
  float off_arm = 0;  // the other arm's angle
  float glow = 0;     // 0..1 magic or light
  float lean = 0;     // body sway in units
  float spin = 0;     // free phase for particles, radians
};

// k is the class number; variant 1 changes only the rogue's off-hand blade. Shapes are pushed back
// to front and paint_figure draws them in that order, so each push covers the ones before.
std::vector<Shape> figure(int k, const Pose& ps, int variant) {
  const ClassArt& c = kClasses[k];
  std::vector<Shape> s;
  // Breathing lifts head, neck and shoulders by up to 0.006; lean shifts the upper body sideways,
  // less towards the hips.
  const float b = ps.breath * 0.006f, L = ps.lean;
  const V2 head{0.5f + L, 0.47f - b}, neck{0.5f + L * 0.9f, 0.56f - b};
  const V2 sl{0.37f + L * 0.8f, 0.64f - b}, sr{0.63f + L * 0.8f, 0.64f - b};
  const Px skin = rgb(222, 178, 140), skin_dark = rgb(170, 122, 92);
  const Px cloth = hex(c.cloth), accent = hex(c.accent), colour = hex(c.colour);
  const Px steel = rgb(150, 156, 168), leather = rgb(92, 62, 38), boot = rgb(52, 36, 24), wood = rgb(110, 74, 40);
  // Priest and mage get a robe in place of legs and boots.
  const bool robed = k == 3 || k == 4;
  // Arms: upper and lower, from a shoulder at an angle (0 hangs down).
  auto arm = [&](V2 shoulder, float angle, float side) {
    // Upper arm 0.26 long, forearm 0.22; the forearm turns 1.4 times the shoulder angle, so
    // raising an arm also bends it, and side spreads the two arms slightly apart.
    const V2 elbow = shoulder + rot({0, 0.26f}, angle + side * 0.12f);
    const V2 hand = elbow + rot({0, 0.22f}, angle * 1.4f + side * 0.05f);
    return std::array<V2, 3>{shoulder, elbow, hand};
  };
  // The weapon arm hangs from the right-hand shoulder sr, the off arm from sl.
  const auto right = arm(sr, ps.swing, -1);
  const auto left = arm(sl, ps.off_arm, 1);
  // Steel for class 0, cloth for 3 and 4, a dark violet for 2 and cloth for 1.
  const Px sleeve = k == 0 ? steel : robed ? cloth : k == 2 ? rgb(60, 52, 66) : cloth;

  // Behind the body: cloak, quiver, halo.
  if (k == 0 || k == 2)
    s.push_back({[=](V2 p) { return poly_dist(p, {{sl.x + 0.02f, sl.y}, {sr.x - 0.02f, sr.y}, {0.72f + L, 1.5f}, {0.28f + L, 1.5f}}); },
                 k == 0 ? hex(c.cloth) : rgb(34, 30, 40)});
  // The hunter's quiver, a capsule slanting from just above the right shoulder down behind the
  // back.
  if (k == 1)
    s.push_back({[=](V2 p) { return capsule(p, sr + V2{-0.02f, -0.06f}, sr + V2{0.08f, 0.34f}, 0.045f); }, leather});
  // The priest's halo, a ring of 0.13 around a point above the head that thickens and pales
  // towards near-white as glow rises; shade 0.4 keeps it lit.
  if (k == 3)
    s.push_back({[=](V2 p) { return std::abs(circle(p, head + V2{0, -0.06f}, 0.13f)) - 0.012f - 0.006f * ps.glow; },
                 mix(accent, rgb(255, 250, 220), ps.glow), 0.4f});
  // Legs and boots (a robe hides them).
  if (!robed) {
    for (float side : {-1.f, 1.f}) {
      // Hips, knees and feet sit at the fixed heights 1.05, 1.42 and 1.76; only hips and knees
      // follow the lean.
      const V2 hip{0.5f + side * 0.055f + L * 0.5f, 1.05f}, knee{0.5f + side * 0.07f + L * 0.2f, 1.42f},
          foot{0.5f + side * 0.08f, 1.76f};
      s.push_back({[=](V2 p) { return std::min(capsule(p, hip, knee, 0.05f), capsule(p, knee, foot, 0.043f)); },
                   k == 0 ? steel : k == 2 ? rgb(46, 40, 50) : rgb(88, 70, 44)});
      // Each boot is a rounded box set slightly outward and below its foot.
      s.push_back({[=](V2 p) { return box(p, foot + V2{side * 0.02f, 0.035f}, {0.055f, 0.03f}, 0.02f); }, boot});
    }
  } else {
    // A trapezoid from just inside the shoulders to y 1.8, grown by 0.01 to round it, with an
    // accent hem band at 1.74.
    s.push_back({[=](V2 p) { return poly_dist(p, {{sl.x + 0.03f, sl.y + 0.05f}, {sr.x - 0.03f, sr.y + 0.05f}, {0.74f + L * 0.3f, 1.8f}, {0.26f + L * 0.3f, 1.8f}}) - 0.01f; },
                 cloth});
    s.push_back({[=](V2 p) { return box(p, {0.5f + L * 0.3f, 1.74f}, {0.24f, 0.012f}); }, accent});
  }
  // The off arm behind the torso.
  s.push_back({[=](V2 p) { return std::min(capsule(p, left[0], left[1], 0.04f), capsule(p, left[1], left[2], 0.034f)); }, sleeve});
  // The off hand, a disc at the forearm's end, over the arm.
  s.push_back({[=](V2 p) { return circle(p, left[2], 0.035f); }, skin});
  // Torso and belt.
  s.push_back({[=](V2 p) { return poly_dist(p, {{sl.x - 0.01f, sl.y - 0.02f}, {sr.x + 0.01f, sr.y - 0.02f}, {0.59f + L * 0.6f, 1.07f}, {0.41f + L * 0.6f, 1.07f}}) - 0.02f; },
               k == 0 ? steel : robed ? cloth : k == 2 ? rgb(58, 50, 62) : cloth});
  // The belt across the torso's bottom at y 1.04: accent on robes, leather otherwise.
  s.push_back({[=](V2 p) { return box(p, {0.5f + L * 0.6f, 1.04f}, {0.105f, 0.022f}, 0.01f); }, robed ? accent : leather});
  // The warrior's class-coloured stripe down the chest.
  if (k == 0)
    s.push_back({[=](V2 p) { return box(p, {0.5f + L * 0.7f, 0.8f - b}, {0.03f, 0.12f}, 0.01f); }, colour});
  // Neck and head, hair or helmet or hood or hat.
  s.push_back({[=](V2 p) { return capsule(p, neck, head, 0.035f); }, skin_dark});
  s.push_back({[=](V2 p) { return circle(p, head, 0.072f); }, skin});
  // The warrior's helmet: a slightly larger circle kept only down to 0.005 below the head's
  // centre.
  if (k == 0)
    s.push_back({[=](V2 p) { return std::max(circle(p, head + V2{0, -0.01f}, 0.082f), (p.y - head.y) - 0.005f); }, steel});
  if (k == 1)
    s.push_back({[=](V2 p) { return std::max(circle(p, head + V2{0, -0.015f}, 0.078f), (p.y - head.y) + 0.01f); }, rgb(96, 64, 30)});
  // The rogue's hood: a rounded triangle over the head with the face circle cut out.
  if (k == 2)
    s.push_back({[=](V2 p) { return std::max(poly_dist(p, {{head.x, head.y - 0.16f}, {head.x + 0.11f, head.y + 0.07f}, {head.x - 0.11f, head.y + 0.07f}}) - 0.02f, -circle(p, head + V2{0, 0.025f}, 0.06f)); },
                 rgb(40, 34, 46)});
  if (k == 3)
    s.push_back({[=](V2 p) { return std::max(circle(p, head + V2{0, -0.012f}, 0.078f), (p.y - head.y) + 0.02f); }, rgb(210, 190, 140)});
  // The mage's pointed hat, a triangle peaking 0.3 above the head.
  if (k == 4)
    s.push_back({[=](V2 p) { return poly_dist(p, {{head.x + 0.02f, head.y - 0.3f}, {head.x + 0.13f, head.y - 0.03f}, {head.x - 0.13f, head.y - 0.03f}}) - 0.008f; },
                 cloth});
  // Weapons and the off hand's gear.
  if (k == 0) {  // shield on the off arm, sword in the weapon hand
    // The shield, a rounded box up and left of the off hand, then the same outline as a 0.016-wide
    // ring in the accent colour.
    s.push_back({[=](V2 p) { return box(p, left[2] + V2{-0.04f, -0.08f}, {0.085f, 0.12f}, 0.04f); }, colour});
    s.push_back({[=](V2 p) { return std::abs(box(p, left[2] + V2{-0.04f, -0.08f}, {0.085f, 0.12f}, 0.04f)) - 0.008f; }, accent});
  }
  // The bow: the part of a 0.22 ring, centred 0.12 right of the off hand, lying left of hand +
  // 0.02, so the arc runs through the hand and bulges left.
  if (k == 1)  // a bow in the off hand
    s.push_back({[=](V2 p) {
                   const V2 q = p - left[2];
                   return std::max(std::abs(len(q - V2{0.12f, 0}) - 0.22f) - 0.01f, q.x - 0.02f);
                 },
                 wood});
  // The weapon arm.
  s.push_back({[=](V2 p) { return std::min(capsule(p, right[0], right[1], 0.04f), capsule(p, right[1], right[2], 0.034f)); }, sleeve});
  // Held things follow the forearm's turn (swing × 1.4) plus π; rotating the downward vector by π
  // points it up, so at rest the weapon rises from the hand.
  const float blade_angle = ps.swing * 1.4f + kPi;
  // Pushes a capsule from the weapon hand along blade_angle + extra into s, captured by reference
  // so it lands in draw order, and returns the far end.
  auto held = [&](float length, float width, Px colour, float extra = 0) {
    const V2 a = right[2], tip = right[2] + rot({0, length}, blade_angle + extra);
    s.push_back({[=](V2 p) { return capsule(p, a, tip, width); }, colour});
    return tip;
  };
  if (k == 0) {
    held(0.05f, 0.02f, leather);
    held(0.42f, 0.02f, steel);
    // The crossguard: a bar 0.12 across the blade's line, 0.04 along it from the hand.
    s.push_back({[=](V2 p) { return capsule(p, right[2] + rot({-0.06f, 0.04f}, blade_angle), right[2] + rot({0.06f, 0.04f}, blade_angle), 0.014f); }, accent});
  }
  // The hunter's arrow, tilted 0.2 rad from the forearm's line.
  if (k == 1) held(0.3f, 0.008f, wood, -0.2f);
  if (k == 2) {
    held(0.2f, 0.014f, steel);
    // The rogue's second blade rises from the off hand just as held does from the weapon hand.
    const V2 t2 = left[2] + rot({0, 0.18f}, ps.off_arm * 1.4f + kPi);
    s.push_back({[=](V2 p) { return capsule(p, left[2], t2, 0.013f); }, variant ? hex(c.colour) : steel});
  }
  if (k == 3 || k == 4) {
    // Priest and mage carry a staff 0.62 long; the orb sits on its returned tip.
    const V2 top = held(0.62f, 0.014f, wood);
    const V2 orb = top;
    s.push_back({[=](V2 p) { return circle(p, orb, 0.04f); }, k == 3 ? accent : hex(c.accent)});
    // A flat translucent halo round the orb whose radius and alpha both grow with glow.
    if (ps.glow > 0.01f)
      s.push_back({[=](V2 p) { return circle(p, orb, 0.05f + 0.07f * ps.glow); },
                   {k == 3 ? 1.f : 0.6f, k == 3 ? 0.95f : 0.8f, 1.f, 0.35f * ps.glow}, 0});
  }
  // The weapon hand goes after the weapon, covering its base.
  s.push_back({[=](V2 p) { return circle(p, right[2], 0.036f); }, skin});
  // Sparks of the class colour while the hero acts.
  if (ps.glow > 0.01f)
    for (int i = 0; i < 7; ++i) {
      // Seven sparks evenly spaced in angle, all advanced together by spin.
      const float a = ps.spin + float(i) * kTau / 7;
      // Horizontal reach 0.3 and vertical 0.45, the vertical running 1.3 times as fast, so the
      // sparks wander round the body instead of circling it.
      const V2 centre{0.5f + 0.3f * std::cos(a) + L, 1.0f + 0.45f * std::sin(a * 1.3f)};
      // Flat class-coloured dots whose size and alpha grow with glow.
      s.push_back({[=](V2 p) { return circle(p, centre, 0.012f + 0.01f * ps.glow); },
                   {hex(c.colour).r, hex(c.colour).g, hex(c.colour).b, 0.8f * ps.glow}, 0});
    }
  return s;
}

// The figure drawn into straight RGBA pixels, `w` wide.
void paint_figure(const std::vector<Shape>& shapes, int w, int h, std::vector<Px>& px, int stride = -1, int x0 = 0) {
  // stride and x0 place the figure inside a wider buffer: the rogue's hero clip puts variant 1 at
  // x0 = 240 in a 480-wide frame.
  if (stride < 0) stride = w;
  // One figure unit is the width in pixels, so a 240-wide clip maps y 0..1.88 onto its 452 rows;
  // pixel is one pixel in figure units.
  const float unit = float(w), pixel = 1.f / unit;
  // Rows run on threads; each pixel is computed from scratch and only its own slot in px is
  // written.
  rows(h, [&](int y) {
    for (int x = 0; x < w; ++x) {
      const V2 p{(x + 0.5f) / unit, (y + 0.5f) / unit};
      Px out{};
      for (const auto& sh : shapes) {
        // Distances are converted to pixels so edges stay one pixel soft at any size.
        const float d = sh.sdf(p) / pixel;
        // The shape's own alpha scales its coverage, which is how the glows are translucent.
        const float a = cover(d) * sh.colour.a;
        if (a <= 0) continue;
        Px col = sh.colour;
        if (sh.shade > 0) {
          // Lit from the upper left, with a dark rim that reads as an outline.
          const float light = 1.08f - 0.22f * std::clamp(p.y / 1.9f, 0.f, 1.f);
          // light runs from 1.08 at the top to 0.86 at y 1.9.
          col = scale(col, light);
          // Within 1.6 pixels of a shaded shape's edge the colour goes 70% to near-black,
          // outlining each shape where it lies over the ones behind.
          if (d > -1.6f) col = mix(col, rgb(16, 12, 10), 0.7f);
        }
        // Straight-alpha over, as in Canvas::over; oa is above zero here because a is.
        const float oa = a + out.a * (1 - a);
        out = {(col.r * a + out.r * out.a * (1 - a)) / oa, (col.g * a + out.g * out.a * (1 - a)) / oa,
               (col.b * a + out.b * out.a * (1 - a)) / oa, oa};
      }
      // Overwrites the slot, leaving it transparent where no shape covered the pixel.
      px[std::size_t(y) * stride + x0 + x] = out;
    }
  });
}

// phase is the position in the loop, 0..1; hero adds the attack motion to the idle motion.
Pose pose_at(int k, float phase, bool hero) {
  Pose ps;
  const float t = phase * kTau;
  // Five cycles per loop for clips of more than 200 frames, three otherwise: the hunter's 166
  // frames get three breaths, the warrior's 314 five, about 63 frames each.
  const int loops = kClasses[k].loop_frames > 200 ? 5 : 3;
  // Whole numbers of cycles bring breath, lean, swing, arms and glow back to their starting values
  // at phase 1, where the clip wraps.
  ps.breath = std::sin(t * loops);
  ps.lean = 0.008f * std::sin(t * 2);
  // At rest the weapon arm sits 0.15 rad out, moving ±0.05 out of step with the breath.
  ps.swing = 0.15f + 0.05f * std::sin(t * loops + 1);
  ps.off_arm = -0.2f - 0.04f * std::sin(t * loops);
  // The hero clip adds attacks, one cycle more than the breathing: the weapon arm lifts only on
  // the positive half of each and the off arm only on the negative half.
  if (hero) {
    const int acts = loops + 1;
    const float s = std::sin(t * acts);
    // Squaring keeps the lift soft near rest; at s = 1 the swing rises from 0.35 to 1.45.
    ps.swing = 0.35f + 1.1f * std::max(s, 0.f) * std::max(s, 0.f);
    ps.off_arm = -0.45f - 0.35f * std::max(-s, 0.f);
    // Glow peaks twice per attack.
    ps.glow = 0.5f + 0.5f * std::sin(t * acts * 2);
    ps.lean = 0.02f * s;
    // spin runs from 0 to 6π over the loop.
    ps.spin = t * 3;
  }
  return ps;
}

// 452 / 240 ≈ 1.88, the figure's depth in units of its width.
constexpr int kClipW = 240, kClipH = 452;

// Writes class k's idle clip, hero clip and still, both clips with the matte stacked under the
// picture.
void hero_clips(int k) {
  const ClassArt& c = kClasses[k];
  const int n = c.loop_frames;
  // The idle loop and the hero clip; the rogue's hero clip carries a second
  // variant on its right half.
  encode(fmt::format("{}-idle.mp4", c.id), kClipW, kClipH, n, c.rate, true, [&](int i, std::vector<Px>& px) {
    // A fresh figure is built for each frame from the pose at i / n; crf 36.
    paint_figure(figure(k, pose_at(k, float(i) / n, false), 0), kClipW, kClipH, px);
  }, 36);
  // The rogue's hero clip is two figures wide.
  const int variants = k == 2 ? 2 : 1;
  encode(fmt::format("{}-hero.mp4", c.id), kClipW * variants, kClipH, n, c.rate, true, [&](int i, std::vector<Px>& px) {
    for (int v = 0; v < variants; ++v) {
      Pose ps = pose_at(k, float(i) / n, true);
      // Variant 1 swings the other way at 0.6 of the amplitude and leans the opposite way: a swing
      // of 1.45 becomes −0.87.
      if (v == 1) ps.swing = -ps.swing * 0.6f, ps.lean = -ps.lean;
      // Each variant fills its own 240-wide half of the shared frame.
      paint_figure(figure(k, ps, v), kClipW, kClipH, px, kClipW * variants, v * kClipW);
    }
  }, 35);
  // The still is twice the clip's size; since units follow the width, the figure keeps its shape.
  Canvas still(480, 904);
  std::vector<Px> px(std::size_t(480) * 904);
  // The idle pose at phase 0, the idle clip's first frame.
  paint_figure(figure(k, pose_at(k, 0, false), 0), 480, 904, px);
  still.px = px;
  // Transparent PNG with colours quantized to 48 levels.
  save_png(fmt::format("{}-still.png", c.id), still, true, 48);
}

// ---------------------------------------------------------------- class pictures

// The class's sign, drawn in a unit square (0..1), as a distance.
float class_sign(int k, V2 p) {
  // Distances are in square units; callers rescale them to pixels.
  const V2 c{0.5f, 0.5f};
  switch (k) {
    case 0: {  // crossed swords
      // Two blades along the diagonals, with short guard bars across both lower ends.
      const float a = capsule(p, {0.24f, 0.24f}, {0.76f, 0.76f}, 0.045f);
      const float b = capsule(p, {0.76f, 0.24f}, {0.24f, 0.76f}, 0.045f);
      const float guard = std::min(capsule(p, {0.58f, 0.72f}, {0.72f, 0.58f}, 0.03f),
                                   capsule(p, {0.42f, 0.72f}, {0.28f, 0.58f}, 0.03f));
      return std::min({a, b, guard});
    }
    case 1: {  // a bow and its arrow
      // A ring of radius 0.3 around (0.62, 0.5), 0.07 thick, kept only left of x 0.45; the arrow
      // spans x 0.2..0.82 and its head reaches 0.88.
      const float bow = std::max(std::abs(len(p - V2{0.62f, 0.5f}) - 0.3f) - 0.035f, p.x - 0.45f);
      const float arrow = capsule(p, {0.2f, 0.5f}, {0.82f, 0.5f}, 0.022f);
      const float head = poly_dist(p, {{0.88f, 0.5f}, {0.76f, 0.43f}, {0.76f, 0.57f}});
      return std::min({bow, arrow, head});
    }
    case 2: {  // a dagger
      // A tall triangle from y 0.12 to 0.55, a bar across at 0.6, a grip down to 0.84 and a disc
      // at 0.88.
      const float blade = poly_dist(p, {{0.5f, 0.12f}, {0.58f, 0.55f}, {0.42f, 0.55f}});
      const float guard = capsule(p, {0.32f, 0.6f}, {0.68f, 0.6f}, 0.035f);
      const float grip = capsule(p, {0.5f, 0.62f}, {0.5f, 0.84f}, 0.04f);
      return std::min({blade, guard, grip, circle(p, {0.5f, 0.88f}, 0.05f)});
    }
    case 3: {  // the sun
      // A disc of 0.17 with eight rays from 0.24 to 0.36 out, 45 degrees apart.
      float d = circle(p, c, 0.17f);
      for (int i = 0; i < 8; ++i) {
        const float a = float(i) * kTau / 8;
        d = std::min(d, capsule(p, c + rot({0.24f, 0}, a), c + rot({0.36f, 0}, a), 0.03f));
      }
      return d;
    }
    default: {  // a five-pointed star
      std::vector<V2> star;
      for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + float(i) * kPi / 5;
        // Outer points 0.38 out, inner ones 0.16, starting straight up; any k of 4 or more lands
        // here.
        const float r = i % 2 == 0 ? 0.38f : 0.16f;
        star.push_back(c + V2{std::cos(a) * r, std::sin(a) * r});
      }
      return poly_dist(p, star);
    }
  }
}

// A rounded-square medallion: a class-cloth gradient, a gold edge and the class sign on top.
Canvas class_icon(int k, int size = 176) {
  const ClassArt& c = kClasses[k];
  Canvas out(size, size);
  const float px = 1.f / float(size);
  out.each([&](int x, int y, Px& o) {
    const V2 p{(x + 0.5f) * px, (y + 0.5f) * px};
    // Half size 0.46 with 0.12 rounding, in icon units; dividing by px gives pixels for cover.
    const float disc = box(p, {0.5f, 0.5f}, {0.46f, 0.46f}, 0.12f);
    const float a = cover(disc / px);
    if (a <= 0) return;
    const float r = len(p - V2{0.45f, 0.42f});
    // Brightest near (0.45, 0.42) and darkest from 0.625 away, cloth × 1.3 down to × 0.55.
    Px bg = mix(scale(hex(c.cloth), 1.3f), scale(hex(c.cloth), 0.55f), std::clamp(r * 1.6f, 0.f, 1.f));
    // The outer 0.04, about 7 pixels at 176, is a gold bevel, light on the inside and dark at the
    // edge.
    if (disc > -0.04f) bg = mix(rgb(250, 214, 120), rgb(120, 82, 30), std::clamp((disc + 0.04f) / 0.04f, 0.f, 1.f));
    // Sampling 1.2 times further from the centre shrinks the sign to 1/1.2 of its size; dividing
    // by 1.2 brings the distance back to icon units.
    const float s = class_sign(k, {(p.x - 0.5f) * 1.2f + 0.5f, (p.y - 0.5f) * 1.2f + 0.5f}) / 1.2f;
    // A dark band 0.012 wide, about 2 pixels, round the sign.
    if (s < 0.012f) bg = mix(bg, rgb(20, 12, 6), cover((s - 0.012f) / px));
    // The sign's fill runs from the lightened class colour at the top to the class colour at the
    // bottom.
    bg = mix(bg, mix(lighten(hex(c.colour), 0.25f), hex(c.colour), p.y), cover(s / px));
    bg.a = a;
    o = bg;
  });
  return out;
}

Canvas banner(int k) {
  const ClassArt& c = kClasses[k];
  Canvas out(200, 330);
  // Five corners: straight sides down to y 300 and a point at (100, 328).
  const std::vector<V2> cloth = {{14, 16}, {186, 16}, {186, 300}, {100, 328}, {14, 300}};
  out.each([&](int x, int y, Px& o) {
    const V2 p{x + 0.5f, y + 0.5f};
    const float d = poly_dist(p, cloth);
    Px col{};
    // Cloth alpha; the rod may raise it below.
    float a = cover(d);
    if (a > 0) {
      // Folds: soft vertical bands of light and shade.
      const float fold = 0.86f + 0.14f * std::sin(p.x * 0.09f + 0.6f);
      // Folds vary brightness between 0.72 and 1 in bands about 70 pixels apart, times 1.05 at the
      // top falling to 0.8 at the bottom.
      col = scale(hex(c.cloth), fold * (1.05f - 0.25f * p.y / 330));
      // The outer 9 pixels turn to the accent colour as a border; the outer 2 of those are then
      // halved in brightness.
      if (d > -9) col = mix(col, hex(c.accent), 0.85f);
      if (d > -2) col = scale(col, 0.5f);
    }
    // A rounded rod across the top, x 2..198 and y 5..19.
    const float rod = box(p, {100, 12}, {98, 7}, 6);
    if (rod < 0.5f) {
      col = mix(rgb(246, 210, 120), rgb(110, 74, 28), std::clamp((p.y - 5) / 14, 0.f, 1.f));
      // Where rod and cloth overlap the rod's colour wins and the higher alpha is kept.
      a = std::max(a, cover(rod));
    }
    col.a = a;
    o = col;
  });
  return out;
}

Canvas class_background(int k) {
  const ClassArt& c = kClasses[k];
  Canvas out(480, 270);
  out.each([&](int x, int y, Px& o) {
    const float u = x / 480.f, v = y / 270.f;
    // Sky from 0.55 × the class colour at the top to near-black at the bottom.
    Px sky = mix(scale(hex(c.colour), 0.55f), rgb(18, 14, 20), v);
    // The hill line lies between about 0.5 and 0.74 of the height; k shifts the waves, giving each
    // class its own skyline.
    const float hill = 0.62f + 0.08f * std::sin(u * 7 + k) + 0.04f * std::sin(u * 17 + 2 * k);
    if (v > hill) sky = mix(rgb(30, 24, 18), rgb(12, 10, 8), (v - hill) / (1 - hill));
    // The vertical offset is scaled by 0.56 (270 / 480), so the distance is in widths and the glow
    // is round.
    const float moon = len(V2{u - 0.74f, (v - 0.3f) * 0.56f});
    // Up to 80% of the way to the lightened class colour at the centre, fading out 0.09 widths,
    // about 43 pixels, away.
    sky = mix(sky, lighten(hex(c.colour), 0.6f), std::clamp(1 - moon / 0.09f, 0.f, 1.f) * 0.8f);
    sky.a = 1;
    o = sky;
  });
  return out;
}

Canvas class_scene(int k) {
  const ClassArt& c = kClasses[k];
  Canvas out(836, 470);
  out.each([&](int x, int y, Px& o) {
    const float u = x / 836.f, v = y / 470.f;
    // pow(v, 0.7) brings the dark in faster near the top than a straight blend would.
    Px col = mix(scale(hex(c.cloth), 0.9f), rgb(14, 12, 16), std::pow(v, 0.7f));
    // Two ridge lines whose wave phases depend on k.
    const float far = 0.55f + 0.07f * std::sin(u * 5 + float(k)) + 0.03f * std::sin(u * 13 + 1.7f * float(k));
    const float near = 0.72f + 0.05f * std::sin(u * 3 + 2.1f * float(k)) + 0.02f * std::sin(u * 23);
    // Behind the far ridge the colour is a flat darkened cloth.
    if (v > far) col = mix(scale(hex(c.cloth), 0.45f), rgb(20, 16, 14), 0.5f);
    // The near ground ramps to near-black from its line to the bottom edge.
    if (v > near) col = mix(rgb(26, 20, 14), rgb(8, 7, 6), (v - near) / (1 - near));
    // 1.78 ≈ 836 / 470 puts u in heights, so the glow is round.
    const float glow = len(V2{(u - 0.7f) * 1.78f, v - 0.28f});
    // A bright core out to 0.12, then a faint 15% class tint out to 0.45.
    col = mix(col, lighten(hex(c.colour), 0.5f), std::clamp(1 - glow / 0.12f, 0.f, 1.f) * 0.9f);
    col = mix(col, hex(c.colour), std::clamp(1 - glow / 0.45f, 0.f, 1.f) * 0.15f);
    col.a = 1;
    o = col;
  });
  return out;
}

// ---------------------------------------------------------------- the wall

Canvas wall() {
  // The page's wall is 1774 x 887 where its torches are placed; this one is
  // half of that, the same shape.
  const int W = 888, H = 444;
  Canvas out(W, H);
  out.each([&](int x, int y, Px& o) {
    // Courses are 37 rows high; odd courses shift by half of a 60-wide brick.
    const int row = y / 37;
    const int shift = (row % 2) * 30;
    const int col = (x + shift) / 60;
    // bx and by are the pixel's place inside its brick.
    const int bx = (x + shift) % 60, by = y % 37;
    // One noise value per brick, so each brick is a single tone.
    const float n = noise(col, row, 7);
    Px stone = mix(rgb(58, 50, 42), rgb(84, 74, 62), n);
    // Each stone a little lighter at its top left.
    stone = scale(stone, 1.06f - 0.12f * float(bx + by) / 97.f);
    // The first 2 pixels of each brick, across and down, are mortar; with the brightness step
    // before it each brick runs from 1.06 at its top left to about 0.94 at its bottom right.
    if (bx < 2 || by < 2) stone = rgb(24, 20, 16);
    // Darker towards the edges and the floor.
    const float u = x / float(W), v = y / float(H);
    // Down to 0.55 at the side edges, 0.25 less at the floor, 0.3 in the bottom corners.
    const float vignette = 1 - 0.45f * std::pow(std::abs(u - 0.5f) * 2, 2.f) - 0.25f * v;
    o = scale(stone, vignette);
    o.a = 1;
  });
  return out;
}

// The torch brackets: an iron arm from the wall holding a bowl; the bowl
// picture is its front alone, painted over the flames' roots.
Canvas torch(bool right, bool bowl_only) {
  // The flame base lands at (60, 91) in the left picture and (66, 91) in the right one.
  const int W = right ? 130 : 125, H = 112;
  Canvas out(W, H);
  // The flame base in the wall's pixels, relative to the picture.
  const float bx = right ? 1696 - 1630 : 80 - 20, by = 279 - 188;
  // The wall plate sits 6 pixels from the wall-side edge: x 6 on the left, 124 on the right.
  const float wall_x = right ? float(W) - 6 : 6;
  out.each([&](int x, int y, Px& o) {
    const V2 p{x + 0.5f, y + 0.5f};
    // A rounded 52 x 18 bowl 8 below the flame base, cut off above by + 1 so it is open at the
    // top.
    const float bowl = std::max(box(p, {bx, by + 8}, {26, 9}, 8), -(p.y - (by + 1)));
    float d = bowl;
    // The bowl-only picture leaves out arm, plate and rim, keeping only the bowl.
    if (!bowl_only) {
      // The arm runs from the plate to under the bowl, with a short stem below that.
      const float arm = std::min(capsule(p, {wall_x, by + 14}, {bx, by + 16}, 4), capsule(p, {bx, by + 16}, {bx, by + 20}, 5));
      const float plate = box(p, {wall_x, by + 14}, {5, 16}, 2);
      const float rim = box(p, {bx, by + 1}, {28, 3}, 2);
      d = std::min({d, arm, plate, rim});
    }
    const float a = cover(d);
    if (a <= 0) return;
    // Iron shading from grey 4 pixels above the flame base to dark 20 pixels below it.
    Px col = mix(rgb(92, 80, 70), rgb(30, 26, 22), std::clamp((p.y - by + 4) / 24, 0.f, 1.f));
    // A 1.5-pixel dark outline round every part.
    if (d > -1.5f) col = rgb(16, 12, 10);
    col.a = a;
    o = col;
  });
  return out;
}

// The same medallion layout as class_icon, in neutral browns.
Canvas back_icon() {
  Canvas out(176, 176);
  const float px = 1 / 176.f;
  out.each([&](int x, int y, Px& o) {
    const V2 p{(x + 0.5f) * px, (y + 0.5f) * px};
    const float disc = box(p, {0.5f, 0.5f}, {0.46f, 0.46f}, 0.12f);
    const float a = cover(disc / px);
    if (a <= 0) return;
    Px bg = mix(rgb(70, 58, 44), rgb(24, 19, 14), std::clamp(len(p - V2{0.45f, 0.4f}) * 1.6f, 0.f, 1.f));
    if (disc > -0.04f) bg = mix(rgb(250, 214, 120), rgb(120, 82, 30), std::clamp((disc + 0.04f) / 0.04f, 0.f, 1.f));
    // Five small columns: back to all the classes.
    float d = 1;
    // Five columns 0.13 apart, from x 0.24 to 0.76.
    for (int i = 0; i < 5; ++i) d = std::min(d, box(p, {0.24f + 0.13f * float(i), 0.52f}, {0.045f, 0.2f}, 0.02f));
    bg = mix(bg, rgb(255, 209, 89), cover(d / px));
    bg.a = a;
    o = bg;
  });
  return out;
}

void class_pictures() {
  for (int k = 0; k < 5; ++k) {
    const ClassArt& c = kClasses[k];
    save_png(fmt::format("{}-icon.png", c.id), class_icon(k), true, 64);
    save_png(fmt::format("{}-banner.png", c.id), banner(k), true, 48);
    // Backgrounds and scenes are opaque and are written without alpha.
    save_png(fmt::format("{}-background.png", c.id), class_background(k), false, 48);
    save_png(fmt::format("{}-scene.png", c.id), class_scene(k), false, 40);
  }
  // The wall is opaque; the torches, their bowls and the back button keep alpha.
  save_png("wall.png", wall(), false, 48);
  save_png("torch-left-clean.png", torch(false, false), true, 64);
  save_png("torch-left-bowl.png", torch(false, true), true, 64);
  save_png("torch-right-clean.png", torch(true, false), true, 64);
  save_png("torch-right-bowl.png", torch(true, true), true, 64);
  save_png("switch-back.png", back_icon(), true, 64);
}

// ---------------------------------------------------------------- talent trees

// A talent's text: paragraphs in which **x** is a highlighted run and [x]
// a highlighted first-rank value whose rank values the catalog lists
// ("+2%", "+4%" ...; [!x] without the plus).
struct TalentDef {
  // Tier row and column as "row.column", written into the catalog as it stands.
  const char* cell;
  // Maximum rank; above 1, the first bracketed value gets a list of values per rank.
  int rank;
  const char* after;  // "" for none
  const char* name;
  // One string per paragraph.
  std::vector<const char*> paras;
};

struct TreeDef {
  // Class number, an index into kClasses.
  int cls;
  const char* name;
  const char* about;
  // Fractions of the border's width where the ornate ends give way to the stretching rails.
  float squeeze0, squeeze1;
  std::array<float, 4> inner;  // left, right, top, bottom
  // tree_border halves it for its 512-wide picture.
  int border_h;                // of the 1024-wide design
  bool narrow_art;             // 642 x 941 rather than 941 x 1380
  std::vector<TalentDef> talents;
};

// Built once, on first call. A tree's place among its class's trees is its number k in the
// catalog, in its picture names and in tree_colour, which has three colours, so the order is fixed
// and each class has three trees.
const std::vector<TreeDef>& tree_defs() {
  static const std::vector<TreeDef> trees = {
      {0, "Weapons", "Weapon mastery: harder hits, deadlier critical strikes and a sure Execute.", 0.241f, 0.757f,
       {0.213f, 0.780f, 0.202f, 0.781f}, 247, false,
       {{"0.1", 5, "", "Honed Edge", {"Cleaving Arc, Ruinous Hew and Slam deal [2%] more damage per rank."}},
        {"0.2", 5, "", "Two-Hand Grip", {"With a two-handed weapon you deal [1%] more damage per rank."}},
        {"1.1", 2, "", "Quick Slam", {"Slam swings [0.2 sec] faster per rank."}},
        {"1.2", 2, "", "Running Start", {"Charge gives [5] more Rage per rank."}},
        {"1.3", 3, "", "Veteran Technique", {"Cleaving Arc hits [1] more enemy per rank."}},
        {"2.1", 1, "", "Battering Ram", {"Charge also knocks the target down for **1 sec**."}},
        {"2.2", 3, "", "Simmering Temper", {"In combat, gain **1** rage every **6** / **4** / **3 seconds**."}},
        {"3.1", 5, "2.1", "Open Wounds",
         {"Your critical hits make the target bleed for [!2%] of the hit per rank over **6 seconds**."}},
        {"3.2", 3, "", "Driving Point", {"Execute deals [4%] more damage per rank."}},
        {"3.3", 3, "", "Veteran Technique Efficiency", {"Cleaving Arc's cooldown is [0.5 sec] shorter per rank."}},
        {"4.1", 1, "", "Last Chance", {"Below **20%** health, your next Execute costs no Rage."}},
        {"4.2", 3, "", "Headsman's Edge", {"Execute works on enemies with [2%] more health per rank."}},
        {"5.1", 5, "", "Keen Steel", {"Your critical strike chance with melee weapons rises by [1%] per rank."}},
        {"5.2", 2, "", "Bloodied Path", {"Killing an enemy gives [5] Rage per rank."}},
        {"5.3", 3, "", "Veteran Technique Mastery", {"Cleaving Arc gives [1] more Rage for each enemy hit per rank."}},
        {"6.1", 1, "5.1", "Headsman", {"Execute has no cooldown while its target is below **35%** health."}},
        {"6.2", 1, "5.2", "Giant's Grip",
         {"You can wield a two-handed weapon in your off hand.",
          "Your off hand hits at **75%** strength instead of **50%**, and Cleave also strikes with both weapons."}}}},
      {0, "Leader",
       "Lead from the front: half weapon, half shield, and a Rallying Roar that makes your whole party hit harder, "
       "take less and heal.",
       0.245f, 0.753f, {0.173f, 0.823f, 0.236f, 0.776f}, 250, false,
       {{"0.1", 5, "", "Rallying Presence",
         {"Your Rallying Roar: you and every teammate within **30 yards** deal [1%] more damage per rank, and so do "
          "your and their pets.",
          "It sounds all through a run, renewed every **2 seconds**."}},
        {"0.2", 5, "", "Drilled Ranks",
         {"Your Rallying Roar gives you and every teammate in its reach [2%] more armor per rank.",
          "You also get [1%] more attack power per rank."}},
        {"1.1", 3, "", "Rousing Charge", {"Charge gives every teammate within **10 yards** [2] Rage or Energy per rank."}},
        {"1.2", 2, "", "Close Ranks", {"Teammates within **8 yards** of you take [2%] less damage per rank."}},
        {"1.3", 3, "", "Far-Carrying Voice", {"Your Rallying Roar reaches [10%] further per rank."}},
        {"2.1", 1, "", "Brusk Banner",
         {"Shield Wall plants your brusk banner: every teammate within **30 yards** gets a shield that absorbs **15%** "
          "of your maximum health, and for **10 seconds** you and they deal **5%** more damage and take **10%** less."}},
        {"2.2", 3, "", "Victory Cheer",
         {"Killing an enemy heals every teammate within **20 yards** for [1%] of their health per rank."}},
        {"3.1", 5, "", "Inspiring Strikes",
         {"Your critical hits give your teammates [1%] more attack power for **6 sec** per rank."}},
        {"3.2", 2, "", "Hold Fast", {"Shield Wall lasts [1 sec] longer per rank."}},
        {"3.3", 3, "", "Cowing Sweep", {"Enemies struck by Cleaving Arc deal [2%] less damage for **6 sec** per rank."}},
        {"4.0", 1, "3.1", "Muster Call",
         {"Your Rallying Roar also ends every stun on your teammates, once every **30 sec**."}},
        {"4.2", 3, "", "Officer's Mettle", {"You and your teammates within **10 yards** shrug off stuns [5%] sooner per rank."}},
        {"5.1", 5, "", "Stand Together", {"Each teammate within **10 yards** gives you [1%] more armor per rank."}},
        {"5.2", 2, "", "Unbreakable Line", {"Below **30%** health you take [5%] less damage per rank."}},
        {"5.3", 3, "", "Commander's Focus", {"Whirlwind costs [2] less Rage per rank."}},
        {"6.0", 1, "4.0", "Warlord's Standard",
         {"Your brusk banner stands **50%** longer and its shield absorbs **25%** more.",
          "While it stands, your Rallying Roar's bonus is doubled for every teammate within **30 yards** of it."}}}},
      {0, "Protection", "Armour, thorns and Rend: take less damage and hold the line when hurt.", 0.243f, 0.753f,
       {0.241f, 0.754f, 0.253f, 0.767f}, 253, false,
       {{"0.1", 5, "", "Thick Skin", {"Your armor rises by [2%] per rank."}},
        {"0.2", 5, "", "Iron Hide", {"You take [1%] less physical damage per rank."}},
        {"1.0", 3, "", "Iron Resolve", {"Shield Wall's cooldown is [2 sec] shorter per rank."}},
        {"1.1", 3, "", "Thorned Mail", {"Enemies that strike you in melee take [3] damage per rank."}},
        {"1.2", 2, "", "Weeping Cuts", {"Rend deals [10%] more damage per rank."}},
        {"2.0", 1, "", "Barbed Mail", {"Your thorns also slow attackers by **20%** for **3 sec**."}},
        {"2.2", 3, "", "Heavy Stomp", {"Charge slows enemies within **8 yards** by [10%] per rank for **4 sec**."}},
        {"3.1", 5, "", "Fuel for the Fire", {"Taking damage gives [1] Rage per rank, at most once a second."}},
        {"3.2", 2, "", "Hold the Line", {"While Shield Wall is up you heal [1%] of your health every **2 sec** per rank."}},
        {"3.3", 3, "", "Iron Resolve Efficiency", {"Shield Wall costs [2] less Rage per rank."}},
        {"4.0", 1, "2.0", "Back to the Wall", {"Below **25%** health, you take **20%** less damage."}},
        {"4.2", 3, "", "Cruel Spikes", {"Your thorns deal [15%] more damage per rank."}},
        {"5.1", 5, "", "Sturdy Frame", {"Your maximum health rises by [1%] per rank."}},
        {"5.2", 2, "", "Red Harvest", {"Rend heals you for [10%] of the damage it deals per rank."}},
        {"5.3", 3, "", "Iron Resolve Mastery", {"Shield Wall also reflects [5%] of the damage it stops per rank."}},
        {"6.0", 1, "4.0", "Thornstorm",
         {"Shield Wall lashes every enemy within **8 yards** with thorns every **1 sec** while it lasts.",
          "Each lash deals **30%** of your armor as damage."}}}},
      {1, "Pets", "Fight beside your beast: Glimmer Shot, Auto Shot and the wild spirits.", 0.230f, 0.769f,
       {0.197f, 0.812f, 0.292f, 0.711f}, 291, false,
       {{"0.1", 5, "", "Sharp Eye", {"Your pet's critical strike chance rises by [1%] per rank."}},
        {"0.2", 5, "", "Trail Hardened", {"Your pet's armor rises by [3%] per rank."}},
        {"1.1", 3, "", "Light Tread", {"You and your pet move [2%] faster per rank."}},
        {"1.2", 2, "", "Tough Leather", {"Your pet takes [5%] less damage per rank."}},
        {"1.3", 3, "", "Wild Instincts", {"Glimmer Shot deals [5%] more damage per rank."}},
        {"2.0", 1, "", "Ten Count", {"Your pet's tenth bite in a row stuns its target for **2 sec**."}},
        {"2.2", 3, "", "Arcane Bite", {"Your pet's bites deal [3%] more damage as Arcane damage per rank."}},
        {"3.1", 5, "", "Killer's Eye", {"Auto Shot deals [2%] more damage per rank."}},
        {"3.2", 2, "", "Long Volley", {"Volley lasts [1 sec] longer per rank."}},
        {"3.3", 3, "", "Wild Instincts Efficiency", {"Glimmer Shot costs [1] less Mana per rank."}},
        {"4.0", 1, "2.0", "Stunning Shot", {"Glimmer Shot stuns a target below **30%** health for **1 sec**."}},
        {"4.2", 3, "", "On a Roll",
         {"Each critical Auto Shot makes your pet attack [2%] faster for **8 sec** per rank."}},
        {"5.1", 5, "", "Quick Reload", {"Auto Shot fires [1%] faster per rank."}},
        {"5.2", 2, "", "Catch Breath", {"Your pet heals [1%] of its health every **5 sec** per rank."}},
        {"5.3", 3, "", "Wild Instincts Mastery", {"Glimmer Shot also heals your pet for [5%] of its damage per rank."}},
        {"6.0", 1, "4.0", "Storm of Arrows",
         {"Calls the wild spirits: for **10 sec**, every Auto Shot also strikes **2** enemies near its target.",
          "Your pet attacks **30%** faster while the spirits run."}}}},
      {1, "Marksman", "The bow at range: Aimed Shot, volleys and arrows that never miss.", 0.236f, 0.764f,
       {0.196f, 0.803f, 0.284f, 0.726f}, 285, false,
       {{"0.1", 5, "", "Dazing Shots", {"Your ranged critical hits slow the target by [2%] per rank for **4 sec**."}},
        {"0.2", 5, "", "Deadly Aim", {"Your ranged critical strike chance rises by [1%] per rank."}},
        {"1.1", 3, "", "Light Quiver", {"Quick Shot costs [1] less Mana per rank."}},
        {"1.2", 2, "", "Quick Draw", {"Aimed Shot casts [0.3 sec] faster per rank."}},
        {"1.3", 3, "", "Deadeye Training",
         {"Increase Aimed Shot damage by [4%] per rank.", "Quarry Mark lasts [1 sec] longer per rank.",
          "Blinding Spray lasts [1 sec] longer per rank."}},
        {"2.0", 1, "", "Fifth Arrow", {"Every fifth Auto Shot fires a second arrow for **50%** damage."}},
        {"2.2", 3, "", "Far Sight", {"Your ranged abilities reach [2 yards] further per rank."}},
        {"3.1", 5, "", "Final Arrow", {"Quick Shot deals [3%] more damage to targets below **50%** health per rank."}},
        {"3.2", 2, "", "Spread Shot", {"Tri-shot hits [1] more enemy per rank."}},
        {"3.3", 3, "", "Deadeye Training Efficiency", {"Aimed Shot costs [1] less Mana per rank."}},
        {"4.1", 1, "3.1", "Knockback Shot", {"Quick Shot knocks a target within **10 yards** back **8 yards**."}},
        {"4.2", 3, "", "Rain of Arrows", {"Volley deals [5%] more damage per rank."}},
        {"5.1", 5, "", "Practised Hand", {"Tri-shot's cooldown is [0.2 sec] shorter per rank."}},
        {"5.2", 2, "", "Hunter's Rhythm", {"Each Quick Shot makes your next Aimed Shot [5%] faster per rank."}},
        {"5.3", 3, "", "Deadeye Training Mastery", {"Aimed Shot's critical hits deal [5%] more damage per rank."}},
        {"6.0", 1, "2.0", "Piercing Arrows",
         {"Your arrows pass through their target and strike **1** enemy behind it for **40%** damage."}}}},
      {1, "Melee", "Up close and personal: knife work, traps and venom when enemies reach you.", 0.245f, 0.754f,
       {0.205f, 0.793f, 0.305f, 0.684f}, 269, false,
       {{"0.1", 5, "", "Knife Work", {"Your melee attacks deal [2%] more damage per rank."}},
        {"0.2", 5, "", "Tanned Hide", {"Your armor rises by [2%] per rank."}},
        {"1.1", 3, "", "Keen Edge", {"Your melee critical strike chance rises by [1%] per rank."}},
        {"1.2", 2, "", "Quick Rearm", {"Explosive Trap's cooldown is [2 sec] shorter per rank."}},
        {"1.3", 3, "", "Hot Coals", {"Explosive Trap's burn deals [10%] more damage per rank."}},
        {"2.0", 1, "", "Snare Wire", {"Explosive Trap also roots its enemies for **2 sec**."}},
        {"2.2", 3, "", "Wide Snare", {"Explosive Trap's blast is [10%] wider per rank."}},
        {"3.1", 5, "", "Duck and Weave", {"You dodge [1%] more attacks per rank."}},
        {"3.2", 2, "", "Arm's Length",
         {"After you dodge, your next shot within **4 sec** deals [10%] more damage per rank."}},
        {"3.3", 3, "", "Light Pack", {"Your traps cost [2] less Mana per rank."}},
        {"4.1", 1, "", "Spring Clear",
         {"When an enemy strikes you in melee, you leap **8 yards** back, once every **20 sec**."}},
        {"4.2", 3, "", "Hold Your Ground", {"While an enemy is within **5 yards**, you take [2%] less damage per rank."}},
        {"5.1", 5, "", "Blooded", {"Killing an enemy restores [1%] of your health per rank."}},
        {"5.2", 2, "", "Wiry", {"Slows on you end [15%] sooner per rank."}},
        {"5.3", 3, "", "Wounded Prey", {"Your attacks deal [3%] more damage to slowed enemies per rank."}},
        {"6.0", 1, "2.0", "Killing Ground",
         {"Explosive Trap leaves burning ground behind for **6 sec**.",
          "Enemies on it take **10%** of your ranged damage every second and deal **15%** less damage."}}}},
      {2, "Poisons", "Every cut keeps hurting: toxins, finishers and poison that spreads.", 0.242f, 0.757f,
       {0.176f, 0.822f, 0.176f, 0.846f}, 188, false,
       {{"0.1", 5, "", "Gutting Strikes", {"Dirty Cut deals [2%] more damage per rank."}},
        {"0.2", 5, "", "Spite", {"Your poisons deal [2%] more damage per rank."}},
        {"1.1", 3, "", "Ruthless Habit", {"Quick Strike keeps **1** combo point [10%] of the time per rank."}},
        {"1.2", 2, "", "Finish Them", {"Quick Strike deals [5%] more damage to targets below **35%** health per rank."}},
        {"1.3", 3, "", "Bloodletting Arts", {"Poison Blades lasts [2 sec] longer per rank."}},
        {"2.1", 1, "", "Endless Drive", {"Each poison stack that runs out gives you **2** Energy."}},
        {"2.3", 3, "", "Deadly Edge", {"Each poison stack deals [1%] more of your weapon damage per rank."}},
        {"3.0", 5, "", "Foul Toxins", {"Your poisons slow their target by [2%] per rank."}},
        {"3.2", 2, "", "Deep Doses", {"Poison Blades stacks up to [2] more times per rank."}},
        {"3.3", 3, "", "Bloodletting Arts Efficiency", {"Poison Blades costs [3] less Energy per rank."}},
        {"4.2", 3, "", "Sealed Doom", {"Quick Strike deals [1%] more damage for each poison stack on its target per rank."}},
        {"4.3", 1, "2.3", "Steady Hand", {"Your poison stacks can no longer be cleansed."}},
        {"5.1", 5, "", "Spreading Toxins",
         {"When a poisoned enemy dies, its stacks spread to the nearest enemy [10%] of the time per rank."}},
        {"5.2", 2, "", "Long Dance", {"Evasion lasts [1 sec] longer per rank."}},
        {"5.3", 3, "", "Bloodletting Arts Mastery", {"Poison Blades heals you for [2%] of its poison damage per rank."}},
        {"6.0", 1, "3.0", "Grudge",
         {"Your poisons mark their target for **8 sec**.",
          "You deal **10%** more damage to a marked target, and Quick Strike on it gives back **10** Energy."}}}},
      {2, "Combat", "Blade against blade: dodges, counters and off-hand weapons.", 0.244f, 0.757f,
       {0.228f, 0.771f, 0.153f, 0.831f}, 183, true,
       {{"0.1", 5, "", "Light Blade", {"Attacks with a dagger deal [1%] more damage per rank."}},
        {"0.2", 5, "", "Quick Reflexes", {"You parry [1%] more attacks per rank."}},
        {"1.0", 3, "", "Dagger Training", {"Your dagger critical strike chance rises by [1%] per rank."}},
        {"1.1", 3, "", "Exact Strikes", {"Your attacks miss [1%] less often per rank."}},
        {"1.2", 2, "", "Long Dodge", {"Evasion's cooldown is [3 sec] shorter per rank."}},
        {"1.3", 3, "", "Blade Discipline", {"Phantom Barrage's strikes deal [4%] more damage per rank."}},
        {"2.0", 1, "", "Counter", {"After you parry, your next Dirty Cut within **5 sec** costs no Energy."}},
        {"3.1", 5, "", "Off-Hand Training", {"Your off-hand weapon deals [5%] more damage per rank."}},
        {"3.2", 2, "", "Heavy Blade Training", {"Attacks with a sword or an axe deal [2%] more damage per rank."}},
        {"3.3", 3, "", "Blade Discipline Efficiency", {"Phantom Barrage costs [3] less Energy per rank."}},
        {"4.0", 1, "2.0", "Whirling Blades",
         {"Counter also strikes every enemy within **5 yards** for **50%** weapon damage."}},
        {"4.2", 3, "", "Sharp Practice", {"Dirty Cut builds an extra combo point [10%] of the time per rank."}},
        {"5.1", 5, "", "Pressing Attack",
         {"Each hit in a row on one target deals [1%] more damage per rank, up to **5** hits."}},
        {"5.2", 2, "", "Second Breath", {"Below **30%** health you regain [5] Energy a second per rank."}},
        {"5.3", 3, "", "Blade Discipline Mastery", {"Phantom Barrage strikes [1] more enemy per rank."}},
        {"6.0", 1, "4.0", "Blood Spree",
         {"For **10 sec**, you attack **40%** faster and your off hand strikes twice.",
          "Every hit during the spree heals you for **2%** of your health."}}}},
      {2, "Stealth", "Strike unseen: Backstab and Ambush, quick steps and escapes.", 0.245f, 0.754f,
       {0.189f, 0.806f, 0.165f, 0.824f}, 176, false,
       {{"0.1", 5, "", "Deep Stabs", {"Backstab deals [3%] more damage per rank."}},
        {"0.2", 5, "", "Back Turned", {"Your attacks from behind deal [1%] more damage per rank."}},
        {"1.1", 3, "", "Fleet Step", {"You move [3%] faster in stealth per rank."}},
        {"1.2", 2, "", "Slippery", {"Stuns on you end [10%] sooner per rank."}},
        {"1.3", 3, "", "Elusive Tactics", {"Ambush deals [5%] more damage per rank."}},
        {"2.1", 1, "", "Cheat the Grave",
         {"A blow that would kill you leaves you at **1** health instead, once every **2 min**."}},
        {"2.3", 3, "", "First Blood", {"Your first strike from stealth builds [1] more combo point per rank."}},
        {"3.1", 5, "", "Phantom Step", {"After Phantom Barrage, you vanish for [0.2 sec] per rank."}},
        {"3.2", 2, "", "Long Stun", {"Ambush stuns its target for [0.5 sec] longer per rank."}},
        {"3.3", 3, "", "Elusive Tactics Efficiency", {"Ambush costs [5] less Energy per rank."}},
        {"4.2", 3, "", "Sharp Senses", {"You see hidden enemies [2 yards] further away per rank."}},
        {"4.3", 1, "2.3", "Shadow Hop", {"Step behind a target within **20 yards** and stay hidden for **2 sec**."}},
        {"5.1", 5, "", "Needle Point", {"Backstab's critical hits deal [4%] more damage per rank."}},
        {"5.2", 2, "", "Turnabout", {"When you dodge, you gain [5] Energy per rank."}},
        {"5.3", 3, "", "Elusive Tactics Mastery", {"An Ambush that kills gives back [5] Energy per rank."}},
        {"6.3", 1, "4.3", "Lurking Death",
         {"Your strikes from stealth are always critical hits.",
          "Leaving stealth keeps you unseen for **1 sec** more, long enough for a second strike."}}}},
      {3, "Neutral",
       "A neutral path between light and shadow: some wards, some Smite, some mending, in balance.", 0.247f, 0.753f,
       {0.183f, 0.817f, 0.297f, 0.756f}, 266, false,
       {{"0.1", 5, "", "Even Footing", {"Your healing and your damage both rise by [1%] per rank."}},
        {"0.2", 5, "", "Twin Paths", {"Atonement heals for [2%] more per rank."}},
        {"1.1", 3, "", "Steady Ward", {"Halo Ward absorbs [4%] more damage per rank."}},
        {"1.2", 2, "", "Calm Breath", {"You regain [2%] more mana per rank."}},
        {"1.3", 3, "", "Mending Hands", {"Swift Mending heals for [4%] more per rank."}},
        {"2.0", 1, "", "Halo Burst",
         {"When Halo Ward breaks, it heals every ally within **10 yards** for **20%** of your spell power."}},
        {"2.2", 3, "", "Steeled Prayer", {"Damage pushes your casts back [10%] less per rank."}},
        {"3.1", 5, "", "Dusk and Dawn", {"Smite and Thought Lance deal [2%] more damage per rank."}},
        {"3.2", 2, "", "Open Mind", {"Thought Lance's cooldown is [1 sec] shorter per rank."}},
        {"3.3", 3, "", "Lance of Dusk", {"Thought Lance deals [5%] more damage per rank."}},
        {"4.0", 1, "2.0", "Radiant Rhythm", {"Every third Smite makes your next Radiant Pulse cost no mana."}},
        {"4.2", 3, "", "Piercing Thought", {"Thought Lance ignores [5%] of its target's resistance per rank."}},
        {"5.1", 5, "", "Poised Will", {"Your spell power rises by [1%] per rank."}},
        {"5.2", 2, "", "Atoning Light", {"Radiant Pulse's Atonement heals for [5%] more per rank."}},
        {"5.3", 3, "", "Quick Halo", {"Halo Ward's cooldown is [1 sec] shorter per rank."}},
        {"6.0", 1, "4.0", "Threefold Smite",
         {"Smite strikes **3** times over **1.5 sec**, each strike for **40%** of its damage.",
          "Each strike's Atonement heals the ally you target, or you."}}}},
      {3, "Healing", "Keep the party standing: stronger, faster healing and holy light.", 0.244f, 0.754f,
       {0.181f, 0.816f, 0.298f, 0.757f}, 255, true,
       {{"0.1", 5, "", "Steady Hands", {"Damage pushes your healing spells back [4%] less per rank."}},
        {"0.2", 5, "", "Holy Study", {"Your healing rises by [1%] per rank."}},
        {"1.1", 3, "", "Lasting Renewal", {"Swift Mending's healing over time lasts [1 sec] longer per rank."}},
        {"1.2", 2, "", "Quick Smite", {"Smite casts [0.2 sec] faster per rank."}},
        {"1.3", 3, "", "Radiant Restoration", {"Radiant Pulse heals for [5%] more per rank."}},
        {"2.1", 1, "", "Burning Smite", {"Smite sets its target burning for **20%** more Holy damage over **6 sec**."}},
        {"2.2", 3, "", "Uplift", {"Your heals on an ally below **50%** health are [4%] stronger per rank."}},
        {"3.1", 5, "", "Bright Wrath", {"Your Holy damage rises by [2%] per rank."}},
        {"3.2", 2, "", "Spirit Guide",
         {"After you die, you go on healing your allies for **10 sec** at [25%] strength per rank."}},
        {"3.3", 3, "", "Radiant Restoration Efficiency", {"Radiant Pulse costs [1] less Mana per rank."}},
        {"4.0", 1, "3.1", "Flash of Grace", {"Your next heal after a Holy critical hit is cast at once."}},
        {"4.2", 3, "", "Wide Nova", {"Radiant Pulse reaches [10%] further per rank."}},
        {"5.1", 5, "", "Gentle Hands", {"Your heals cost [1%] less mana per rank."}},
        {"5.2", 2, "", "Quiet Mending", {"Your heals draw [10%] less attention from enemies per rank."}},
        {"5.3", 3, "", "Radiant Restoration Mastery",
         {"Radiant Pulse also heals for [3%] more over **6 sec** per rank."}},
        {"6.0", 1, "4.0", "Smite Storm",
         {"Radiant Pulse calls down **5** smites on enemies within **10 yards**.",
          "Each smite deals **30%** of your spell power as Holy damage and heals the ally you target, or you, for "
          "half of it."}}}},
      {3, "Shadow", "Dark magic: shadow spells, Dread Wail and lasting pain.", 0.245f, 0.752f,
       {0.207f, 0.790f, 0.291f, 0.732f}, 261, false,
       {{"0.1", 5, "", "Soul Drink", {"Your Shadow damage heals you for [1%] of the damage per rank."}},
        {"0.2", 5, "", "Dark Shock", {"Your Shadow damage rises by [2%] per rank."}},
        {"1.1", 3, "", "Lingering Pain", {"Your damage over time lasts [1 sec] longer per rank."}},
        {"1.2", 2, "", "Dark Aim", {"Your Shadow spells are resisted [2%] less often per rank."}},
        {"1.3", 3, "", "Mindbreaker", {"Dread Wail frightens for [0.5 sec] longer per rank."}},
        {"2.0", 1, "", "Deepening Dusk",
         {"Thought Lance leaves its target taking **10%** more Shadow damage for **8 sec**."}},
        {"2.2", 3, "", "Quick Terror", {"Dread Wail's cooldown is [2 sec] shorter per rank."}},
        {"3.1", 5, "", "Gloom", {"Enemies you hurt with Shadow spells deal [1%] less damage per rank."}},
        {"3.2", 2, "", "Long Shadows", {"Your Shadow spells reach [3 yards] further per rank."}},
        {"3.3", 3, "", "Mindbreaker Efficiency", {"Dread Wail costs [2] less Mana per rank."}},
        {"4.0", 1, "2.0", "Wandering Shades",
         {"A shade follows your target for **8 sec**, striking for **15%** of your spell power each second."}},
        {"4.2", 3, "", "Dark Communion", {"Killing an enemy restores [2%] of your mana per rank."}},
        {"5.1", 5, "", "Terror's Bite", {"Frightened enemies take [2%] more damage per rank."}},
        {"5.2", 2, "", "Long Terror", {"Dread Wail frightens [1] more enemy per rank."}},
        {"5.3", 3, "", "Mindbreaker Mastery", {"Dread Wail also deals [10%] of your spell power as Shadow damage per rank."}},
        {"6.0", 1, "4.0", "Dusk Form",
         {"Take the form of dusk: your Shadow damage rises by **15%** and you take **10%** less damage.",
          "You cannot cast Holy spells while the form lasts."}}}},
      {4, "Fire", "Burn them down: Fireball, Fire Blast and flames that spread.", 0.242f, 0.755f,
       {0.216f, 0.780f, 0.275f, 0.742f}, 233, false,
       {{"0.1", 5, "", "Quick Fireball", {"Fireball casts [0.1 sec] faster per rank."}},
        {"0.2", 5, "", "Kindling", {"Your Fire damage rises by [1%] per rank."}},
        {"1.1", 3, "", "Long Flames", {"Your burns last [1 sec] longer per rank."}},
        {"1.2", 2, "", "Quick Blast", {"Fire Blast's cooldown is [1 sec] shorter per rank."}},
        {"1.3", 3, "", "Blazing Wrath", {"Fireball deals [4%] more damage per rank."}},
        {"2.0", 1, "", "Stunning Blast", {"Fire Blast stuns its target for **1 sec**."}},
        {"2.2", 3, "", "White Heat", {"Your Fire critical hits deal [5%] more damage per rank."}},
        {"3.1", 5, "", "Fuel the Flame", {"Your Fire critical hits give back [1%] of your maximum mana per rank."}},
        {"3.2", 2, "", "Steady Flame", {"Damage pushes Fireball back [20%] less per rank."}},
        {"3.3", 3, "", "Blazing Wrath Efficiency", {"Fireball costs [1] less Mana per rank."}},
        {"4.0", 1, "2.0", "Fire Ring",
         {"Fire Blast also burns every enemy within **5 yards** of its target for **30%** of the damage."}},
        {"4.2", 3, "", "Wildfire", {"Your burns spread to a nearby enemy [10%] of the time per rank."}},
        {"5.1", 5, "", "Hot Hands", {"Your Fire critical strike chance rises by [1%] per rank."}},
        {"5.2", 2, "", "Searing Shock", {"Fire Blast deals [10%] more damage to burning targets per rank."}},
        {"5.3", 3, "", "Blazing Wrath Mastery", {"Fireball's burn deals [5%] more damage per rank."}},
        {"6.0", 1, "4.0", "Bursting Flame",
         {"Fireball bursts where it lands, dealing **40%** of its damage to every enemy within **6 yards**."}}}},
      {4, "Ice", "Freeze and shatter: slows, frozen foes and icy shields.", 0.242f, 0.757f,
       {0.222f, 0.775f, 0.254f, 0.742f}, 244, false,
       {{"0.1", 5, "", "Frost Skin", {"You take [1%] less Frost damage per rank."}},
        {"0.2", 5, "", "Quick Freeze", {"Rime Burst's cooldown is [0.5 sec] shorter per rank."}},
        {"1.1", 3, "", "Steady Aim", {"Your Frost spells miss [1%] less often per rank."}},
        {"1.2", 2, "", "Deep Chill", {"Your chills slow [5%] more per rank."}},
        {"1.3", 3, "", "Winter Mastery",
         {"Rime Burst deals [5%] more damage per rank.",
          "Frozen enemies take [2%] more damage from your Frost spells per rank.", "Hailstorm slows [5%] more per rank."}},
        {"2.1", 1, "", "Shattering Cold", {"Your Frost spells are always critical hits against frozen enemies."}},
        {"2.2", 3, "", "Frozen Grip", {"Rime Burst freezes for [0.5 sec] longer per rank."}},
        {"3.1", 5, "", "Brittle Ice", {"Frozen enemies take [2%] more physical damage per rank."}},
        {"3.2", 2, "", "Wide Freeze", {"Rime Burst reaches [2 yards] further per rank."}},
        {"3.3", 3, "", "Winter Mastery Efficiency", {"Rime Burst costs [1] less Mana per rank."}},
        {"4.0", 1, "3.1", "Second Freeze", {"Rime Burst can be cast twice before its cooldown begins."}},
        {"4.2", 3, "", "Heavy Snow", {"Hailstorm deals [5%] more damage per rank."}},
        {"5.1", 5, "", "Biting Cold",
         {"Your chills deal [1%] of your spell power as Frost damage every second per rank."}},
        {"5.2", 2, "", "Thrifty Snow", {"Hailstorm costs [3] less Mana per rank."}},
        {"5.3", 3, "", "Winter Mastery Mastery", {"Rime Burst chills bosses for [1 sec] longer per rank."}},
        {"6.0", 1, "4.0", "Frost Mantle",
         {"An icy shield absorbs damage equal to **200%** of your spell power for **20 sec**."}}}},
      {4, "Arcane", "Raw aether: spell power, quick casts and bending time.", 0.246f, 0.753f,
       {0.216f, 0.782f, 0.260f, 0.740f}, 231, true,
       {{"0.1", 5, "", "Lean Casting", {"Your spells cost [1%] less mana per rank."}},
        {"0.2", 5, "", "Aether Focus", {"Your Arcane damage rises by [2%] per rank."}},
        {"1.0", 3, "", "Arcane Discipline", {"Blink's cooldown is [1 sec] shorter per rank."}},
        {"1.1", 3, "", "Wide Burst", {"Your area spells reach [5%] further per rank."}},
        {"1.3", 2, "", "Quick Step", {"Blink carries you [2 yards] further per rank."}},
        {"2.1", 1, "", "Free Flow", {"Every tenth spell you cast costs no mana."}},
        {"2.2", 3, "", "Aether Breath", {"You regain [1%] of your mana every **5 sec** per rank."}},
        {"3.1", 5, "", "Sharp Mind", {"Your spell critical strike chance rises by [1%] per rank."}},
        {"3.2", 2, "", "Shimmering Cloak", {"After Blink, you take [10%] less damage for **4 sec** per rank."}},
        {"3.3", 3, "", "Arcane Discipline Efficiency", {"Blink costs [2] less Mana per rank."}},
        {"4.2", 3, "", "Restless Aether", {"You cast [2%] faster per rank."}},
        {"4.3", 1, "1.3", "Parting Burst",
         {"Blink leaves a burst behind that deals **30%** of your spell power as Arcane damage to enemies within **6 "
          "yards**."}},
        {"5.1", 5, "", "Ready Mind", {"Your spell power rises by [1%] per rank."}},
        {"5.2", 2, "", "Time Slip",
         {"Once every **2 min**, a killing blow sends you back **3 sec** in time instead, with [50%] of your health "
          "per rank."}},
        {"5.3", 3, "", "Arcane Discipline Mastery", {"Blink removes [1] more harmful effect per rank."}},
        {"6.3", 1, "4.3", "Aether Surge", {"Your next **3** spells after Blink cast at once."}}}},
  };
  return trees;
}

// One paragraph as the catalog writes it: its marked text and its rank
// values, if any.
std::pair<std::string, std::string> paragraph(const char* text, int rank) {
  // out is the paragraph with each [x] turned into **x**; values is the per-rank list for the
  // first bracketed value.
  std::string out, values;
  std::string_view s = text;
  while (!s.empty()) {
    // Text up to the next [ is copied as it stands, so **x** runs already in the text pass
    // through.
    const auto open = s.find('[');
    out += s.substr(0, open);
    // With no bracket left the rest has been copied and the loop ends.
    if (open == std::string_view::npos) break;
    const auto close = s.find(']', open);
    std::string_view value = s.substr(open + 1, close - open - 1);
    // Drops everything up to and including the closing bracket.
    s.remove_prefix(close + 1);
    // A leading ! suppresses the plus signs and is removed from the value.
    const bool plus = value.front() != '!';
    if (!plus) value.remove_prefix(1);
    out += "**" + std::string(value) + "**";
    // Only talents ranked above 1 get values, and only for their first bracket.
    if (rank > 1 && values.empty()) {
      std::size_t digits = 0;
      while (digits < value.size() && (std::isdigit(static_cast<unsigned char>(value[digits])) || value[digits] == '.')) ++digits;
      // The value's numeric head is the step per rank and the rest its unit: "0.2 sec" gives 0.2
      // and " sec".
      const double step = std::stod(std::string(value.substr(0, digits)));
      const std::string unit(value.substr(digits));
      for (int r = 1; r <= rank; ++r) {
        if (r > 1) values += " | ";
        // Values are multiples of the step rounded to two places and printed with {:g}: "[2%]" at
        // rank 5 gives "+2% | +4% | +6% | +8% | +10%", and "[!2%]" the same without plus signs.
        values += fmt::format("{}{:g}{}", plus ? "+" : "", std::round(step * r * 100) / 100, unit);
      }
    }
  }
  return {out, values};
}

// Writes the text catalog with CRLF endings, trees and talents in tree_defs order.
void talent_catalog() {
  std::string text =
      "# The classes' talent trees: each tree's name, hover text and border metrics, then its talents by cell\r\n"
      "# (tier row.column), maximum rank and prerequisite, each with its paragraphs and their rank values.\r\n"
      "# Written by art-gen-classes.\r\n";
  // Counts trees per class so each gets its number 0, 1 or 2, counted exactly as tree_pictures
  // counts.
  int index[5] = {0, 0, 0, 0, 0};
  for (const auto& t : tree_defs()) {
    // A tree line gives class id, number and name, e.g. "tree warrior 0 Weapons", followed by its
    // about, squeeze and inner lines at three decimals.
    text += fmt::format("\r\ntree {} {} {}\r\nabout {}\r\nsqueeze {:.3f} {:.3f}\r\ninner {:.3f} {:.3f} {:.3f} {:.3f}\r\n",
                        kClasses[t.cls].id, index[t.cls]++, t.name, t.about, t.squeeze0, t.squeeze1, t.inner[0],
                        t.inner[1], t.inner[2], t.inner[3]);
    for (const auto& d : t.talents) {
      // A prerequisite adds " after <cell>", e.g. "talent 3.1 5 after 2.1 Open Wounds".
      text += fmt::format("talent {} {}{} {}\r\n", d.cell, d.rank, *d.after ? fmt::format(" after {}", d.after) : "",
                          d.name);
      for (const char* p : d.paras) {
        const auto [marked, values] = paragraph(p, d.rank);
        text += fmt::format("para {}\r\n", marked);
        // A ranks line follows only when the paragraph produced values.
        if (!values.empty()) text += fmt::format("ranks {}\r\n", values);
      }
    }
  }
  // Binary mode keeps the CRLF endings.
  std::ofstream(out_dir / "talents.txt", std::ios::binary) << text;
  fmt::print("{}\n", (out_dir / "talents.txt").string());
}

// ---------------------------------------------------------------- tooltip signs

// A white sign on transparent (the tooltips tint it), by its index in the
// tip icon list.
float tip_sign(int i, V2 p) {
  const V2 c{0.5f, 0.5f};
  // Indices 0..16 are the marked cases; any other index gives the timer. All in unit-square
  // distances.
  switch (i) {
    case 0: return poly_dist(p, {{0.5f, 0.1f}, {0.85f, 0.4f}, {0.5f, 0.9f}, {0.15f, 0.4f}});  // gem
    // The intersection of two large circles gives a lens; inside the central 0.12 circle the
    // distance is raised by 1, leaving a round hole in the middle.
    case 1: return std::max(circle(p, {0.5f, 0.75f}, 0.42f), circle(p, {0.5f, 0.25f}, 0.42f)) -  // eye
                   0.0f + (circle(p, c, 0.12f) < 0 ? 1.f : 0.f);
    // A rounded block with three upright capsules above it and one slanting out to the right.
    case 2: return std::min({box(p, {0.5f, 0.62f}, {0.22f, 0.22f}, 0.08f), capsule(p, {0.34f, 0.45f}, {0.34f, 0.15f}, 0.05f),
                             capsule(p, {0.46f, 0.45f}, {0.46f, 0.1f}, 0.05f), capsule(p, {0.58f, 0.45f}, {0.58f, 0.12f}, 0.05f),
                             capsule(p, {0.7f, 0.5f}, {0.82f, 0.35f}, 0.05f)});  // hand
    // A body box plus the upper part (y ≤ 0.4) of a ring on top of it.
    case 3: return std::min(box(p, {0.5f, 0.62f}, {0.28f, 0.22f}, 0.04f),
                            std::max(std::abs(circle(p, {0.5f, 0.38f}, 0.18f)) - 0.05f, p.y - 0.4f));  // lock
    case 4: {  // sigil
      float d = std::abs(circle(p, c, 0.36f)) - 0.04f;
      // Three capsules join points 120 degrees apart on the 0.36 ring, starting at the top: a
      // triangle inside the circle.
      for (int k = 0; k < 3; ++k) d = std::min(d, capsule(p, c + rot({0, -0.36f}, float(k) * kTau / 3), c + rot({0, -0.36f}, float(k + 1) * kTau / 3), 0.035f));
      return d;
    }
    case 5: return std::min(circle(p, c, 0.14f), std::abs(circle(p, c, 0.32f)) - 0.04f);  // spell
    // Eight corners, alternating long points on the axes and short ones between.
    case 6: return poly_dist(p, {{0.5f, 0.08f}, {0.62f, 0.4f}, {0.92f, 0.5f}, {0.62f, 0.6f}, {0.5f, 0.92f}, {0.38f, 0.6f}, {0.08f, 0.5f}, {0.38f, 0.4f}});  // spark
    case 7: return std::min({capsule(p, {0.25f, 0.75f}, {0.78f, 0.22f}, 0.05f), capsule(p, {0.2f, 0.6f}, {0.4f, 0.8f}, 0.04f),
                             capsule(p, {0.22f, 0.78f}, {0.12f, 0.88f}, 0.05f)});  // sword
    case 8: return std::min(box(p, {0.42f, 0.45f}, {0.12f, 0.3f}, 0.05f), box(p, {0.55f, 0.78f}, {0.25f, 0.1f}, 0.06f));  // boot
    case 9: return std::min(circle(p, {0.5f, 0.62f}, 0.28f), box(p, {0.5f, 0.25f}, {0.09f, 0.14f}, 0.03f));  // potion
    case 10: return poly_dist(p, {{0.2f, 0.15f}, {0.8f, 0.15f}, {0.8f, 0.5f}, {0.5f, 0.9f}, {0.2f, 0.5f}});  // shield
    // A head disc joined with a jaw box, with two eye circles cut out.
    case 11: return std::max(std::min(circle(p, {0.5f, 0.42f}, 0.3f), box(p, {0.5f, 0.72f}, {0.17f, 0.14f}, 0.04f)),
                             -std::min(circle(p, {0.38f, 0.42f}, 0.08f), circle(p, {0.62f, 0.42f}, 0.08f)));  // skull
    // Two crossing boxes, a plus sign.
    case 12: return std::min(box(p, c, {0.12f, 0.36f}, 0.03f), box(p, c, {0.36f, 0.12f}, 0.03f));  // health
    case 13: return std::min(circle(p, {0.5f, 0.22f}, 0.08f), box(p, {0.5f, 0.62f}, {0.08f, 0.26f}, 0.03f));  // info
    case 14: return poly_dist(p, {{0.6f, 0.05f}, {0.25f, 0.55f}, {0.48f, 0.55f}, {0.38f, 0.95f}, {0.78f, 0.42f}, {0.54f, 0.42f}});  // lightning
    case 15: return std::min(std::abs(circle(p, {0.5f, 0.62f}, 0.26f)) - 0.06f,
                             poly_dist(p, {{0.3f, 0.05f}, {0.45f, 0.05f}, {0.55f, 0.38f}, {0.4f, 0.38f}}));  // medal
    case 16: {  // star
      std::vector<V2> star;
      for (int k = 0; k < 10; ++k) {
        const float a = -kPi / 2 + float(k) * kPi / 5;
        star.push_back(c + V2{std::cos(a), std::sin(a)} * (k % 2 == 0 ? 0.44f : 0.19f));
      }
      return poly_dist(p, star);
    }
    // A ring, two hands from its centre and a small box on top.
    default: return std::min({std::abs(circle(p, {0.5f, 0.55f}, 0.34f)) - 0.05f, capsule(p, {0.5f, 0.55f}, {0.5f, 0.33f}, 0.04f),
                              capsule(p, {0.5f, 0.55f}, {0.66f, 0.62f}, 0.04f), box(p, {0.5f, 0.12f}, {0.1f, 0.04f})});  // timer
  }
}

// ---------------------------------------------------------------- abilities

enum class Fx { Arc, Dash, Spin, Strike, Shield, Shot, Volley, Trap, Bolt, Burst, Ward, Blink, Storm, Heal };

struct AbilityArt {
  int cls;
  // Number used in file names: abilities/<class>-<id>.
  std::uint32_t id;
  Fx fx;
  // Glow colour in the clip and the icon sign's colour.
  std::uint32_t tint;
};

// Five abilities per class; an fx kind may appear more than once with a different tint.
const AbilityArt kAbilities[25] = {
    {0, 40258, Fx::Arc, 0xffb070},   {0, 40109, Fx::Dash, 0xffd080},   {0, 40111, Fx::Spin, 0xffa060},
    {0, 40192, Fx::Strike, 0xff5040}, {0, 40195, Fx::Shield, 0xd0c8b0}, {1, 40005, Fx::Shot, 0xe0d0a0},
    {1, 40103, Fx::Shot, 0xfff0b0},  {1, 40122, Fx::Volley, 0xe8e0c0}, {1, 40125, Fx::Trap, 0xff7830},
    {1, 40126, Fx::Storm, 0xd08cff},  {2, 40101, Fx::Strike, 0xe8e8f0}, {2, 40129, Fx::Arc, 0xffe45b},
    {2, 40131, Fx::Burst, 0x78d25a},  {2, 40133, Fx::Blink, 0xb0a8c0},  {2, 40215, Fx::Dash, 0xc090ff},
    {3, 40106, Fx::Bolt, 0xffe68c},  {3, 40221, Fx::Bolt, 0xaa6ee6},   {3, 40134, Fx::Burst, 0xffe68c},
    {3, 40224, Fx::Heal, 0xa0ffb0},  {3, 40137, Fx::Ward, 0xfff0c0},   {4, 40104, Fx::Bolt, 0xff7832},
    {4, 40149, Fx::Burst, 0xff8a40}, {4, 40146, Fx::Ward, 0x78beff},   {4, 40147, Fx::Blink, 0xd28cff},
    {4, 40150, Fx::Storm, 0x9ad4ff},
};

// One frame of an ability's clip at time t (0..1 of the clip) in a 16:9
// picture, as a colour.
Px ability_frame(const AbilityArt& a, float u, float v, float t) {
  const Px tint = hex(a.tint);
  const ClassArt& c = kClasses[a.cls];
  // A dim floor and the class's sky.
  Px bg = mix(scale(hex(c.cloth), 0.45f), rgb(10, 8, 8), std::clamp(v * 1.3f, 0.f, 1.f));
  // Below 0.72 of the height the floor replaces the sky, darkening downwards.
  if (v > 0.72f) bg = mix(rgb(28, 22, 16), rgb(12, 10, 8), (v - 0.72f) / 0.28f);
  // The horizontal coordinate is stretched by 16/9, so all distances are in picture heights and
  // circles stay round.
  const V2 p{u * 16 / 9, v};
  // Caster and target stand 28% and 72% across, both 0.62 down.
  const V2 hero{0.28f * 16 / 9, 0.62f}, target{0.72f * 16 / 9, 0.62f};
  float glow = 0;
  // add keeps the brightest contribution: strength at distance 0, falling linearly to nothing at
  // width.
  auto add = [&](float d, float width, float strength) { glow = std::max(glow, strength * std::clamp(1 - d / width, 0.f, 1.f)); };
  // The caster and the target as dark standing shapes.
  const float caster = std::min(capsule(p, hero + V2{0, -0.05f}, hero + V2{0, 0.12f}, 0.045f), circle(p, hero + V2{0, -0.12f}, 0.04f));
  // Dark silhouettes of caster and target, each a body capsule and a head circle.
  const float foe = std::min(capsule(p, target + V2{0, -0.05f}, target + V2{0, 0.12f}, 0.05f), circle(p, target + V2{0, -0.13f}, 0.045f));
  // Two pulses per clip.
  const float pulse = 0.5f + 0.5f * std::sin(t * kTau * 2);
  switch (a.fx) {
    case Fx::Arc: {
      const float r = len(p - hero), ang = std::atan2(p.y - hero.y, p.x - hero.x);
      const float sweep = -1.2f + 2.4f * t;
      // A ring 0.3 from the caster, lit within 0.5 rad of an angle sweeping from −1.2 to 1.2 rad
      // over the clip, brightest at the sweep itself.
      if (std::abs(ang - sweep) < 0.5f) add(std::abs(r - 0.3f), 0.03f, 1 - std::abs(ang - sweep) / 0.5f);
      break;
    }
    case Fx::Dash: {
      // The glowing point runs to 0.1 short of the target in the first 62.5% of the clip (t · 1.6
      // reaches 1), then stays there.
      const float x = hero.x + (target.x - hero.x - 0.1f) * std::min(t * 1.6f, 1.f);
      // A trail at the caster's height, brightest just behind the point and gone 0.4 back.
      add(std::abs(p.y - hero.y), 0.02f, std::clamp((x - p.x) / 0.4f, 0.f, 1.f) * (p.x < x ? 1.f : 0.f));
      add(len(p - V2{x, hero.y}), 0.08f, 1);
      break;
    }
    case Fx::Spin:
      // Three rings at 0.12, 0.2 and 0.28 round the caster, each with two bright lobes turning
      // three times per clip.
      for (int i = 0; i < 3; ++i) add(std::abs(len(p - hero) - 0.12f - 0.08f * float(i)), 0.02f,
                                      0.5f + 0.5f * std::sin(std::atan2(p.y - hero.y, p.x - hero.x) * 2 - t * kTau * 3));
      break;
    case Fx::Strike:
      // A diagonal slash across the target, brightest at t 0.4 and gone a third of the clip either
      // side; a flash follows, brightest at 0.45 and gone 0.25 either side.
      add(seg_dist(p, target + V2{-0.15f, -0.2f}, target + V2{0.15f, 0.2f}), 0.02f, std::clamp(1 - std::abs(t - 0.4f) * 3, 0.f, 1.f));
      add(len(p - target), 0.15f, std::clamp(1 - std::abs(t - 0.45f) * 4, 0.f, 1.f));
      break;
    case Fx::Shield:
    case Fx::Ward: {
      // Shield always rings the caster; Ward rings the target for mages (class 4) and the caster
      // otherwise.
      const V2 who = a.fx == Fx::Shield ? hero : (a.cls == 4 ? target : hero);
      // A ring 0.22 in radius pulsing between 0.6 and 1, over a faint 0.25 fill.
      add(std::abs(len(p - who) - 0.22f), 0.025f, 0.6f + 0.4f * pulse);
      add(len(p - who), 0.22f, 0.25f);
      break;
    }
    case Fx::Shot:
    case Fx::Bolt: {
      // The projectile crosses from caster to target twice per clip.
      const float f = std::fmod(t * 2, 1.f);
      const V2 head = hero + (target - hero) * f;
      // Bolts get a larger head than shots.
      add(len(p - head), a.fx == Fx::Bolt ? 0.07f : 0.03f, 1);
      // A 0.3-long trail behind the head, at its height.
      if (p.x < head.x && p.x > head.x - 0.3f) add(std::abs(p.y - head.y), 0.012f, 1 - (head.x - p.x) / 0.3f);
      break;
    }
    case Fx::Volley:
      for (int i = -1; i <= 1; ++i) {
        // Three heads, aimed at the target and 0.15 above and below it.
        const V2 end = target + V2{0, 0.15f * float(i)};
        const V2 head = hero + (end - hero) * std::fmod(t * 2, 1.f);
        add(len(p - head), 0.03f, 1);
      }
      break;
    case Fx::Trap:
      // An ellipse flattened threefold vertically, centred just below the target, grows from 0.1
      // to 0.35 while fading, and a flash on the target grows in size and strength.
      add(std::abs(len(V2{(p.x - target.x), (p.y - target.y - 0.12f) * 3}) - 0.1f - 0.25f * t), 0.03f, 1 - t);
      add(len(p - target), 0.18f * t, t);
      break;
    case Fx::Storm:
      for (int i = 0; i < 12; ++i) {
        // Twelve streaks 0.05 apart, starting 0.3 left of the target.
        const float x = target.x - 0.3f + 0.05f * float(i);
        // Each streak falls from the top to 0.8 of the height three times per clip, phases
        // staggered by 0.37.
        const float y = std::fmod(t * 3 + float(i) * 0.37f, 1.f) * 0.8f;
        add(seg_dist(p, {x + 0.03f, y - 0.06f}, {x, y}), 0.01f, 1);
      }
      break;
    case Fx::Burst:
      // A ring growing to 0.45 and fading, centred on the target for mages and on the caster
      // otherwise.
      add(std::abs(len(p - (a.cls == 4 ? target : hero)) - 0.45f * t), 0.04f, 1 - t);
      break;
    case Fx::Blink:
      // The caster's glow fades over the first half while the target's rises over the second.
      add(len(p - hero), 0.15f, std::clamp(1 - t * 2, 0.f, 1.f));
      add(len(p - target), 0.15f, std::clamp(t * 2 - 1, 0.f, 1.f));
      break;
    case Fx::Heal:
      for (int i = 0; i < 6; ++i) {
        // Six small crosses 0.04 apart rise from 0.15 below the target's centre to 0.25 above it,
        // phases staggered by 0.17.
        const V2 q = target + V2{-0.1f + 0.04f * float(i), 0.15f - std::fmod(t + float(i) * 0.17f, 1.f) * 0.4f};
        add(std::min(box(p, q, {0.02f, 0.006f}), box(p, q, {0.006f, 0.02f})), 0.01f, 1);
      }
      add(len(p - target), 0.2f, 0.3f * pulse);
      break;
  }
  // The glow colour is the tint brightened by 10%.
  Px out = mix(bg, scale(tint, 1.1f), std::clamp(glow, 0.f, 1.f));
  // Multiplying by 400 makes the silhouettes' soft edge 1/400 of the height wide, under one pixel
  // at these sizes.
  out = mix(out, rgb(14, 12, 10), cover(caster * 400));
  out = mix(out, rgb(30, 18, 16), cover(foe * 400));
  // Every frame is opaque.
  out.a = 1;
  return out;
}

// The picture's point seen through a slightly larger sign square.
V2 c_scale(V2 p) { return {(p.x - 0.5f) * 1.25f + 0.5f, (p.y - 0.5f) * 1.25f + 0.5f}; }

// The sign of an ability's kind in a unit square, as a distance.
float fx_sign(Fx fx, V2 p) {
  const V2 c{0.5f, 0.5f};
  switch (fx) {
    // A ring round (0.35, 0.5) kept only right of x 0.4: an arc opening to the left.
    case Fx::Arc: return std::max(std::abs(len(p - V2{0.35f, 0.5f}) - 0.32f) - 0.06f, 0.4f - p.x);
    case Fx::Dash:
    case Fx::Shot:
      // Dash and Shot share an arrow: a shaft and a triangular head reaching x 0.9.
      return std::min(capsule(p, {0.15f, 0.5f}, {0.7f, 0.5f}, 0.05f), poly_dist(p, {{0.9f, 0.5f}, {0.62f, 0.32f}, {0.62f, 0.68f}}));
    case Fx::Spin: {
      const float r = len(p - c), a = std::atan2(p.y - c.y, p.x - c.x);
      // A spiral: across each half turn (fmod by π) the radius grows from 0.18 to 0.39, so there
      // are two arms.
      return std::abs(r - (0.18f + 0.07f * std::fmod(a + kPi, kPi) / kPi * 3)) - 0.045f;
    }
    case Fx::Strike: return std::min(capsule(p, {0.2f, 0.8f}, {0.8f, 0.2f}, 0.05f), capsule(p, {0.3f, 0.85f}, {0.85f, 0.3f}, 0.025f));
    // Shield, Burst and Heal reuse tooltip signs 10, 6 and 12.
    case Fx::Shield: return tip_sign(10, p);
    // Three arrows at y 0.28, 0.5 and 0.72.
    case Fx::Volley: {
      float d = 1;
      for (float y : {0.28f, 0.5f, 0.72f})
        d = std::min({d, capsule(p, {0.15f, y}, {0.68f, y}, 0.035f), poly_dist(p, {{0.88f, y}, {0.66f, y - 0.1f}, {0.66f, y + 0.1f}})});
      return d;
    }
    // A ring with a dot in its centre.
    case Fx::Trap: return std::min(std::abs(circle(p, c, 0.3f)) - 0.05f, circle(p, c, 0.1f));
    case Fx::Bolt: return std::min(circle(p, {0.62f, 0.42f}, 0.18f), capsule(p, {0.2f, 0.75f}, {0.55f, 0.5f}, 0.06f));
    case Fx::Burst: return tip_sign(6, p);
    case Fx::Ward: return std::min(std::abs(circle(p, c, 0.34f)) - 0.05f, circle(p, c, 0.1f));
    // A small disc lower left and a ring upper right.
    case Fx::Blink: return std::min(circle(p, {0.3f, 0.6f}, 0.12f), std::abs(circle(p, {0.68f, 0.4f}, 0.16f)) - 0.04f);
    case Fx::Storm: {
      float d = 1;
      // Four slanted strokes 0.17 apart.
      for (int i = 0; i < 4; ++i) d = std::min(d, capsule(p, {0.25f + 0.17f * float(i), 0.15f}, {0.15f + 0.17f * float(i), 0.85f}, 0.035f));
      return d;
    }
    case Fx::Heal: return tip_sign(12, p);
  }
  // Reached only for a value outside the enumeration; 1 is outside every shape.
  return 1;
}

// The ability's icon: its sign in its light on a medallion of the class.
Canvas ability_icon(const AbilityArt& a) {
  Canvas out(128, 128);
  const Px tint = hex(a.tint), cloth = hex(kClasses[a.cls].cloth);
  out.each([&](int x, int y, Px& o) {
    const V2 p{(x + 0.5f) / 128, (y + 0.5f) / 128};
    // Medallion gradient from cloth × 1.3 near (0.4, 0.35) to × 0.35 from about 0.67 away.
    Px col = mix(scale(cloth, 1.3f), scale(cloth, 0.35f), std::clamp(len(p - V2{0.4f, 0.35f}) * 1.5f, 0.f, 1.f));
    const V2 q = c_scale(p);
    // c_scale spreads coordinates by 1.25, shrinking the sign to 80%; multiplying by 0.8 returns
    // the distance to icon units.
    const float d = fx_sign(a.fx, q) * 0.8f;
    // A dark outline 0.025 wide, about 3 pixels at 128, round the sign.
    col = mix(col, rgb(12, 8, 6), cover((d - 0.025f) * 128));
    // Fill from the lightened tint at the top to the tint at the bottom.
    col = mix(col, mix(lighten(tint, 0.4f), tint, p.y), cover(d * 128));
    const float edge = box(p, {0.5f, 0.5f}, {0.47f, 0.47f}, 0.08f);
    // The outer 0.03 of the rounded square is a gold rim.
    if (edge > -0.03f) col = mix(col, rgb(196, 150, 70), 0.9f);
    // Alpha comes from the rounded square alone, so the corners are transparent.
    col.a = cover(edge * 128);
    o = col;
  });
  return out;
}

// For each ability a TGA icon, a still and a clip, then one placeholder clip.
void abilities() {
  for (std::size_t i = 0; i < std::size(kAbilities); ++i) {
    const AbilityArt& a = kAbilities[i];
    // Every file shares the stem abilities/<class>-<id>; main creates the abilities folder first.
    const std::string stem = fmt::format("abilities/{}-{}", kClasses[a.cls].id, a.id);
    // One icon is stored top-down and one carries the version-2 footer, as
    // the game's own exports do.
    write_tga(out_dir / (stem + ".tga"), ability_icon(a), a.id == 40109, a.id == 40147);
    // The still is taken at t 0.45, where Strike's slash and flash are both near their peak.
    Canvas still(480, 270);
    still.each([&](int x, int y, Px& p) { p = ability_frame(a, (x + 0.5f) / 480, (y + 0.5f) / 270, 0.45f); });
    // Opaque, 40 levels.
    save_png(stem + ".png", still, false, 40);
    const int frames = 36;
    // 36 frames at 15 per second, 2.4 seconds, 320 x 180, without a matte, crf 34.
    encode(stem + ".mp4", 320, 180, frames, "15", false, [&](int f, std::vector<Px>& px) {
      rows(180, [&](int y) {
        for (int x = 0; x < 320; ++x)
          px[std::size_t(y) * 320 + x] = ability_frame(a, (x + 0.5f) / 320, (y + 0.5f) / 180, float(f) / frames);
      });
    }, 34);
  }
  // A clip that stands for none: a dark frame with a slow grey pulse.
  encode("placeholder.mp4", 96, 54, 15, "15", false, [&](int f, std::vector<Px>& px) {
    // Brightness 0.6 + 0.4·sin(πf / 15): 0.6 at frame 0, about 1 at frames 7 and 8, back to about
    // 0.68 at frame 14; default crf 30.
    for (auto& p : px) p = scale(rgb(60, 56, 50), 0.6f + 0.4f * std::sin(float(f) / 15 * kPi));
  });
}

void tip_icons() {

  // Eighteen signs: indices 0..16 and the timer at 17, each named by the entry of kTipIconNames at
  // the same index.
  for (int i = 0; i < 18; ++i) {
    // Drawn at 14 to 16 points; 64 pixels is plenty.
    Canvas c(64, 64);
    c.each([&](int x, int y, Px& o) {
      const float d = tip_sign(i, {(x + 0.5f) / 64, (y + 0.5f) / 64});
      // Pure white with alpha from coverage; a pixel is 1/64 of the square, hence d × 64.
      o = {1, 1, 1, cover(d * 64)};
    });
    // Saved with alpha and unquantized into tips/, which main creates first.
    save_png(fmt::format("tips/{}.png", brusk::class_window::kTipIconNames[std::size_t(i)]), c);
  }
}

// ---------------------------------------------------------------- tree pictures

Px tree_colour(int cls, int k) {
  const Px base = hex(kClasses[cls].colour);
  const Px shift[3] = {rgb(255, 255, 255), rgb(120, 160, 255), rgb(255, 140, 90)};
  // Tree k's colour is its class colour moved 25% towards white, a blue or an orange; k must be 0,
  // 1 or 2.
  return mix(base, shift[k], 0.25f);
}

// The tab's border: ornate ends, plain rails between them that stretch, and
// the open middle (the inner box) left clear. Half the 1024-wide design.
Canvas tree_border(const TreeDef& t, int k, bool chosen) {
  // Half the design: 512 wide and half the border height, at least 1; Weapons' 247 gives 123.
  const int W = 512, H = std::max(t.border_h / 2, 1);
  Canvas out(W, H);
  // The inner box in pixels; for Weapons l ≈ 109, r ≈ 399, top ≈ 25, bottom ≈ 96.
  const float l = t.inner[0] * W, r = t.inner[1] * W, top = t.inner[2] * H, bottom = t.inner[3] * H;
  // For Weapons s0 ≈ 123 and s1 ≈ 388.
  const float s0 = t.squeeze0 * W, s1 = t.squeeze1 * W;
  // The chosen tab uses a brighter gold.
  const Px gold = chosen ? rgb(255, 214, 110) : rgb(190, 150, 80), dark = rgb(40, 28, 14);
  const Px gem = tree_colour(t.cls, k);
  const float cy = H / 2.f;
  out.each([&](int x, int y, Px& o) {
    const V2 p{x + 0.5f, y + 0.5f};
    // The outer outline: a long hexagon whose points are the tab's ends.
    const float outer = poly_dist(p, {{4, cy}, {s0 * 0.45f, 3}, {W - s0 * 0.45f, 3}, {W - 4.f, cy}, {W - s0 * 0.45f, H - 3.f}, {s0 * 0.45f, H - 3.f}});
    // The open middle as a box rounded by 4.
    const float open = box(p, {(l + r) / 2, (top + bottom) / 2}, {(r - l) / 2, (bottom - top) / 2}, 4);
    // The border is what lies inside the outline and outside the open box.
    float d = std::max(outer, -open);
    // Pixels with no coverage stay transparent.
    if (cover(d) <= 0) return;
    // Bevelled metal following both outlines: across the rails it changes
    // only from top to bottom, so the rails stretch cleanly.
    const float e = std::clamp(std::min(-outer, open) / 9, 0.f, 1.f);
    // e is the depth from the nearer outline over 9 pixels, clamped to 0..1, so sin(e·π) puts the
    // brightest ridge 4.5 pixels in.
    Px col = mix(dark, gold, 0.45f + 0.55f * std::sin(e * kPi));
    // Only left of s0 and right of s1, the ornate ends.
    if (p.x < s0 || p.x > s1) {
      // The ends: a jewel set in each.
      const float ex = p.x < s0 ? s0 * 0.55f : W - s0 * 0.55f;
      // A jewel diamond 0.55·s0 in from each end, 0.44 H tall and 0.32 H wide.
      const float jewel = poly_dist(p, {{ex, cy - H * 0.22f}, {ex + H * 0.16f, cy}, {ex, cy + H * 0.22f}, {ex - H * 0.16f, cy}});
      // 2 pixels of dark setting round the jewel.
      if (jewel < 2) col = mix(col, dark, cover(jewel - 2));
      // The chosen tab's jewel is the lightened tree colour; otherwise a darkened one.
      if (jewel < 0) col = mix(col, chosen ? lighten(gem, 0.3f) : scale(gem, 0.7f), cover(jewel));
    }
    if (outer > -2.5f || open < 2.5f) col = mix(col, dark, 0.8f);
    col.a = cover(d);
    o = col;
  });
  return out;
}

Canvas tree_background(const TreeDef& t, int k) {
  // Narrow art halves 642 x 941 to 321 x 470; otherwise 941 x 1380 becomes 470 x 690.
  const int W = t.narrow_art ? 321 : 470, H = t.narrow_art ? 470 : 690;
  Canvas out(W, H);
  const Px tint = tree_colour(t.cls, k);
  out.each([&](int x, int y, Px& o) {
    const float u = (x + 0.5f) / W, v = (y + 0.5f) / H;
    Px col = mix(scale(tint, 0.22f), rgb(10, 9, 8), std::clamp(v * 0.9f + 0.1f, 0.f, 1.f));
    // The sign is centred at v 0.42 and drawn at 1/1.1 size; v is converted into widths (× H / W),
    // so the sign isn't stretched.
    const float sign = class_sign(t.cls, {(u - 0.5f) * 1.1f + 0.5f, (v - 0.42f) * 1.1f * H / W + 0.5f});
    // A hard-edged watermark, 50% towards a lighter tint.
    if (sign < 0) col = mix(col, scale(tint, 0.35f), 0.5f);
    col.a = 1;
    o = col;
  });
  return out;
}

Canvas tree_icon(const TreeDef& t, int k) {
  Canvas out(64, 64);
  const Px tint = tree_colour(t.cls, k);
  out.each([&](int x, int y, Px& o) {
    const V2 p{(x + 0.5f) / 64, (y + 0.5f) / 64};
    const float disc = circle(p, {0.5f, 0.5f}, 0.46f);
    // Darkens with distance from (0.4, 0.35).
    Px col = mix(scale(tint, 0.5f), rgb(16, 12, 10), len(p - V2{0.4f, 0.35f}));
    col = mix(col, tint, cover(class_sign(t.cls, p) * 64));
    // Alpha from the 0.46 disc; the corners are transparent.
    col.a = cover(disc * 64);
    o = col;
  });
  return out;
}

// A talent's icon: a sign picked by its name on a plate in the tree's light.
Canvas talent_icon(const TreeDef& t, int k, const TalentDef& d) {
  // FNV-1a over the name's bytes: the same name always gives the same sign and plate shade, in any
  // tree.
  std::uint32_t h = 2166136261u;
  for (const char* c = d.name; *c; ++c) h = (h ^ std::uint8_t(*c)) * 16777619u;
  // 31 signs: 0..17 tooltip signs, 18..22 class signs 0..4, 23..30 the fx kinds Arc through Trap.
  const int sign = int(h % 31);
  Canvas out(64, 64);
  const Px tint = tree_colour(t.cls, k);
  // The plate is darkened by 0, 1/8, 2/8, 3/8 or 4/8, taken from bits above the ones the sign
  // uses.
  const Px plate = mix(scale(tint, 0.45f), rgb(20, 16, 14), float((h >> 8) % 5) / 8);
  out.each([&](int x, int y, Px& o) {
    const V2 p{(x + 0.5f) / 64, (y + 0.5f) / 64};
    // The lower half is 80% as bright.
    Px col = p.y < 0.5f ? plate : scale(plate, 0.8f);
    const V2 q = c_scale(p);
    // Every sign is seen through c_scale, at 80% of its size.
    const float s = sign < 18 ? tip_sign(sign, q) : sign < 23 ? class_sign(sign - 18, q) : fx_sign(Fx(sign - 23), q);
    // A dark outline about 2 pixels wide round the sign.
    col = mix(col, rgb(10, 8, 6), cover((s - 0.03f) * 64));
    col = mix(col, lighten(tint, 0.35f), cover(s * 64));
    col.a = 1;
    o = col;
  });
  return out;
}

// The steel frame every talent icon sits in: its outer eighth or so, open in
// the middle.
Canvas talent_frame() {
  Canvas out(128, 128);
  out.each([&](int x, int y, Px& o) {
    const V2 p{x + 0.5f, y + 0.5f};
    // An outer rounded square (half 63, radius 6) minus an inner one (half 48, radius 3): a ring
    // about 15 pixels wide.
    const float outer = box(p, {64, 64}, {63, 63}, 6), inner = box(p, {64, 64}, {48, 48}, 3);
    const float d = std::max(outer, -inner);
    if (cover(d) <= 0) return;
    // The bevel across the ring is brightest 7.5 pixels in.
    const float t = std::clamp(-d / 15, 0.f, 1.f);
    Px col = mix(rgb(70, 74, 82), rgb(210, 214, 222), std::sin(t * kPi));
    // 2-pixel dark lines along both edges.
    if (outer > -2 || inner > -2) col = rgb(20, 20, 24);
    col.a = cover(d);
    o = col;
  });
  return out;
}

void tree_pictures() {
  // Counted the same way as in talent_catalog, so picture number k matches catalog tree k.
  int index[5] = {0, 0, 0, 0, 0};
  for (const auto& t : tree_defs()) {
    const int k = index[t.cls]++;
    const std::string stem = fmt::format("trees/{}-{}", kClasses[t.cls].id, k);
    save_png(stem + "-icon.png", tree_icon(t, k), true, 48);
    save_png(stem + "-border.png", tree_border(t, k, false), true, 48);
    save_png(stem + "-chosen.png", tree_border(t, k, true), true, 48);
    save_png(stem + "-background.png", tree_background(t, k), false, 40);
    // Talent icons are numbered by position j in the tree's list, so reordering talents renames
    // their files.
    for (std::size_t j = 0; j < t.talents.size(); ++j)
      save_png(fmt::format("talents/{}-{}-{}.png", kClasses[t.cls].id, k, j), talent_icon(t, k, t.talents[j]), false, 16);
  }
  // Bottom-up TGA without the footer.
  write_tga(out_dir / "talent-frame.tga", talent_frame(), false, false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fmt::print(stderr, "usage: art-gen-classes <assets/classes folder> [part...]\n");
    return 2;
  }
  // Every writer works under this folder.
  out_dir = argv[1];
  fs::create_directories(out_dir);
  // Further arguments pick parts by name; none means all, and an unknown name matches nothing.
  std::vector<std::string> parts(argv + 2, argv + argc);
  auto want = [&](const char* part) { return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end(); };
  // The frame pictures and the layout built from the same frame paths.
  if (want("cards")) {
    for (const auto& c : kClasses) save_png(fmt::format("{}-frame.png", c.id), card_frame(c), true, 64);
    card_layout_json();
  }
  if (want("pictures")) class_pictures();
  if (want("talents")) talent_catalog();
  // Subfolders are created before their parts write into them.
  if (want("abilities")) {
    fs::create_directories(out_dir / "abilities");
    abilities();
  }
  if (want("trees")) {
    fs::create_directories(out_dir / "trees");
    fs::create_directories(out_dir / "talents");
    tree_pictures();
  }
  if (want("tips")) {
    fs::create_directories(out_dir / "tips");
    tip_icons();
  }
  if (want("heroes"))
    for (int k = 0; k < 5; ++k) hero_clips(k);
  return 0;
}
