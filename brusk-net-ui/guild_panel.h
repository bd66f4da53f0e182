#pragma once
// The guild panel: the rules page with the Guild records card, the Guild
// Vault, the looking-for-group board with its post editor, the events page
// with its editor and the Hero moments page, drawn as cards stacked top to
// bottom. Every click leaves as a social action appended to `actions`.
#include <cstdint>
#include <string_view>
#include <vector>

#include "brusk-net-ui/guild_pages.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::net_ui {

struct GuildPanelInputs {
  const look::LookKit& kit;
  const TalkState& talk;
  const GroupPages& pages;
  std::string_view own_code;  // the player's friend code
  std::uint64_t now = 0;      // Unix seconds
  std::int64_t offset = 0;    // the local clock's offset at `now`
};

void guild_panel(look::Area& ui, GuildPage page, const GuildPanelInputs& in, PageDrafts& drafts,
                 std::vector<SocialAction>& actions);

// The kit's button with the action's label; a click appends its action.
void button_with_tip(look::Area& ui, const look::LookKit& kit, const ActionButton& button,
                     std::vector<SocialAction>& actions, std::string_view telling_name = {});

// The text styles of the guild pages.
look::Color32 colour_of(Rgb8 c);

}  // namespace brusk::net_ui
