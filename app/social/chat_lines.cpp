#include "app/social/chat_lines.h"

#include <imgui_internal.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <fmt/format.h>

#include "brusk-basics/civil.h"
#include "brusk-basics/text.h"
#include "brusk-chat-guard/names.h"
#include "brusk-chat-ui/appearance.h"
#include "brusk-chat-ui/emoji.h"
#include "look/fonts.h"
#include "look/text_field.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

namespace palette = look::palette;
using look::Color32;
using look::FontId;
using look::Rect;

namespace {

constexpr Color32 kOwnGreen = Color32::rgb(115, 199, 107);
constexpr Color32 kGrey = Color32::rgb(77, 73, 67);
constexpr std::string_view kLinkHover = "Listen Together: open this party in the music player.";

struct Scalar {
  char32_t c;
  std::size_t at;  // byte offset
};

std::vector<Scalar> scalars_of(std::string_view text) {
  std::vector<Scalar> out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    out.push_back({c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<std::size_t>(at)});
  }
  return out;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

Color32 colour_of(std::string_view code, Color32 fallback) {
  if (chat_ui::normalise_chat_colour(code).empty()) return fallback;
  const auto c = chat_ui::parse_chat_colour(code);
  auto byte = [](float f) { return static_cast<std::uint8_t>(std::clamp(std::lround(f * 255.0f), 0L, 255L)); };
  return Color32::rgb(byte(c.r), byte(c.g), byte(c.b));
}

// ---- shaping: words and emoji laid out once, placed at any width later

constexpr float kNarrowestRow = 32;

class Shaper {
 public:
  Shaper(const look::UiContext& ctx, float font_size) : ctx_(ctx) {
    text_h_ = look::layout_text(ctx, "Hg", FontId::proportional(font_size), {})->size.y;
    out_.line_height = std::max(text_h_, font_size + 4);
  }
  // Words of one colour and font, each kept whole on its line.
  void text(std::string_view text, FontId font, Color32 colour, bool link = false) {
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t j = text.find(' ', i);
      j = j == std::string_view::npos ? text.size() : j;
      while (j < text.size() && text[j] == ' ') ++j;  // the spaces stay with their word
      const std::string_view word = text.substr(i, j - i);
      auto g = look::layout_text(ctx_, word, font, colour);
      const ImVec2 size = g->size;
      ShapedText::Atom atom;
      atom.galley = std::move(g);
      atom.width = size.x;
      atom.height = size.y;
      atom.link = link;
      out_.atoms.push_back(std::move(atom));
      // Only a word wider than the narrowest row can need breaking.
      if (size.x > kNarrowestRow) out_.atoms.back().starts = look::character_starts(ctx_, word, font);
      i = j;
    }
  }
  void emoji(std::string code, float size, Color32 colour) {
    ShapedText::Atom atom;
    atom.emoji = std::move(code);
    atom.width = atom.height = size;
    atom.colour = colour;
    out_.atoms.push_back(std::move(atom));
  }
  void message(std::string_view text, float font_size, Color32 colour) {
    for (auto& piece : split_emoji(text)) {
      if (piece.emoji) emoji(std::move(piece.text), font_size + 4, colour);
      else this->text(piece.text, FontId::proportional(font_size), colour);
    }
  }
  // A label without emoji keeps its font's own line height.
  ShapedText finish(std::string link_text, bool tight_without_emoji = false) {
    if (tight_without_emoji && std::none_of(out_.atoms.begin(), out_.atoms.end(),
                                            [](const ShapedText::Atom& a) { return !a.galley; }))
      out_.line_height = text_h_;
    out_.link_text = std::move(link_text);
    return std::move(out_);
  }

 private:
  const look::UiContext& ctx_;
  float text_h_ = 0;
  ShapedText out_;
};

