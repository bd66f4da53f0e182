#include "brusk-protocol/rooms.h"

#include <fmt/format.h>

#include "brusk-protocol/text.h"

#ifndef BRUSK_SERVICES_ORIGIN
#define BRUSK_SERVICES_ORIGIN "https://kalum-brusk.invalid"
#endif

namespace brusk::protocol {

std::string room_feed_path(bool lfg, std::uint64_t after) {
  return fmt::format("{}?after={}", lfg ? "/social/lfg" : "/social/world", after);
}

std::optional<std::uint64_t> parse_u64_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<RoomLine> parse_room_rows(std::string_view body, bool lfg) {
  std::vector<RoomLine> rows;
  const std::size_t parts_needed = lfg ? 6 : 5;
  while (!body.empty()) {
    std::size_t nl = body.find('\n');
    std::string_view line = body.substr(0, nl);
    body = nl == std::string_view::npos ? std::string_view{} : body.substr(nl + 1);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with("row|")) continue;
    line.remove_prefix(4);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < parts_needed) {
      std::size_t bar = line.find('|');
      if (bar == std::string_view::npos) break;
      parts.push_back(line.substr(0, bar));
      line.remove_prefix(bar + 1);
    }
    if (parts.size() + 1 < parts_needed) continue;  // too few parts
    parts.push_back(line);
    auto id = parse_u64_decimal(parts[0]);
    auto time = parse_u64_decimal(parts[1]);
    if (!id || !time) continue;
    RoomLine row;
    row.id = *id;
    row.time = *time;
    row.sender_code = std::string(parts[2]);
    row.name = std::string(parts[3]);
    if (lfg && parts[4] != "-") row.name_note = std::string(parts[4]);
    row.text = std::string(parts.back());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::uint64_t> cut_row_id(std::string_view line) {
  if (!line.starts_with("row|")) return std::nullopt;
  line.remove_prefix(4);
  const std::size_t bar = line.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return parse_u64_decimal(line.substr(0, bar));
}

RoomReply classify_room_reply(std::uint16_t status, std::string_view body) {
  std::string_view trimmed = trim_white_space(body);
  while (trimmed.starts_with("error: ")) trimmed.remove_prefix(7);
  std::string cleaned(trimmed);
  for (char& ch : cleaned)
    if (ch == '\r' || ch == '\n') ch = ' ';
  if (status >= 200 && status <= 299) return {RoomReply::Class::Ok, {}};
  if (status == 403 || status == 404) return {RoomReply::Class::NotOpen, {}};
  if (status == 401) return {RoomReply::Class::SignInRefused, {}};
  if (status == 409) return {RoomReply::Class::Conflict, {}};
  if (status == 429) return {RoomReply::Class::Wait, cleaned.empty() ? "Please wait a moment." : cleaned};
  return {RoomReply::Class::Failed, cleaned.empty() ? fmt::format("Chat error (HTTP {}).", status) : cleaned};
}

std::string_view room_notice(RoomReply::Class kind) {
  switch (kind) {
    case RoomReply::Class::NotOpen: return "This chat room isn't open yet.";
    case RoomReply::Class::SignInRefused: return "Brusk Net did not take the sign-in.";
    case RoomReply::Class::Conflict: return "Play once to unlock chat.";
    default: return {};
  }
}

std::string leaderboard_address() { return std::string(BRUSK_SERVICES_ORIGIN) + "/api/leaderboard"; }

std::optional<HeroMoment> hero_moment_by_key(std::string_view key) {
  static constexpr HeroMoment kTable[] = {
      {"wave_breaker", "Wave Breaker!", "{n} foes felled", 0},
      {"storm_of_blows", "Storm of Blows!", "{n} damage", 0},
      {"giant_feller", "Giant Feller!", "{n} boss felled", 0},
      {"gatecrasher", "Gatecrasher!", "Gate {n} broken", 0},
      {"last_stand", "Last Stand!", "{n} foes felled on the brink", 0},
      {"guardian_light", "Guardian Light!", "{n} health restored", 0},
      {"shield_of_the_house", "Shield of the House!", "{n} foes felled at the house", 0},
      {"eleventh_hour", "Eleventh Hour!", "the house held at {n}%", 0},
      {"lone_wall", "Lone Wall!", "{n} foes felled alone", 0},
      {"cleaving_tide", "Cleaving Tide!", "{n} foes hit by one swing", 1},
      {"longshot", "Longshot!", "a kill from {n} yards", 3},
      {"from_the_shadows", "From the Shadows!", "{n} damage from the shadows", 4},
      {"mass_mercy", "Mass Mercy!", "{n} allies healed at once", 5},
      {"spellstorm", "Spellstorm!", "{n} foes felled by one cast", 8},
      {"steadfast", "Steadfast!", "{n} damage and healing", 0},
  };
  for (const auto& m : kTable)
    if (m.key == key) return m;
  return std::nullopt;
}

}  // namespace brusk::protocol
