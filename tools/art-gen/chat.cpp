// art-gen-chat: draws the chat's own pictures.
//
//   art-gen-chat <assets/social folder> [<emoji folder>]
//
// Writes the Friends picture of the friends panel (brusk-net-friends.tga,
// 128 x 128 with alpha) and, when an emoji folder is given, small emoji
// pictures named by their codes (1f600.tga, ...) for the emoji the chat's
// own controls show and a few common ones: a stand-in for the game's
// BruskMenu/EmojiAssets folder in tests and the demo.
#include <functional>
#include <map>
#include <numbers>

#include "tools/art-gen/canvas.h"

namespace {

using namespace brusk::artgen;
using Shape = std::function<float(float, float)>;  // signed distance in pixels (negative inside)

// Negative inside the circle, in pixels of the canvas.
float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// A box given by its corners (x0, y0) and (x1, y1); exact inside, while outside a corner it gives
// the larger axis gap, not the diagonal distance.
float box(float x, float y, float x0, float y0, float x1, float y1) {
  const float dx = std::max(x0 - x, x - x1), dy = std::max(y0 - y, y - y1);
  return std::max(dx, dy);
}
// A capsule of radius r around the segment a–b: the point's projection is clamped to the segment's
// ends before measuring; with r = 0 it is the plain distance to the segment.
float segment(float x, float y, float ax, float ay, float bx, float by, float r) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.f, 1.f);
  return std::hypot(px - dx * t, py - dy * t) - r;
}
float star(float x, float y, float cx, float cy, float outer) {
  // Inside test of a five-pointed star by its ten edges, as a rough distance.
  const float inner = outer * 0.45f;
  std::vector<std::pair<float, float>> p;
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 ? inner : outer;
    // Ten corners starting straight up and stepping 36 degrees, alternating the outer radius and
    // 0.45 of it.
    const float a = -std::numbers::pi_v<float> / 2 + float(i) * std::numbers::pi_v<float> / 5;
    p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  bool inside = false;
  float d = 1e9f;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    auto [xi, yi] = p[i];
    auto [xj, yj] = p[j];
    // Even-odd crossing test along a ray towards +x: each edge straddling the point's row and met
    // to the right of it flips the flag.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    d = std::min(d, segment(x, y, xi, yi, xj, yj, 0));
  }
  // The sign comes from the crossing test, the size from the nearest edge.
  return inside ? -d : d;
}

// Paints one shape with 4 x 4 samples per pixel.
void paint(Canvas& c, const Shape& shape, Px colour) {
  // Each pixel is split into 16 subsamples at offsets 0.125, 0.375, 0.625 and 0.875 on each axis;
  // a sample counts when the shape's distance there is zero or less.
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      int in = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) in += shape(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) <= 0;
      // The count becomes coverage: 12 samples inside paint the colour at 0.75 over what is
      // already there, and pixels with none are skipped.
      if (in) c.over(x, y, colour, in / 16.f);
    }
}

// 128 x 128, painted back to front: each paint call goes over the earlier ones.
void friends_picture(const fs::path& folder) {
  Canvas c(128, 128);
  const Px gold = rgb(255, 209, 89), deep = rgb(166, 130, 61);
  // Two figures, the one behind in bronze, the one in front in gold.
  paint(c, [](float x, float y) { return circle(x, y, 82, 44, 17); }, deep);
  // Intersecting the circle with y ≥ 74 (−(y − 74) ≤ 0) keeps only the part below that line; the
  // circle runs past the canvas's bottom edge, which cuts it off there.
  paint(c, [](float x, float y) { return std::max(circle(x, y, 82, 108, 34), -(y - 74)); }, deep);
  // The front figure is painted dark first, 3 pixels larger, and then gold on top, so a dark
  // outline separates it from the bronze figure behind.
  paint(c, [](float x, float y) { return circle(x, y, 50, 50, 20); }, rgb(20, 16, 10));
  paint(c, [](float x, float y) { return circle(x, y, 50, 50, 17); }, gold);
  paint(c, [](float x, float y) { return std::max(circle(x, y, 50, 118, 38), -(y - 80)); }, rgb(20, 16, 10));
  paint(c, [](float x, float y) { return std::max(circle(x, y, 50, 118, 35), -(y - 83)); }, gold);
  // Bottom-up TGA with the version-2 footer.
  write_tga(folder / "brusk-net-friends.tga", c, false, true);
}

