/*
 * Draws the chat window's channel controls with Dear ImGui and the look kit, and builds the
 * protocol requests those controls produce. choose_chat_view picks what the window shows from
 * social state. channel_views_strip lays the view buttons out in wrapping rows and returns the
 * first one clicked. chat_channels_body draws a row per listed channel and then the editor, whose
 * name, picture and invitees live in SocialState until submit turns them into requests through
 * channel_editor_valid and channel_editor_requests. recent_chat_rows draws clickable preview rows
 * and returns the code of the first one clicked.
 */
#include "app/social/chat_lines.h"
#include "brusk-basics/text.h"
#include "app/social/channels.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/utf8.h>

#include <algorithm>

#include <fmt/format.h>

#include "brusk-basics/text.h"
#include "look/fonts.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

namespace palette = look::palette;
using look::FontId;
using look::Rect;
using namespace protocol;

namespace {

// The invitee cap that tick_invitee applies; a tick past it is ignored.
constexpr std::size_t kMostInvitees = 63;
// Counted in characters as char_count counts them, not in bytes. It is used both by
// channel_editor_valid and as the name field's limit.
constexpr std::size_t kChannelNameLimit = 32;

// Buttons placed left to right, a new line when the next would pass `right`.
class WrapRow {
 public:
  WrapRow(float right, float spacing) : right_(right), spacing_(spacing) {}
  // Call this before drawing each button, with the button's width. Each call after the first adds
  // the spacing to the last item's right edge: with right 400, an edge at 300 and spacing 4, a 90
  // px button stays on the line (394), while a 100 px one (404) starts a new line.
  void before(float width) {
    if (!first_) {
      const float x = ImGui::GetItemRectMax().x + spacing_;
      if (x + width <= right_) ImGui::SameLine(0, spacing_);
    }
    first_ = false;
  }

 private:
  float right_, spacing_;
  bool first_ = true;
};

float text_width(look::UiContext& ctx, std::string_view text, float size) {
  return look::layout_text(ctx, text, FontId::proportional(size), {})->size.x;
}

// The label width, plus 16 px for an icon alone or 21 px for an icon beside text, plus 8 px
// padding on each side and 7 px more, the numbers icon_button passes. A 40 px label with an icon
// gives 40 + 21 + 16 + 7 = 84, and an icon alone gives 39.
float icon_button_width(float label_width, bool icon) {
  return label_width + (icon ? (label_width <= 0 ? 16.0f : 21.0f) : 0.0f) + 2 * 8 + 7;
}
float icon_button_width(look::UiContext& ctx, std::string_view label, bool icon) {
  // An empty label is not measured; text is measured at size 12, the buttons' font.
  return icon_button_width(label.empty() ? 0.0f : text_width(ctx, label, 12), icon);
}

look::Response icon_button(look::Area& ui, const look::LookKit& kit, std::string_view label,
                           const look::Texture& icon, bool selected) {
  return look::kit_button(ui, kit, label, icon, 16, FontId::proportional(12), 26, 8, 7, selected, false, true);
}

// A button named by a player (a channel, a friend): its emoji are pictures.
look::Response name_button(look::Area& ui, const look::LookKit& kit, const look::DrawnLabel& name,
                           std::string_view label, const look::Texture& icon, bool selected) {
  // The DrawnLabel is what gets painted, and label gives the button its id.
  return look::kit_button(ui, kit, label, name, icon, 16, FontId::proportional(12), 26, 8, 7, selected, false, true);
}

// `label` is shown as it is (a player's name may hold "##"), on one line
// and cut with "…" at the area's edge, its emoji as pictures; `id` tells
// boxes with the same label apart.
bool check_box(look::Area& ui, look::EmojiPictures& emoji, std::string_view label, std::string_view id, bool value,
               std::string_view hover, bool& changed) {
  bool v = value;
  const look::ShownText cut(label);
  const std::string_view shown = cut.view();
  // The id scope makes each "##box" distinct, so several boxes can share one window.
  ImGui::PushID(id.data(), id.data() + id.size());
  changed = ImGui::Checkbox("##box", &v);
  ImGui::PopID();
  // Read after PopID, the last item is still the checkbox, so this is the box's own id and hover.
  const ImGuiID box_id = ImGui::GetItemID();
  bool hovered = ImGui::IsItemHovered();
  Rect r{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  // The toolkit would end a label at its first "##": the words are drawn
  // beside the box here, and a click on them ticks it as the box's own would.
  ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
  // Moving down by the frame padding lines the words up with the text inside the box's frame.
  ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y + ImGui::GetStyle().FramePadding.y});
  ImGui::PushID(id.data(), id.data() + id.size());
  name_label(ui, emoji, shown, ImGui::GetFontSize(), palette::kParchment, ui.available_width());
  ImGui::PopID();
  // A left click on the name flips v and reports a change, the same as a click on the box.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
    v = !v;
    changed = true;
  }
  hovered = hovered || ImGui::IsItemHovered();
  // The recorded rect joins the box and the name, so the widget record covers both.
  r.max = ImVec2(std::max(r.max.x, ImGui::GetItemRectMax().x), std::max(r.max.y, ImGui::GetItemRectMax().y));
  ui.ctx().record_widget({box_id, look::WidgetRole::Button, std::string(shown), r, true, v, hovered, changed, 0});
  if (hovered && !hover.empty()) ImGui::SetTooltip("%.*s", int(hover.size()), hover.data());
  // Returns the new value; changed is true only for a click this frame.
  return v;
}

