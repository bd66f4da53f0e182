#pragma once
// The Brusk Net window's profile page: the own profile or another player's,
// its header (kalum banner, portrait, name, title, facts, buttons, status
// lines), its blocks in a scrolling area, and on the own page the profile
// editor in their place. It sends nothing: it returns the actions its
// buttons and the editor asked for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/icon_choice.h"
#include "brusk-net-ui/profile_blocks.h"
#include "brusk-net-ui/profile_body.h"
#include "brusk-protocol/server_message.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {

// What the page reads of the social state.
struct ProfileSources {
  const protocol::OwnProfileReply* own = nullptr;  // none before the first own reply
  std::function<const protocol::ProfileCard*(std::string_view code)> cached;
  std::uint8_t error = 255;  // 0 to 5, else none
  bool connected = false;
  bool editor_open = false;
};

// The editor's working copy, kept by the app between frames.
struct EditorDraft {
  net_ui::ProfileLook look;
  net_ui::VisibilityBytes visibility{};
  bool saved = false;  // Save was pressed: kept until the service answers
};

struct ProfilePageState {
  std::optional<EditorDraft> draft;
  std::map<std::string, float> scroll;  // by target
  net_ui::ProfilePictures pictures;
};

// Where the page's header puts its pictures, texts and buttons.
struct ProfileHeaderLayout {
  look::Rect banner, portrait;
  std::vector<net_ui::PlacedText> name;  // its shadow, then the name itself
  std::optional<look::Rect> title_plate;
  net_ui::PlacedText title;
  struct Fact {
    std::optional<ImVec2> dot;
    float dot_radius = 0;
    net_ui::PlacedText text;  // the fact, or as much of it as fits and "…"
    look::Rect shown;  // what of the fact the row has room for: its clip and its hover area
    bool cut = false;  // the row's end cuts it
    std::string hover;  // its hover text: a cut fact's says the whole fact
  };
  std::vector<Fact> facts;
  struct Button {
    look::Rect face;
    net_ui::PlacedText label;
    std::size_t button = 0;  // in the model's buttons
  };
  std::vector<Button> buttons;
  std::vector<net_ui::PlacedText> nameplate_label, error;
  float bottom = 0;  // where the block area starts
};

// The whole page laid out: the header, and the blocks and the notice as
// they stand before the page is scrolled.
struct ProfilePageLayout {
  net_ui::ProfileScale scale;
  ProfileHeaderLayout header;
  look::Rect area;                                 // the scrolling block area
  std::vector<net_ui::ProfileBlockLayout> blocks;  // parallel to the model's blocks
  std::vector<net_ui::PlacedText> notice;
  float content_height = 0;
};

ProfilePageLayout lay_out_profile_page(const look::UiContext& ctx, const net_ui::ProfileModel& model, look::Rect page,
                                       std::string_view error);

std::vector<net_ui::ProfileAction> profile_page(look::Area& ui, look::Rect page, const look::LookKit& kit,
                                                const std::vector<IconChoice>& icons, const ProfileSources& sources,
                                                const std::optional<std::string>& target, ProfilePageState& state);

// The editor's content; appends CloseEditor, SaveLook and SaveVisibility and
// sets `done` on Save or Cancel.
void profile_editor(look::Area& ui, const look::LookKit& kit, const protocol::OwnProfileReply& own,
                    EditorDraft& draft, const std::vector<IconChoice>& icons, bool connected,
                    std::vector<net_ui::ProfileAction>& actions, bool& done);

// Moves a block one place earlier or later; the order is stored in full.
void move_profile_block(net_ui::ProfileLook& look, std::uint8_t kind, bool up);
// Shows or hides a block kind (hidden: removed; shown: appended).
void toggle_profile_block(net_ui::ProfileLook& look, std::uint8_t kind);

}  // namespace brusk::app
