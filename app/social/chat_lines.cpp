/*
 * Shapes, caches and draws chat rows and the widgets around them. cached_row builds a key from
 * every input that changes a row's look and reuses the CachedRow that shape_row made for it.
 * chat_line places that row at the feed's width, reserves its size, paints it only when visible
 * and turns its party link into a clickable rect. chat_feed_lines walks the lines, slotting in
 * left-out notices and hiding faded lines, and chat_feed_area wraps that in a scrolling child that
 * sticks to the bottom. chat_entry runs the message box with its too-long and sending notes, and
 * chat_box_header draws a docked box's top row.
 */
#include "app/social/chat_lines.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "brusk-basics/civil.h"
#include "brusk-basics/text.h"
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

// A code that the chat colour table does not normalise gives the fallback. Otherwise each channel
// is rounded to a byte and clamped, so 0.5 becomes 128.
Color32 colour_of(std::string_view code, Color32 fallback) {
  if (chat_ui::normalise_chat_colour(code).empty()) return fallback;
  const auto c = chat_ui::parse_chat_colour(code);
  auto byte = [](float f) { return static_cast<std::uint8_t>(std::clamp(std::lround(f * 255.0f), 0L, 255L)); };
  return Color32::rgb(byte(c.r), byte(c.g), byte(c.b));
}

// The share of its row's first line a sender's name too long for the line
// is cut to.
constexpr float kNameShare = 0.6f;

// A row as it is shaped once: its clock, its sender's name (on the row's
// first line, cut with "…" to part of it where the line is too short for
// it, so that the message starts on that line too) and the rest, ": " and
// the message; and their places at the last width the row was drawn at.
struct CachedRow {
  look::GalleyPtr clock;  // none without one
  std::string sender;
  float font_size = 0;
  Color32 sender_colour;
  ShapedText rest;
  // -1 never matches a real width, so the first call to place always lays the row out.
  float width = -1;
  EmojiLabel name;
  // Where the name starts: just after the clock when there is one, else at 0.
  float name_x = 0;
  PlacedText placed;  // the rest's

  void place(const look::UiContext& ctx, float w) {
    // Layout is redone only when the width changes; at the same width the name and placement are
    // reused.
    if (w == width) return;
    width = w;
    name_x = clock ? clock->size.x : 0;
    // shape_row shapes ": " first, so the first atom is the colon, whose width is held back from
    // the room for the name.
    const float colon = rest.atoms.empty() ? 0 : rest.atoms.front().width;
    // A name too long for the line gives up part of it, so that the message
    // starts on the first line too.
    const float line = std::max(w - name_x - colon, 0.0f);
    // The name is measured whole first and cut to 60% of the line only if it is wider. With w 300,
    // a 60-wide clock and a 6-wide colon, the line is 234, so a 250-wide name is cut to about 140
    // and the message follows it on the same line.
    name = emoji_label_within(ctx, sender, font_size, sender_colour, std::numeric_limits<float>::infinity());
    if (name.size().x > line) name = emoji_label_within(ctx, sender, font_size, sender_colour, line * kNameShare);
    // The rest begins on the first line, right after the name.
    placed = place_text(rest, w, name_x + name.size().x);
  }
  void paint(look::Painter& painter, look::EmojiPictures& emoji, ImVec2 origin) const {
    const float line_h = rest.line_height;
    // Clock and name are centred vertically on the first line's height so that they line up with
    // the message text.
    if (clock) painter.galley({origin.x, origin.y + (line_h - clock->size.y) / 2}, *clock);
    name.paint(painter, emoji, {origin.x + name_x, origin.y + (line_h - name.size().y) / 2});
    paint_text(painter, emoji, rest, placed, origin);
  }
};

ShapedCache<CachedRow>& row_cache() {
  // One cache serves every feed and lasts for the life of the program.
  static ShapedCache<CachedRow> cache;
  return cache;
}