// The row of a line whose sender and text are already cut for showing.
ShapedText shape_row(const look::UiContext& ctx, const FeedLook& look, const ChatLine& line, std::string_view sender,
                     std::string_view text, std::int64_t offset, float font_size) {
  const ChatPrefs& p = look.prefs;
  Shaper shaper(ctx, font_size);
  if (p.reading.timestamps && line.line_value != 0)
    shaper.text(fmt::format("[{}] ", clock_text(line.line_value, offset)), FontId::proportional(font_size - 1),
                palette::kMuted);
  const Color32 sender_colour = line.mine ? colour_of(p.look.name_color, kOwnGreen) : palette::kGold;
  const Color32 message_colour = line.mine ? colour_of(p.look.message_color, palette::kParchment) : palette::kParchment;
  shaper.text(fmt::format("{}: ", line.mine ? std::string_view("You") : sender), FontId::proportional(font_size),
              sender_colour);
  const std::string message = (line.mine || !p.reading.hide_swears) ? std::string(text) : masked_message(text);
  const auto link = find_party_link(message);
  if (!link) {
    shaper.message(message, font_size, message_colour);
    return shaper.finish({});
  }
  const std::string_view m = message;
  shaper.message(m.substr(0, link->start), font_size, message_colour);
  const std::string link_text(m.substr(link->start, link->end - link->start));
  shaper.text(link_text, FontId::proportional(font_size), palette::kGold, true);
  shaper.message(m.substr(link->end), font_size, message_colour);
  return shaper.finish(link_text);
}

}  // namespace

// A shaped text and where it was placed last, at which width.
struct CachedText {
  ShapedText shaped;
  float width = -1;
  PlacedText placed;
  const PlacedText& placed_at(float w) {
    if (w != width) {
      placed = place_text(shaped, w);
      width = w;
    }
    return placed;
  }
};

namespace {

// Shaped texts of the last frames, per toolkit context and font atlas. A
// new width places the cached words again and lays out no text.
class TextCache {
 public:
  std::shared_ptr<CachedText> find(const look::UiContext& ctx, const std::string& key) {
    if (ctx_ != &ctx || fonts_ != ctx.fonts_generation()) {
      texts_.clear();
      ctx_ = &ctx;
      fonts_ = ctx.fonts_generation();
    }
    auto it = texts_.find(key);
    return it == texts_.end() ? nullptr : it->second;
  }
  std::shared_ptr<CachedText> keep(std::string key, ShapedText shaped) {
    if (texts_.size() > 4096) texts_.clear();
    auto text = std::make_shared<CachedText>();
    text->shaped = std::move(shaped);
    texts_.emplace(std::move(key), text);
    return text;
  }

 private:
  const look::UiContext* ctx_ = nullptr;
  std::uint64_t fonts_ = 0;
  std::unordered_map<std::string, std::shared_ptr<CachedText>> texts_;
};

TextCache& text_cache() {
  static TextCache cache;
  return cache;
}

std::shared_ptr<CachedText> cached_row(const look::UiContext& ctx, const FeedLook& look, const ChatLine& line,
                                       std::int64_t offset, float font_size) {
  const ChatPrefs& p = look.prefs;
  // Cut before anything else: the shaping, the masking and the cache key.
  const look::ShownText sender(line.sender_display), text(line.text);
  std::string key;
  key.reserve(text.view().size() + sender.view().size() + 96);
  fmt::format_to(std::back_inserter(key), "row|{}|{}|{}|{}|{}|{}|{}|{}|{}|", font_size, line.line_value, offset,
                 line.mine, p.reading.timestamps, p.reading.hide_swears, p.look.name_color, p.look.message_color,
                 sender.view().size());
  key += sender.view();
  key += '|';
  key += text.view();
  TextCache& cache = text_cache();
  if (auto found = cache.find(ctx, key)) return found;
  return cache.keep(std::move(key), shape_row(ctx, look, line, sender, text, offset, font_size));
}

}  // namespace

// ---------------------------------------------------------------- rules

std::int64_t local_offset_from(const std::tm& local, const std::tm& utc) {
  std::int64_t offset = (static_cast<std::int64_t>(local.tm_hour) * 60 + local.tm_min -
                         (static_cast<std::int64_t>(utc.tm_hour) * 60 + utc.tm_min)) *
                        60;
  if (local.tm_mday > utc.tm_mday) {
    offset += (local.tm_mday >= 28 && utc.tm_mday == 1) ? -86400 : 86400;
  } else if (local.tm_mday < utc.tm_mday) {
    offset += (local.tm_mday == 1 && utc.tm_mday >= 28) ? 86400 : -86400;
  }
  return offset;
}

std::int64_t current_local_offset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{}, utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  return local_offset_from(local, utc);
}

std::string clock_text(std::uint64_t time, std::int64_t offset) {
  const std::int64_t t = static_cast<std::int64_t>(time % 86400) + offset % 86400;
  const std::int64_t sod = ((t % 86400) + 86400) % 86400;
  const std::int64_t hour = sod / 3600;
  const std::int64_t shown = hour % 12 == 0 ? 12 : hour % 12;
  const std::int64_t minute = sod / 60 - hour * 60;
  return fmt::format("{}:{:02}{}", shown, minute, sod < 43200 ? "am" : "pm");
}

