#pragma once
// The Trading Post's own widgets and cell painters, so that buttons, check
// boxes, number fields, Gold amounts, table cells and item names look alike
// on every tab; the icon pictures and the page's embedded art; and the
// small layout helpers its tabs share (rows, tables, scroll areas, pop-ups).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/trading_post/catalog.h"
#include "app/trading_post/stall.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app::trading_post {

using look::Color32;
using look::Rect;

namespace colours {
inline constexpr Color32 kGold = look::palette::kGold;            // #ffd159
inline constexpr Color32 kParchment = look::palette::kParchment;  // #ede0c2
inline constexpr Color32 kMuted = look::palette::kMuted;          // #b3a180
inline constexpr Color32 kBronze = look::palette::kBronze;        // #a6823d
inline constexpr Color32 kGreen = look::palette::kGreen;          // #73c76b
inline constexpr Color32 kRed = look::palette::kAlarmRed;         // #ff6e5c
inline constexpr Color32 kRule = Color32::rgb(0x80, 0x63, 0x30);
inline constexpr Color32 kPicked = Color32::rgb(0x24, 0x1a, 0x0e);
inline constexpr Color32 kHoverRow = Color32::premultiplied(0x19, 0x12, 0x0a, 0xb3);
inline constexpr Color32 kStripe = Color32::premultiplied(6, 6, 6, 6);
inline constexpr Color32 kHead = Color32::premultiplied(0x11, 0x10, 0x0f, 0xe6);
inline constexpr look::FloatRgba kPanelTint = look::kDimGold;
}  // namespace colours

inline look::FontId body_font(float size = 14) { return look::FontId::alegreya(size); }
inline look::FontId title_font(float size) { return look::FontId::museum(size); }
Color32 rarity_colour32(std::uint8_t rarity);

// The launcher-trading-post sheet's numbers, read every frame.
float tp_var(std::string_view key, float fallback);

// ---------------------------------------------------------------- pictures

// Icon code to picture: the carried pictures, else the game's icon folder;
// every answer is kept in the cache, found or not.
look::Texture trading_icon_texture(IconCache& cache, look::UiContext& ctx, std::string_view code);
bool is_carried_icon(std::string_view code);
// The page's embedded art ("tp-quiet-panel", "tp-empty-state"), decoded
// once per cache; a failure is remembered.
look::Texture tp_art_texture(look::UiContext& ctx, ArtCache& art, std::string_view name);

// ---------------------------------------------------------------- tables

struct TableColumn {
  std::string_view header;
  std::string_view hover;
  float width = 0;         // more than 1: points; 1 or less: a share of what is left
  std::uint32_t align = 0;  // 0 left, 1 centre, 2 right
};
std::vector<Rect> table_column_spans(std::span<const TableColumn> columns, Rect row);

// The columns of a table of one item's listings: the seller, the count, the
// level, two prices and the time left; the tabs word the seller and the
// count and choose the prices.
constexpr std::array<TableColumn, 6> listing_columns(std::string_view seller_hover, std::string_view count_hover,
                                                     TableColumn first_price, TableColumn second_price) {
  return {{{"Seller", seller_hover, 0.2f, 0},
           {"Count", count_hover, 0.1f, 1},
           {"Level", "The level needed.", 0.1f, 1},
           first_price,
           second_price,
           {"Time left", "About how long the listing has left.", 0.2f, 2}}};
}

// ---------------------------------------------------------------- painters

void paint_cell_text(look::Painter& painter, Rect rect, std::string_view text, look::FontId font, Color32 colour,
                     std::uint32_t align);
void gold_amount(look::Painter& painter, IconCache& cache, Rect rect, std::uint64_t amount, std::uint32_t align,
                 Color32 colour);
void paint_item_icon(look::Painter& painter, IconCache& cache, Rect square, const ItemCatalog& catalog,
                     const TradeItem& item);
void item_name_cell(look::Painter& painter, IconCache& cache, const ItemCatalog& catalog, const TradeItem& item,
                    Rect rect);
// A filled triangle pointing right (folded) or down (open), centred on c.
void paint_fold_mark(look::Painter& painter, ImVec2 c, bool open, Color32 colour);
// The page's panels and tables: the kit's dark panel with a dim gold frame.
void tp_dark_panel(look::Area& ui, const look::LookKit& kit, Rect rect);

// ---------------------------------------------------------------- widgets

look::Response tp_icon_label_button(look::Area& ui, const look::LookKit& kit, IconCache& cache, std::string_view label,
                                    std::string_view code, std::string_view hover);
look::Response tp_text_button(look::Area& ui, const look::LookKit& kit, std::string_view label, bool selected,
                              std::string_view hover);
// `label` names the square in the widget records (the hover text when empty).
look::Response tp_icon_square(look::Area& ui, const look::LookKit& kit, IconCache& cache, std::string_view code,
                              float side, std::string_view hover, std::string_view label = {});
