/*
 * Turns the card layout JSON into a ClassWindowLayout, all or nothing: read_card_layout parses the
 * text, then reads the card aspect, the window box and clip outline, the background position and
 * one card record per class in class_ids order. It returns none at the first missing or malformed
 * required field. Percentages are divided by 100 into fractions of the card or window, and small
 * helpers turn single JSON values into numbers, point lists, colours and frame counts.
 */
#include "brusk-class-window/card_layout.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "brusk-basics/strict_json.h"

namespace brusk::class_window {
namespace {

using basics::JsonValue;

std::optional<double> number(const JsonValue* v) {
  if (!v || !v->is_number()) return std::nullopt;
  // The value is read from the number's source text with strtod.
  return std::strtod(v->text.c_str(), nullptr);
}

// Elements that are not a point are skipped; a point is an array whose
// first two elements are numbers.
std::optional<std::vector<Point>> points(const JsonValue* v, float divide) {
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<Point> out;
  for (const auto& item : v->items) {
    if (!item.is_array() || item.items.size() < 2) continue;
    const auto x = number(&item.items[0]), y = number(&item.items[1]);
    if (!x || !y) continue;
    // Both coordinates are divided by the same factor: 100 turns percentages into fractions, and 1
    // leaves values already between 0 and 1.
    out.push_back({float(*x) / divide, float(*y) / divide});
  }
  return out;
}

std::optional<std::array<std::uint8_t, 3>> colour(const JsonValue* v) {
  if (!v || !v->is_string()) return std::nullopt;
  std::string_view text = v->text;
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() < 6) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::array<std::uint8_t, 3> out{};
  for (int i = 0; i < 3; ++i) {
    const int hi = digit(text[std::size_t(2 * i)]), lo = digit(text[std::size_t(2 * i + 1)]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[std::size_t(i)] = std::uint8_t(hi * 16 + lo);
  }
  return out;
}

// Only a plain whole number written without sign, fraction or exponent
// counts; anything else is "not given".
std::uint32_t loop_frames(const JsonValue* v) {
  if (!v || !v->is_number() || v->text.empty()) return 0;
  std::uint64_t n = 0;
  for (const char c : v->text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + std::uint64_t(c - '0');
    // Checked after each digit, so a long run of digits returns 0 before the 64-bit value could
    // overflow.
    if (n > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return std::uint32_t(n);
}

}  // namespace

std::optional<ClassWindowLayout> read_card_layout(std::string_view text) {
  auto parsed = basics::parse_strict_json(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const JsonValue& root = *parsed;
  ClassWindowLayout out;

  const JsonValue* aspect = root.find("cardAspect");
  if (!aspect || !aspect->is_array() || aspect->items.size() < 2) return std::nullopt;
  const auto aw = number(&aspect->items[0]), ah = number(&aspect->items[1]);
  if (!aw || !ah) return std::nullopt;
  // An aspect of [3, 4] gives 0.75; a zero height gives infinity or NaN, which the next check
  // rejects.
  out.card_aspect = float(*aw) / float(*ah);
  // A card without a usable shape cannot be laid out or cached.
  if (!std::isfinite(out.card_aspect) || !(out.card_aspect > 0)) return std::nullopt;

  const JsonValue* window = root.find("window");
  if (!window || !window->is_object()) return std::nullopt;
  const auto left = number(window->find("leftPct")), top = number(window->find("topPct"));
  const auto width = number(window->find("widthPct")), height = number(window->find("heightPct"));
  if (!left || !top || !width || !height) return std::nullopt;
  auto clip = points(window->find("clipPolygonPctOfWindow"), 100);
  if (!clip) return std::nullopt;
  out.window_min = {float(*left) / 100, float(*top) / 100};
  // The maximum corner is the offset plus the size: leftPct 10 and widthPct 80 give x from 0.1 to
  // 0.9.
  out.window_max = {float(*left) / 100 + float(*width) / 100, float(*top) / 100 + float(*height) / 100};
  out.clip_polygon = std::move(*clip);

  const JsonValue* background = root.find("background");
  if (!background || !background->is_object()) return std::nullopt;
  const JsonValue* position = background->find("positionPct");
  if (!position || !position->is_array() || position->items.size() < 2) return std::nullopt;
  const auto px = number(&position->items[0]), py = number(&position->items[1]);
  if (!px || !py) return std::nullopt;
  out.background_position = {float(*px) / 100, float(*py) / 100};

  // Optional; without it, each class's rate is based on 24.
  const float source_fps = float(number(root.find("sourceFps")).value_or(24.0));

  const JsonValue* classes = root.find("classes");
  if (!classes || !classes->is_object()) return std::nullopt;
  // Every id in class_ids must be present, so classes ends with exactly five records in that
  // order; a missing one fails the whole layout.
  for (const auto id : class_ids) {
    const JsonValue* c = classes->find(id);
    if (!c || !c->is_object()) return std::nullopt;
    ClassCardLayout card;
    const auto rgb = colour(c->find("color"));
    if (!rgb) return std::nullopt;
    card.colour = *rgb;
    const auto gem = points(c->find("gemPolygonPctOfCard"), 100);
    // At least four points are needed, and only the first four become the gem.
    if (!gem || gem->size() < 4) return std::nullopt;
    for (std::size_t i = 0; i < 4; ++i) card.gem[i] = (*gem)[i];
    auto trace = points(c->find("frameTracePoints01"), 1);
    if (!trace) return std::nullopt;
    card.frame_trace = std::move(*trace);
    // A playbackRate of 0.5 with the default 24 gives 12 frames per second.
    card.frame_rate = float(number(c->find("playbackRate")).value_or(1.0)) * source_fps;
    card.loop_frames = loop_frames(c->find("loopFrames"));
    out.classes.push_back(std::move(card));
  }
  // brightness comes from the background object but is read only after the class records, and
  // defaults to 1.
  out.brightness = float(number(background->find("brightness")).value_or(1.0));
  return out;
}

}  // namespace brusk::class_window