using Drawing = std::function<void(Canvas&)>;

// The returned drawing paints a 28-radius disc centred on the 64-pixel canvas and then the
// features over it; skin and features are captured by value, so the drawing outlives the call.
Drawing face(Px skin, std::function<void(Canvas&)> features) {
  return [=](Canvas& c) {
    paint(c, [](float x, float y) { return circle(x, y, 32, 32, 28); }, skin);
    features(c);
  };
}

// Two 4-pixel dots 20 apart at y 26.
void eyes(Canvas& c) {
  const Px ink = rgb(60, 40, 20);
  paint(c, [](float x, float y) { return circle(x, y, 22, 26, 4); }, ink);
  paint(c, [](float x, float y) { return circle(x, y, 42, 26, 4); }, ink);
}
void smile(Canvas& c) {
  // A ring of radius 14 thickened to 5 pixels (|d| − 2.5), kept only below y 38: the ring's lower
  // arc.
  paint(c, [](float x, float y) { return std::max(std::abs(circle(x, y, 32, 34, 14)) - 2.5f, -(y - 38)); },
        rgb(60, 40, 20));
}
// Like face, but the disc has radius 29 and the second drawing is painted over it.
Drawing disc_with(Px bg, std::function<void(Canvas&)> mark) {
  return [=](Canvas& c) {
    paint(c, [](float x, float y) { return circle(x, y, 32, 32, 29); }, bg);
    mark(c);
  };
}

