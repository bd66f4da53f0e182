#pragma once
// Whether a shaped player name may be used: the chat guard's blocked-names
// list, unless a test hands in a check of its own.
#include <functional>
#include <string_view>

namespace brusk::gatehouse {

using PlayerNameCheck = std::function<bool(std::string_view trimmed_name)>;

// Sets the check the form and its workers use (any thread may ask it); an
// empty one goes back to the blocked-names list.
void set_player_name_check(PlayerNameCheck check);
bool check_player_name(std::string_view trimmed_name);

}  // namespace brusk::gatehouse
