#pragma once
// The profile page's model: its ordered blocks with every text composed,
// its header facts, notice and buttons, and the actions its buttons and the
// editor hand back. Pure functions of a profile.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brusk-net-ui/classes.h"
#include "brusk-net-ui/profile_record.h"

namespace brusk::net_ui {

enum class BlockKind : std::uint8_t { Hero = 0, Trophies = 1, Classes = 2, Records = 3, Guilds = 4, Standing = 5 };
std::string_view block_heading(BlockKind kind);

struct MomentCard {
  std::string detail, place_line, background_path, title;
  std::uint64_t moment_id = 0;
  Rgb8 colour;
  bool hero_mark = false;
  std::uint8_t watch = 2;  // 0 watch here, 1 watch in the game, 2 no longer kept
};
struct TrophyRow {
  std::string key, picture, icon_key, name, tooltip;
  bool marked = false;
};
struct ClassRow {
  std::string level_text, detail, class_name;
  Rgb8 colour;
  float progress = 0;
  bool is_nameplate_class = false;
  std::uint8_t class_id = 0;
};
struct ProfileRecordRow {
  std::string label, value;
  bool operator==(const ProfileRecordRow&) const = default;
};
struct GuildRow {
  std::string name, crest, rank, initials, tags;
  Rgb8 colour;
  bool is_main = false;
};

struct ProfileBlock {
  BlockKind kind = BlockKind::Hero;
  std::optional<std::string> empty_text;
  std::array<std::pair<std::string, std::string_view>, 4> stats;  // Hero: (value, label)
  std::vector<MomentCard> moments;                                 // Hero, at most three
  std::string summary;                                             // Trophies
  std::vector<TrophyRow> trophies;
  std::vector<ClassRow> classes;
  std::vector<ProfileRecordRow> records;
  std::vector<GuildRow> guilds;
  std::optional<std::pair<std::string, std::string>> standing;  // name and line
};

std::vector<ProfileBlock> profile_page_body(const PlayerProfile& profile, bool can_watch_here);
std::vector<ClassRow> class_rows(const std::vector<ProfileClass>& entries, std::uint8_t nameplate_class);

std::optional<std::string_view> kalum_display_name(std::string_view id);
std::string kalum_background_path(std::string_view kalum);
// The picture key of a background path: its last piece without ".png", or
// "cairnmoor".
std::string banner_key_of_path(std::string_view path);
std::string trophy_icon_key(std::string_view picture);
// "Nov 2023" for a Unix time, in UTC.
std::string month_text(std::uint64_t unix_seconds);
std::string clear_time_text(std::uint32_t seconds);

// ---- the page's header ----

struct ProfileAction {
  enum Kind : std::uint8_t {
    AddFriend, Whisper, InviteToParty, InviteToGuild, Block, ReportProfile, WatchMoment, EditProfile,
    CloseEditor, SaveLook, SaveVisibility
  } kind = AddFriend;
  std::string name;
  std::uint64_t moment = 0;
  ProfileLook look;
  VisibilityBytes visibility{};
};

struct ProfileButton {
  ProfileAction action;
  std::string label, hover;
  bool danger = false;
};

struct ProfileFact {
  std::string text, hover;
  std::optional<Rgb8> dot;
  bool dim = false;
};

struct ProfileModel {
  std::vector<ProfileBlock> blocks;
  std::vector<std::optional<std::string>> block_labels;  // parallel to `blocks`; own page only
  std::optional<std::string> nameplate_label;
  std::optional<std::string> notice;
  std::vector<ProfileButton> buttons;
  std::vector<ProfileFact> facts;
  std::string display_name, portrait, background_path;
  std::optional<std::string> title;
  Rgb8 ring;
};

// "Seen by: Friends & guild"
std::string visibility_label(std::uint8_t level);
std::string_view visibility_name(std::uint8_t level);
// `own_visibility`: the own profile's bytes, used for labels on the own page.
ProfileModel profile_model(const PlayerProfile& p, const VisibilityBytes* own_visibility);

std::string_view profile_error_text(std::uint8_t code);

}  // namespace brusk::net_ui
