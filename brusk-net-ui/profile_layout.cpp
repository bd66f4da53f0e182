/*
 * Lays out one block of the profile page and supplies the text tools it uses: fitting a text to a
 * width with an ellipsis cut between visible characters, breaking it into lines, anchoring it and
 * painting it. ProfileScale turns design points into lengths and raises a text's scale so that a
 * text designed at a positive size is not drawn under kLeastProfileText points.
 * lay_out_profile_block measures every text at those fonts before it fixes the rows, bands and
 * boxes around them. The result holds absolute positions: moved shifts them for scrolling, and
 * paint_text draws each text and records its visible part as a label.
 */
#include "brusk-net-ui/profile_layout.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "brusk-net-ui/guild_panel.h"
#include "look/one_line.h"
#include "shell/ui_util.h"

namespace brusk::net_ui {
namespace {

using look::FontId;
using look::GalleyPtr;
using look::Rect;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kEye = "\xF0\x9F\x91\x81";

// A slot of one line takes the text's line breaks as spaces.
std::string one_line(std::string_view text) { return look::one_line_text(text); }

// Where a text may be cut: between the characters a reader sees, so that an
// emoji of several code points (a flag, a family) or a letter with its
// accent is never drawn in part. Every character start when the text
// cannot be read so.
std::vector<std::size_t> character_cuts(std::string_view text) {
  std::vector<std::size_t> cuts;
  UErrorCode status = U_ZERO_ERROR;
  // ICU functions do nothing once the status holds an error, so one status threads through opening
  // the text, creating the iterator and attaching it; a failure at any step leads to the byte-scan
  // fallback below.
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status) && it) it->setText(ut, status);
  if (U_SUCCESS(status) && it) {
    // Over a UTF-8 UText the iterator's boundaries are byte offsets. The text's start and end are
    // left out, since a cut there keeps nothing or everything. For a, e and a combining accent
    // (four bytes), the only cut is at byte 1.
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
      if (b > 0 && static_cast<std::size_t>(b) < text.size()) cuts.push_back(static_cast<std::size_t>(b));
  } else {
    // Fallback: a cut before every byte that is not a UTF-8 continuation byte (top bits 10), so a
    // code point is never split, though a cluster may be.
    for (std::size_t i = 1; i < text.size(); ++i)
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  }
  utext_close(ut);
  return cuts;
}

// A text with no galley counts as zero high, so it neither moves nor grows what is laid out under
// it.
float height_of(const PlacedText t) { return t.galley ? t.galley->size.y : 0; }
float bottom_of(const PlacedText t) { return t.pos.y + height_of(t); }

}  // namespace

// The page scale is the width over 980 points, floored at 0.3: a 490-wide page gives 0.5, and a
// 200-wide one gives 0.3 rather than about 0.2.
ProfileScale ProfileScale::of_width(float page_width) { return {std::max(page_width / 980.0f, 0.3f)}; }

// With the page at 0.5, a 12-point design gets max(0.5, 11/12) ≈ 0.917 and is drawn at 11 points,
// while at page 1.2 it keeps 1.2. A size of zero or less just takes the page scale, which also
// avoids dividing by it.
float ProfileScale::text(float points) const {
  return points > 0 ? std::max(page, kLeastProfileText / points) : page;
}

// Starting from the page scale means an empty list gives the page's scale. At page 0.5, {14, 11}
// gives max(0.5, 11/14, 11/11) = 1.
float ProfileScale::band(std::initializer_list<float> points) const {
  float e = page;
  for (const float p : points) e = std::max(e, text(p));
  return e;
}

// Only the size changes; everything else in the FontId is kept.
FontId ProfileScale::font(FontId design) const {
  design.size *= text(design.size);
  return design;
}

Rect PlacedText::rect() const {
  return Rect::from_min_size(pos, galley ? galley->size : ImVec2{0, 0});
}

