#pragma once
// How every chat view shows its lines: the feed (a scroll area keyed by its
// view, one wrapped row per line), each row's clock, sender and message with
// emoji drawn as pictures, swear words masked on request and a Listen
// Together party link made clickable; the message box under a feed; and
// small pieces the views share. The text with emoji pictures the rows are
// made of is shaped_text.h's; the small texts and rules they follow,
// chat_text_rules.h's.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/social/chat_text_rules.h"
#include "app/social/settings.h"
#include "app/social/shaped_text.h"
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
  // Whether these (trimmed) words were sent from this box and are still
  // waiting for Brusk Net's echo; the box then says "Sending…" beside them.
  std::function<bool(std::string_view)> on_its_way = {};
};
inline constexpr std::string_view kSendingNote = "Sending\xE2\x80\xA6";
// The message box: a line to send when Enter is pressed on 1 to 512 bytes
// (trimmed); the box is then emptied and keeps the keyboard focus. A line
// too long to send says so beside the box, by how many characters; a line
// on its way says "Sending…" there.
std::optional<std::string> chat_entry(look::Area& ui, const look::LookKit& kit, std::string& draft,
                                      std::string_view hint, float width,
                                      std::optional<std::string_view> hover = std::nullopt,
                                      const EntryRules& rules = {});

// A docked box's header: presence dot (0 gold, 1 green, 2 grey), title, and
// the caller's content laid out from the right edge.
void chat_box_header(look::Area& ui, look::EmojiPictures& emoji, std::uint8_t status, std::string_view title,
                     float width, const std::function<void(float right, float centre_y)>& right_side);
// "Close" for a conversation view; true when clicked.
bool close_view_button(look::Area& ui, const look::LookKit& kit, look::EmojiPictures& emoji);

}  // namespace brusk::app::social
