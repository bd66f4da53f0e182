#pragma once
// Profile records of server message kind 14: a player's profile card with
// its optional parts, and the order in which the page shows its blocks.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "brusk-protocol/records.h"
#include "brusk-protocol/wire.h"

namespace brusk::protocol {

// 0 hero, 1 trophies, 2 classes, 3 records, 4 guilds, 5 standing.
using ProfileBlock = Choice<6>;

struct ProfileGuild {
  std::string name;
  Crest crest;
  std::string text;
  std::uint64_t joined = 0;
  std::uint32_t members = 0;
  bool first_flag = false;
  bool second_flag = false;
  BRUSK_RECORD(ProfileGuild, name, crest, text, joined, members, first_flag, second_flag);
};

struct ProfileNameplate {
  std::uint8_t class_id = 0;
  std::uint32_t level = 0;
  std::uint32_t number = 0;
  std::string first_text;
  std::string second_text;
  std::string third_text;
  std::string background;
  std::uint32_t playing_since = 0;  // year * 100 + month
  std::optional<ProfileGuild> main_guild;
  BRUSK_RECORD(ProfileNameplate, class_id, level, number, first_text, second_text, third_text, background,
               playing_since, main_guild);
};

struct ProfileLocation {
  Choice<4> place;
  std::string text;
  BRUSK_RECORD(ProfileLocation, place, text);
};

struct RecordedMoment {
  std::uint64_t first_number = 0;
  std::uint64_t second_number = 0;
  std::uint64_t third_number = 0;
  std::uint8_t byte = 0;
  std::string land;
  std::uint32_t first_count = 0;
  std::string moment_kind;
  std::uint32_t value = 0;
  std::uint32_t second_count = 0;
  std::uint32_t third_count = 0;
  std::uint32_t fourth_count = 0;
  bool first_flag = false;
  Choice<3> choice;
  std::vector<std::string> names;
  bool second_flag = false;
  BRUSK_RECORD(RecordedMoment, first_number, second_number, third_number, byte, land, first_count, moment_kind,
               value, second_count, third_count, fourth_count, first_flag, choice, names, second_flag);
};

struct HeroRecord {
  std::uint32_t moments_recorded = 0;
  std::uint32_t votes_received = 0;
  std::uint32_t times_voted_hero = 0;
  std::uint32_t number = 0;
  std::uint32_t best_streak = 0;
  std::vector<RecordedMoment> moments;
  bool recording = false;
  BRUSK_RECORD(HeroRecord, moments_recorded, votes_received, times_voted_hero, number, best_streak, moments,
               recording);
};

struct Trophy {
  std::string first_text, second_text, third_text, fourth_text;
  bool earned = false;
  std::uint64_t earned_time = 0;
  BRUSK_RECORD(Trophy, first_text, second_text, third_text, fourth_text, earned, earned_time);
};

struct TrophyShelf {
  std::vector<Trophy> trophies;
  std::uint32_t earned = 0;
  std::uint32_t total = 0;
  BRUSK_RECORD(TrophyShelf, trophies, earned, total);
};

struct ClassEntry {
  std::uint8_t class_id = 0;
  std::uint32_t first_number = 0;
  std::string text;
  std::uint32_t second_number = 0;
  std::uint32_t third_number = 0;
  BRUSK_RECORD(ClassEntry, class_id, first_number, text, second_number, third_number);
};

struct RunRecordEntry {
  std::uint8_t byte = 0;
  std::uint32_t a = 0, b = 0, c = 0;
  BRUSK_RECORD(RunRecordEntry, byte, a, b, c);
};

struct RunRecords {
  std::uint32_t runs_finished = 0;
  std::uint32_t homesteads_defended = 0;
  std::uint32_t furthest_gate = 0;
  std::uint32_t fastest_full_clear = 0;
  std::uint32_t bosses_felled = 0;
  std::uint64_t number = 0;
  std::vector<RunRecordEntry> entries;
  std::uint32_t highest_wave = 0;
  std::vector<std::string> lands_won;
  BRUSK_RECORD(RunRecords, runs_finished, homesteads_defended, furthest_gate, fastest_full_clear, bosses_felled,
               number, entries, highest_wave, lands_won);
};

struct TraderStanding {
  std::string first_text;
  std::string words;
  std::uint32_t fair_trades = 0;
  BRUSK_RECORD(TraderStanding, first_text, words, fair_trades);
};

struct ProfileCard {
  std::string code;
  std::string name;
  bool own = false;
  bool friends = false;
  std::optional<ProfileNameplate> nameplate;
  std::optional<ProfileLocation> where;
  std::optional<std::string> motto;
  std::optional<HeroRecord> hero;
  std::optional<TrophyShelf> trophies;
  std::optional<std::vector<ClassEntry>> classes;
  std::optional<RunRecords> records;
  std::optional<std::vector<ProfileGuild>> guilds;
  // Outer absent: not shown; inner absent: no standing yet.
  std::optional<std::optional<TraderStanding>> standing;
  std::vector<ProfileBlock> block_order;
  bool has_played = false;
  BRUSK_RECORD(ProfileCard, code, name, own, friends, nameplate, where, motto, hero, trophies, classes, records,
               guilds, standing, block_order, has_played);
};

std::expected<ProfileCard, WireError> read_profile(WireReader& r);
std::expected<std::vector<RecordedMoment>, WireError> read_recorded_moment_list(WireReader& r);
std::expected<std::vector<ProfileBlock>, WireError> read_profile_block_list(WireReader& r);

// The order the page shows its six blocks: 0-5 for an empty sequence, else
// the stored values in first-seen order without repeats.
std::vector<std::uint8_t> profile_block_order(std::span<const std::uint8_t> stored);

}  // namespace brusk::protocol
