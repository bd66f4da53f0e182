#pragma once
// The How to Play page: its state (the catalog, where its pictures come from,
// the picture cache and the open page), the loading of the game's catalog or
// the built-in one, the text markup, and the pieces the page is drawn from.
// All sizes are fixed; the page reads no layout sheet.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brusk-ui-catalogs/how_to_play.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::shell {

namespace htp = ui_catalogs;

// A picture's place in the cache, looked up without copying the folder.
struct HowToPictureKey {
  const std::optional<std::filesystem::path>& folder;
  std::string_view path;
};
struct HowToPictureOrder {
  using is_transparent = void;
  using Key = std::pair<std::optional<std::filesystem::path>, std::string>;
  static bool less(const std::optional<std::filesystem::path>& fa, std::string_view pa,
                   const std::optional<std::filesystem::path>& fb, std::string_view pb) {
    if (fa != fb) return fa < fb;
    return pa < pb;
  }
  bool operator()(const Key& a, const Key& b) const { return less(a.first, a.second, b.first, b.second); }
  bool operator()(const Key& a, const HowToPictureKey& b) const { return less(a.first, a.second, b.folder, b.path); }
  bool operator()(const HowToPictureKey& a, const Key& b) const { return less(a.folder, a.path, b.first, b.second); }
};

struct HowToPageState {
  htp::HowToPlay catalog;
  std::optional<std::filesystem::path> catalog_folder;
  // By (catalog folder, picture path as written): the texture, or none for a
  // picture that did not load (not tried again until the next load).
  std::map<std::pair<std::optional<std::filesystem::path>, std::string>, look::Texture, HowToPictureOrder> picture_cache;
  std::size_t selected_page = 0;  // over all pages of all groups, in order
  bool page_changed = false;      // set by the page list and Next / Previous
};

// The game's catalog when the game folder's add-on folders carry one that
// reads and has a page, else the built-in one. Empties the picture cache and
// keeps the open page inside the new catalog.
void load_how_to_play(HowToPageState& state, const std::optional<std::filesystem::path>& game_folder);

// Picture names for a catalog path: "BruskMenu\" and the path with "\"
// between its parts; the same ending in ".png" (none without a "."); and the
// texture's name.
std::string how_to_picture_name(std::string_view path);
std::optional<std::string> how_to_fallback_name(std::string_view path);
std::string how_to_texture_name(std::string_view path);

// The texture of a catalog picture path, read and decoded once per load.
look::Texture how_to_picture(HowToPageState& state, look::UiContext& ctx, std::string_view path);
// Hands back the pictures while the page is not shown; they are read again
// when it is. Pictures that did not load stay remembered as none.
void release_how_to_pictures(HowToPageState& state);

// ---------------------------------------------------------------- markup

enum class RunKind : std::uint8_t { Plain, Gold, Key };
struct StyledRun {
  std::string text;
  RunKind kind = RunKind::Plain;
  bool operator==(const StyledRun&) const = default;
};
struct StyledText {
  std::vector<StyledRun> runs;
  bool warning = false;  // the text began with "! "
  look::FontId font;
};

// "**" flips gold; "[...]" (while not gold, with a later "]") is a key; a
// leading "! " makes a warning. Never fails: unbalanced marks read as text.
// The text is cut first as look::ShownText cuts it.
StyledText how_to_markup_job(std::string_view text, look::FontId font);

// A label of styled runs wrapping at `width`: plain text parchment (red in a
// warning), gold text gold, keys gold on a dark ground.
look::Response styled_label(look::Area& ui, const StyledText& text, float width);

// ---------------------------------------------------------------- layout

// The rows sections are drawn in: one section across the full width, or two
// side by side; a divider goes above a wide section without pictures that
// is not on the first row.
struct SectionRow {
  std::size_t first = 0;
  std::size_t count = 1;
  bool divider = false;
  bool operator==(const SectionRow&) const = default;
};
std::vector<SectionRow> how_to_section_rows(const std::vector<htp::HowToSection>& sections);

// The text column's width beside a picture or prompt (at least 160), or the
// whole width without one.
float how_to_title_column_width(float available, bool has_picture_or_prompt);

// A key caption's pieces: split at spaces, empties skipped; "-" shows as an
// en dash, every other piece as a key cap.
std::vector<std::string> how_to_key_pieces(std::string_view caption);

// A picture of w x h scaled up or down to fit a box, keeping its proportions.
ImVec2 fit_in_box(ImVec2 picture, float box_w, float box_h);

// ---------------------------------------------------------------- drawing

// One page list entry per page, with its group.
struct HowToListGroup {
  std::string name;
  std::vector<std::pair<std::string, std::string>> pages;  // tab, icon
};
std::vector<HowToListGroup> how_to_list_groups(const htp::HowToPlay& catalog);

void draw_how_to_page_list(look::Area& ui, const std::vector<HowToListGroup>& groups, HowToPageState& state,
                           const look::LookKit& kit);
void how_to_play_page(HowToPageState& state, const look::LookKit& kit, std::string_view group_name,
                      const htp::HowToPage& page, look::Area& ui);
void how_to_footer_label(look::Area& ui, std::string_view footer);

}  // namespace brusk::shell
