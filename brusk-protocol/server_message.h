#pragma once
// Server messages: one per binary frame from the social service, eighteen
// kinds, read by `read_server_message` and written (for the stand-in and
// tests) by `write_server_message`.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brusk-protocol/profile.h"
#include "brusk-protocol/records.h"
#include "brusk-protocol/talk_event.h"
#include "brusk-protocol/together.h"
#include "brusk-protocol/wire.h"

namespace brusk::protocol {

struct Welcome {
  std::string friend_code;
  std::string own_name;
  BRUSK_RECORD(Welcome, friend_code, own_name);
};

struct FriendEntry {
  std::string code;
  std::string name;
  bool online = false;
  std::string activity;
  std::string fifth_text;
  std::uint32_t wave = 0;
  std::string seventh_text;
  BRUSK_RECORD(FriendEntry, code, name, online, activity, fifth_text, wave, seventh_text);
};

struct FriendList {
  std::string first_text;
  std::vector<FriendEntry> friends;
  std::vector<TextPair> requests;  // (code, name) of each request waiting for an answer
  std::vector<TextPair> second_pairs;
  std::string last_text;
  bool flag = false;
  BRUSK_RECORD(FriendList, first_text, friends, requests, second_pairs, last_text, flag);
};

struct FriendState {
  std::string code;
  Choice<4> state;  // 0 offline, 1 launcher, 2 game, 3 away
  BRUSK_RECORD(FriendState, code, state);
};

struct WhisperLine {
  std::string code;
  std::string name;
  std::string text;
  std::uint64_t time = 0;
  bool mine = false;
  BRUSK_RECORD(WhisperLine, code, name, text, time, mine);
};

struct PassRenewal {
  BRUSK_RECORD(PassRenewal);
};

struct Refusal {
  Choice<9> reason;
  BRUSK_RECORD(Refusal, reason);
};

struct FriendDetail {
  std::string code;
  std::uint8_t byte = 0;
  std::string text;
  BRUSK_RECORD(FriendDetail, code, byte, text);
};

struct BatchRecord {
  std::uint64_t id = 0;
  std::string text;
  std::array<std::uint8_t, 8> bytes{};
  std::vector<std::uint32_t> numbers;
  std::string second_text;
  std::array<float, 4> floats{};
  BRUSK_RECORD(BatchRecord, id, text, bytes, numbers, second_text, floats);
};
struct RecordBatch {
  std::vector<BatchRecord> records;
  BRUSK_RECORD(RecordBatch, records);
};

struct FloatRecord {
  std::uint64_t id = 0;
  std::array<float, 4> floats{};
  bool flag = false;
  BRUSK_RECORD(FloatRecord, id, floats, flag);
};
struct FloatBatch {
  std::vector<FloatRecord> records;
  BRUSK_RECORD(FloatBatch, records);
};

struct IdBatch {
  std::vector<std::uint64_t> ids;
  BRUSK_RECORD(IdBatch, ids);
};

// ---- kind 10: chat channels ----

struct ChannelInfo {
  ChannelKey key;
  std::string name;
  std::string picture;
  bool show_button = false;  // on the player's chat bar
  bool owner = false;
  bool invited = false;  // an invitation not answered yet
  std::vector<std::string> members;
  BRUSK_RECORD(ChannelInfo, key, name, picture, show_button, owner, invited, members);
};
struct ChannelList {
  std::vector<ChannelInfo> channels;
  BRUSK_RECORD(ChannelList, channels);
};
struct ChannelHistory {
  ChannelKey channel;
  std::vector<ChannelLine> lines;
  BRUSK_RECORD(ChannelHistory, channel, lines);
};
struct ChannelLineAdded {
  ChannelLine line;
  BRUSK_RECORD(ChannelLineAdded, line);
};
struct ChannelClosed {
  ChannelKey channel;
  BRUSK_RECORD(ChannelClosed, channel);
};
struct ChannelError {
  std::string text;
  BRUSK_RECORD(ChannelError, text);
};
using ChannelNews = std::variant<ChannelList, ChannelHistory, ChannelLineAdded, ChannelClosed, ChannelError>;
struct Channel {
  ChannelNews news;
  BRUSK_RECORD(Channel, news);
};

struct NamePairs {
  std::vector<TextPair> pairs;
  BRUSK_RECORD(NamePairs, pairs);
};
struct ReportTaken {
  BRUSK_RECORD(ReportTaken);
};
struct StatusText {
  std::string text;
  BRUSK_RECORD(StatusText, text);
};

// ---- kind 14: profiles ----

struct ProfileShown {
  ProfileCard card;
  BRUSK_RECORD(ProfileShown, card);
};
struct OwnProfileReply {
  ProfileCard card;
  std::string first_text, second_text, third_text, fourth_text;
  std::vector<ProfileBlock> blocks;
  std::vector<std::uint64_t> numbers;
  std::vector<std::string> texts;
  std::array<Choice<3>, 9> audiences{};
  bool flag = false;
  std::vector<std::string> last_texts;
  BRUSK_RECORD(OwnProfileReply, card, first_text, second_text, third_text, fourth_text, blocks, numbers, texts,
               audiences, flag, last_texts);
};
struct ProfileMoments {
  Choice<3> choice;
  std::vector<RecordedMoment> moments;
  BRUSK_RECORD(ProfileMoments, choice, moments);
};
struct ProfileRefusal {
  Choice<6> reason;
  BRUSK_RECORD(ProfileRefusal, reason);
};
using ProfileNews = std::variant<ProfileShown, OwnProfileReply, ProfileMoments, ProfileRefusal>;
struct Profile {
  ProfileNews news;
  BRUSK_RECORD(Profile, news);
};

struct Talk {
  TalkEvent event;
  BRUSK_RECORD(Talk, event);
};

// ---- kind 16: Listen Together ----

struct PartyListener {
  std::uint32_t number = 0;
  std::string name;
  BRUSK_RECORD(PartyListener, number, name);
};
struct PartyState {
  std::uint64_t first_number = 0;
  Choice<2> kind;  // 1 is ignored by the launcher
  std::uint32_t host_number = 0;
  std::uint32_t own_number = 0;
  bool everyone_controls = false;
  std::vector<PartyListener> listeners;
  std::optional<PartyNowPlaying> playing;
  std::vector<std::string> queue;
  std::vector<PartySuggestion> suggestions;
  std::optional<PartyLast> last;
  BRUSK_RECORD(PartyState, first_number, kind, host_number, own_number, everyone_controls, listeners, playing,
               queue, suggestions, last);
};
struct PartySong {
  std::string first_text;
  Choice<2> kind;  // 1 is ignored by the launcher
  std::string second_text;
  std::uint8_t byte = 0;
  std::string third_text;
  std::string fourth_text;
  BRUSK_RECORD(PartySong, first_text, kind, second_text, byte, third_text, fourth_text);
};
struct PartyLeft {
  Choice<2> value;
  BRUSK_RECORD(PartyLeft, value);
};
struct PartyRefusal {
  Choice<9> reason;
  BRUSK_RECORD(PartyRefusal, reason);
};
using TogetherNews = std::variant<PartyState, PartySong, PartyLeft, PartyRefusal>;
struct Together {
  TogetherNews news;
  BRUSK_RECORD(Together, news);
};

struct Favourites {
  std::vector<std::string> codes;
  BRUSK_RECORD(Favourites, codes);
};

using ServerMessage =
    std::variant<Welcome, FriendList, FriendState, WhisperLine, PassRenewal, Refusal, FriendDetail, RecordBatch,
                 FloatBatch, IdBatch, Channel, NamePairs, ReportTaken, StatusText, Profile, Talk, Together,
                 Favourites>;
static_assert(std::variant_size_v<ServerMessage> == 18);

std::expected<ServerMessage, WireError> read_server_message(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> write_server_message(const ServerMessage& message);

// Sentences for the refusal codes; empty for codes out of range.
std::string_view refusal_text(std::uint32_t reason);
std::string_view profile_refusal_text(std::uint32_t reason);
std::string_view party_refusal_text(std::uint32_t reason);
inline constexpr std::string_view kReportTakenText = "Report sent. Thank you: a moderator will look at it.";
inline constexpr std::string_view kChannelChangeFailedText =
    "That channel change did not work. Try again in a moment.";

}  // namespace brusk::protocol