using basics::char_count;

}  // namespace

ChatView choose_chat_view(const SocialState& s) {
  ChatView view;
  bool room = false;
  // The room counts only while rooms_sender is set and room_view is World or LFG. A room missing
  // from channel_list counts as shown.
  if (s.rooms_sender && (s.room_view == kWorldRoom || s.room_view == kLfgRoom)) {
    const ChannelKey key = s.room_view == kWorldRoom ? ChannelKey::world() : ChannelKey::lfg();
    auto it = std::find_if(s.channel_list.begin(), s.channel_list.end(), [&](const ChannelInfo& c) { return c.key == key; });
    if (it == s.channel_list.end() || it->show_button) {
      view.kind = ChatView::Room;
      view.room = s.room_view;
      room = true;
    }
  }
  // Without a room, the last chat tab wins, and with no tabs it is Recent chats.
  if (!room) {
    if (!s.chat_tabs.empty()) {
      view.kind = ChatView::Conversation;
      view.code = s.chat_tabs.back().code;
    } else {
      view.kind = ChatView::RecentChats;
    }
  }
  // A chosen channel overrides whatever was picked above.
  if (s.chosen_channel) {
    view.kind = ChatView::Channel;
    view.channel = *s.chosen_channel;
  }
  return view;
}

bool channel_editor_valid(std::string_view name, std::string_view picture) {
  const std::string_view t = basics::trim_unicode_space(name);
  // A name that trims to empty, such as one made only of spaces, is refused, and so is one over 32
  // characters.
  if (t.empty() || char_count(t) > kChannelNameLimit) return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(t.data());
  const auto n = static_cast<int32_t>(t.size());
  int32_t i = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    // Refuses C0 controls up to 0x1F, DEL and the C1 controls from 0x7F to 0x9F, and < > ^ |, so
    // "Raid <1>" fails at the '<'.
    if ((c >= 0 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) || c == '<' || c == '>' || c == '^' || c == '|')
      return false;
  }
  // The picture must equal one of kChannelPictures exactly.
  return std::find(std::begin(kChannelPictures), std::end(kChannelPictures), picture) != std::end(kChannelPictures);
}

std::vector<ChannelRequest> channel_editor_requests(const SocialState& s) {
  std::vector<ChannelRequest> out;
  const std::string name(basics::trim_unicode_space(s.channel_editor_name));
  // A new channel goes as one CreateChannel that carries the invitees. An edit sends EditChannel
  // and then one InviteToChannel per invitee, so an edit with two ticked friends gives three
  // requests in that order. The name is trimmed in both cases.
  if (!s.channel_editor_target) {
    out.push_back(CreateChannel{name, s.channel_editor_picture, s.channel_editor_invitees});
  } else {
    out.push_back(EditChannel{*s.channel_editor_target, name, s.channel_editor_picture});
    for (const auto& code : s.channel_editor_invitees) out.push_back(InviteToChannel{*s.channel_editor_target, code});
  }
  return out;
}

void tick_invitee(std::vector<std::string>& invitees, const std::string& code, bool ticked) {
  // Unticking erases every copy. Ticking appends without checking for a copy, and a tick past 63
  // invitees is dropped without notice.
  if (!ticked) {
    std::erase(invitees, code);
  } else if (invitees.size() < kMostInvitees) {
    invitees.push_back(code);
  }
}