bool line_shown(const ChatLine& line, std::uint64_t now, bool fade, std::uint32_t fade_seconds, bool show_all) {
  if (show_all || !fade || now == 0) return true;
  const std::uint64_t age = line.line_value > now ? 0 : now - line.line_value;
  return age <= fade_seconds;
}

std::string masked_message(std::string_view text) {
  std::string out, word;
  const auto sc = scalars_of(text);
  for (std::size_t i = 0; i < sc.size(); ++i) {
    const std::size_t to = i + 1 < sc.size() ? sc[i + 1].at : text.size();
    const std::string_view ch = text.substr(sc[i].at, to - sc[i].at);
    if (basics::is_white_space(sc[i].c)) {
      if (!word.empty()) chat_guard::hide_swear_word(word, out);
      out += ch;
    } else {
      word += ch;
    }
  }
  if (!word.empty()) chat_guard::hide_swear_word(word, out);
  return out;
}

std::optional<LinkSpan> find_party_link(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string_view prefix : {std::string_view("listen-together:"), std::string_view("watch-together:")}) {
    const std::size_t at = lowered.find(prefix);
    if (at == std::string::npos) continue;
    std::size_t digits = 0, i = at + prefix.size();
    while (i < lowered.size() && is_hex(lowered[i])) ++i, ++digits;
    if (digits == 32) return LinkSpan{at, i};
  }
  return std::nullopt;
}

std::vector<TextPiece> split_emoji(std::string_view text) {
  std::vector<TextPiece> out;
  const auto sc = scalars_of(text);
  const std::size_t longest = chat_ui::longest_emoji_text();
  auto plain = [&](std::string_view bytes) {
    if (out.empty() || out.back().emoji) out.push_back({false, {}});
    out.back().text += bytes;
  };
  std::size_t i = 0;
  while (i < sc.size()) {
    bool found = false;
    if (chat_ui::may_start_emoji(sc[i].c)) {
      for (std::size_t n = std::min<std::size_t>(8, sc.size() - i); n >= 1; --n) {
        const std::size_t end = i + n < sc.size() ? sc[i + n].at : text.size();
        if (end - sc[i].at > longest) continue;
        if (auto code = chat_ui::emoji_code_for_text(text.substr(sc[i].at, end - sc[i].at))) {
          out.push_back({true, std::string(*code)});
          i += n;
          // The table leaves the emoji presentation selector out of most
          // codes; it belongs to the picture, not to the text after it.
          if (i < sc.size() && sc[i].c == U'\uFE0F') ++i;
          found = true;
          break;
        }
      }
    }
    if (found) continue;
    const std::size_t end = i + 1 < sc.size() ? sc[i + 1].at : text.size();
    plain(text.substr(sc[i].at, end - sc[i].at));
    ++i;
  }
  return out;
}

std::string chat_view_text(const std::vector<ChatLine>& lines, bool times, std::int64_t offset) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ChatLine& l = lines[i];
    if (i > 0) out += '\n';
    const std::string_view sender = l.mine ? std::string_view("You") : std::string_view(l.sender_display);
    if (times && l.line_value != 0) fmt::format_to(std::back_inserter(out), "[{}] ", clock_text(l.line_value, offset));
    fmt::format_to(std::back_inserter(out), "{}: {}", sender, l.text);
  }
  return out;
}

// ---------------------------------------------------------------- drawing