// The row of a line whose sender and text are already cut for showing.
CachedRow shape_row(const look::UiContext& ctx, const FeedLook& look, const ChatLine& line, std::string_view sender,
                    std::string_view text, std::int64_t offset, float font_size) {
  const ChatPrefs& p = look.prefs;
  CachedRow row;
  row.font_size = font_size;
  // A line with no time value shows no clock even with timestamps on; the clock's font is one
  // point smaller.
  if (p.reading.timestamps && line.line_value != 0)
    row.clock = look::layout_text(ctx, fmt::format("[{}] ", clock_text(line.line_value, offset)),
                                  FontId::proportional(font_size - 1), palette::kMuted);
  // Own lines use the chosen name and message colours, with green and parchment as fallbacks;
  // others get gold and parchment. Own lines are always named "You".
  row.sender_colour = line.mine ? colour_of(p.look.name_color, kOwnGreen) : palette::kGold;
  row.sender = line.mine ? std::string("You") : std::string(sender);
  const Color32 message_colour = line.mine ? colour_of(p.look.message_color, palette::kParchment) : palette::kParchment;
  Shaper shaper(ctx, font_size);
  // The colon is shaped first, in the sender's colour; place reads it back as the first atom.
  shaper.text(": ", FontId::proportional(font_size), row.sender_colour);
  // Only other players' lines are masked, and only with hide_swears on.
  const std::string message = (line.mine || !p.reading.hide_swears) ? std::string(text) : masked_message(text);
  const auto link = find_party_link(message);
  if (!link) {
    shaper.message(message, font_size, message_colour);
    row.rest = shaper.finish({});
    return row;
  }
  const std::string_view m = message;
  // With a party link, the message is shaped in three parts: before the link, the link itself in
  // gold and marked as the link, and after it. finish receives the link text so that the row can
  // report it when clicked.
  shaper.message(m.substr(0, link->start), font_size, message_colour);
  const std::string link_text(m.substr(link->start, link->end - link->start));
  shaper.text(link_text, FontId::proportional(font_size), palette::kGold, true);
  shaper.message(m.substr(link->end), font_size, message_colour);
  row.rest = shaper.finish(link_text);
  return row;
}

std::shared_ptr<CachedRow> cached_row(const look::UiContext& ctx, const FeedLook& look, const ChatLine& line,
                                      std::int64_t offset, float font_size) {
  const ChatPrefs& p = look.prefs;
  // Cut before anything else: the shaping, the masking and the cache key.
  const look::ShownText sender(line.sender_display), text(line.text);
  std::string key;
  key.reserve(text.view().size() + sender.view().size() + 96);
  // The key holds each input that changes the shaping. Writing the sender's length before the
  // sender and the text keeps a sender that contains "|" from colliding with another split of the
  // same characters.
  fmt::format_to(std::back_inserter(key), "row|{}|{}|{}|{}|{}|{}|{}|{}|{}|", font_size, line.line_value, offset,
                 line.mine, p.reading.timestamps, p.reading.hide_swears, p.look.name_color, p.look.message_color,
                 sender.view().size());
  key += sender.view();
  key += '|';
  key += text.view();
  auto& cache = row_cache();
  // A hit skips shaping entirely; a miss shapes the row and stores it under the key.
  if (auto found = cache.find(ctx, key)) return found;
  return cache.keep(std::move(key), shape_row(ctx, look, line, sender, text, offset, font_size));
}

}  // namespace

void chat_line(look::Area& ui, const FeedLook& look, const ChatLine& line, std::int64_t offset, float font_size,
               std::size_t index) {
  look::UiContext& ctx = ui.ctx();
  // Rows never lay out narrower than kNarrowestRow, even in a tiny area.
  const float width = std::max(ui.available_width(), kNarrowestRow);
  const auto row = cached_row(ctx, look, line, offset, font_size);
  // Placing comes before the visibility test because the reserved size depends on it.
  row->place(ctx, width);
  const PlacedText& placed = row->placed;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // The row only takes its place: the pointer belongs to its party link.
  ImGui::Dummy(placed.size);
  // A row out of view still takes its height, so the scroll extent stays right, but it paints
  // nothing.
  if (!ImGui::IsItemVisible()) return;
  look::Painter painter = ui.painter();
  row->paint(painter, look.emoji, origin);
  if (placed.link) {
    const Rect link = Rect::from_min_size({origin.x + placed.link->min.x, origin.y + placed.link->min.y},
                                          placed.link->size());
    // The link's id is derived from the line's index in the current window, so each row's link is
    // sensed on its own.
    const look::Response click = shell::sense_rect(ui, link, ImGui::GetCurrentWindow()->GetID(static_cast<int>(index) + 1'000'000),
                                                   look::Sense::Click);
    const std::string& link_text = row->rest.link_text;
    ctx.record_widget({click.id, look::WidgetRole::Button, link_text, link, true, false, click.hovered, click.clicked, 0});
    shell::hover_text(click, kLinkHover);
    // The click is handed on only when the feed gave somewhere to leave it.
    if (click.clicked && look.clicked_link) *look.clicked_link = link_text;
  }
}

