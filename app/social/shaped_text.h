#pragma once
// Text with emoji pictures, as the chat surfaces draw it: a text cut into
// words and emoji and laid out once (shaped), placed at any width by
// arithmetic alone, and painted with every emoji through the game's
// pictures; the labels made of it (names, previews, notices) and the
// emoji pictures themselves.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "look/emoji.h"
#include "look/fonts.h"
#include "look/ui.h"
#include "look/widgets.h"

namespace brusk::app::social {

// A text cut into words (each with the spaces after it) and emoji pictures,
// laid out once; placing it at a width is arithmetic alone, so a new width
// lays out no text again.
struct ShapedText {
  struct Atom {
    look::GalleyPtr galley;  // a word, or none for an emoji
    std::string emoji;       // the emoji's code
    float width = 0, height = 0;
    bool link = false;  // part of the party link
    look::Color32 colour = look::palette::kParchment;  // of an emoji drawn as its characters
    // Where a word may be broken between its characters (x in its galley);
    // none for an emoji or a word of several lines.
    std::vector<float> starts;
  };
  std::vector<Atom> atoms;
  float line_height = 0;
  std::string link_text;
};
// Where each atom sits at a width (from the text's top-left): words stay
// whole, a line breaks before an atom that would pass the width, and each
// atom is centred on its line. A word wider than a whole line starts where
// the line is and goes on over as many lines as it needs, broken between
// its characters.
struct PlacedText {
  std::vector<ImVec2> at;
  // The width each atom may take: its own, or less for a word cut where its
  // room ends (drawn cut with "…").
  std::vector<float> room;
  // The lines of a broken word, in order: the part of its galley from
  // `from` on, `width` wide, at `at`. Such a word is drawn by its pieces
  // alone.
  struct Piece {
    std::size_t atom = 0;
    ImVec2 at{0, 0};
    float from = 0, width = 0;
  };
  std::vector<Piece> pieces;
  // The atoms drawn: the first `shown` (all but those a one-line label cut away).
  std::size_t shown = 0;
  ImVec2 size{0, 0};  // the width given, and the lines' height
  float used_width = 0;
  std::optional<look::Rect> link;
  // Where "…" stands after the atoms shown, when an emoji was cut away.
  std::optional<ImVec2> ellipsis;
};
// The first line may start `first_x` in (after what stands before the text
// on its line).
PlacedText place_text(const ShapedText& text, float width, float first_x = 0);
// One line no wider than `width`: the atoms that fit, the one the width
// ends in cut with an ellipsis (an emoji is left out for it), none after.
PlacedText place_line(const ShapedText& text, float width, float ellipsis_width);
// Every emoji through `paint_emoji`, so no chat surface shows one as text;
// words and emoji outside the painter's clip are not drawn.
void paint_text(look::Painter& painter, look::EmojiPictures& emoji, const ShapedText& text, const PlacedText& placed,
                ImVec2 origin);

// ---- shaping

// The narrowest a row is placed at: only a word wider than it can need
// breaking between its characters.
inline constexpr float kNarrowestRow = 32;

// Builds a shaped text piece by piece, at one font size.
class Shaper {
 public:
  Shaper(const look::UiContext& ctx, float font_size);
  // Words of one colour and font, each kept whole on its line.
  void text(std::string_view text, look::FontId font, look::Color32 colour, bool link = false);
  void emoji(std::string code, float size, look::Color32 colour);
  // A text with its emoji as pictures (`font_size` + 4 square).
  void message(std::string_view text, float font_size, look::Color32 colour);
  // A label without emoji keeps its font's own line height.
  ShapedText finish(std::string link_text, bool tight_without_emoji = false);

 private:
  const look::UiContext& ctx_;
  float text_h_ = 0;
  ShapedText out_;
};

// A shaped text and where it was placed last, at which width.
struct CachedText {
  ShapedText shaped;
  float width = -1;
  PlacedText placed;
  const PlacedText& placed_at(float w);
};

// Texts shaped in the last frames, per toolkit context and font atlas, by
// a key that says all they were made of. A new width places the cached
// words again and lays out no text.
template <class T>
class ShapedCache {
 public:
  std::shared_ptr<T> find(const look::UiContext& ctx, const std::string& key) {
    if (ctx_ != &ctx || fonts_ != ctx.fonts_generation()) {
      texts_.clear();
      ctx_ = &ctx;
      fonts_ = ctx.fonts_generation();
    }
    auto it = texts_.find(key);
    return it == texts_.end() ? nullptr : it->second;
  }
  std::shared_ptr<T> keep(std::string key, T value) {
    if (texts_.size() > 4096) texts_.clear();
    auto text = std::make_shared<T>(std::move(value));
    texts_.emplace(std::move(key), text);
    return text;
  }