// Each '\n'-separated piece of the galley's text is laid out again in the galley's font and colour
// and centred on centre_x. An empty piece yields no text but still moves the next line down by its
// height. Because the loop runs while start is at most the size, an empty text or a trailing
// newline still takes one empty line.
std::vector<PlacedText> centred_lines(const look::UiContext& ctx, const look::Galley& g, float centre_x, float top) {
  std::vector<PlacedText> out;
  std::size_t start = 0;
  float y = top;
  while (start <= g.text.size()) {
    std::size_t end = g.text.find('\n', start);
    if (end == std::string::npos) end = g.text.size();
    auto line = look::layout_text(ctx, std::string_view(g.text).substr(start, end - start), g.font, g.colour);
    const float h = line->size.y;
    if (!line->text.empty()) out.push_back(place_text(std::move(line), {centre_x, y}, 0.5f, 0));
    y += h;
    start = end + 1;
  }
  return out;
}

// A null galley counts as zero-sized, so it stands exactly at `at`.
PlacedText place_text(GalleyPtr galley, ImVec2 at, float ax, float ay) {
  const ImVec2 size = galley ? galley->size : ImVec2{0, 0};
  return {std::move(galley), {at.x - size.x * ax, at.y - size.y * ay}};
}

GalleyPtr line_within(const look::UiContext& ctx, std::string_view text, FontId font, look::Color32 colour,
                      float room) {
  // Line breaks become spaces first, so the measured galley is one line and the cuts below index
  // that same string.
  const std::string line = one_line(text);
  auto whole = look::layout_text(ctx, line, font, colour);
  if (whole->size.x <= room) return whole;
  // The longest start of the text that fits with the ellipsis after it,
  // cut between characters.
  const std::vector<std::size_t> cuts = character_cuts(line);
  // Spaces left just before the cut are dropped, so the ellipsis follows the last visible
  // character.
  const auto with_ellipsis = [&](std::size_t bytes) {
    std::string cut = line.substr(0, bytes);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return look::layout_text(ctx, cut + std::string(kEllipsis), font, colour);
  };
  // Zero bytes means the ellipsis alone, the least that is shown; if even that is wider than room,
  // an empty galley comes back.
  GalleyPtr best = with_ellipsis(0);
  if (best->size.x > room) return look::layout_text(ctx, "", font, colour);
  // A binary search over the cut points, assuming a longer start is never narrower; mid rounds up,
  // so lo always moves. With ten cuts the first try is cuts[4]: if it fits, lo becomes 5, else hi
  // becomes 4. best always holds the widest start seen to fit.
  std::size_t lo = 0, hi = cuts.size();  // cuts[0, lo) fit
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    auto g = with_ellipsis(cuts[mid - 1]);
    if (g->size.x <= room) {
      lo = mid;
      best = std::move(g);
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

GalleyPtr lines_within(const look::UiContext& ctx, std::string_view text, FontId font, look::Color32 colour,
                       float room) {
  // No room gives an empty galley without any wrapping.
  if (room <= 0) return look::layout_text(ctx, "", font, colour);
  std::string joined;
  // Each wrapped line is measured on its own, and only one still wider than room is shortened. The
  // lines are joined with '\n' into one galley, so centred_lines can split them again.
  for (const auto& line : shell::wrap_text(ctx, one_line(text), font, room)) {
    if (!joined.empty()) joined += '\n';
    const auto g = look::layout_text(ctx, line, font, colour);
    joined += g->size.x <= room ? line : line_within(ctx, line, font, colour, room)->text;
  }
  return look::layout_text(ctx, joined, font, colour);
}

void paint_text(look::Painter& painter, const PlacedText& text, std::optional<look::Color32> colour) {
  // An empty or missing galley paints and records nothing.
  if (text.empty()) return;
  painter.galley(text.pos, *text.galley, colour);
  // Only the part inside the painter's clip is recorded, so a text scrolled out of view leaves no
  // record.
  const Rect seen = painter.clip_rect().intersect(text.rect());
  if (seen.is_positive())
    painter.ctx().record_widget({0, look::WidgetRole::Label, text.galley->text, seen, true, false, false, false, 0});
}

// Only y coordinates change; sizes such as the disc and dot radii stay as they are. Any rectangle
// or position added to ProfileBlockLayout must be shifted here too, or it stays put when the page
// scrolls.
ProfileBlockLayout ProfileBlockLayout::moved(float dy) const {
  ProfileBlockLayout m = *this;
  const auto move = [dy](Rect& r) {
    r.min.y += dy;
    r.max.y += dy;
  };
  move(m.rect);
  for (auto& t : m.texts) t.pos.y += dy;
  for (auto& r : m.tiles) move(r);
  for (auto& c : m.cards) {
    move(c.card);
    move(c.picture);
    if (c.badge) move(*c.badge);
    c.dot.y += dy;
  }
  for (auto& r : m.slots) move(r);
  for (auto& b : m.bars) {
    move(b.row);
    move(b.bar);
  }
  for (auto& c : m.crests) {
    move(c.square);
    c.initials.pos.y += dy;
  }
  if (m.standing_disc) m.standing_disc->first.y += dy;
  return m;
}

ProfileBlockLayout lay_out_profile_block(const look::UiContext& ctx, const ProfileBlock& b,
                                         const std::optional<std::string>& label, ImVec2 at, float w,
                                         const ProfileScale& sc) {
  ProfileBlockLayout out;
  const float s = sc.page;
  const float x = at.x, y = at.y, r = x + w;
  // Content sits 12 page points inside each side of the block; cw is the width between cx and cr.
  const float cx = x + 12 * s, cr = r - 12 * s, cw = w - 24 * s;
  const look::Color32 muted = colour_of(kMuted), parchment = colour_of(kParchment), gold = colour_of(kGold);
  // These helpers measure at the scaled font. add keeps every text in out.texts in drawing order
  // and returns it, so its bottom can anchor what follows.
  const auto text = [&](std::string_view words, FontId design, look::Color32 colour, float room) {
    return line_within(ctx, words, sc.font(design), colour, room);
  };
  const auto wrapped = [&](std::string_view words, FontId design, look::Color32 colour, float room) {
    return lines_within(ctx, words, sc.font(design), colour, room);
  };
  const auto add = [&](PlacedText t) {
    out.texts.push_back(t);
    return t;
  };

  // Heading band: the heading and, on the same line when both fit, the
  // right-hand words; otherwise those go on a line of their own under it.
  std::string right;
  const std::string eye = label ? fmt::format("{} {}", kEye, *label) : std::string();
  // Trophies put their summary before the Seen-by words; other blocks show those words only. With
  // no label, the right side holds only the summary or nothing.
  if (b.kind == BlockKind::Trophies) {
    right = label ? (b.summary.empty() ? eye : fmt::format("{}  \xC2\xB7  {}", b.summary, eye)) : b.summary;
  } else {
    right = eye;
  }
  // Without right-hand words, only the heading's own 12-point scale sizes the band.
  const float eh = right.empty() ? sc.text(12) : sc.band({12, 11});
  // The heading is centred 13 points down a band of 26 points.
  const float mid = y + 13 * eh;
  const PlacedText heading =
      add(place_text(text(block_heading(b.kind), FontId::museum(12), gold, cw), {cx, mid}, 0, 0.5f));
  float band = 26 * eh;
  if (!right.empty()) {
    auto g = text(right, FontId::alegreya(11), muted, cw);
    // Side by side, the two need an 8-point gap between them within the content width.
    if (heading.galley->size.x + 8 * eh + g->size.x <= cw) {
      add(place_text(std::move(g), {cr, mid}, 1, 0.5f));
    } else {
      // As far under the heading as the heading is under the block's top.
      const PlacedText under = add(place_text(std::move(g), {cr, bottom_of(heading) + 2 * eh}, 1, 0));
      // With eh at 1, a 14-high heading stands at y+6. The words under it start at y+22 and, 13
      // high, end at y+35, so the band becomes 35 + 6 = 41.
      band = bottom_of(under) + (heading.pos.y - y) - y;
    }
  }
  // Content starts under the band; each case below sets height measured from the block's top y.
  const float ct = y + band;
  float height = band;

  switch (b.kind) {
    case BlockKind::Hero: {
      // Stat tiles: the value over its caption, the caption broken into
      // lines when the tile is narrow; the tiles share the tallest height.
      const float et = sc.band({20, 11});
      // The four tiles share the content width less three 8-point gaps.
      const float tw = (cw - 24 * s) / 4;
      // The padding is capped at an eighth of the tile, so a narrow tile keeps room for its words.
      const float pad = std::min(6 * et, tw / 8);
      float tile_h = 52 * et;
      std::vector<std::pair<GalleyPtr, GalleyPtr>> tile_texts;
      // First pass: measure all four tiles to find the tallest, since every tile takes that
      // height.
      for (std::size_t k = 0; k < 4; ++k) {
        auto value = text(b.stats[k].first, FontId::museum(20), gold, tw - 2 * pad);
        auto caption = wrapped(b.stats[k].second, FontId::alegreya(11), muted, tw - 2 * pad);
        const float line = sc.font(FontId::alegreya(11)).size;
        const float caption_top = 0.78f * 52 * et - line / 2;
        // This keeps the design's margin under the caption. With et at 1 and an 11-high line, the
        // caption top is 40.56 - 5.5 = 35.06, so one 11-high line gives 35.06 + 11 + 11.44 - 5.5 =
        // 52, the design height; two lines give 63.
        tile_h = std::max(tile_h, caption_top + caption->size.y + (52 - 0.78f * 52) * et - line / 2);
        tile_texts.emplace_back(std::move(value), std::move(caption));
      }
      for (std::size_t k = 0; k < 4; ++k) {
        const Rect tile = Rect::from_min_size({cx + k * (tw + 8 * s), ct}, {tw, tile_h});
        out.tiles.push_back(tile);
        const float line = sc.font(FontId::alegreya(11)).size;
        // The value is centred at 38% of the design tile height, and the caption's first line
        // starts where the first pass measured it.
        add(place_text(tile_texts[k].first, {tile.center().x, ct + 0.38f * 52 * et}, 0.5f, 0.5f));
        for (auto& line_text : centred_lines(ctx, *tile_texts[k].second, tile.center().x, ct + 0.78f * 52 * et - line / 2))
          add(std::move(line_text));
      }
      const float tiles_bottom = ct + tile_h;
      float content_bottom = tiles_bottom;
      if (b.empty_text) {
        const auto g = wrapped(*b.empty_text, FontId::alegreya(13), muted, cw - 40 * s);
        for (auto& line : centred_lines(ctx, *g, x + w / 2, tiles_bottom + 40 * s)) add(std::move(line));
        content_bottom = tiles_bottom + 40 * s + g->size.y;
      }
      // Moment cards: the picture (with the HERO badge and the Watch disc)
      // over the title, the detail and the place line, each broken into
      // lines to the card's width; the cards share the tallest height.
      const float cards_top = tiles_bottom + 10 * s;
      // Three cards share the width less two 8-point gaps; card k stands k cards and k gaps from
      // cx.
      const float cw3 = (cw - 16 * s) / 3;
      // The picture keeps the HERO badge in its corner clear of the Watch
      // disc at its centre, both as large as their words are drawn.
      const float badge_h = 16 * sc.text(10), disc_r = 19 * sc.text(16);
      float picture_h = 0.55f * 172 * s;
      for (const auto& m : b.moments) {
        const bool disc = m.watch != 2;
        // With both marks, the disc centred in the picture must clear the badge by 2 points, so
        // half the picture holds the 6-point inset, the badge, the gap and the radius. The badge
        // alone needs 6 points above and below it; the disc alone needs its diameter and 4 points.
        if (m.hero_mark && disc) picture_h = std::max(picture_h, 2 * (6 * s + badge_h + 2 * s + disc_r));
        else if (m.hero_mark) picture_h = std::max(picture_h, 12 * s + badge_h);
        else if (disc) picture_h = std::max(picture_h, 2 * disc_r + 4 * s);
      }
      const float ec = sc.band({14, 13, 11});
      const float pb = cards_top + picture_h;
      float text_h = 77.4f * ec;
      struct CardTexts {
        PlacedText title, detail, place;
        ImVec2 dot;
      };
      std::vector<CardTexts> card_texts;
      // First pass: place each card's texts under the picture, so that the tallest text column
      // fixes text_h for every card.
      for (std::size_t k = 0; k < b.moments.size(); ++k) {
        const MomentCard& m = b.moments[k];
        const float left = cx + k * (cw3 + 8 * s);
        const float room = cw3 - 16 * ec;
        CardTexts t;
        // Title and detail get 8 points on each side. The place line starts 22 points in, right of
        // its dot, and keeps 8 points on the right.
        t.title = place_text(wrapped(m.title, FontId::museum(14), gold, room), {left + 8 * ec, pb + 6 * ec}, 0, 0);
        t.detail = place_text(wrapped(m.detail, FontId::alegreya(13), parchment, room),
                              {left + 8 * ec, std::max(pb + 25 * ec, bottom_of(t.title) + 5 * ec)}, 0, 0);
        auto place = wrapped(m.place_line, FontId::alegreya(11), muted, cw3 - 30 * ec);
        const float line = sc.font(FontId::alegreya(11)).size;
        // The place line and its dot share a centre at least 50 points under the picture, pushed
        // down when the title or detail wraps.
        const float centre = std::max(pb + 50 * ec, bottom_of(t.detail) + 6.5f * ec + line / 2);
        t.place = place_text(std::move(place), {left + 22 * ec, centre - line / 2}, 0, 0);
        t.dot = {left + 12 * ec, centre};
        // The text area keeps its design margin of 77.4 - 55.5 points under the place line.
        text_h = std::max(text_h, bottom_of(t.place) - pb + (77.4f - 55.5f) * ec);
        card_texts.push_back(std::move(t));
      }
      // Second pass: every card gets the shared picture and text heights.
      for (std::size_t k = 0; k < b.moments.size(); ++k) {
        const MomentCard& m = b.moments[k];
        ProfileBlockLayout::Card card;
        card.card = Rect::from_min_size({cx + k * (cw3 + 8 * s), cards_top}, {cw3, picture_h + text_h});
        card.picture = Rect{card.card.min, {card.card.max.x, pb}};
        if (m.hero_mark) {
          card.badge = Rect::from_min_size({card.card.min.x + 6 * s, card.card.min.y + 6 * s},
                                           {46 * sc.text(10), badge_h});
          add(place_text(text("HERO", FontId::museum(10), look::Color32::rgb(0, 0, 0), card.badge->width()),
                         card.badge->center(), 0.5f, 0.5f));
        }
        if (m.watch != 2) {
          card.disc_radius = disc_r;
        }
        card.dot = card_texts[k].dot;
        card.dot_radius = 4 * ec;
        add(std::move(card_texts[k].title));
        add(std::move(card_texts[k].detail));
        add(std::move(card_texts[k].place));
        out.cards.push_back(card);
      }
      // The Part's 270 at the page scale: tiles, cards and their gaps.
      height = std::max(cards_top + picture_h + text_h + 10 * s, content_bottom + 10 * s) - y;
      break;
    }
    case BlockKind::Trophies: {
      // The box is at least one 64-point row, and taller when the empty text wraps to more lines.
      float box = 64 * s;
      if (b.empty_text) {
        auto g = wrapped(*b.empty_text, FontId::alegreya(13), muted, cw);
        box = std::max(box, g->size.y + 16 * sc.text(13));
        add(place_text(std::move(g), {cx, ct + box / 2}, 0, 0.5f));
      }
      for (std::size_t k = 0; k < b.trophies.size(); ++k) {
        // Slots are 52-point squares every 60 points in one row. The first slot that would pass
        // the block's right edge ends the row, and the trophies after it get no slot.
        const Rect slot = Rect::from_min_size({cx + k * 60 * s, ct + 4 * s}, {52 * s, 52 * s});
        if (slot.max.x > r) break;
        out.slots.push_back(slot);
      }
      height = band + box + 6 * s;
      break;
    }
    case BlockKind::Classes: {
      // A nameplate row is drawn at 14 points, so the row scale takes 14 rather than 13 when any
      // row is one.
      bool nameplate = false;
      for (const auto& c : b.classes) nameplate = nameplate || c.is_nameplate_class;
      const float er = sc.band({nameplate ? 14.0f : 13.0f, 11});
      float top = ct, bottom = ct + 32 * er;
      if (b.empty_text) {
        const PlacedText empty = add(place_text(wrapped(*b.empty_text, FontId::alegreya(11), muted, cw),
                                                {cx, ct + 2 * s}, 0, 0));
        bottom = std::max(bottom, bottom_of(empty) + 2 * s);
        // Rows listed with it start under it, not on it.
        top = bottom_of(empty) + 2 * s;
      }
      // With no rows, the block still keeps one minimum row's height, or the empty text's if that
      // is taller.
      if (b.classes.empty()) top = bottom;
      // The name column ends 6 points before 32% of the width, the bar runs from 32% to 74%, and
      // the level text is right-aligned after it. With cw at 600 and s at 1, that is 186, 252 and
      // 150 points.
      const float bl = cx + 0.32f * cw, br = bl + 0.42f * cw;
      for (const auto& c : b.classes) {
        auto name = text(c.class_name, c.is_nameplate_class ? FontId::museum(14) : FontId::alegreya(13),
                         colour_of(c.colour), bl - cx - 6 * s);
        auto level = wrapped(c.level_text, FontId::alegreya(11), muted, cr - br - 6 * s);
        // A row is at least 32 points high, otherwise its taller text plus 12; the 8-point bar is
        // centred on it.
        const float row_h = std::max(32 * er, std::max(name->size.y, level->size.y) + 12 * er);
        const float yk = top + row_h / 2;
        add(place_text(std::move(name), {cx, yk}, 0, 0.5f));
        add(place_text(std::move(level), {cr, yk}, 1, 0.5f));
        out.bars.push_back({Rect{{cx, top}, {cr, top + row_h}}, Rect{{bl, yk - 4 * s}, {br, yk + 4 * s}}});
        top += row_h;
      }
      height = top - y + 12 * s;
      break;
    }
    case BlockKind::Records: {
      const float er = sc.text(13);
      float top = ct;
      if (b.empty_text) {
        const PlacedText empty = add(place_text(wrapped(*b.empty_text, FontId::alegreya(11), muted, cw),
                                                 {cx, ct + 2 * s}, 0, 0));
        top = std::max(top, bottom_of(empty) + 2 * s);
      }
      for (const auto& row : b.records) {
        // The value may take up to half the width; the label wraps in what is left after it and a
        // 12-point gap.
        auto value = text(row.value, FontId::museum(13), gold, cw / 2);
        auto label_g = wrapped(row.label, FontId::alegreya(13), parchment, cw - value->size.x - 12 * er);
        const float row_h = std::max(22 * er, std::max(label_g->size.y, value->size.y) + 9 * er);
        const float yk = top + row_h / 2;
        add(place_text(std::move(label_g), {cx, yk}, 0, 0.5f));
        add(place_text(std::move(value), {cr, yk}, 1, 0.5f));
        top += row_h;
      }
      // At least one minimum row is kept even with no records.
      height = std::max(top, ct + 22 * er) - y + 12 * s;
      break;
    }
    case BlockKind::Guilds: {
      const float eg = sc.band({14, 11});
      // The crest square scales with its 13-point initials rather than with the page, so raised
      // initials still fit.
      const float side = 36 * sc.text(13);
      float top = ct;
      if (b.empty_text) {
        const PlacedText empty = add(place_text(wrapped(*b.empty_text, FontId::alegreya(11), muted, cw),
                                                 {cx, ct + 2 * s}, 0, 0));
        top = std::max(top, bottom_of(empty) + 2 * s);
      }
      const float name_x = cx + side + 10 * s;
      for (const auto& g : b.guilds) {
        const Rect square = Rect::from_min_size({cx, top + 4 * s}, {side, side});
        // The initials go with their square, not into texts, so the painter can leave them out
        // when the crest has a picture.
        out.crests.push_back(
            {square, place_text(text(g.initials, FontId::museum(13), parchment, side), square.center(), 0.5f, 0.5f)});
        const PlacedText name =
            add(place_text(text(g.name, FontId::museum(14), gold, cr - name_x), {name_x, top + 12 * eg}, 0, 0.5f));
        const float line = sc.font(FontId::alegreya(11)).size;
        // Tags start at their design place, or 2 points under the name when the name stands
        // taller.
        const float tags_top = std::max(top + 30 * eg - line / 2, bottom_of(name) + 2 * eg);
        const PlacedText tags =
            add(place_text(wrapped(g.tags, FontId::alegreya(11), muted, cr - name_x), {name_x, tags_top}, 0, 0));
        // A row is the largest of its design height, the tags' bottom plus the design margin under
        // them, and the square with 6 points below it.
        const float row_h =
            std::max({46 * eg, bottom_of(tags) - top + (46 - 35.5f) * eg, square.max.y - top + 6 * s});
        top += row_h;
      }
      height = std::max(top, ct + 46 * eg) - y + 12 * s;
      break;
    }
    case BlockKind::Standing: {
      // Laid out as the Part lays it out at the scale of its words; a line
      // broken in two makes the box taller by the lines added.
      const float e = sc.band({14, 11});
      const float line_h = sc.font(FontId::alegreya(11)).size;
      if (!b.standing) {
        // Without a standing, the empty text (or nothing) fills a box of at least 28 page points.
        auto g = wrapped(b.empty_text.value_or(""), FontId::alegreya(11), muted, cw);
        const float box = std::max(28 * s, 28 * sc.text(11) + g->size.y - line_h);
        add(place_text(std::move(g), {cx, ct + box / 2}, 0, 0.5f));
        height = band + box + 6 * s;
        break;
      }
      const float text_x = cx + 40 * e;
      auto name = text(b.standing->first, FontId::museum(14), gold, cr - text_x);
      auto line = wrapped(b.standing->second, FontId::alegreya(11), muted, cr - text_x);
      const float box = 28 * e + line->size.y - line_h;
      const float cy = ct + 14 * e;
      // The disc is centred 16 points in and 14 points under the band, with a radius of 15. The
      // name and the line start 40 points in: the name is centred above the disc's centre and the
      // line's first row sits below it.
      out.standing_disc = std::pair<ImVec2, float>{{cx + 16 * e, cy}, 15 * e};
      add(place_text(std::move(name), {text_x, cy - 8 * e}, 0, 0.5f));
      add(place_text(std::move(line), {text_x, cy + 9 * e - line_h / 2}, 0, 0));
      height = band + box + 6 * e;
      break;
    }
  }
  // The block's rectangle spans the full width, from its top down to the height the chosen case
  // set.
  out.rect = Rect::from_min_size({x, y}, {w, height});
  return out;
}

}  // namespace brusk::net_ui
