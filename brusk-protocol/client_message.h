/*
 * Declares every client request as a record with its fields listed to BRUSK_RECORD, gathered into
 * the ClientMessage variant. An alternative's position in that variant matches the kind number the
 * section comments use: 10 channel, 14 report, 15 profile, 16 group and 17 Listen Together. Kinds
 * 10, 14, 15, 16 and 17 nest a second variant, so a request is chosen twice, first by kind and
 * then within it. write_client_message and read_client_message convert the whole variant to and
 * from one frame. Reordering alternatives at either level changes the fixed layout.
 */
#pragma once
// Client messages: one request of the launcher per binary frame. Every kind
// is written exactly as laid out, sent by this launcher or not, so the byte
// layout of the whole set is fixed; the reader serves the stand-in and tests.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "brusk-protocol/group_request.h"
#include "brusk-protocol/wire.h"

namespace brusk::protocol {

// kHello below is this record with version 1.
struct Hello {
  std::uint32_t version = 1;
  BRUSK_RECORD(Hello, version);
};
struct FreshPass {
  std::string pass;
  BRUSK_RECORD(FreshPass, pass);
};
struct Client2 {
  BRUSK_RECORD(Client2);
};

// The codes run from 0 to 5.
enum class FriendActionCode : std::uint8_t { Add = 0, Accept = 1, Decline = 2, Remove = 3, Favourite = 4, Unfavourite = 5 };

struct FriendAction {
  // The field holds a raw byte rather than the enum, so any byte value decodes and writes back
  // unchanged. Compare it against FriendActionCode with a cast.
  std::uint8_t action = 0;  // FriendActionCode
  std::string friend_code;
  BRUSK_RECORD(FriendAction, action, friend_code);
};
struct Client4 {
  std::uint8_t byte = 0;
  BRUSK_RECORD(Client4, byte);
};
struct Whisper {
  std::string to;
  std::string text;
  BRUSK_RECORD(Whisper, to, text);
};
struct SetIcon {
  std::string icon;
  BRUSK_RECORD(SetIcon, icon);
};
// Every field appears in the record, so all of them, including the fixed-size arrays, are part of
// kind 7's layout.
struct Client7 {
  std::uint32_t number = 0;
  std::array<std::uint8_t, 8> bytes{};
  std::vector<std::uint32_t> numbers;
  std::string text;
  std::array<float, 4> floats{};
  BRUSK_RECORD(Client7, number, bytes, numbers, text, floats);
};
struct Client8 {
  std::array<float, 4> floats{};
  std::uint8_t byte = 0;
  BRUSK_RECORD(Client8, floats, byte);
};
struct Client9 {
  BRUSK_RECORD(Client9);
};

// ---- kind 10: channel requests ----
struct ListChannels {
  // A record with no fields: the nested position alone identifies the request, and the same holds
  // for the other empty records here.
  BRUSK_RECORD(ListChannels);
};
struct CreateChannel {
  std::string name;
  std::string picture;
  std::vector<std::string> invitees;
  BRUSK_RECORD(CreateChannel, name, picture, invitees);
};
struct EditChannel {
  ChannelKey channel;
  std::string name;
  std::string picture;
  BRUSK_RECORD(EditChannel, channel, name, picture);
};
struct InviteToChannel {
  ChannelKey channel;
  std::string name;
  BRUSK_RECORD(InviteToChannel, channel, name);
};
struct AnswerChannelInvite {
  ChannelKey channel;
  bool accept = false;
  BRUSK_RECORD(AnswerChannelInvite, channel, accept);
};
struct LeaveChannel {
  ChannelKey channel;
  BRUSK_RECORD(LeaveChannel, channel);
};
struct ShowChannelButton {
  ChannelKey channel;
  bool show = false;
  BRUSK_RECORD(ShowChannelButton, channel, show);
};
struct OpenChannel {
  ChannelKey channel;
  std::uint64_t from_line = 0;
  BRUSK_RECORD(OpenChannel, channel, from_line);
};
struct SayInChannel {
  ChannelKey channel;
  std::string text;
  BRUSK_RECORD(SayInChannel, channel, text);
};
using ChannelRequest = std::variant<ListChannels, CreateChannel, EditChannel, InviteToChannel, AnswerChannelInvite,
                                    LeaveChannel, ShowChannelButton, OpenChannel, SayInChannel>;
// Kind 10 wraps the ChannelRequest choice, in which ListChannels is position 0 and SayInChannel is
// position 8.
struct ChannelRequestMessage {
  ChannelRequest request;
  BRUSK_RECORD(ChannelRequestMessage, request);
};

struct BlockPlayer {
  std::string name;
  BRUSK_RECORD(BlockPlayer, name);
};
struct Client12 {
  std::string text;
  BRUSK_RECORD(Client12, text);
};
struct Client13 {
  BRUSK_RECORD(Client13);
};

// ---- kind 14: player reports ----
struct ReportChannelLine {
  ChannelKey channel;
  std::uint64_t line = 0;
  BRUSK_RECORD(ReportChannelLine, channel, line);
};
struct ReportLine {
  std::string name;
  std::uint64_t line = 0;
  std::string text;
  BRUSK_RECORD(ReportLine, name, line, text);
};
struct ReportPlayerName {
  std::string name;
  BRUSK_RECORD(ReportPlayerName, name);
};
struct ReportNumbers {
  std::uint64_t a = 0, b = 0, c = 0;
  BRUSK_RECORD(ReportNumbers, a, b, c);
};
using ReportTarget = std::variant<ReportChannelLine, ReportLine, ReportPlayerName, ReportNumbers>;
// The target is itself a four-way choice and is listed first, with the reason byte after it.
struct PlayerReport {
  ReportTarget target;
  std::uint8_t reason = 0;
  BRUSK_RECORD(PlayerReport, target, reason);
};

// ---- kind 15: profile requests ----
struct OwnProfile {
  BRUSK_RECORD(OwnProfile);
};
struct ProfileByCode {
  std::string code;
  BRUSK_RECORD(ProfileByCode, code);
};
struct SaveProfile {
  std::string first_text, second_text, third_text, fourth_text;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint64_t> numbers;
  std::vector<std::string> texts;
  BRUSK_RECORD(SaveProfile, first_text, second_text, third_text, fourth_text, bytes, numbers, texts);
};
struct SaveProfileLayout {
  // A fixed array of 10 bytes, unlike the vector in SaveProfile, so it always holds exactly ten.
  std::array<std::uint8_t, 10> bytes{};
  BRUSK_RECORD(SaveProfileLayout, bytes);
};
struct Profile4Class {
  std::uint8_t a = 0;
  std::uint32_t b = 0;
  std::string c;
  std::uint32_t d = 0, e = 0;
  BRUSK_RECORD(Profile4Class, a, b, c, d, e);
};
struct Profile4Trophy {
  std::string a, b, c, d;
  std::uint8_t e = 0;
  std::uint64_t f = 0;
  BRUSK_RECORD(Profile4Trophy, a, b, c, d, e, f);
};
struct Profile4Entry {
  std::uint8_t a = 0;
  std::uint32_t b = 0, c = 0, d = 0;
  BRUSK_RECORD(Profile4Entry, a, b, c, d);
};
// The nested records Profile4Class, Profile4Trophy and Profile4Entry are used only as list items
// here.
struct Profile4 {
  std::uint8_t byte = 0;
  std::uint32_t number = 0;
  std::vector<Profile4Class> classes;
  std::vector<Profile4Trophy> trophies;
  std::array<std::uint32_t, 6> numbers{};
  std::uint64_t big = 0;
  std::vector<Profile4Entry> entries;
  std::uint32_t last_number = 0;
  std::vector<std::string> texts;
  BRUSK_RECORD(Profile4, byte, number, classes, trophies, numbers, big, entries, last_number, texts);
};
struct Profile5 {
  std::uint8_t byte = 0;
  std::uint64_t number = 0;
  BRUSK_RECORD(Profile5, byte, number);
};
using ProfileRequest = std::variant<OwnProfile, ProfileByCode, SaveProfile, SaveProfileLayout, Profile4, Profile5>;
// Kind 15 wraps the six-way ProfileRequest choice, in which OwnProfile is position 0.
struct ProfileRequestMessage {
  ProfileRequest request;
  BRUSK_RECORD(ProfileRequestMessage, request);
};

// Kind 16 wraps the 51-way GroupRequest choice from group_request.h.
struct GroupRequestMessage {
  GroupRequest request;
  BRUSK_RECORD(GroupRequestMessage, request);
};

// ---- kind 17: Listen Together requests ----
struct StartTogetherParty {
  std::uint8_t a = 0, b = 0;
  BRUSK_RECORD(StartTogetherParty, a, b);
};
struct NewInvite {
  BRUSK_RECORD(NewInvite);
};
struct JoinWithCode {
  std::string code;
  BRUSK_RECORD(JoinWithCode, code);
};
struct JoinFriendParty {
  std::string friend_name;
  BRUSK_RECORD(JoinFriendParty, friend_name);
};
struct LeaveTogetherParty {
  BRUSK_RECORD(LeaveTogetherParty);
};
struct TogetherSongRequest {
  std::string song;
  std::uint64_t position_ms = 0;
  std::uint8_t playing = 0;
  // Defaults to 1000 when a request is built without setting it.
  std::uint16_t rate = 1000;
  std::string title;
  BRUSK_RECORD(TogetherSongRequest, song, position_ms, playing, rate, title);
};
struct SetQueue {
  std::vector<std::string> songs;
  BRUSK_RECORD(SetQueue, songs);
};
struct SuggestPlaylist {
  std::string name;
  std::vector<std::string> songs;
  BRUSK_RECORD(SuggestPlaylist, name, songs);
};
struct TakeBack {
  BRUSK_RECORD(TakeBack);
};
struct AnswerSuggestion {
  std::uint32_t suggestion = 0;
  std::uint8_t answer = 0;
  BRUSK_RECORD(AnswerSuggestion, suggestion, answer);
};
struct LetEveryoneControl {
  bool on = false;
  BRUSK_RECORD(LetEveryoneControl, on);
};
using TogetherRequest =
    std::variant<StartTogetherParty, NewInvite, JoinWithCode, JoinFriendParty, LeaveTogetherParty,
                 TogetherSongRequest, SetQueue, SuggestPlaylist, TakeBack, AnswerSuggestion, LetEveryoneControl>;
// Kind 17 wraps the eleven-way TogetherRequest choice, in which StartTogetherParty is position 0
// and LetEveryoneControl is position 10.
struct TogetherRequestMessage {
  TogetherRequest request;
  BRUSK_RECORD(TogetherRequestMessage, request);
};

using ClientMessage =
    std::variant<Hello, FreshPass, Client2, FriendAction, Client4, Whisper, SetIcon, Client7, Client8, Client9,
                 ChannelRequestMessage, BlockPlayer, Client12, Client13, PlayerReport, ProfileRequestMessage,
                 GroupRequestMessage, TogetherRequestMessage>;
// Fixes the kind count at 18, numbered 0 to 17, so adding or dropping an alternative fails to
// compile.
static_assert(std::variant_size_v<ClientMessage> == 18);

// The social_wire fuzz target checks that a decoded message writes to bytes that read back and
// write identically.
std::vector<std::uint8_t> write_client_message(const ClientMessage& message);
std::expected<ClientMessage, WireError> read_client_message(std::span<const std::uint8_t> bytes);

// Shorthands for the nested kinds (out of line: building a message of this
// variant is a lot of code for every file that merely includes this header).
ClientMessage channel_request(ChannelRequest r);
// Each shorthand moves its argument into the matching wrapper record and returns it as a
// ClientMessage.
ClientMessage group_request(GroupRequest r);
ClientMessage profile_request(ProfileRequest r);
ClientMessage together_request(TogetherRequest r);

// The constant hello of every handshake: the two bytes 00 01.
inline constexpr Hello kHello{1};

}  // namespace brusk::protocol