 private:
  const look::UiContext* ctx_ = nullptr;
  std::uint64_t fonts_ = 0;
  std::unordered_map<std::string, std::shared_ptr<T>> texts_;
};
using TextCache = ShapedCache<CachedText>;
TextCache& text_cache();

// ---- labels

// A label of one colour at `font_size` with its emoji as pictures
// (`font_size` + 4 square), on one line or wrapped at `wrap_width`: what the
// chat surfaces show of names, previews and notices. The text is cut as
// look::ShownText cuts it (a row's sender and message too); shaped texts are
// cached.
struct EmojiLabel {
  std::shared_ptr<const CachedText> text;
  PlacedText placed;
  look::GalleyPtr ellipsis;  // for an emoji cut away (emoji_label_within)
  ImVec2 size() const { return {placed.used_width, placed.size.y}; }
  void paint(look::Painter& painter, look::EmojiPictures& emoji, ImVec2 origin) const;
};
EmojiLabel emoji_label(const look::UiContext& ctx, std::string_view text, float font_size, look::Color32 colour,
                       float wrap_width = std::numeric_limits<float>::infinity());
// The label on one line no wider than `width`, cut with an ellipsis where
// it is wider: how every place shows a player's name (or another text from
// outside that stands on one line), its line breaks drawn as spaces.
EmojiLabel emoji_label_within(const look::UiContext& ctx, std::string_view text, float font_size,
                              look::Color32 colour, float width);
// The same at the cursor, taking its room (the pointer sensed for a hover
// text); the caller records what it stands for.
look::Response name_label(look::Area& ui, look::EmojiPictures& emoji, std::string_view name, float font_size,
                          look::Color32 colour, float width);
// A name as a drawn label in the colour its painter is given, for a place
// that paints it itself (a chip, a button).
look::DrawnLabel name_drawn_label(const look::UiContext& ctx, look::EmojiPictures& emoji, std::string_view name,
                                  float font_size, float width);
// A name in a hover text: one line, at most `most` characters.
inline constexpr std::size_t kHoverNameLimit = 32;
std::string hover_name(std::string_view name, std::size_t most = kHoverNameLimit);

// Texts side by side on one line no wider than `width` ("name: writer:
// text"). Where they do not all fit, each is cut with "…" to its `share`
// of the width (0 to 1) so long as the texts after it need the room, and
// the last takes what is left.
struct LinePiece {
  std::string_view text;
  float share = 1;
};
struct PiecesLabel {
  std::vector<EmojiLabel> labels;
  std::vector<float> x;  // where each stands
  ImVec2 size{0, 0};
  void paint(look::Painter& painter, look::EmojiPictures& emoji, ImVec2 origin) const;
};
PiecesLabel pieces_within(const look::UiContext& ctx, const std::vector<LinePiece>& pieces, float font_size,
                          look::Color32 colour, float width);

// The label of a look-kit button with its emoji as pictures, for names
// players give (channels, friends). The button keeps the words as its name
// and record, and its height: the label counts the font's line height, the
// taller pictures reaching into the padding.
// Given a `width`, the label is cut there as emoji_label_within cuts it.
look::DrawnLabel emoji_button_label(const look::UiContext& ctx, look::EmojiPictures& emoji, std::string_view label,
                                    float font_size, float width = std::numeric_limits<float>::infinity());

// ---- emoji pictures

// An emoji picture `size` square at `at`; where the game has no picture for
// it, its characters in `text_colour` (nothing for a code the emoji table
// does not know).
void paint_emoji(look::Painter& painter, look::EmojiPictures& emoji, std::string_view code, look::Rect at,
                 look::Color32 text_colour);
// The picture of an emoji for a button's icon: the game's, or the drawn mark
// as a texture of its own, so no button loses its icon.
look::Texture emoji_icon(look::EmojiPictures& emoji, look::UiContext& ctx, std::string_view code);
look::Texture emoji_icon_for_text(look::EmojiPictures& emoji, look::UiContext& ctx, std::string_view text);

}  // namespace brusk::app::social
