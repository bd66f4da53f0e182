#pragma once
// What the demo player changed in the social stand-in, kept in a file so the
// next start goes on from it, as the service keeps a player's world from one
// day to the next: friends and friend requests, favourites, blocked players,
// chat channels, the guild's boards (party posts, events, Hero moments, the
// rules accepted), the own profile, the next guild or channel line's id, and
// the World and LFG rooms' lines
// (the player's own and the seeded ones, with their times, so the order of
// the times holds on the next start). A Listen Together party is not kept: the service ends
// it when its last listener's link goes.
//
// The file is text, one record a line; every value is the protocol's own
// bytes (or the raw text) in hexadecimal, so each text comes back byte for
// byte whatever it holds. It is written whole (a temporary file and a
// rename); a file that cannot be read back is moved aside, told, and the
// stand-in starts fresh.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-protocol/server_message.h"

namespace brusk::stand_in_social {

struct KeptRoomLine {
  std::uint64_t id = 0, time = 0;
  std::string sender, name, extra, text;
  bool operator==(const KeptRoomLine&) const = default;
};

struct KeptGuild {
  bool rules_accepted = false;
  std::vector<protocol::PartyPost> posts;
  std::vector<protocol::GroupEvent> events;
  std::vector<protocol::GroupEntry> moments;
  std::uint64_t next_id = 1000;
  std::string portrait, banner, title, motto;
  std::vector<protocol::ProfileBlock> blocks;
  std::array<protocol::Choice<3>, 9> audiences{};
  bool appear_offline = false;
  bool operator==(const KeptGuild&) const = default;
};

struct KeptState {
  std::vector<protocol::FriendEntry> friends;
  std::vector<protocol::TextPair> requests;
  std::vector<std::string> favourites;
  std::vector<std::string> blocked;  // as the player named them (a name or a code)
  std::vector<protocol::ChannelInfo> channels;
  std::uint64_t next_channel = 20;
  KeptGuild guild;
  std::vector<KeptRoomLine> world, lfg;  // in the rooms' order
  // The id of the next guild or channel line: each line's id is new to the
  // player, whatever connection or start it is said on.
  std::uint64_t next_line = 100;
  bool operator==(const KeptState&) const = default;
};

// The file's text, and the state read back from it (a sentence naming the
// line that does not read).
std::string write_kept_state(const KeptState& state);
std::expected<KeptState, std::string> read_kept_state(std::string_view text);

// The state kept at `path`: none when there is no file yet. A file that
// cannot be read back is moved to "<path>.damaged" (nothing is lost) and
// `problem` says what was wrong and where the file went. When it cannot be
// moved, nothing is written over it this time (`may_save` false).
struct LoadedState {
  std::optional<KeptState> state;
  std::optional<std::string> problem;
  bool may_save = true;
};
LoadedState load_kept_state(const std::filesystem::path& path);

// Writes the state whole: a temporary file, flushed, renamed over `path`.
std::expected<void, std::string> save_kept_state(const std::filesystem::path& path, const KeptState& state);

}  // namespace brusk::stand_in_social
