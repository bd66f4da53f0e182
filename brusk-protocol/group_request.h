/*
 * Defines the 51 alternatives of GroupRequest, the nested choice inside client kind 16, where
 * position in the variant is the wire choice. The requests the launcher builds have named records.
 * The rest reuse a few small templates, with generic fields, whose Tag equals their position, or
 * records named Gr plus their position. The static_asserts pin the count and two positions, so
 * inserting or dropping a shape is caught at compile time.
 */
#pragma once
// Group requests: the nested choice of client message kind 16 about guilds,
// allegiances, their channels, rules, events, party posts and entries. The
// launcher sends sixteen of the 51; the others keep their wire form only.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brusk-protocol/wire.h"

namespace brusk::protocol {

// Shapes of the requests the launcher does not send, told apart by tag.
template <unsigned Tag>
struct GrNone {
  // The Tag is never stored. It only makes, for example, GrId<7> and GrId<9> distinct types, so
  // std::get and construction by type stay unambiguous even though the shapes are identical.
  BRUSK_RECORD(GrNone);
};
template <unsigned Tag>
struct GrId {
  // The first field of every template shape except GrNone is a 64-bit group id.
  std::uint64_t group = 0;
  BRUSK_RECORD(GrId, group);
};
template <unsigned Tag>
struct GrIdText {
  std::uint64_t group = 0;
  std::string text;
  BRUSK_RECORD(GrIdText, group, text);
};
template <unsigned Tag>
struct GrIdTextByte {
  std::uint64_t group = 0;
  std::string text;
  std::uint8_t byte = 0;
  BRUSK_RECORD(GrIdTextByte, group, text, byte);
};
template <unsigned Tag>
struct GrIdId {
  std::uint64_t group = 0;
  std::uint64_t second = 0;
  BRUSK_RECORD(GrIdId, group, second);
};
template <unsigned Tag>
struct GrIdIdId {
  std::uint64_t group = 0;
  std::uint64_t second = 0;
  std::uint64_t third = 0;
  BRUSK_RECORD(GrIdIdId, group, second, third);
};

// The Gr-numbered records carry their variant position in the name: Gr1 is position 1 and Gr50 is
// position 50.
struct Gr1 {
  std::uint8_t a = 0;
  std::string b, c;
  std::uint8_t d = 0;
  std::string e;
  BRUSK_RECORD(Gr1, a, b, c, d, e);
};
struct Gr2 {
  std::uint64_t group = 0;
  std::string a, b;
  BRUSK_RECORD(Gr2, group, a, b);
};
struct Gr3 {
  std::string a, b;
  BRUSK_RECORD(Gr3, a, b);
};
struct Gr6 {
  std::uint64_t group = 0;
  std::uint32_t number = 0;
  std::uint8_t byte = 0;
  BRUSK_RECORD(Gr6, group, number, byte);
};
struct Gr12 {
  std::uint64_t group = 0;
  std::string text;
  std::uint32_t number = 0;
  BRUSK_RECORD(Gr12, group, text, number);
};
struct Gr24 {
  std::uint64_t group = 0, second = 0, third = 0;
  std::uint8_t byte = 0;
  BRUSK_RECORD(Gr24, group, second, third, byte);
};
struct Gr26 {
  std::uint64_t group = 0, second = 0, third = 0;
  std::string text;
  std::uint8_t byte = 0;
  BRUSK_RECORD(Gr26, group, second, third, text, byte);
};
struct Gr27Rank {
  std::uint8_t rank = 0;
  std::string name;
  std::uint16_t permissions = 0;
  BRUSK_RECORD(Gr27Rank, rank, name, permissions);
};
// The ranks are a list of Gr27Rank items, each with a rank byte, a name and 16 permission bits.
struct Gr27 {
  std::uint64_t group = 0;
  std::vector<Gr27Rank> ranks;
  BRUSK_RECORD(Gr27, group, ranks);
};
struct Gr28 {
  std::uint64_t group = 0, second = 0;
  std::string a, b;
  std::uint8_t c = 0, d = 0, e = 0;
  std::string f;
  std::uint16_t g = 0;
  BRUSK_RECORD(Gr28, group, second, a, b, c, d, e, f, g);
};
struct Gr30 {
  std::uint64_t group = 0;
  std::string a, b, c;
  std::uint8_t d = 0, e = 0;
  std::string f, g;
  std::uint32_t h = 0, i = 0;
  std::string j, k, l, m;
  std::vector<std::string> n;
  BRUSK_RECORD(Gr30, group, a, b, c, d, e, f, g, h, i, j, k, l, m, n);
};
struct Gr45 {
  std::string a, b, c;
  std::uint8_t d = 0;
  // An optional field, so a decoded Gr45 can have `e` unset.
  std::optional<bool> e;
  BRUSK_RECORD(Gr45, a, b, c, d, e);
};
struct Gr47 {
  std::uint64_t group = 0;
  std::uint8_t byte = 0;
  std::string text;
  BRUSK_RECORD(Gr47, group, byte, text);
};
struct Gr49Item {
  std::uint8_t a = 0, b = 0, c = 0, d = 0;
  std::uint32_t e = 0;
  BRUSK_RECORD(Gr49Item, a, b, c, d, e);
};
struct Gr49 {
  std::uint64_t group = 0;
  std::uint8_t byte = 0;
  std::string a, b;
  // A list of Gr49Item records, each made of four bytes and one 32-bit number.
  std::vector<Gr49Item> items;
  BRUSK_RECORD(Gr49, group, byte, a, b, items);
};
struct Gr50 {
  std::uint32_t a = 0, b = 0;
  std::uint8_t c = 0;
  BRUSK_RECORD(Gr50, a, b, c);
};

// ---- the requests the launcher sends ----

struct AnswerGroupInvite {
  // AnswerGroupInvite sits at position 4, between Gr3 and GrIdText<5>.
  std::uint64_t group = 0;
  std::uint8_t answer = 0;  // 1 accept, 0 decline
  std::string text;         // always empty
  BRUSK_RECORD(AnswerGroupInvite, group, answer, text);
};
struct FetchGroup {
  std::uint64_t group = 0;
  BRUSK_RECORD(FetchGroup, group);
};
struct AcceptGroupRules {
  std::uint64_t group = 0;
  BRUSK_RECORD(AcceptGroupRules, group);
};
// This is position 22; the static_assert below keeps it there.
struct SayInGroup {
  std::uint64_t group = 0;
  std::uint64_t channel = 0;
  std::string text;
  std::uint64_t reply = 0;
  bool everyone = false;
  BRUSK_RECORD(SayInGroup, group, channel, text, reply, everyone);
};
struct OpenGroupPage3 {
  std::uint64_t group = 0;
  BRUSK_RECORD(OpenGroupPage3, group);
};
struct PostParty {
  std::uint64_t group = 0;
  std::uint32_t land = 0;
  std::uint32_t gate = 0;
  std::string note;
  // A list of one byte per class.
  std::vector<std::uint8_t> classes;
  bool anyone_may_join = false;
  BRUSK_RECORD(PostParty, group, land, gate, note, classes, anyone_may_join);
};
struct JoinPartyPost {
  std::uint64_t group = 0;
  std::uint64_t post = 0;
  std::uint8_t byte = 0;
  BRUSK_RECORD(JoinPartyPost, group, post, byte);
};
struct LeavePartyPost {
  std::uint64_t group = 0;
  std::uint64_t post = 0;
  BRUSK_RECORD(LeavePartyPost, group, post);
};
struct ClosePartyPost {
  std::uint64_t group = 0;
  std::uint64_t post = 0;
  BRUSK_RECORD(ClosePartyPost, group, post);
};
struct AnswerJoinAsk {
  std::uint64_t group = 0;
  std::uint64_t post = 0;
  std::string player;
  bool let_in = false;
  BRUSK_RECORD(AnswerJoinAsk, group, post, player, let_in);
};
struct OpenGroupPage4 {
  std::uint64_t group = 0;
  BRUSK_RECORD(OpenGroupPage4, group);
};
struct NewGroupEvent {
  std::uint64_t group = 0;
  std::string title;
  std::string note;
  std::uint64_t start = 0;
  // A plain bool flag, stored after the 64-bit start value.
  bool weekly = false;
  BRUSK_RECORD(NewGroupEvent, group, title, note, start, weekly);
};
struct AnswerGroupEvent {
  std::uint64_t group = 0;
  std::uint64_t event = 0;
  std::uint8_t answer = 0;  // 0 in, 1 maybe, 2 not going
  BRUSK_RECORD(AnswerGroupEvent, group, event, answer);
};
struct CancelGroupEvent {
  std::uint64_t group = 0;
  std::uint64_t event = 0;
  BRUSK_RECORD(CancelGroupEvent, group, event);
};
struct OpenGroupPage5 {
  std::uint64_t group = 0;
  std::uint64_t second = 0;  // always 0
  BRUSK_RECORD(OpenGroupPage5, group, second);
};
// This is position 43, the last named request; the static_assert below keeps it there.
struct ReactToEntry {
  std::uint64_t group = 0;
  std::uint64_t entry = 0;
  std::string reaction;
  bool on = false;
  BRUSK_RECORD(ReactToEntry, group, entry, reaction, on);
};

using GroupRequest = std::variant<
    GrNone<0>, Gr1, Gr2, Gr3, AnswerGroupInvite, GrIdText<5>, Gr6, GrId<7>, GrIdTextByte<8>, GrId<9>,
    GrIdText<10>, GrIdTextByte<11>, Gr12, GrIdTextByte<13>, GrIdText<14>, GrId<15>, GrIdText<16>, GrId<17>,
    FetchGroup, GrId<19>, AcceptGroupRules, GrIdIdId<21>, SayInGroup, GrIdIdId<23>, Gr24, GrIdId<25>, Gr26,
    Gr27, Gr28, GrIdId<29>, Gr30, GrIdId<31>, OpenGroupPage3, PostParty, JoinPartyPost, LeavePartyPost,
    ClosePartyPost, AnswerJoinAsk, OpenGroupPage4, NewGroupEvent, AnswerGroupEvent, CancelGroupEvent,
    OpenGroupPage5, ReactToEntry, GrId<44>, Gr45, GrId<46>, Gr47, GrId<48>, Gr49, Gr50>;
// Fixes the count at 51, numbered 0 to 50.
static_assert(std::variant_size_v<GroupRequest> == 51);
// Pins two named requests to their wire positions. A shape added or removed before them shifts
// these indices and fails here.
static_assert(std::is_same_v<std::variant_alternative_t<22, GroupRequest>, SayInGroup>);
static_assert(std::is_same_v<std::variant_alternative_t<43, GroupRequest>, ReactToEntry>);

}  // namespace brusk::protocol