void paint_emoji(look::Painter& painter, look::EmojiPictures& emoji, std::string_view code, Rect at,
                 Color32 text_colour) {
  if (auto picture = look::emoji_picture(emoji, painter.ctx(), code)) {
    painter.image(picture, at, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
    return;
  }
  // No picture in the game's content: the emoji's own characters, as text
  // at the size its square was made for (the square is 4 points taller),
  // narrowed to the square when they are wider. An unknown code shows
  // nothing.
  const auto text = chat_ui::emoji_text_for_code(code);
  if (!text) return;
  const float ppp = std::max(painter.ctx().fonts().pixels_per_point, 0.5f);
  const float size = std::max(at.height() - 4, 1.0f);
  const auto picture = look::emoji_text_picture(emoji, painter.ctx(), *text, int(std::lround(size * ppp)));
  if (!picture) return;
  ImVec2 shown{float(picture->width) / ppp, float(picture->height) / ppp};
  if (shown.x > at.width()) shown = {at.width(), shown.y * at.width() / shown.x};
  painter.image(picture, Rect::from_center_size(at.center(), shown), {{0, 0}, {1, 1}}, text_colour);
}

look::Texture emoji_icon(look::EmojiPictures& emoji, look::UiContext& ctx, std::string_view code) {
  if (auto picture = look::emoji_picture(emoji, ctx, code)) return picture;
  // The drawn mark, a gold diamond on a dark disc, kept in the same cache
  // under a name no emoji code has.
  look::Texture& mark = emoji.pictures["drawn-mark"];
  if (!mark) {
    look::ColorImage image;
    image.width = image.height = 32;
    image.source_width = image.source_height = 32;
    image.pixels.resize(32 * 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const float dx = x + 0.5f - 16, dy = y + 0.5f - 16;
        const float disc = std::clamp(12.5f - std::hypot(dx, dy), 0.0f, 1.0f);
        const float diamond = std::clamp(7.5f - (std::abs(dx) + std::abs(dy)), 0.0f, 1.0f);
        const float r = 74 + (255 - 74) * diamond, g = 58 + (209 - 58) * diamond, b = 30 + (89 - 30) * diamond;
        const float a = std::max(disc, diamond);
        image.pixels[y * 32 + x] = Color32::premultiplied(static_cast<std::uint8_t>(r * a), static_cast<std::uint8_t>(g * a),
                                                          static_cast<std::uint8_t>(b * a), static_cast<std::uint8_t>(255 * a));
      }
    mark = ctx.textures().upload("emoji-drawn-mark", image, look::kLinearMipmapped);
  }
  return mark;
}

look::Texture emoji_icon_for_text(look::EmojiPictures& emoji, look::UiContext& ctx, std::string_view text) {
  return emoji_icon(emoji, ctx, look::emoji_name_for_text(text));
}

namespace {

// The end of the part of a word that starts at `from` and fits into `room`:
// a character start, or the word's end; at least one character.
float piece_end(const ShapedText::Atom& atom, float from, float room) {
  if (atom.width - from <= room) return atom.width;
  const auto next = std::upper_bound(atom.starts.begin(), atom.starts.end(), from);
  if (next == atom.starts.end()) return atom.width;
  const auto last = std::upper_bound(next, atom.starts.end(), from + room);
  return last == next ? *next : *(last - 1);
}

void add_link(PlacedText& out, const Rect& r) {
  out.link = out.link ? Rect{{std::min(out.link->min.x, r.min.x), std::min(out.link->min.y, r.min.y)},
                             {std::max(out.link->max.x, r.max.x), std::max(out.link->max.y, r.max.y)}}
                      : r;
}

}  // namespace

PlacedText place_text(const ShapedText& text, float width) {
  width = std::max(width, 1.0f);
  const float line_h = text.line_height;
  PlacedText out;
  out.at.reserve(text.atoms.size());
  out.room.reserve(text.atoms.size());
  float x = 0, y = 0;
  for (std::size_t i = 0; i < text.atoms.size(); ++i) {
    const auto& atom = text.atoms[i];
    const bool breaks = atom.width > width && !atom.starts.empty();
    if (x > 0 && x + atom.width > width && !breaks) {
      x = 0;
      y += line_h;
    }
    const ImVec2 at{x, y + (line_h - atom.height) / 2};
    out.at.push_back(at);
    if (breaks) {
      // Wider than any line: from where the line is, over as many lines as
      // it needs.
      out.room.push_back(atom.width);
      float from = 0;
      while (from < atom.width) {
        if (x > 0 && x + (piece_end(atom, from, width - x) - from) > width) {
          x = 0;
          y += line_h;
        }
        const float to = piece_end(atom, from, width - x);
        const PlacedText::Piece piece{i, {x, y + (line_h - atom.height) / 2}, from, to - from};
        out.pieces.push_back(piece);
        if (atom.link) add_link(out, Rect::from_min_size(piece.at, {piece.width, atom.height}));
        x += piece.width;
        out.used_width = std::max(out.used_width, x);
        from = to;
        if (from < atom.width) {
          x = 0;
          y += line_h;
        }
      }
      continue;
    }
    // A word wider than a whole line that cannot be broken stands alone on
    // it, cut where it ends.
    const float room = std::min(atom.width, width);
    out.room.push_back(room);
    if (atom.link) add_link(out, Rect::from_min_size(at, {room, atom.height}));
    x += room;
    out.used_width = std::max(out.used_width, x);
  }
  out.shown = text.atoms.size();
  out.size = {width, y + line_h};
  return out;
}

PlacedText place_line(const ShapedText& text, float width, float ellipsis_width) {
  width = std::max(width, 0.0f);
  const float line_h = text.line_height;
  PlacedText out;
  float x = 0;
  for (const auto& atom : text.atoms) {
    const ImVec2 at{x, (line_h - atom.height) / 2};
    if (x + atom.width <= width) {
      out.at.push_back(at);
      out.room.push_back(atom.width);
      if (atom.link) {
        const Rect r = Rect::from_min_size(at, {atom.width, atom.height});
        out.link = out.link ? Rect{out.link->min, {std::max(out.link->max.x, r.max.x), r.max.y}} : r;
      }
      x += atom.width;
      continue;
    }
    // The atom the width ends in: a word is cut there (its ellipsis
    // included); an emoji gives its place to the ellipsis.
    if (atom.galley) {
      out.at.push_back(at);
      out.room.push_back(width - x);
      x = width;
    } else {
      out.ellipsis = ImVec2{x, 0};
      x = std::min(x + ellipsis_width, std::max(width, x));
    }
    break;
  }
  out.shown = out.at.size();
  out.used_width = x;
  out.size = {width, line_h};
  return out;
}

void paint_text(look::Painter& painter, look::EmojiPictures& emoji, const ShapedText& text, const PlacedText& placed,
                ImVec2 origin) {
  const std::size_t shown = std::min({placed.shown, text.atoms.size(), placed.at.size()});
  auto piece = placed.pieces.begin();
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& atom = text.atoms[i];
    if (piece != placed.pieces.end() && piece->atom == i) {
      // A broken word: each line shows its part of the one galley.
      for (; piece != placed.pieces.end() && piece->atom == i; ++piece) {
        const Rect rect =
            Rect::from_min_size({origin.x + piece->at.x, origin.y + piece->at.y}, {piece->width, atom.height});
        // Cut across only: accents reaching above the line stay whole.
        const Rect clip{{rect.min.x, rect.min.y - atom.height / 2}, {rect.max.x, rect.max.y + atom.height / 2}};
        if (atom.galley && painter.is_visible(rect))
          painter.with_clip_rect(clip).galley({rect.min.x - piece->from, rect.min.y}, *atom.galley);
      }
      continue;
    }
    const float room = i < placed.room.size() ? placed.room[i] : atom.width;
    const Rect rect = Rect::from_min_size({origin.x + placed.at[i].x, origin.y + placed.at[i].y}, {room, atom.height});
    // What lies outside the clip is not drawn at all (the painter would only
    // clip it away), so a long text costs what shows of it.
    if (!painter.is_visible(rect)) continue;
    if (!atom.galley) {
      paint_emoji(painter, emoji, atom.emoji, rect, atom.colour);
    } else if (room < atom.width) {
      const look::Galley& g = *atom.galley;
      const auto cut = look::layout_text_within(painter.ctx(), g.text, g.font, g.colour, room, g.letter_spacing);
      painter.with_clip_rect(rect).galley(rect.min, *cut);
    } else {
      painter.galley(rect.min, *atom.galley);
    }
  }
}

