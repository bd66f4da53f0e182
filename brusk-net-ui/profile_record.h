#pragma once
// A player's profile under the names the profile page uses, mapped once from
// the service's profile card; the own look and visibility the editor edits;
// the Hero moment kinds. `profile_from_reply` is the only place that knows
// which wire field carries what.
//
// Card field            -> profile field
//   code, name, own, friends, has_played -> key, display_name, is_own, is_friend, has_played
//   nameplate: class_id, level, second_text, third_text, background, playing_since
//              -> class_id, class_level, portrait, title, banner_kalum, playing_since
//   nameplate.main_guild: name, text -> main_guild name, detail
//   where: place, text -> status byte, text
//   hero: recording -> moments_open
//   moment: first_number, land, first_count, moment_kind, value, second_count,
//           third_count, fourth_count, first_flag, second_flag, byte
//           -> moment_id, kalum_key, gate, achievement, amount, seconds,
//              votes_for, votes_cast, hero_mark, replay_kept, class_id
//   trophy: first..fourth text, earned, earned_time -> key, name, description, picture, marked, earned_at
//   class: class_id, first_number, text, second_number, third_number
//          -> class_id, level, hero_name, furthest_gate, in_vault
//   guild: name, crest.emblem, text, joined, members, first_flag, second_flag
//          -> name, crest, rank, joined_at, members, is_guild, is_main
//   standing: words, fair_trades -> standing_name, fair_trades
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/profile.h"
#include "brusk-protocol/server_message.h"

namespace brusk::net_ui {

struct HeroMoment {
  std::string kalum_key, achievement;
  std::uint64_t moment_id = 0;
  std::uint32_t gate = 0, amount = 0, seconds = 0, votes_for = 0, votes_cast = 0;
  bool hero_mark = false, replay_kept = false;
  std::uint8_t class_id = 0;
};
struct TrophyEntry {
  std::string key, name, description, picture;
  std::uint64_t earned_at = 0;
  bool marked = false;
};
struct ProfileClass {
  std::string hero_name;
  std::uint32_t level = 0, furthest_gate = 0, in_vault = 0;
  std::uint8_t class_id = 0;
};
struct GuildEntry {
  std::string name, crest, rank;
  std::uint64_t joined_at = 0;
  std::uint32_t members = 0;
  bool is_guild = false, is_main = false;
};

struct PlayerProfile {
  std::string key, display_name;
  std::vector<std::uint8_t> block_order;
  bool is_own = false, is_friend = false, has_played = false;
  struct Nameplate {
    std::string portrait, title, banner_kalum;
    std::uint8_t class_id = 0;
    std::uint32_t class_level = 0, playing_since = 0;
  };
  std::optional<Nameplate> nameplate;
  struct MainGuild {
    std::string name, detail;
  };
  std::optional<MainGuild> main_guild;
  struct Status {
    std::string text;
    std::uint8_t byte = 0;
  };
  std::optional<Status> status;
  std::optional<std::string> motto;
  struct Hero {
    std::vector<HeroMoment> moments;
    std::uint32_t moments_recorded = 0, votes_received = 0, times_voted_hero = 0, best_streak = 0;
    bool moments_open = false;
  };
  std::optional<Hero> hero;
  struct Trophies {
    std::vector<TrophyEntry> entries;
    std::uint32_t earned = 0, total = 0;
  };
  std::optional<Trophies> trophies;
  std::optional<std::vector<ProfileClass>> classes;
  struct Records {
    std::uint32_t runs_finished = 0, homesteads_defended = 0, highest_wave = 0, furthest_gate = 0,
                  fastest_full_clear = 0, bosses_felled = 0;
    std::size_t lands_won = 0;
  };
  std::optional<Records> records;
  std::optional<std::vector<GuildEntry>> guilds;
  enum class Standing : std::uint8_t { Hidden, NoneYet, Present };
  Standing standing = Standing::Hidden;
  std::string standing_name;
  std::uint32_t fair_trades = 0;
};

PlayerProfile profile_from_reply(const protocol::ProfileCard& card);

// The player's editable look.
struct ProfileLook {
  std::string portrait, banner, title, motto;
  std::vector<std::uint8_t> block_order;
  std::vector<std::uint64_t> kept_numbers;
  std::vector<std::string> kept_texts;
  bool operator==(const ProfileLook&) const = default;
};
// Byte 0 appear offline, bytes 1-9 who sees each part.
using VisibilityBytes = std::array<std::uint8_t, 10>;

ProfileLook look_from_own(const protocol::OwnProfileReply& own);
VisibilityBytes visibility_from_own(const protocol::OwnProfileReply& own);
const std::vector<std::string>& earned_keys(const protocol::OwnProfileReply& own);
// Equality of two looks (texts byte for byte, lists element by element).
bool social_record_equals(const ProfileLook& a, const ProfileLook& b);

// The save requests: kind 15 inner 2 and inner 3 (bytes 1 to 9, then 0).
protocol::ClientMessage save_look_request(const ProfileLook& look);
protocol::ClientMessage save_visibility_request(const VisibilityBytes& bytes);


}  // namespace brusk::net_ui
