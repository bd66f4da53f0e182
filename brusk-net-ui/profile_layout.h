#pragma once
// Where the profile page's blocks put their texts and shapes: one block laid
// out in its column from the drawn size of its texts, so that a text raised
// to a readable size takes its row, its band and its block with it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brusk-net-ui/profile_body.h"
#include "look/ui.h"

namespace brusk::net_ui {

// The page scales with its width, but its text is never drawn smaller than
// this many points: below it, a narrow page would be unreadable.
inline constexpr float kLeastProfileText = 11;

// The page's sizes. Lengths are design points times the page scale; a text
// is drawn at its design size times its own scale, which is the page scale
// or, where that would draw it under kLeastProfileText, as much more as
// it takes. A row, band or box that holds text is laid out at the scale of
// the text it holds, and so grows with it; pictures, frames and columns keep
// the page scale. Where no text is raised, both scales are the page's.
struct ProfileScale {
  float page = 1;

  static ProfileScale of_width(float page_width);
  // The scale of a text designed at `points`.
  float text(float points) const;
  // The scale of a band holding texts of these design sizes: the largest.
  float band(std::initializer_list<float> points) const;
  // The font a text designed in `design` is drawn with.
  look::FontId font(look::FontId design) const;
  // A plain length (a picture, a frame, a column's margin).
  float operator()(float points) const { return points * page; }
};

// A laid-out text and where its top-left stands.
struct PlacedText {
  look::GalleyPtr galley;
  ImVec2 pos{0, 0};
  look::Rect rect() const;
  bool empty() const { return !galley || galley->text.empty(); }
};

// A text anchored by a fraction of its size (0 left/top, 0.5 centre, 1
// right/bottom).
PlacedText place_text(look::GalleyPtr galley, ImVec2 at, float ax, float ay);

// The lines of a laid-out text, each centred on `centre_x`, the first with
// its top at `top`.
std::vector<PlacedText> centred_lines(const look::UiContext& ctx, const look::Galley& galley, float centre_x,
                                      float top);

// A one-line text no wider than `room`: a wider one is cut and ends in an
// ellipsis (nothing when not even that fits).
look::GalleyPtr line_within(const look::UiContext& ctx, std::string_view text, look::FontId font, look::Color32 colour,
                            float room);
// A text broken at spaces into lines no wider than `room`, each line that is
// still wider (one long word) cut as `line_within` cuts.
look::GalleyPtr lines_within(const look::UiContext& ctx, std::string_view text, look::FontId font,
                             look::Color32 colour, float room);

// Paints a placed text, and records it (where its clip lets it be seen) as a
// label of the frame's widget records, which is how the page's words reach
// the tests and the journeys.
void paint_text(look::Painter& painter, const PlacedText& text, std::optional<look::Color32> colour = std::nullopt);

// One block's place on the page and everything it draws there.
struct ProfileBlockLayout {
  look::Rect rect;
  std::vector<PlacedText> texts;  // heading, right-hand words, then the content's

  // Hero: the stat tiles and the moment cards.
  struct Card {
    look::Rect card, picture;
    std::optional<look::Rect> badge;  // "HERO"
    float disc_radius = 0;            // the Watch disc at the picture's centre
    ImVec2 dot{0, 0};
    float dot_radius = 0;
  };
  std::vector<look::Rect> tiles;
  std::vector<Card> cards;
  // Trophies: the icon slots that fit.
  std::vector<look::Rect> slots;
  // Classes: each row's band (its hover area) and its level bar.
  struct ClassBar {
    look::Rect row, bar;
  };
  std::vector<ClassBar> bars;
  // Guilds: each row's crest square, with the initials it shows when the
  // crest has no picture.
  struct Crest {
    look::Rect square;
    PlacedText initials;
  };
  std::vector<Crest> crests;
  // Standing: the badge disc.
  std::optional<std::pair<ImVec2, float>> standing_disc;

  // The same layout moved down by `dy` (up when negative): the scrolled page.
  ProfileBlockLayout moved(float dy) const;
};

// Lays a block out with its top-left at `at` and `width` wide; its height
// follows from its texts as drawn. `label` is the block's "Seen by" words on
// the own page.
ProfileBlockLayout lay_out_profile_block(const look::UiContext& ctx, const ProfileBlock& block,
                                         const std::optional<std::string>& label, ImVec2 at, float width,
                                         const ProfileScale& scale);

}  // namespace brusk::net_ui