// Shaped afresh on every call, without the row cache.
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

namespace {

void left_out_row(look::Area& ui, const LeftOutRows& rows) {
  const std::string text = left_out_text(rows.count);
  // Pushing the position keeps the ids of several left-out rows apart.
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
  // A clock before the epoch counts as 0, so the unsigned time never wraps.
  const std::uint64_t now = now_signed > 0 ? static_cast<std::uint64_t>(now_signed) : 0;
  const std::int64_t offset = current_local_offset();
  const ReadingOptions& r = look.prefs.reading;
  // With fading off, or with the pointer over the feed, every line is shown.
  const bool show_all = pointer_over || !r.fade;
  auto place = left_out.begin();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (; place != left_out.end() && place->before <= i; ++place) left_out_row(ui, *place);
    if (!line_shown(lines[i], now, r.fade, r.fade_seconds, show_all)) continue;
    chat_line(ui, look, lines[i], offset, r.font_size, i);
  }
  // Entries whose before equals or passes the line count come after the last line.
  for (; place != left_out.end(); ++place) left_out_row(ui, *place);
}

void chat_feed_area(look::Area& ui, const std::vector<ChatLine>& lines, std::string_view view_key, float max_height,
                    const FeedLook& look, const std::function<void(look::Area&)>& after,
                    const std::vector<LeftOutRows>& left_out) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The feed is at least 64 by 64, whatever room the caller leaves.
  const Rect rect = Rect::from_min_size(at, {std::max(ui.available_width(), 64.0f), std::max(max_height, 64.0f)});
  shell::ChildRegion child(fmt::format("chat-feed{}", view_key), rect, true);
  // The pointer counts as over the feed only when its window is hovered and the pointer is inside
  // the feed's rect; that is what keeps faded lines in view.
  const bool over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                    rect.contains(ImGui::GetIO().MousePos);
  look::Area inside(ui.ctx());
  chat_feed_lines(inside, lines, look, over, left_out);
  // The extra rows are drawn inside the same scroll area, so they scroll with the lines.
  if (after) after(inside);
  // Keep to the bottom while the view is at its end.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1) ImGui::SetScrollHereY(1.0f);
}

namespace {

// A message box draws the emoji of the chat's table as the lines do: a
// joined one as one picture, not as the characters it is made of.
look::FieldEmoji chat_field_emoji(look::EmojiPictures& pictures) {
  look::FieldEmoji out;
  // Returns how many characters from the start make one emoji picture, or 0 when none do. Up to 8
  // characters are turned into UTF-8, and the longest prefix that fits within longest_emoji_text
  // and names a table emoji wins, so a joined sequence beats its first character alone.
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
    // The text may end with the trailing selector that length counted in; with no match, the
    // lookup is retried with those three bytes removed.
    if (!code && text.ends_with("\xEF\xB8\x8F")) code = chat_ui::emoji_code_for_text(text.substr(0, text.size() - 3));
    // Text with no table emoji paints nothing.
    if (code) paint_emoji(painter, pictures, *code, square, colour);
  };
  return out;
}