std::vector<ConversationEntry> conversation_entries(const SocialState& s) {
  std::vector<ConversationEntry> out;
  for (const auto& tab : s.chat_tabs) {
    std::string text = net_client::friend_name_or_code(s.net.model, tab.code);
    // A positive unread count is appended, so a friend Rook with 3 unread reads "Rook (3)"; a zero
    // count or no entry adds nothing.
    if (auto it = s.net.model.unread.find(tab.code); it != s.net.model.unread.end() && it->second > 0)
      text += fmt::format(" ({})", it->second);
    out.push_back({tab.code, std::move(text)});
  }
  return out;
}

StripChoice channel_views_strip(look::Area& ui, const look::LookKit& kit, SocialState& s, look::EmojiPictures& emoji,
                                const ChatView& view, const std::vector<ConversationEntry>& conversations,
                                float right) {
  look::UiContext& ctx = ui.ctx();
  StripChoice choice;
  // A name from outside never makes a button wider than the strip.
  const float name_most = right - ImGui::GetCursorScreenPos().x - icon_button_width(0.0f, true) - 5;
  WrapRow row(right, 4);
  // The text button has no icon, so its width is the text plus 2 * 8 padding and 7.
  row.before(text_width(ctx, "+ Channels", 12) + 2 * 8 + 7);
  {
    const auto r = look::text_button(ui, kit, "+ Channels");
    shell::hover_text(r, "Create or manage chat channels and invitations.");
    if (r.clicked) {
      s.channel_status_text.clear();
      s.channels_window_open = true;
    }
  }
  for (const auto& c : s.channel_list) {
    // Only private channels that have their button on and have been joined, not just invited to,
    // get a button.
    if (c.key.kind != ChannelKey::Kind::Private || !c.show_button || c.invited) continue;
    const auto name = emoji_button_label(ctx, emoji, c.name, 12, name_most);
    row.before(icon_button_width(name.size.x, true));
    const bool selected = view.kind == ChatView::Channel && view.channel == c.key;
    // The "##channel-id" suffix keeps two channels with the same name apart.
    const auto r = name_button(ui, kit, name, fmt::format("{}##channel-{}", c.name, c.key.id),
                               emoji_icon_for_text(emoji, ctx, c.picture), selected);
    // Only the first click this frame, among channels, rooms and conversations, is returned.
    if (r.clicked && !choice.channel && !choice.room && !choice.conversation) choice.channel = c.key;
  }
  if (s.rooms_sender) {
    struct Room {
      RoomKind kind;
      ChannelKey key;
      std::string_view label, icon, hover;
    };
    const Room rooms[] = {{kWorldRoom, ChannelKey::world(), "World", "1f30d", "World: everyone on Brusk Net."},
                          {kLfgRoom, ChannelKey::lfg(), "LFG", "1f465", "LFG: find players for a run."}};
    for (const auto& room : rooms) {
      // A room is hidden only when it is listed with its button off.
      const bool hidden = std::any_of(s.channel_list.begin(), s.channel_list.end(),
                                      [&](const ChannelInfo& c) { return c.key == room.key && !c.show_button; });
      if (hidden) continue;
      row.before(icon_button_width(ctx, room.label, true));
      const bool selected = view.kind == ChatView::Room && view.room == room.kind;
      const auto r = icon_button(ui, kit, room.label, emoji_icon(emoji, ctx, room.icon), selected);
      shell::hover_text(r, room.hover);
      if (r.clicked && !choice.channel && !choice.room && !choice.conversation) choice.room = room.kind;
    }
  }
  for (const auto& entry : conversations) {
    const auto name = emoji_button_label(ctx, emoji, entry.text, 12, name_most);
    row.before(icon_button_width(name.size.x, true));
    const bool selected = view.kind == ChatView::Conversation && view.code == entry.code;
    const auto r = name_button(ui, kit, name, fmt::format("{}##conversation-{}", entry.text, entry.code),
                               emoji_icon(emoji, ctx, "1f4ac"), selected);
    shell::hover_text(r, "Switch between available chat views.");
    if (r.clicked && !choice.channel && !choice.room && !choice.conversation) choice.conversation = entry.code;
  }
  return choice;
}

