#pragma once
// The compact friends panel of the Brusk Net column: the social status, the
// Friends picture and title, a search field, the last social error and
// status sentence, the friend requests and the friends by group, and at its
// foot the player's friend code with Copy, the add-friend box, Add a friend
// and Open Brusk Net. Each friend is a plate with presence, picture, name,
// presence word or unread count and a favourite star; right-click opens the
// friend menu.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/social/social_state.h"
#include "brusk-pass/icon.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {
class AppState;
}

namespace brusk::app::social {

// The panel for one frame, into the area's remaining region.
void friends_panel(AppState& app, look::Area& ui, const look::LookKit& kit);

// ---- rules, without drawing

// Submitting the add-friend box: the code trimmed and upper-cased; an empty
// code does nothing. Sends friend action 0 and clears the error.
bool submit_friend_code(SocialState& social, FriendsPanelState& panel);
// Makes or unmakes a favourite at once and tells the service (4 or 5).
void toggle_favourite(SocialState& social, const std::string& code, bool favourite);
// The short presence word ("Launcher", "Wave 12", "Away", ...), empty for none.
std::string presence_word(const net_client::SocialModel& model, const protocol::FriendEntry& entry);
// The first two letters or digits of the name, upper-cased; for a name with
// none, its first two emoji (their characters), which the row draws as
// pictures.
std::string friend_initials(std::string_view name);
// The picture a friend shows: the class while in the game with a class that
// has a picture, else the look's icon; none without one.
std::optional<pass::AccountIcon> friend_icon(const net_client::SocialModel& model, const protocol::FriendEntry& entry);

// The panel's sections in order, as the list shows them.
struct FriendSection {
  std::string heading;  // "FAVORITES — 2", "IN A BRUSK — 1", ...
  std::vector<std::pair<std::uint8_t, const protocol::FriendEntry*>> friends;
};
std::vector<FriendSection> friend_sections(const net_client::SocialModel& model, std::string_view search);

}  // namespace brusk::app::social