namespace {

std::shared_ptr<CachedText> cached_label(const look::UiContext& ctx, std::string_view text, float font_size,
                                         Color32 colour) {
  std::string key = fmt::format("label|{}|{}|", font_size, colour.packed());
  key += text;
  TextCache& cache = text_cache();
  auto found = cache.find(ctx, key);
  if (!found) {
    Shaper shaper(ctx, font_size);
    shaper.message(text, font_size, colour);
    found = cache.keep(std::move(key), shaper.finish({}, true));
  }
  return found;
}

}  // namespace

EmojiLabel emoji_label(const look::UiContext& ctx, std::string_view whole, float font_size, Color32 colour,
                       float wrap_width) {
  const look::ShownText shown(whole);
  auto found = cached_label(ctx, shown.view(), font_size, colour);
  EmojiLabel out;
  out.placed = found->placed_at(wrap_width);
  out.text = std::move(found);
  return out;
}

EmojiLabel emoji_label_within(const look::UiContext& ctx, std::string_view whole, float font_size, Color32 colour,
                              float width) {
  const look::ShownText shown(whole);
  auto found = cached_label(ctx, shown.view(), font_size, colour);
  EmojiLabel out;
  // One that fits is the label on one line, placed once.
  const PlacedText& whole_line = found->placed_at(std::numeric_limits<float>::infinity());
  if (whole_line.used_width <= width) {
    out.placed = whole_line;
    out.text = std::move(found);
    return out;
  }
  const auto dots = look::layout_text(ctx, "\xE2\x80\xA6", FontId::proportional(font_size), colour);
  out.placed = place_line(found->shaped, width, dots->size.x);
  if (out.placed.ellipsis) {
    out.ellipsis = dots;
    out.placed.ellipsis->y = (out.placed.size.y - dots->size.y) / 2;
  }
  out.text = std::move(found);
  return out;
}