// Keyed by the emoji's code, which becomes its file name; every drawing paints on its own fresh 64
// x 64 canvas.
std::map<std::string, Drawing> drawings() {
  const Px yellow = rgb(255, 204, 77), white = rgb(245, 240, 228), gold = rgb(255, 209, 89);
  const Px red = rgb(221, 46, 68), blue = rgb(85, 172, 238), green = rgb(120, 177, 89), grey = rgb(150, 150, 150);
  const Px brown = rgb(160, 110, 60), ink = rgb(60, 40, 20), orange = rgb(244, 144, 12), purple = rgb(170, 142, 214);
  std::map<std::string, Drawing> d;
  d["1f600"] = face(yellow, [](Canvas& c) { eyes(c); smile(c); });
  d["1f604"] = face(yellow, [=](Canvas& c) {
    // Rings of radius 5 kept only above y 28 and drawn 3 pixels thick give upturned arcs in place
    // of round eyes.
    paint(c, [](float x, float y) { return std::max(std::abs(circle(x, y, 22, 29, 5)) - 1.5f, y - 28); }, ink);
    paint(c, [](float x, float y) { return std::max(std::abs(circle(x, y, 42, 29, 5)) - 1.5f, y - 28); }, ink);
    smile(c);
  });
  d["1f60e"] = face(yellow, [=](Canvas& c) {
    // A single ink band from x 12 to 52 and y 20 to 30 across both eye positions.
    paint(c, [](float x, float y) { return box(x, y, 12, 20, 52, 30); }, ink);
    smile(c);
  });
  d["1f44d"] = disc_with(blue, [=](Canvas& c) {
    // A 22 x 18 block with a capsule rising from it to (34, 14).
    paint(c, [](float x, float y) { return box(x, y, 20, 30, 42, 48); }, yellow);
    paint(c, [](float x, float y) { return segment(x, y, 30, 30, 34, 14, 5); }, yellow);
  });
  d["1f44b"] = disc_with(blue, [=](Canvas& c) {
    // Four capsules fan out from bases 7 apart at y 40 to tips 8 apart at y 16; each lambda
    // captures its own i by value.
    for (int i = 0; i < 4; ++i)
      paint(c, [i](float x, float y) { return segment(x, y, 22.f + i * 7, 40, 20.f + i * 8, 16, 3.2f); }, yellow);
    paint(c, [](float x, float y) { return circle(x, y, 32, 42, 11); }, yellow);
  });
  d["2764"] = [=](Canvas& c) {
    paint(c, [](float x, float y) {
      // Two 13-radius lobes joined with a wedge: the part below y 24 and between two lines through
      // (32, 56) that slope 0.9 across per unit down.
      return std::min({circle(x, y, 22, 24, 13), circle(x, y, 42, 24, 13),
                       std::max({-(y - 24), (x - 32) + (y - 56) * 0.9f, -(x - 32) + (y - 56) * 0.9f})});
    }, red);
  };
  // A star centred slightly below the middle, with outer points 29 out.
  d["2b50"] = [=](Canvas& c) { paint(c, [](float x, float y) { return star(x, y, 32, 34, 29); }, gold); };
  d["1f525"] = [=](Canvas& c) {
    // An orange disc joined with a thick capsule rising to (34, 6), then a smaller yellow disc low
    // inside it.
    paint(c, [](float x, float y) { return std::min(circle(x, y, 32, 42, 18), segment(x, y, 32, 40, 34, 6, 9)); }, orange);
    paint(c, [](float x, float y) { return circle(x, y, 32, 46, 9); }, yellow);
  };
  d["1f319"] = [=](Canvas& c) {
    // A disc with an offset disc cut away (max with the negated circle), leaving a crescent open
    // towards the upper right.
    paint(c, [](float x, float y) { return std::max(circle(x, y, 32, 32, 26), -circle(x, y, 44, 24, 22)); }, gold);
  };
  d["2694"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return segment(x, y, 12, 12, 52, 52, 3.5f); }, grey);
    paint(c, [](float x, float y) { return segment(x, y, 52, 12, 12, 52, 3.5f); }, grey);
    // Two short brown capsules near the lower ends of the two grey diagonals.
    paint(c, [](float x, float y) { return std::min(segment(x, y, 14, 42, 22, 50, 3), segment(x, y, 50, 42, 42, 50, 3)); }, brown);
  };
  d["1f33f"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return segment(x, y, 32, 58, 32, 10, 2.5f); }, green);
    for (int i = 0; i < 3; ++i) {
      // Three leaf pairs 13 apart starting at y 18; the right leaf of each pair sits 6 lower. y0
      // is captured by copy for each pair.
      const float y0 = 18.f + i * 13;
      paint(c, [=](float x, float y) { return std::min(circle(x, y, 22, y0, 7), circle(x, y, 42, y0 + 6, 7)); }, green);
    }
  };
  d["1f3af"] = [=](Canvas& c) {
    // Painted largest first, so each smaller disc covers the middle of the one before and rings
    // remain.
    paint(c, [](float x, float y) { return circle(x, y, 32, 32, 28); }, red);
    paint(c, [](float x, float y) { return circle(x, y, 32, 32, 19); }, white);
    paint(c, [](float x, float y) { return circle(x, y, 32, 32, 10); }, red);
  };
  d["1f4ac"] = [=](Canvas& c) {
    // The box joined with a capsule reaching out to (12, 56).
    paint(c, [](float x, float y) { return std::min(box(x, y, 6, 10, 58, 44) - 0, segment(x, y, 18, 44, 12, 56, 4)); }, white);
    // Three grey dots 12 apart at y 27.
    for (int i = 0; i < 3; ++i) paint(c, [i](float x, float y) { return circle(x, y, 20.f + i * 12, 27, 3.5f); }, grey);
  };
  d["2699"] = disc_with(grey, [=](Canvas& c) {
    for (int i = 0; i < 8; ++i) {
      // Eight spokes at 45-degree steps, 22 long and 10 wide, round a 14-radius hub; the 6-radius
      // disc in the background grey is painted last, over the hub.
      const float a = float(i) * std::numbers::pi_v<float> / 4;
      paint(c, [a](float x, float y) { return segment(x, y, 32, 32, 32 + 22 * std::cos(a), 32 + 22 * std::sin(a), 5); },
            rgb(90, 90, 96));
    }
    paint(c, [](float x, float y) { return circle(x, y, 32, 32, 14); }, rgb(90, 90, 96));
    paint(c, [](float x, float y) { return circle(x, y, 32, 32, 6); }, grey);
  });
  d["274c"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return segment(x, y, 14, 14, 50, 50, 6); }, red);
    paint(c, [](float x, float y) { return segment(x, y, 50, 14, 14, 50, 6); }, red);
  };
  d["1f30d"] = disc_with(blue, [=](Canvas& c) {
    // Two green circles on the blue disc, upper left and lower right.
    paint(c, [](float x, float y) { return std::min(circle(x, y, 24, 24, 12), circle(x, y, 40, 44, 10)); }, green);
  });
  d["1f465"] = [=](Canvas& c) {
    // Each figure is a head circle joined with a body circle kept only below a line; the lighter
    // one is painted first and the darker one, lower and further left, covers it.
    paint(c, [](float x, float y) { return std::min(circle(x, y, 40, 20, 9), std::max(circle(x, y, 40, 56, 18), -(y - 38))); }, grey);
    paint(c, [](float x, float y) { return std::min(circle(x, y, 24, 24, 10), std::max(circle(x, y, 24, 62, 20), -(y - 42))); }, rgb(110, 110, 116));
  };
  d["270f"] = [=](Canvas& c) {
    // An orange capsule from lower left to upper right, with a short dark capsule at its lower
    // end.
    paint(c, [](float x, float y) { return segment(x, y, 14, 50, 48, 16, 6); }, orange);
    paint(c, [](float x, float y) { return segment(x, y, 10, 54, 14, 50, 3); }, ink);
  };
  d["1f4d6"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return box(x, y, 6, 14, 30, 50); }, white);
    paint(c, [](float x, float y) { return box(x, y, 34, 14, 58, 50); }, white);
    // The brown strip is painted last, over the pages' inner edges and 2 pixels below them.
    paint(c, [](float x, float y) { return box(x, y, 30, 14, 34, 52); }, brown);
  };
  d["1fa9f"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return box(x, y, 10, 10, 54, 54); }, brown);
    // Four 16-pixel squares leave 4-pixel strips of the brown box between and around them.
    paint(c, [](float x, float y) { return std::min(box(x, y, 14, 14, 30, 30), std::min(box(x, y, 34, 14, 50, 30),
                                                    std::min(box(x, y, 14, 34, 30, 50), box(x, y, 34, 34, 50, 50)))); }, blue);
  };
  d["1f4cb"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return box(x, y, 12, 10, 52, 58); }, brown);
    // The white sheet is inset 4 pixels on three sides and 6 at the top; the grey box overlaps the
    // brown one's top edge.
    paint(c, [](float x, float y) { return box(x, y, 16, 16, 48, 54); }, white);
    paint(c, [](float x, float y) { return box(x, y, 24, 6, 40, 14); }, grey);
  };
  d["1f9f9"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return segment(x, y, 46, 8, 30, 38, 3); }, brown);
    // The part of a 16-radius disc below y 36.
    paint(c, [](float x, float y) { return std::max(circle(x, y, 26, 50, 16), -(y - 36)); }, orange);
  };
  d["1f5c2"] = disc_with(orange, [=](Canvas& c) { paint(c, [](float x, float y) { return box(x, y, 16, 20, 48, 46); }, yellow); });
  d["1f9b0"] = face(rgb(255, 220, 180), [=](Canvas& c) {
    // The part of a 28-radius circle above y 22 covers the face's top in orange, and the eyes go
    // on after it.
    paint(c, [](float x, float y) { return std::max(circle(x, y, 32, 28, 28), y - 22); }, orange);
    eyes(c);
  });
  d["1f43e"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return circle(x, y, 32, 42, 13); }, ink);
    // A dark disc and four dots 12 apart from x 14; the outer two sit lower, at y 26, the inner
    // two at y 18.
    for (int i = 0; i < 4; ++i)
      paint(c, [i](float x, float y) { return circle(x, y, 14.f + i * 12, i == 0 || i == 3 ? 26.f : 18.f, 6); }, ink);
  };
  d["1f354"] = [=](Canvas& c) {
    // The part above y 28 of a 26-radius disc, a dome, then two bands below it.
    paint(c, [](float x, float y) { return std::max(circle(x, y, 32, 36, 26), y - 28); }, orange);
    paint(c, [](float x, float y) { return box(x, y, 8, 30, 56, 38); }, brown);
    paint(c, [](float x, float y) { return box(x, y, 8, 40, 56, 48); }, orange);
  };
  d["2708"] = [=](Canvas& c) {
    // Two grey capsules crossing, one long and one shorter.
    paint(c, [](float x, float y) { return segment(x, y, 12, 52, 52, 12, 5); }, grey);
    paint(c, [](float x, float y) { return segment(x, y, 18, 22, 42, 46, 4); }, grey);
  };
  d["26bd"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return circle(x, y, 32, 32, 28); }, white);
    // The ink star goes over the white disc.
    paint(c, [](float x, float y) { return star(x, y, 32, 33, 11); }, ink);
  };
  d["1f4a1"] = [=](Canvas& c) {
    // A yellow disc above a grey box.
    paint(c, [](float x, float y) { return circle(x, y, 32, 26, 18); }, yellow);
    paint(c, [](float x, float y) { return box(x, y, 24, 42, 40, 56); }, grey);
  };
  d["1f523"] = disc_with(blue, [=](Canvas& c) {
    // Three white dots 12 apart across the blue disc's middle.
    for (int i = 0; i < 3; ++i) paint(c, [i](float x, float y) { return circle(x, y, 20.f + i * 12, 32, 4); }, white);
  });
  d["1f6a9"] = [=](Canvas& c) {
    // A thin grey upright with a red box attached to its upper part.
    paint(c, [](float x, float y) { return segment(x, y, 16, 8, 16, 58, 2.5f); }, grey);
    paint(c, [](float x, float y) { return box(x, y, 18, 10, 50, 32); }, red);
  };
  d["1f9e9"] = [=](Canvas& c) {
    // A box with two round knobs, one on its top edge and one on its right edge.
    paint(c, [](float x, float y) { return std::min({box(x, y, 12, 18, 46, 52), circle(x, y, 29, 14, 7), circle(x, y, 50, 35, 7)}); }, green);
  };
  d["1f389"] = [=](Canvas& c) {
    paint(c, [](float x, float y) { return segment(x, y, 12, 54, 30, 20, 8); }, gold);
    // Five dots 5 apart; their heights cycle through y 10, 19 and 28, even ones blue and odd ones
    // red.
    for (int i = 0; i < 5; ++i)
      paint(c, [i](float x, float y) { return circle(x, y, 34.f + i * 5, 10.f + (i % 3) * 9, 3); }, i % 2 ? red : blue);
  };
  (void)purple;
  // std::map keeps the codes sorted, which sets the order the files are written in.
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  // The first folder is required, the emoji folder optional.
  if (argc < 2) {
    fmt::print(stderr, "usage: art-gen-chat <assets/social folder> [<emoji folder>]\n");
    return 2;
  }
  // Creates the folder and any missing parents before writing into it.
  fs::create_directories(argv[1]);
  friends_picture(argv[1]);
  // Emoji are drawn only when a second folder is given.
  if (argc >= 3) {
    fs::create_directories(argv[2]);
    for (const auto& [code, draw] : drawings()) {
      // A fresh transparent canvas for each emoji, so no drawing carries into the next.
      Canvas c(64, 64);
      draw(c);
      // Bottom-up TGA with the footer, named <code>.tga.
      write_tga(fs::path(argv[2]) / (code + ".tga"), c, false, true);
    }
  }
  return 0;
}