look::Response tp_chip_toggle(look::Area& ui, const look::LookKit& kit, bool& flag, std::string_view label,
                              std::string_view hover);
// Keeps digits only, at most 7, in a frame where the player changed it.
void keep_typed_digits(std::string& text);
// `label` names the field for programs that drive the launcher (the hint
// when empty).
std::optional<std::uint32_t> tp_number_field(look::Area& ui, const look::LookKit& kit, std::string& text,
                                             std::string_view hint, float width, std::string_view hover,
                                             std::string_view label = {});
look::Response tp_hint_text(look::Area& ui, std::string_view text);
// A text the toolkit keeps for the current window under a fixed key, for
// fields whose text lives nowhere else.
std::string& kept_text(std::string_view key);
// A number field over a stored number: it shows `shown` every frame, also
// while the player types in it, and answers the typed value (none for no
// digits) in a frame where the player changed it.
std::optional<std::optional<std::uint32_t>> stored_number_field(look::Area& ui, const look::LookKit& kit,
                                                                 std::string_view key, const std::string& shown,
                                                                 std::string_view hint, float width,
                                                                 std::string_view hover_text,
                                                                 std::string_view label = {});
// A text button with a hover text shown whether it is enabled or not.
look::Response hinted_button(look::Area& ui, const look::LookKit& kit, std::string_view label, bool enabled,
                             std::string_view hover);
// The standard hover text of a response.
void hover(const look::Response& r, std::string_view text);
// Records a custom control so that tests and journeys can find it.
void record(look::Area& ui, const look::Response& r, look::WidgetRole role, std::string_view label,
            bool selected = false);

// ---------------------------------------------------------------- layout

// Lays items out from `left` rightwards, each vertically centred on
// `centre_y`; an item is placed by its height measured last frame.
class Row {
 public:
  Row(look::UiContext& ctx, std::string_view id, float left, float centre_y, float spacing);
  void item(std::string_view id, const std::function<void()>& draw);
  void space(float points) { x_ += points; }
  void spacing(float points) { spacing_ = points; }
  float x() const { return x_; }
  float right() const { return last_right_; }
  // The tallest item drawn so far.
  float height() const { return height_; }

 private:
  look::UiContext* ctx_;
  ImGuiID id_;
  float x_;
  float centre_y_;
  float spacing_;
  float last_right_;
  float height_ = 0;
  bool any_ = false;
};

// A table's header band with its column titles; the clicked column, if any.
std::optional<std::size_t> table_header(look::Area& ui, look::Painter& painter, Rect band,
                                        std::span<const TableColumn> columns, std::string_view id,
                                        std::optional<std::size_t> lit_column = std::nullopt);
// A table on a dark panel over `area`: the header band and its rule; `rows`
// gets the room left under them.
void table_frame(look::Area& ui, const look::LookKit& kit, Rect area, std::span<const TableColumn> columns,
                 std::string_view id, Rect& rows);

// A vertical scroll area over `rect` drawing only the rows in view; `draw`
// gets the range [first, end). Rows are `pitch` apart with no spacing.
void scroll_rows(look::Area& ui, std::string_view id, Rect rect, std::size_t count, float pitch,
                 const std::function<void(look::Area&, std::size_t, std::size_t)>& draw);

// The empty-state picture and its line of text in a table's rows area.
void empty_state(look::Area& ui, ArtCache& art, Rect rows, std::string_view text);

// One row of a table: its rectangle, sensing clicks; the fill shows the
// pick, the hover and the stripe.
struct TableRow {
  look::Response response;
  bool double_clicked = false;
  bool secondary_clicked = false;
};
// With `overlap`, controls drawn over the row later take the pointer first.
TableRow table_row(look::Area& ui, std::string_view id, std::size_t index, float height, bool picked,
                   std::string_view label, bool overlap = false);

// Runs `draw` with the layout cursor at `pos`, then puts the cursor back:
// controls drawn over a row without moving the row's own flow.
void at_place(ImVec2 pos, const std::function<void()>& draw);

// A pop-up window above the page with the shared frame, title and close
// button; `body` is where its contents go. `closed` is set by Close or
// Escape (after the contents have drawn).
struct PopupFrame {
  Rect rect;
  Rect body;
  bool close_clicked = false;
  bool escape = false;
  bool closed() const { return close_clicked || escape; }
};
// Draws the frame and the contents; false when the window is not shown.
PopupFrame popup(look::Area& ui, const look::LookKit& kit, IconCache& cache, std::string_view id, Rect place,
                 std::string_view title, const std::function<void(look::Area&, Rect body)>& contents);

// Whether Escape was pressed this frame.
bool escape_pressed();
// Whether Enter was pressed this frame.
bool enter_pressed();

}  // namespace brusk::app::trading_post