namespace {

std::vector<ChannelRequest> channel_row(look::Area& ui, SocialState& s, const ChannelInfo& c, const look::LookKit& kit,
                                        look::EmojiPictures& emoji) {
  look::UiContext& ctx = ui.ctx();
  std::vector<ChannelRequest> out;
  // The suffix, made from kind and id, keeps each button in this row distinct from the buttons of
  // other rows.
  const std::string suffix = fmt::format("##{}-{}", static_cast<int>(c.key.kind), c.key.id);
  (void)look::flat_button(ui, c.name + suffix, emoji_button_label(ctx, emoji, c.name, 12),
                          emoji_icon_for_text(emoji, ctx, c.picture), FontId::proportional(12));
  // An invited channel offers only Accept and Decline, and each sends one AnswerChannelInvite.
  if (c.invited) {
    ImGui::SameLine();
    if (look::text_button(ui, kit, "Accept" + suffix).clicked) out.push_back(AnswerChannelInvite{c.key, true});
    ImGui::SameLine();
    if (look::text_button(ui, kit, "Decline" + suffix).clicked) out.push_back(AnswerChannelInvite{c.key, false});
    return out;
  }
  ImGui::SameLine();
  bool changed = false;
  // The check box only sends ShowChannelButton; c.show_button keeps its value until the service
  // sends a new list.
  const bool shown = check_box(ui, emoji, "Show button", "show" + suffix, c.show_button, {}, changed);
  if (changed) out.push_back(ShowChannelButton{c.key, shown});
  if (c.owner) {
    ImGui::SameLine();
    // Manage loads the channel into the editor and clears any invitees ticked for another channel.
    if (look::text_button(ui, kit, "Manage" + suffix).clicked) {
      s.channel_editor_target = c.key;
      s.channel_editor_name = c.name;
      s.channel_editor_picture = c.picture;
      s.channel_editor_invitees.clear();
    }
    // For private channels, the owner's Delete and a member's Leave both send LeaveChannel.
    if (c.key.kind == ChannelKey::Kind::Private) {
      ImGui::SameLine();
      if (look::text_button(ui, kit, "Delete channel" + suffix).clicked) out.push_back(LeaveChannel{c.key});
    }
  } else if (c.key.kind == ChannelKey::Kind::Private) {
    ImGui::SameLine();
    if (look::text_button(ui, kit, "Leave" + suffix).clicked) out.push_back(LeaveChannel{c.key});
  }
  return out;
}

void channel_editor_header(look::Area& ui, SocialState& s, const look::LookKit& kit) {
  if (!s.channel_editor_target) {
    shell::label(ui, "Create channel", FontId::proportional(14), palette::kGold);
    return;
  }
  shell::label(ui, "Manage channel", FontId::proportional(14), palette::kGold);
  ImGui::SameLine();
  // New channel returns the editor to create mode by clearing target, name and invitees; the
  // chosen picture is kept.
  if (look::text_button(ui, kit, "New channel").clicked) {
    s.channel_editor_target.reset();
    s.channel_editor_name.clear();
    s.channel_editor_invitees.clear();
  }
}

void channel_picture_choice(look::Area& ui, SocialState& s, const look::LookKit& kit, look::EmojiPictures& emoji) {
  look::UiContext& ctx = ui.ctx();
  for (std::size_t i = 0; i < std::size(kChannelPictures); ++i) {
    if (i > 0) ImGui::SameLine(0, 4);
    const std::string_view picture = kChannelPictures[i];
    const bool selected = s.channel_editor_picture == picture;
    const look::Texture icon = emoji_icon_for_text(emoji, ctx, picture);
    look::Response r;
    // With a texture, the button's label is hidden, so the widget record names it "Channel picture
    // N". Without one, the button shows its number, for example "1##channel-picture-1" for the
    // first.
    if (icon) {
      r = icon_button(ui, kit, fmt::format("##channel-picture-{}", i + 1), icon, selected);
      ctx.record_widget({r.id, look::WidgetRole::Button, fmt::format("Channel picture {}", i + 1), r.rect, true,
                         selected, r.hovered, r.clicked, 0});
    } else {
      r = look::kit_button(ui, kit, fmt::format("{}##channel-picture-{}", i + 1, i + 1), {}, 16,
                           FontId::proportional(13), 32, 12, 7, selected, false, true);
    }
    shell::hover_text(r, "The channel's picture, shown on its chat button.");
    // A click copies the picture string into the editor state.
    if (r.clicked) s.channel_editor_picture = std::string(picture);
  }
}

}  // namespace

