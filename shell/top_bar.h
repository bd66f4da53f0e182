#pragma once
// The launcher's top strip: logo, the seven tabs (folding to pictures, then
// into a "More pages" list), the theme button, and from the right end the
// caption buttons, the account area, the clock and the music button; with
// the account menu, the notices panel and the More pages list under it.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "look/kit.h"
#include "look/ui.h"
#include "shell/host.h"

namespace brusk::shell {

struct ShellState;

// The tab titles in Page order.
inline constexpr std::array<std::string_view, kPageCount> kTabTitles = {
    "Home", "Patch Notes", "How to Play", "Mini-games", "Trading Post", "Meet the classes", "Meet Zarnet"};

// A notice kind's name, its hover text.
std::string_view notice_kind_name(std::uint8_t kind);

void top_bar(ShellState& state, look::Area& ui, look::Rect bar, ShellHost& host);

// The drop-down bodies. The account menu reports through the two flags.
void account_menu(look::Area& ui, ShellHost& host, std::size_t notice_count, const look::LookKit& kit,
                  bool& close_menu, bool& open_notices);
void notices_panel(look::Area& ui, const std::vector<TopBarNotice>& notices);
void more_pages_list(look::Area& ui, int visible_count, const std::array<look::Texture, kPageCount>& pictures,
                     Page current, const look::LookKit& kit, std::optional<Page>& chosen);

// The account menu's first entry: "Notices (n)" with a count, else "Notices".
std::string notices_entry_label(std::size_t count);

}  // namespace brusk::shell
