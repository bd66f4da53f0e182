#pragma once
// The public chat rooms over HTTPS: poll paths, the "row|" answer lines and
// the class of an answer; also the hosted leaderboard address and the table
// of hero moments shown on profile pages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::protocol {

struct RoomLine {
  std::uint64_t id = 0;
  std::uint64_t time = 0;
  std::string sender_code;
  std::string name;
  std::optional<std::string> name_note;  // LFG rows only
  std::string text;
  bool operator==(const RoomLine&) const = default;
};

struct RoomReply {
  enum class Class : std::uint8_t { Ok, NotOpen, SignInRefused, Conflict, Wait, Failed };
  Class kind = Class::Ok;
  std::string sentence;  // Wait and Failed only
  bool operator==(const RoomReply&) const = default;
};

std::string room_feed_path(bool lfg, std::uint64_t after);
std::vector<RoomLine> parse_room_rows(std::string_view body, bool lfg);
// The id of a "row|" line whose end never came (an answer cut at its cap),
// when the id came whole (followed by "|"); none otherwise.
std::optional<std::uint64_t> cut_row_id(std::string_view line);
RoomReply classify_room_reply(std::uint16_t status, std::string_view body);

// The notice the chat window shows for a class; empty for those without one.
std::string_view room_notice(RoomReply::Class kind);

// The maker's hosted leaderboard: the services' HTTPS origin and "/api/leaderboard".
std::string leaderboard_address();

struct HeroMoment {
  std::string_view key;
  std::string_view title;
  std::string_view detail;  // "{n}" stands for the moment's number
  std::uint8_t class_id = 0;
};
std::optional<HeroMoment> hero_moment_by_key(std::string_view key);

// An unsigned decimal that fits 64 bits, with at most one leading "+".
std::optional<std::uint64_t> parse_u64_decimal(std::string_view text);

}  // namespace brusk::protocol
