#include "app/social/shaped_text.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "app/social/chat_text_rules.h"
#include "brusk-chat-ui/emoji.h"
#include "look/fonts.h"
#include "look/one_line.h"

namespace brusk::app::social {

namespace palette = look::palette;
using look::Color32;
using look::FontId;
using look::Rect;

// ---- shaping: words and emoji laid out once, placed at any width later

Shaper::Shaper(const look::UiContext& ctx, float font_size) : ctx_(ctx) {
  text_h_ = look::layout_text(ctx, "Hg", FontId::proportional(font_size), {})->size.y;
  out_.line_height = std::max(text_h_, font_size + 4);
}

void Shaper::text(std::string_view text, FontId font, Color32 colour, bool link) {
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

void Shaper::emoji(std::string code, float size, Color32 colour) {
  ShapedText::Atom atom;
  atom.emoji = std::move(code);
  atom.width = atom.height = size;
  atom.colour = colour;
  out_.atoms.push_back(std::move(atom));
}

void Shaper::message(std::string_view text, float font_size, Color32 colour) {
  for (auto& piece : split_emoji(text)) {
    if (piece.emoji) emoji(std::move(piece.text), font_size + 4, colour);
    else this->text(piece.text, FontId::proportional(font_size), colour);
  }
}

ShapedText Shaper::finish(std::string link_text, bool tight_without_emoji) {
  if (tight_without_emoji &&
      std::none_of(out_.atoms.begin(), out_.atoms.end(), [](const ShapedText::Atom& a) { return !a.galley; }))
    out_.line_height = text_h_;
  out_.link_text = std::move(link_text);
  return std::move(out_);
}

const PlacedText& CachedText::placed_at(float w) {
  if (w != width) {
    placed = place_text(shaped, w);
    width = w;
  }
  return placed;
}

TextCache& text_cache() {
  static TextCache cache;
  return cache;
}

// ---- placing and painting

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

PlacedText place_text(const ShapedText& text, float width, float first_x) {
  width = std::max(width, 1.0f);
  const float line_h = text.line_height;
  PlacedText out;
  out.at.reserve(text.atoms.size());
  out.room.reserve(text.atoms.size());
  float x = std::max(first_x, 0.0f), y = 0;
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
    // included); an emoji gives its place to the ellipsis, and so do the
    // emoji before it until the ellipsis fits, or the word before it is cut
    // (and ends in its own).
    if (atom.galley) {
      out.at.push_back(at);
      out.room.push_back(width - x);
      x = width;
      break;
    }
    bool word_cut = false;
    while (x + ellipsis_width > width && !out.at.empty()) {
      const auto& before = text.atoms[out.at.size() - 1];
      if (before.galley) {
        out.room.back() = std::min(out.room.back(), before.width - 0.01f);
        word_cut = true;
        break;
      }
      x = out.at.back().x;
      out.at.pop_back();
      out.room.pop_back();
    }
    if (!word_cut) {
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

// ---- labels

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
    CachedText text;
    text.shaped = shaper.finish({}, true);
    found = cache.keep(std::move(key), std::move(text));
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
  std::string storage;
  auto found = cached_label(ctx, look::one_line_text(shown.view(), storage), font_size, colour);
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
  // A button's label stands on one line, as a name does.
  const std::string one_line = look::one_line_text(label);
  label = one_line;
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

look::Response name_label(look::Area& ui, look::EmojiPictures& emoji, std::string_view name, float font_size,
                          Color32 colour, float width) {
  const EmojiLabel label = emoji_label_within(ui.ctx(), name, font_size, colour, std::max(width, 0.0f));
  const look::Response r = ui.allocate(label.size(), look::Sense::Hover, ImGui::GetID("##name"));
  if (r.visible) {
    look::Painter painter = ui.painter();
    label.paint(painter, emoji, r.rect.min);
  }
  return r;
}

look::DrawnLabel name_drawn_label(const look::UiContext& ctx, look::EmojiPictures& emoji, std::string_view name,
                                  float font_size, float width) {
  width = std::max(width, 0.0f);
  look::DrawnLabel out;
  out.size = emoji_label_within(ctx, name, font_size, palette::kGold, width).size();
  out.paint = [&ctx, &emoji, text = std::string(look::ShownText(name).view()), font_size, width](
                  look::Painter& painter, ImVec2 at, Color32 colour) {
    emoji_label_within(ctx, text, font_size, colour, width).paint(painter, emoji, at);
  };
  return out;
}

std::string hover_name(std::string_view name, std::size_t most) {
  const look::ShownText shown(name, most);
  return look::one_line_text(shown.view());
}

PiecesLabel pieces_within(const look::UiContext& ctx, const std::vector<LinePiece>& pieces, float font_size,
                          Color32 colour, float width) {
  width = std::max(width, 0.0f);
  std::vector<float> natural;
  natural.reserve(pieces.size());
  for (const auto& p : pieces)
    natural.push_back(emoji_label_within(ctx, p.text, font_size, colour, std::numeric_limits<float>::infinity()).size().x);
  PiecesLabel out;
  float x = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    float after = 0;
    for (std::size_t j = i + 1; j < natural.size(); ++j) after += natural[j];
    const float left = std::max(width - x, 0.0f);
    // The last piece takes what is left; another keeps to its share only
    // where the pieces after it need the room.
    float room = i + 1 == pieces.size() ? left : std::min(left, std::max(pieces[i].share * width, left - after));
    // What is left for a text is worked out by subtraction: one that fits
    // all but a rounding stays whole.
    if (natural[i] <= room + 0.01f) room = std::numeric_limits<float>::infinity();
    EmojiLabel label = emoji_label_within(ctx, pieces[i].text, font_size, colour, room);
    out.x.push_back(x);
    x += label.size().x;
    out.size.y = std::max(out.size.y, label.size().y);
    out.labels.push_back(std::move(label));
  }
  out.size.x = x;
  return out;
}

void PiecesLabel::paint(look::Painter& painter, look::EmojiPictures& emoji, ImVec2 origin) const {
  for (std::size_t i = 0; i < labels.size(); ++i)
    labels[i].paint(painter, emoji, {origin.x + x[i], origin.y + (size.y - labels[i].size().y) / 2});
}

}  // namespace brusk::app::social