void EmojiLabel::paint(look::Painter& painter, look::EmojiPictures& emoji, ImVec2 origin) const {
  if (text) paint_text(painter, emoji, text->shaped, placed, origin);
  if (ellipsis && placed.ellipsis)
    painter.galley({origin.x + placed.ellipsis->x, origin.y + placed.ellipsis->y}, *ellipsis);
}

look::DrawnLabel emoji_button_label(const look::UiContext& ctx, look::EmojiPictures& emoji, std::string_view label,
                                    float font_size, float width) {
  label = label.substr(0, label.find("##"));
  const auto shaped = [&ctx, font_size, width](std::string_view text, Color32 colour) {
    return std::isinf(width) ? emoji_label(ctx, text, font_size, colour)
                             : emoji_label_within(ctx, text, font_size, colour, std::max(width, 0.0f));
  };
  const ImVec2 size = shaped(label, palette::kGold).size();
  const float line_h = look::layout_text(ctx, "Hg", FontId::proportional(font_size), {})->size.y;
  look::DrawnLabel out;
  out.size = {size.x, line_h};
  const float rise = (size.y - line_h) / 2;
  out.paint = [&emoji, shaped, text = std::string(label), rise](look::Painter& painter, ImVec2 at, Color32 colour) {
    shaped(text, colour).paint(painter, emoji, {at.x, at.y - rise});
  };
  return out;
}

void chat_line(look::Area& ui, const FeedLook& look, const ChatLine& line, std::int64_t offset, float font_size,
               std::size_t index) {
  look::UiContext& ctx = ui.ctx();
  const float width = std::max(ui.available_width(), kNarrowestRow);
  const auto row = cached_row(ctx, look, line, offset, font_size);
  const PlacedText& placed = row->placed_at(width);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // The row only takes its place: the pointer belongs to its party link.
  ImGui::Dummy(placed.size);
  if (!ImGui::IsItemVisible()) return;
  look::Painter painter = ui.painter();
  paint_text(painter, look.emoji, row->shaped, placed, origin);
  if (placed.link) {
    const Rect link = Rect::from_min_size({origin.x + placed.link->min.x, origin.y + placed.link->min.y},
                                          placed.link->size());
    const look::Response click = shell::sense_rect(ui, link, ImGui::GetCurrentWindow()->GetID(static_cast<int>(index) + 1'000'000),
                                                   look::Sense::Click);
    const std::string& link_text = row->shaped.link_text;
    ctx.record_widget({click.id, look::WidgetRole::Button, link_text, link, true, false, click.hovered, click.clicked, 0});
    shell::hover_text(click, kLinkHover);
    if (click.clicked && look.clicked_link) *look.clicked_link = link_text;
  }
}

void layout_chat_text(look::Area& ui, std::string_view text, float font_size, Color32 colour, const FeedLook& look) {
  Shaper shaper(ui.ctx(), font_size);
  shaper.message(look::ShownText(text).view(), font_size, colour);
  const ShapedText shaped = shaper.finish({});
  const PlacedText placed = place_text(shaped, std::max(ui.available_width(), kNarrowestRow));
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::Dummy(placed.size);
  if (!ImGui::IsItemVisible()) return;
  look::Painter painter = ui.painter();
  paint_text(painter, look.emoji, shaped, placed, origin);
}

std::string left_out_text(std::uint32_t count) {
  return count == 1 ? std::string("A line too long to show was left out.")
                    : fmt::format("{} lines too long to show were left out.", count);
}

