#pragma once
// The chat window of the Home page: a bar strip with the chat settings
// button (and Close in a conversation), a strip of view buttons, the feed
// well with the current view's lines, and the message row; over it the chat
// settings pop-up and the emoji picker; the "Chat channels" window it opens
// is drawn later in the frame.
#include <optional>
#include <string>

#include "app/social/channels.h"
#include "app/social/chat_boxes.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {
class AppState;
}

namespace brusk::app::social {

// Draws the window into `rect` for one frame and applies what the player did.
void chat_window(AppState& app, look::Area& ui, look::Rect rect, const look::LookKit& kit);

// The "Chat channels" window while it is open and the chat window was drawn
// this frame: kept inside `page`, and drawn after the windows that stand over
// the page (the music player's) so none of them covers it.
void chat_channels_window(AppState& app, look::Area& ui, look::Rect page);

// Appends a picked emoji to the view's draft when it stays within the
// draft's limit (240 characters in a room, 512 bytes elsewhere); false when
// it was dropped.
bool insert_emoji(std::string& draft, std::string_view emoji_text, bool room);
// The same into the draft of the view the player is looking at: its room,
// its channel, or the conversation with its code (wherever that tab stands
// among the tabs). False when it was dropped.
bool insert_picked_emoji(SocialState& social, const ChatView& view, std::string_view emoji_text);

// The feed background's colour for a strength: (16, 15, 14) at `opacity`,
// premultiplied.
look::Color32 feed_background(float opacity);

}  // namespace brusk::app::social
