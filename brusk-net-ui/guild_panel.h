#pragma once
// The guild panel: the rules page with the Guild records card, the Guild
// Vault, the looking-for-group board with its post editor, the events page
// with its editor and the Hero moments page, drawn as cards stacked top to
// bottom. Every click leaves as a social action appended to `actions`.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "brusk-net-ui/guild_pages.h"
#include "look/kit.h"
#include "look/ui.h"
#include "look/widgets.h"

namespace brusk::net_ui {

// How the pages draw a player's name: on one line, cut with "…" where it is
// wider than `width`, its emoji drawn as pictures. The window hands in the
// one every social place uses; without it a name is drawn in the text font,
// on one line and cut the same way.
using NameLabel = std::function<look::DrawnLabel(std::string_view name, float size, float width)>;

struct GuildPanelInputs {
  const look::LookKit& kit;
  const TalkState& talk;
  const GroupPages& pages;
  std::string_view own_code;  // the player's friend code
  std::uint64_t now = 0;      // Unix seconds
  std::int64_t offset = 0;    // the local clock's offset at `now`
  NameLabel name_label{};
};

void guild_panel(look::Area& ui, GuildPage page, const GuildPanelInputs& in, PageDrafts& drafts,
                 std::vector<SocialAction>& actions);

// The kit's button with the action's label; a click appends its action.
void button_with_tip(look::Area& ui, const look::LookKit& kit, const ActionButton& button,
                     std::vector<SocialAction>& actions, std::string_view telling_name = {});

// The text styles of the guild pages.
look::Color32 colour_of(Rgb8 c);

}  // namespace brusk::net_ui
