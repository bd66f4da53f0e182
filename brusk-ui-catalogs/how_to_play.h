#pragma once
// The How to Play catalog: groups of pages, each page with its lead, an
// optional picture or prompt mock-up, sections of bullets, keys or pictures,
// and an optional callout. The installed game may carry one in its add-on
// folders; the launcher holds its own built in. Texts keep their markup
// ("**gold**", "[Key]", a leading "! " for a warning); the page reads it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brusk::ui_catalogs {

// A key row is (caption, what it does); a prompt button is (label, key).
using HowToPair = std::pair<std::string, std::string>;

struct HowToPicture {
  std::string file;  // a path under the game's BruskMenu folder, "/" between parts
  float w = 0;
  float h = 0;
  std::string label;
  bool operator==(const HowToPicture&) const = default;
};

struct HowToPrompt {
  std::string emblem;
  std::string title;
  std::string line;
  std::vector<HowToPair> buttons;
  bool operator==(const HowToPrompt&) const = default;
};

struct HowToCallout {
  std::string icon;
  std::string title;
  std::string text;
  bool operator==(const HowToCallout&) const = default;
};

struct HowToSection {
  std::string heading;
  std::string icon;
  bool wide = false;
  std::vector<std::string> bullets;
  std::vector<HowToPair> keys;
  std::vector<HowToPicture> pictures;
  bool operator==(const HowToSection&) const = default;
};

struct HowToPage {
  std::string tab;
  std::string icon;
  std::string title;
  std::string lead;
  std::optional<HowToPicture> picture;
  std::optional<HowToPrompt> prompt;
  std::vector<HowToSection> sections;
  std::optional<HowToCallout> callout;
  bool operator==(const HowToPage&) const = default;
};

struct HowToGroup {
  std::string name;
  std::vector<HowToPage> pages;
  bool operator==(const HowToGroup&) const = default;
};

struct HowToPlay {
  std::string title;
  std::string footer;
  std::string close;
  std::vector<HowToGroup> groups;
  bool operator==(const HowToPlay&) const = default;
};

// Reads a catalog text. Members may come in any order, unknown keys are
// skipped with their values, a repeated key or a value of the wrong type
// rejects the whole text; a leading byte-order mark is skipped. None is a
// rejection, which carries no message: callers fall back quietly.
std::optional<HowToPlay> parse_how_to_play(std::string_view text);

// The built-in catalog's text, as the program carries it.
std::string_view builtin_how_to_play_text();

// The number of pages over all groups.
std::size_t how_to_page_count(const HowToPlay& catalog);

// The catalog the page shows for a game's catalog text (none when the game
// has none or it could not be read): the game's when it reads and has a page
// in some group, else the built-in one, else an empty catalog.
HowToPlay choose_how_to_play(const std::optional<std::string>& game_text);

// Where the game keeps its catalog, under an add-on folder.
inline constexpr std::string_view kHowToPlayCatalogName = "BruskMenu\\Catalogs\\how-to-play.json";
inline constexpr std::size_t kHowToPlayFileCap = 1'048'576;

}  // namespace brusk::ui_catalogs