namespace {

void left_out_row(look::Area& ui, const LeftOutRows& rows) {
  const std::string text = left_out_text(rows.count);
  ImGui::PushID(static_cast<int>(rows.before));
  const auto r = shell::wrapped_label(ui, text, FontId::proportional(12), palette::kMuted);
  ui.ctx().record_widget({r.id, look::WidgetRole::Label, text, r.rect, true, false, r.hovered, false, 0});
  shell::hover_text(r, kLeftOutHover);
  ImGui::PopID();
}

}  // namespace

void chat_feed_lines(look::Area& ui, const std::vector<ChatLine>& lines, const FeedLook& look, bool pointer_over,
                     const std::vector<LeftOutRows>& left_out) {
  const auto now_signed = std::time(nullptr);
  const std::uint64_t now = now_signed > 0 ? static_cast<std::uint64_t>(now_signed) : 0;
  const std::int64_t offset = current_local_offset();
  const ReadingOptions& r = look.prefs.reading;
  const bool show_all = pointer_over || !r.fade;
  auto place = left_out.begin();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (; place != left_out.end() && place->before <= i; ++place) left_out_row(ui, *place);
    if (!line_shown(lines[i], now, r.fade, r.fade_seconds, show_all)) continue;
    chat_line(ui, look, lines[i], offset, r.font_size, i);
  }
  for (; place != left_out.end(); ++place) left_out_row(ui, *place);
}

void chat_feed_area(look::Area& ui, const std::vector<ChatLine>& lines, std::string_view view_key, float max_height,
                    const FeedLook& look, const std::function<void(look::Area&)>& after,
                    const std::vector<LeftOutRows>& left_out) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect rect = Rect::from_min_size(at, {std::max(ui.available_width(), 64.0f), std::max(max_height, 64.0f)});
  shell::ChildRegion child(fmt::format("chat-feed{}", view_key), rect, true);
  const bool over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                    rect.contains(ImGui::GetIO().MousePos);
  look::Area inside(ui.ctx());
  chat_feed_lines(inside, lines, look, over, left_out);
  if (after) after(inside);
  // Keep to the bottom while the view is at its end.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1) ImGui::SetScrollHereY(1.0f);
}

std::size_t characters_over(std::string_view line, std::size_t most_characters) {
  std::size_t characters = 0, past_bytes = 0;
  for (std::size_t at = 0; at < line.size();) {
    basics::next_scalar(line, at);
    ++characters;
    if (at > kMessageLimit) ++past_bytes;
  }
  const std::size_t past_count = most_characters > 0 && characters > most_characters ? characters - most_characters : 0;
  return std::max(past_bytes, past_count);
}

namespace {

// A message box draws the emoji of the chat's table as the lines do: a
// joined one as one picture, not as the characters it is made of.
look::FieldEmoji chat_field_emoji(look::EmojiPictures& pictures) {
  look::FieldEmoji out;
  out.length = [](std::u32string_view chars) -> std::size_t {
    if (chars.empty() || !chat_ui::may_start_emoji(chars[0])) return 0;
    std::string text;
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < chars.size() && i < 8; ++i) {
      basics::append_utf8(text, chars[i]);
      ends.push_back(text.size());
    }
    for (std::size_t n = ends.size(); n >= 1; --n) {
      if (ends[n - 1] > chat_ui::longest_emoji_text()) continue;
      if (!chat_ui::emoji_code_for_text(std::string_view(text).substr(0, ends[n - 1]))) continue;
      // The presentation selector after it belongs to the picture.
      return n < chars.size() && chars[n] == U'\uFE0F' ? n + 1 : n;
    }
    return 0;
  };
  out.paint = [&pictures](look::Painter& painter, std::u32string_view emoji, Rect square, Color32 colour) {
    std::string text;
    for (const char32_t c : emoji) basics::append_utf8(text, c);
    auto code = chat_ui::emoji_code_for_text(text);
    if (!code && text.ends_with("\xEF\xB8\x8F")) code = chat_ui::emoji_code_for_text(text.substr(0, text.size() - 3));
    if (code) paint_emoji(painter, pictures, *code, square, colour);
  };
  return out;
}

std::string too_long_text(std::size_t over) {
  return over == 1 ? std::string("Too long by 1 character")
                   : fmt::format("Too long by {} characters", basics::group_thousands(over));
}

}  // namespace