std::string too_long_text(std::size_t over) {
  // A count of 1 reads in the singular; larger counts are grouped by thousands.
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
  // The room is set from the notice for kMessageLimit * 4 characters over, so the box's width does
  // not shift as the count changes.
  const look::GalleyPtr widest_notice =
      was_over ? look::layout_text(ctx, too_long_text(kMessageLimit * 4), FontId::proportional(12), palette::kAlarmRed)
               : nullptr;
  // Words sent from here that wait for their echo stay in the box; a note
  // beside it tells the player they are on their way (Enter adds nothing).
  auto on_its_way = [&] {
    // Only a trimmed, non-empty line within the place's limit can be on its way; the callback is
    // asked last.
    return rules.on_its_way && characters_over(basics::trim_unicode_space(draft), rules.most_characters) == 0 &&
           !basics::trim_unicode_space(draft).empty() && rules.on_its_way(basics::trim_unicode_space(draft));
  };
  const bool was_waiting = on_its_way();
  const look::GalleyPtr sending_note =
      was_waiting ? look::layout_text(ctx, std::string(kSendingNote), FontId::proportional(12), palette::kMuted)
                  : nullptr;
  // The room beside the box is the note's width plus 8, but at most half the width. The too-long
  // notice takes precedence over the sending note.
  const float notice_room = widest_notice  ? std::min(widest_notice->size.x + 8, width / 2)
                            : sending_note ? std::min(sending_note->size.x + 8, width / 2)
                                           : 0.0f;
  const std::optional<look::FieldEmoji> emoji =
      rules.emoji ? std::optional<look::FieldEmoji>(chat_field_emoji(*rules.emoji)) : std::nullopt;
  const auto out = look::framed_text_edit(kit, ui, draft, hint, width - notice_room, emoji ? &*emoji : nullptr);
  if (hover) shell::hover_text(out.response, *hover);
  // Enter is detected as the field losing focus on the frame in which Enter or keypad Enter was
  // pressed.
  const bool entered = out.response.lost_focus && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                                                   ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
  // The box keeps the keyboard for the next line (asked for before anything
  // else is drawn after it: the request is for the item drawn last).
  if (entered) ImGui::SetKeyboardFocusHere(-1);
  const std::size_t over = characters_over(basics::trim_unicode_space(draft), rules.most_characters);
  // The room was fixed from the state before the edit, so a change in either direction asks for
  // another frame to resize the box.
  if ((over > 0) != was_over) ctx.request_repaint();  // the box's width follows on the next frame
  // The notice is drawn only when the line was over both before and after the edit, which is when
  // room was made for it.
  if (over > 0 && was_over) {
    const std::string text = too_long_text(over);
    const look::GalleyPtr notice = look::layout_text(ctx, text, FontId::proportional(12), palette::kAlarmRed);
    const Rect box = out.response.rect;
    const Rect at = Rect::from_min_size({box.max.x + 8, box.center().y - notice->size.y / 2}, notice->size);
    look::Painter painter = ui.painter();
    painter.galley(at.min, *notice);
    const look::Response r = shell::sense_rect(ui, at, ImGui::GetID("too-long"), look::Sense::Hover);
    ctx.record_widget({r.id, look::WidgetRole::Label, text, at, true, false, r.hovered, false, 0});
    // With no per-place limit, the tooltip speaks of the byte limit that every line has.
    shell::hover_text(r, rules.most_characters > 0
                             ? fmt::format("A line here is at most {} characters long. Shorten it to send it.",
                                           rules.most_characters)
                             : std::string("A line is at most 512 bytes long (a letter takes one to four). "
                                           "Shorten it to send it."));
  }
  const bool waiting = on_its_way();
  if (waiting != was_waiting) ctx.request_repaint();
  // In the same way, the note is drawn only when room was made for it at the start of this call.
  if (waiting && was_waiting) {
    const Rect box = out.response.rect;
    const Rect at = Rect::from_min_size({box.max.x + 8, box.center().y - sending_note->size.y / 2}, sending_note->size);
    look::Painter painter = ui.painter();
    painter.galley(at.min, *sending_note);
    const look::Response r = shell::sense_rect(ui, at, ImGui::GetID("sending"), look::Sense::Hover);
    ctx.record_widget({r.id, look::WidgetRole::Label, std::string(kSendingNote), at, true, false, r.hovered, false, 0});
    shell::hover_text(r, "This line is on its way to Brusk Net: its words stay here until it comes back, "
                         "and Enter does not send them twice.");
  }
  if (!entered) return std::nullopt;
  const std::string_view trimmed = basics::trim_unicode_space(draft);
  // An empty or over-long line leaves the draft as it is and sends nothing; only a sent line
  // empties the draft.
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
  // Status 0 is gold, 1 is green and any other value is grey.
  const Color32 dot = status == 0 ? palette::kGold : status == 1 ? kOwnGreen : kGrey;
  const float cy = at.y + h / 2;
  painter.circle_filled({at.x + 5, cy}, 4, dot);
  // The whole header band is reserved before the right side is drawn inside it.
  ImGui::Dummy({width, h});
  float title_end = at.x + width;
  if (right_side) {
    // The caller's row places itself; the column goes on under the header.
    const ImVec2 below = ImGui::GetCursorScreenPos();
    right_side(at.x + width, cy);
    // The title gives way to the row's leftmost control.
    const Rect last{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    if (last.min.y >= at.y - 1 && last.max.y <= at.y + h + 1 && last.min.x > at.x) title_end = last.min.x - 4;
    // The cursor goes back under the header, so the right-side row does not push the box's content
    // down.
    ImGui::SetCursorScreenPos(below);
  }
  // The title starts past the dot: 10 points plus a 4-point gap.
  const float left = at.x + 10 + 4;
  // The title is cut to fit, and its width never goes negative when the row crowds it out.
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
