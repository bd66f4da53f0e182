#pragma once
// The account icons the player may wear: their pictures (the class icon
// atlas's cells and the seven boss faces), their names, and the row of
// choices that the icon chooser and the profile editor show.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "account/unlocks.h"
#include "brusk-pass/icon.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {

using IconChoice = std::pair<pass::AccountIcon, look::Texture>;

// The class icons cut from the embedded atlas, then the unlockable icons in
// the collection's order, each as the texture "account-icon-" and the icon's
// text; a picture that does not decode leaves its icon out.
std::vector<IconChoice> load_account_icons(look::UiContext& ctx);

// A class by its name, an unlockable icon by its collection name (its id
// when the collection has no icon row for it).
std::string account_icon_name(const pass::AccountIcon& icon);

// Class icons always; an unlockable icon only when "icon:" and its id is in
// `unlocked`. At most one click comes back per frame.
std::optional<pass::AccountIcon> icon_choice_row(const std::vector<IconChoice>& choices, look::Area& ui,
                                                 const look::LookKit& kit, const std::optional<pass::AccountIcon>& current,
                                                 const std::set<std::string>& unlocked);

// The account's unlocks file and its keys, for the "game-icon" sync and the
// sign-in form.
account::UnlocksFiles collection_unlocks_files();

}  // namespace brusk::app