std::vector<ChannelRequest> chat_channels_body(look::Area& ui, SocialState& s, const std::vector<FriendEntry>& friends,
                                               const look::LookKit& kit, look::EmojiPictures& emoji) {
  std::vector<ChannelRequest> out;
  if (!s.channel_status_text.empty())
    shell::wrapped_label(ui, s.channel_status_text, FontId::proportional(12), palette::kParchment);
  for (const auto& c : s.channel_list)
    for (auto& r : channel_row(ui, s, c, kit, emoji)) out.push_back(std::move(r));
  // While a channel is being edited, each of its members is listed by friend name when the code
  // matches a friend, and by the code otherwise.
  if (s.channel_editor_target) {
    auto it = std::find_if(s.channel_list.begin(), s.channel_list.end(),
                           [&](const ChannelInfo& c) { return c.key == *s.channel_editor_target; });
    if (it != s.channel_list.end()) {
      for (const auto& code : it->members) {
        auto f = std::find_if(friends.begin(), friends.end(), [&](const FriendEntry& e) { return e.code == code; });
        name_label(ui, emoji, f != friends.end() ? f->name : code, 12, palette::kMuted, ui.available_width());
      }
    }
  }
  ImGui::Dummy({0, 3});
  ImGui::Separator();
  ImGui::Dummy({0, 3});
  channel_editor_header(ui, s, kit);
  // The name field holds at most 32 characters, and shows no more.
  look::framed_text_edit(kit, ui, s.channel_editor_name, "Channel name", 260, nullptr, kChannelNameLimit);
  channel_picture_choice(ui, s, kit, emoji);
  for (const auto& f : friends) {
    // A friend is ticked when their code is among the invitees.
    const bool ticked = std::find(s.channel_editor_invitees.begin(), s.channel_editor_invitees.end(), f.code) !=
                        s.channel_editor_invitees.end();
    bool changed = false;
    const bool now = check_box(ui, emoji, f.name, "invite-" + f.code, ticked, "Invite this contact", changed);
    if (changed) tick_invitee(s.channel_editor_invitees, f.code, now);
  }
  // The button is disabled while the editor is invalid, and the click is checked against valid as
  // well. After a submit the status text is cleared, but the editor fields are kept.
  const bool valid = channel_editor_valid(s.channel_editor_name, s.channel_editor_picture);
  const bool enabled_before = ui.enabled();
  ui.set_enabled(valid);
  const auto submit = look::text_button(ui, kit, s.channel_editor_target ? "Save and invite" : "Create and invite");
  ui.set_enabled(enabled_before);
  if (submit.clicked && valid) {
    for (auto& r : channel_editor_requests(s)) out.push_back(std::move(r));
    s.channel_status_text.clear();
  }
  return out;
}

std::optional<std::string> recent_chat_rows(look::Area& ui, const std::vector<RecentChatEntry>& entries,
                                            const std::map<std::string, std::uint64_t>& unread,
                                            look::EmojiPictures& emoji) {
  std::optional<std::string> chosen;
  for (const auto& e : entries) {
    // Each row takes the full available width (at least 1 px) and 36 px of height, with its id
    // hashed from the friend code.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float w = std::max(ui.available_width(), 1.0f);
    const ImGuiID id = ImGui::GetID(e.code.c_str());
    const look::Response r = ui.allocate({w, 36}, look::Sense::Click, id);
    ui.ctx().record_widget({id, look::WidgetRole::Button, e.preview, r.rect, true, false, r.hovered, r.clicked, 0});
    if (r.visible) {
      look::Painter painter = ui.painter();
      if (r.hovered) painter.rect_filled(r.rect, 0, look::Color32::rgb(36, 26, 14));
      auto it = unread.find(e.code);
      // A conversation with unread lines is drawn in gold.
      const bool fresh = it != unread.end() && it->second > 0;
      // One line: the name and the writer each give way to the words, which
      // take what is left, cut with "…".
      const float left = at.x + 6, right = at.x + w - 6;
      // 0.4 and 0.25 are passed as the shares for the name and the writer.
      const PiecesLabel label =
          pieces_within(ui.ctx(), {{e.name, 0.4f}, {": "}, {e.writer, 0.25f}, {": "}, {e.text}}, 14,
                        fresh ? palette::kGold : palette::kParchment, std::max(right - left, 0.0f));
      look::Painter clipped = painter.with_clip_rect(Rect{{at.x + 4, at.y}, {at.x + w - 4, at.y + 36}});
      // Clipped 4 px inside the row and centred vertically, so an 18 px label starts (36 - 18) / 2
      // = 9 px below the row's top.
      label.paint(clipped, emoji, {left, at.y + (36 - label.size.y) / 2});
    }
    shell::hover_text(r, "Open this chat.");
    // Only the first row clicked is returned.
    if (r.clicked && !chosen) chosen = e.code;
  }
  return chosen;
}

}  // namespace brusk::app::social
