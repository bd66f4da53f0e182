#pragma once
// Whether a shaped player name may be used. The blocked-name list belongs to
// the social side; until the app hands its check in, every name is allowed.
#include <functional>
#include <string_view>

namespace brusk::gatehouse {

using PlayerNameCheck = std::function<bool(std::string_view trimmed_name)>;

// Sets the check the form and its workers use (any thread may ask it).
void set_player_name_check(PlayerNameCheck check);
bool check_player_name(std::string_view trimmed_name);

}  // namespace brusk::gatehouse