std::optional<std::string> chat_entry(look::Area& ui, const look::LookKit& kit, std::string& draft,
                                      std::string_view hint, float width, std::optional<std::string_view> hover,
                                      const EntryRules& rules) {
  look::UiContext& ctx = ui.ctx();
  // A line that cannot be sent says so beside the box, which makes room for
  // it, for as long as it is too long: Enter then sends nothing.
  const bool was_over = characters_over(basics::trim_unicode_space(draft), rules.most_characters) > 0;
  const look::GalleyPtr widest_notice =
      was_over ? look::layout_text(ctx, too_long_text(kMessageLimit * 4), FontId::proportional(12), palette::kAlarmRed)
               : nullptr;
  const float notice_room = widest_notice ? std::min(widest_notice->size.x + 8, width / 2) : 0.0f;
  const std::optional<look::FieldEmoji> emoji =
      rules.emoji ? std::optional<look::FieldEmoji>(chat_field_emoji(*rules.emoji)) : std::nullopt;
  const auto out = look::framed_text_edit(kit, ui, draft, hint, width - notice_room, emoji ? &*emoji : nullptr);
  if (hover) shell::hover_text(out.response, *hover);
  const bool entered = out.response.lost_focus && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                                                   ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
  // The box keeps the keyboard for the next line (asked for before anything
  // else is drawn after it: the request is for the item drawn last).
  if (entered) ImGui::SetKeyboardFocusHere(-1);
  const std::size_t over = characters_over(basics::trim_unicode_space(draft), rules.most_characters);
  if ((over > 0) != was_over) ctx.request_repaint();  // the box's width follows on the next frame
  if (over > 0 && was_over) {
    const std::string text = too_long_text(over);
    const look::GalleyPtr notice = look::layout_text(ctx, text, FontId::proportional(12), palette::kAlarmRed);
    const Rect box = out.response.rect;
    const Rect at = Rect::from_min_size({box.max.x + 8, box.center().y - notice->size.y / 2}, notice->size);
    look::Painter painter = ui.painter();
    painter.galley(at.min, *notice);
    const look::Response r = shell::sense_rect(ui, at, ImGui::GetID("too-long"), look::Sense::Hover);
    ctx.record_widget({r.id, look::WidgetRole::Label, text, at, true, false, r.hovered, false, 0});
    shell::hover_text(r, rules.most_characters > 0
                             ? fmt::format("A line here is at most {} characters long. Shorten it to send it.",
                                           rules.most_characters)
                             : std::string("A line is at most 512 bytes long (a letter takes one to four). "
                                           "Shorten it to send it."));
  }
  if (!entered) return std::nullopt;
  const std::string_view trimmed = basics::trim_unicode_space(draft);
  if (trimmed.empty() || trimmed.size() > kMessageLimit) return std::nullopt;
  std::string line(trimmed);
  draft.clear();
  return line;
}

void chat_box_header(look::Area& ui, look::EmojiPictures& emoji, std::uint8_t status, std::string_view title,
                     float width, const std::function<void(float right, float centre_y)>& right_side) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float h = 26;
  look::Painter painter = ui.painter();
  const Color32 dot = status == 0 ? palette::kGold : status == 1 ? kOwnGreen : kGrey;
  const float cy = at.y + h / 2;
  painter.circle_filled({at.x + 5, cy}, 4, dot);
  ImGui::Dummy({width, h});
  float title_end = at.x + width;
  if (right_side) {
    // The caller's row places itself; the column goes on under the header.
    const ImVec2 below = ImGui::GetCursorScreenPos();
    right_side(at.x + width, cy);
    // The title gives way to the row's leftmost control.
    const Rect last{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    if (last.min.y >= at.y - 1 && last.max.y <= at.y + h + 1 && last.min.x > at.x) title_end = last.min.x - 4;
    ImGui::SetCursorScreenPos(below);
  }
  const float left = at.x + 10 + 4;
  const EmojiLabel label = emoji_label_within(ui.ctx(), title, 14, palette::kGold, std::max(title_end - left, 0.0f));
  label.paint(painter, emoji, {left, cy - label.size().y / 2});
}

bool close_view_button(look::Area& ui, const look::LookKit& kit, look::EmojiPictures& emoji) {
  const auto r = look::kit_button(ui, kit, "Close##close-view", emoji_icon(emoji, ui.ctx(), "274c"), 16,
                                  FontId::proportional(12), 26, 8, 7, false, false, true);
  shell::hover_text(r, "Close this chat view.");
  return r.clicked;
}

}  // namespace brusk::app::social
