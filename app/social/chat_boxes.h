#pragma once
// Whisper conversations as small chat boxes docked along the bottom of the
// area the shell gives them on pages other than Home, newest at the right.
// The same tabs feed the chat window's conversation view.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/social/social_state.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {
class AppState;
}

namespace brusk::app::social {

// The boxes that fit into `area`, newest first: (tab index, rectangle).
std::vector<std::pair<std::size_t, look::Rect>> chat_frame_layout(const std::vector<ChatTab>& tabs, look::Rect area);

// Opens the conversation with a friend, or brings its tab forward and
// unfolds it; the chat window leaves any room or channel for it.
void open_chat_tab(SocialState& social, std::string_view code);

// The end of a frame for the tabs: sends the whisper (clearing the social
// error once it is on its way), removes the tab at `index` when `close`, and
// clears the unread counts of the unfolded tabs.
struct Whisper {
  std::string code;
  std::string text;
};
void close_chat_tab(SocialState& social, bool close, std::size_t index, std::optional<Whisper> whisper);

// What a box did this frame.
struct BoxResult {
  bool close = false;
  std::optional<std::string> line;
};
// The header's buttons, right to left: "x" (close) and, with `show_fold`,
// "_" (fold or open).
void chat_box_buttons(look::Area& ui, const look::LookKit& kit, BoxResult& result, bool show_fold, bool& folded,
                      std::string_view code, float right, float centre_y);

// Draws every box that fits and applies what they did.
void chat_composer(AppState& app, look::Area& ui, look::Rect area);

}  // namespace brusk::app::social
