#pragma once
// How every chat view shows its lines: the feed (a scroll area keyed by its
// view, one wrapped row per line), each row's clock, sender and message with
// emoji drawn as pictures, swear words masked on request and a Listen
// Together party link made clickable; the message box under a feed; the
// plain text of a view for the clipboard; and small pieces the views share.
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/social/settings.h"
#include "app/social/social_state.h"
#include "look/emoji.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "look/ui.h"
#include "look/widgets.h"

namespace brusk::app::social {

// What drawing a feed needs besides its lines.
struct FeedLook {
  const ChatPrefs& prefs;
  look::EmojiPictures& emoji;
  const look::LookKit& kit;
  // Where a clicked party link is left for the frame update; null: ignored.
  std::optional<std::string>* clicked_link = nullptr;
};

// Rows a room left out as too large to read: `count` of them together,
// standing where the line at `before` stands (after the last line when
// `before` is the number of lines).
struct LeftOutRows {
  std::size_t before = 0;
  std::uint32_t count = 0;
  bool operator==(const LeftOutRows&) const = default;
};
// What such a place says, and what hovering it says.
std::string left_out_text(std::uint32_t count);
inline constexpr std::string_view kLeftOutHover = "The room goes on without it; the activity log notes each one.";

// ---- rules, without drawing

// Local wall-clock time minus UTC, from hours and minutes, corrected by a
// day when the two dates differ.
std::int64_t local_offset_from(const std::tm& local, const std::tm& utc);
std::int64_t current_local_offset();
// "3:07pm" for a line's time (seconds since 1970) at the offset.
std::string clock_text(std::uint64_t time, std::int64_t local_offset);
// Whether a line shows: always while `show_all`, else not when older than
// `fade_seconds` (the age counts 0 for a time ahead of now).
bool line_shown(const ChatLine& line, std::uint64_t now, bool fade, std::uint32_t fade_seconds, bool show_all);
// Other players' words masked word by word, white space kept as it is.
std::string masked_message(std::string_view text);
// The first "listen-together:" (else "watch-together:") followed by exactly
// 32 hexadecimal digits, in an ASCII-lower-cased copy: its byte span.
struct LinkSpan {
  std::size_t start = 0, end = 0;
  bool operator==(const LinkSpan&) const = default;
};
std::optional<LinkSpan> find_party_link(std::string_view text);
// A text cut into plain runs and emoji (tried 8 characters long, then 7,
// down to 1, at each position).
struct TextPiece {
  bool emoji = false;
  std::string text;  // the plain run, or the emoji's code
  bool operator==(const TextPiece&) const = default;
};
std::vector<TextPiece> split_emoji(std::string_view text);
// The view's plain text: "[3:07pm] You: text" lines joined by line feeds.
std::string chat_view_text(const std::vector<ChatLine>& lines, bool times, std::int64_t local_offset);

// ---- text with emoji pictures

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
PlacedText place_text(const ShapedText& text, float width);
// One line no wider than `width`: the atoms that fit, the one the width
// ends in cut with an ellipsis (an emoji is left out for it), none after.
PlacedText place_line(const ShapedText& text, float width, float ellipsis_width);
// Every emoji through `paint_emoji`, so no chat surface shows one as text;
// words and emoji outside the painter's clip are not drawn.
void paint_text(look::Painter& painter, look::EmojiPictures& emoji, const ShapedText& text, const PlacedText& placed,
                ImVec2 origin);

// A label of one colour at `font_size` with its emoji as pictures
// (`font_size` + 4 square), on one line or wrapped at `wrap_width`: what the
// chat surfaces show of names, previews and notices. The text is cut as
// look::ShownText cuts it (a row's sender and message too); shaped texts are
// cached.
struct CachedText;  // a shaped text and its last placing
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
// it is wider (a name in a box).
EmojiLabel emoji_label_within(const look::UiContext& ctx, std::string_view text, float font_size,
                              look::Color32 colour, float width);

// The label of a look-kit button with its emoji as pictures, for names
// players give (channels, friends). The button keeps the words as its name
// and record, and its height: the label counts the font's line height, the
// taller pictures reaching into the padding.
// Given a `width`, the label is cut there as emoji_label_within cuts it.
look::DrawnLabel emoji_button_label(const look::UiContext& ctx, look::EmojiPictures& emoji, std::string_view label,
                                    float font_size, float width = std::numeric_limits<float>::infinity());

// ---- drawing

// The feed of one view: a vertical scroll area at most `max_height` high,
// named "chat-feed" with the view key, that keeps to the bottom. `after`
// draws more rows under the lines, inside the feed (the player's lines not
// yet confirmed); `left_out` says where rows were left out, in order.
void chat_feed_area(look::Area& ui, const std::vector<ChatLine>& lines, std::string_view view_key, float max_height,
                    const FeedLook& look, const std::function<void(look::Area&)>& after = {},
                    const std::vector<LeftOutRows>& left_out = {});
// The feed's rows, each place of rows left out in their flow; with fading
// on, old lines hide unless the pointer rests over the feed.
void chat_feed_lines(look::Area& ui, const std::vector<ChatLine>& lines, const FeedLook& look, bool pointer_over,
                     const std::vector<LeftOutRows>& left_out = {});
// One row at the cursor, as wide as the area.
void chat_line(look::Area& ui, const FeedLook& look, const ChatLine& line, std::int64_t local_offset, float font_size,
               std::size_t index);
// Message text with emoji pictures, from the cursor.
void layout_chat_text(look::Area& ui, std::string_view text, float font_size, look::Color32 colour,
                      const FeedLook& look);
// What a message box holds to besides the 512 bytes of every line: the
// place's own limit in characters (0: none), and the emoji pictures its
// text is drawn with (the feed's own, so that an emoji looks the same in
// the box as in the lines).
struct EntryRules {
  std::size_t most_characters = 0;
  look::EmojiPictures* emoji = nullptr;
};
// The message box: a line to send when Enter is pressed on 1 to 512 bytes
// (trimmed); the box is then emptied and keeps the keyboard focus. A line
// too long to send says so beside the box, by how many characters.
std::optional<std::string> chat_entry(look::Area& ui, const look::LookKit& kit, std::string& draft,
                                      std::string_view hint, float width,
                                      std::optional<std::string_view> hover = std::nullopt,
                                      const EntryRules& rules = {});
inline constexpr std::size_t kMessageLimit = 512;
// The characters a (trimmed) line has beyond what may be sent: past its
// first 512 bytes, or past `most_characters` when that is not 0.
std::size_t characters_over(std::string_view line, std::size_t most_characters = 0);

// A docked box's header: presence dot (0 gold, 1 green, 2 grey), title, and
// the caller's content laid out from the right edge.
void chat_box_header(look::Area& ui, look::EmojiPictures& emoji, std::uint8_t status, std::string_view title,
                     float width, const std::function<void(float right, float centre_y)>& right_side);
// "Close" for a conversation view; true when clicked.
bool close_view_button(look::Area& ui, const look::LookKit& kit, look::EmojiPictures& emoji);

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
