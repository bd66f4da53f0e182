#pragma once
// Meet the classes: the torch-lit wall of five class cards and one opened
// class with its abilities, ability clip, starting attack and talent trees.
// The page keeps everything it needs from frame to frame in `ClassesPage`,
// which the shell holds for the window's life; the drawing functions below
// are called by the page router. The small pure pieces the page is built
// from are declared here too, so they can be checked on their own.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "brusk-class-window/card_layout.h"
#include "brusk-class-window/catalog.h"
#include "brusk-class-window/layout.h"
#include "look/frames.h"
#include "look/kit.h"
#include "look/ui.h"
#include "look/video.h"
#include "shell/host.h"

namespace brusk::shell {

using look::Rect;

// A picture tried at most once: nothing (not tried), or a texture that is
// null when the picture did not decode.
using PictureSlot = std::optional<look::Texture>;

// A class's seven textures; not tried is a state of its own.
struct ClassTextures {
  bool tried = false;
  look::Texture frame, background, still, banner, icon, icon_outline, emblem;
};

// The tooltips' small pictures by name, shared by every tooltip.
using TipIcons = std::map<std::string, look::Texture, std::less<>>;

struct ClassesPage {
  std::optional<std::size_t> open_class;
  std::optional<std::size_t> clip_ability;  // the ability the ability clip was made for
  std::optional<double> dragged_position;
  std::optional<std::size_t> hovered_ability;
  std::optional<look::LivingPanel> hero_panel;
  std::size_t hero_class = 0;
  double hero_started = 0;
  bool hero_variant = false;
  bool hero_second_half = false;
  std::array<std::optional<look::LivingPanel>, 5> idle_panels;
  std::optional<look::LivingPanel> ability_clip;
  std::array<ClassTextures, 5> class_textures;
  std::array<PictureSlot, 5> scene_pictures;
  PictureSlot talent_frame;
  PictureSlot wall_picture;
  PictureSlot back_icon;
  std::optional<std::string> view_blocked;  // the host's start-file problem, every frame
  std::optional<std::string> view_message;  // the last answer to a 3D view request
  std::optional<float> clip_speed;          // none: 1.0
  std::map<std::pair<std::size_t, std::size_t>, look::Texture> ability_icons;
  std::map<std::tuple<std::size_t, std::size_t, std::size_t>, look::Texture> talent_icons;
  std::map<std::tuple<std::size_t, std::size_t, bool>, look::Texture> tab_borders;
  std::map<std::pair<std::size_t, std::size_t>, look::Texture> tree_backgrounds;
  std::map<std::pair<std::size_t, std::size_t>, look::Texture> tree_icons;
  std::map<std::uint32_t, std::int64_t> ability_tiers;  // nothing fills it in the launcher
  std::array<float, 4> box_glow{};  // Abilities, preview, Starting attack, talents
  std::shared_ptr<const TipIcons> tip_icons;
  std::size_t chosen_ability = 0;
  std::optional<CastPreviewRequest> view_request;
  std::array<std::size_t, 5> chosen_trees{};
  bool clip_paused = false;
  bool view_night = false;
  // The wall's four torch pictures, decoded on their first paint; a list
  // holding a null texture is not decoded again.
  std::optional<std::array<look::Texture, 4>> torch_pictures;
  // The two preview sliders' values (their ids come from these places).
  float position_slider = 0;
  float speed_slider = 1;
  // Where the PLAY corner stands over the page (with the friends list
  // folded), set by the router every frame: cards and controls keep clear
  // of it.
  std::optional<Rect> corner;
};

// The room cut so that it keeps clear of the corner: `above` ends over the
// corner, `beside` ends at its left. Both are the room itself when the
// corner does not reach into it.
struct CornerCuts {
  Rect above, beside;
};
CornerCuts corner_cuts(Rect room, const std::optional<Rect>& corner);

// ---------------------------------------------------------------- the page

// The wall of five classes (no class open).
void classes_wall(ClassesPage& page, look::Area& ui, const look::LookKit& kit, Rect page_rect, Rect inner_rect);
// One opened class.
void class_page(ClassesPage& page, look::Area& ui, const look::LookKit& kit, Rect page_rect, std::size_t cls);
// Back, and the router's Escape: the wall shows again.
void close_class(ClassesPage& page);
// Hands back the page's pictures, clips and their decoders while it is not
// shown (they are loaded again when it is); the player's choices stay.
void release_class_pictures(ClassesPage& page);

// Lays the text out on one line and paints it with its left edge, centre or
// right edge at the point's x and its top, middle or bottom at its y.
enum class Align : std::uint8_t { Start, Centre, End };
Rect paint_aligned_text(look::Painter& painter, ImVec2 pos, Align horizontal, Align vertical, std::string_view text,
                        look::FontId font, look::Color32 colour);

// ---------------------------------------------------------------- pictures and clips

void load_class_textures(ClassesPage& page, look::UiContext& ctx, std::size_t cls);
// Starts, keeps or drops the hero clip: `active` while a card is the active
// one, for class `cls`.
void update_hero_clip(ClassesPage& page, bool active, std::size_t cls, double now);

struct ClassClipFrame {
  look::Texture texture;
  Rect uv{{0, 0}, {1, 1}};
  double started = 0;
  float glow = 0;
  bool hero_shown = false;
};
ClassClipFrame class_clip_frame(ClassesPage& page, look::Area& ui, Rect card, std::size_t cls, double now);

// A class's hero or idle clip: one copy shared by the panels that play it,
// gone with the last of them (the page's panels go while it is not shown).
std::shared_ptr<const look::CustomClip> class_clip(std::size_t cls, bool hero);

// Seven cells along a pass, summed and divided by seven.
std::vector<float> box_blur7(const std::vector<float>& values, std::uint32_t width, std::uint32_t height);
// The glow in the class colour just outside the frame's lower parts, and
// the two-pixel ring around the class icon's shape.
look::ColorImage emblem_glow(const look::RgbaPicture& frame, std::array<std::uint8_t, 3> colour);
look::ColorImage icon_outline(const look::RgbaPicture& icon, std::array<std::uint8_t, 3> colour);

// Which uv part of the rogue's two-variant hero clip shows.
Rect hero_variant_uv(bool right_hand);

// ---------------------------------------------------------------- the card

void paint_class_card(const ClassesPage& page, look::Painter& painter, Rect card, std::size_t cls,
                      const std::optional<std::pair<look::Texture, Rect>>& clip, bool hero_shown, float glow,
                      double elapsed, double now);

// Parts of the card painter's drawing, for checking.
Rect card_window(Rect card, const class_window::ClassWindowLayout& layout);
// How bright a gem facet flashes `elapsed` seconds into the hero clip: 0 dark,
// else the white level.
int glint_level(int facet, double elapsed);
// A sparkle's strength at place i of 17.
float sparkle_intensity(int i, double now);
std::vector<ImVec2> sparkle_places(const std::vector<ImVec2>& trace);

// ---------------------------------------------------------------- the wall

// The large wrought-metal frame's inner area of a page rectangle (the wall's
// and the scene's).
Rect framed_inner(Rect page_rect);
// A picture tw x th covering the wall: its uv rectangle, and the mapping of
// the wall picture's own pixels (1774 across) onto the screen.
struct WallCover {
  Rect uv;
  float scale = 0;   // screen points per wall-picture pixel
  ImVec2 crop{0, 0}; // screen points cut off at the left and top
};
WallCover cover_wall(Rect wall, float tw, float th);

struct WallColumn {
  Rect hit, icon, banner, card;
  float name_top = 0;
};
WallColumn wall_column(float x, float y, float width, const class_window::ClassWindowNumbers& n, float card_aspect);

// ---------------------------------------------------------------- torches

std::vector<ImVec2> flame_outline(ImVec2 base, float height, float half_width, float sway, int n);
struct TorchMotion {
  float u, flicker, height, sway, base_x, width, light;
};
TorchMotion torch_motion(float phase, float bx, double now);
void paint_wall_torches(ClassesPage& page, look::Painter& painter, look::UiContext& ctx, ImVec2 wall_min, float s,
                        ImVec2 crop, double now);

// ---------------------------------------------------------------- the class page

// The class a switcher button stands for: button 0 is Back (the open class),
// the others the four other classes in order.
std::size_t switcher_class(std::size_t button, std::size_t open_class);
std::array<Rect, 5> switcher_buttons(Rect band);
// The page's cover of a picture over a rectangle, cropped evenly.
Rect cover_uv(Rect area, float tw, float th);
// The rectangle of a layout entry as a toolkit rectangle.
Rect to_rect(const class_window::Rect& r);

// ---------------------------------------------------------------- abilities and tooltips

// The ability shown in the preview: the hovered one when there is one, else
// the chosen one.
std::size_t shown_ability(const ClassesPage& page);
// Why the 3D view cannot open, or none.
std::optional<std::string> view_reason(const ClassesPage& page, std::size_t cls);
bool class_ready_for_view(std::string_view class_id);
// The preview's shown position: the panel's play position.
double shown_position(const std::optional<look::LivingPanel>& panel);

std::shared_ptr<const TipIcons> load_tip_icons(ClassesPage& page, look::UiContext& ctx);
look::Color32 school_colour(std::string_view school);
std::string ability_subtitle(const class_window::ClassAbility& ability);
float rank_spacing(float width, int max_rank);

// ---------------------------------------------------------------- talents

look::Texture spec_border_texture(ClassesPage& page, look::UiContext& ctx, std::size_t cls, std::size_t tree,
                                  bool chosen_wanted);

// The tabs' common name size: from `largest` down by whole points to
// `smallest` until every name fits (measure gives a name's width at a size).
float tab_font_size(const std::array<std::string_view, 3>& names, float room, float largest, float smallest,
                    const std::function<float(std::string_view, float)>& measure);

// One vertical slice of a border picture as drawn.
struct BorderPiece {
  float u0, u1, width;
};
struct TabBorder {
  std::vector<BorderPiece> pieces;
  float height = 0, top = 0, zoom = 1;
  bool valid = false;
};
TabBorder tab_border(Rect tab, float picture_aspect, std::vector<class_window::Range> squeeze, float mid,
                     float squeeze_share);
float tab_border_x(const TabBorder& border, float x0, float width, float u);

struct TalentGrid {
  float icon = 0, cx = 0, cy = 0, x0 = 0, y0 = 0, line = 0;
  bool too_small = false;
};
TalentGrid talent_grid(Rect area, const class_window::ClassWindowNumbers& n);
ImVec2 talent_cell_centre(const TalentGrid& g, int column, int row);
struct Pips {
  int count = 1;
  float size = 2, gap = 1;
};
Pips rank_pips(int max_rank, float icon);

}  // namespace brusk::shell
