// The social poll: room events and the hand-over of room lines, link
// events in arrival order, the chat window's copy of the channels, and what
// goes to the reducer, the talk state and the Listen Together inbox; and the
// outbox of the player's lines waiting for their echo.
#include <gtest/gtest.h>

#include "app/social/actions.h"
#include "app/social/poll.h"
#include "app/social/workers.h"

namespace brusk::app::social {
namespace {

using namespace protocol;
using namespace std::chrono_literals;
using net_client::LinkConnected;
using net_client::LinkDisconnected;
using net_client::LinkMessage;

RoomLine line(std::uint64_t id, std::string sender = "B1", std::string text = "hi") {
  return RoomLine{id, 1000 + id, std::move(sender), "Brannoc", std::nullopt, std::move(text)};
}

struct Linked {
  SocialState s;
  std::optional<RoomCommands::Receiver> commands;
  std::optional<RoomEvents::Sender> room_events;
  std::optional<net_client::RequestChannel::Receiver> requests;
  std::optional<net_client::LinkEventChannel::Sender> link_events;
  Linked() {
    auto [cs, cr] = RoomCommands::make();
    auto [es, er] = RoomEvents::make();
    auto [rs, rr] = net_client::RequestChannel::make();
    auto [ls, lr] = net_client::LinkEventChannel::make();
    s.rooms_sender.emplace(std::move(cs));
    s.rooms_receiver.emplace(std::move(er));
    s.link_sender.emplace(std::move(rs));
    s.link_receiver.emplace(std::move(lr));
    commands.emplace(std::move(cr));
    room_events.emplace(std::move(es));
    requests.emplace(std::move(rr));
    link_events.emplace(std::move(ls));
    s.room_views = new_social_worker_state();
  }
  std::vector<ClientMessage> sent() {
    std::vector<ClientMessage> out;
    while (auto m = requests->try_receive()) out.push_back(std::move(*m));
    return out;
  }
};

TEST(SocialPoll, RoomLinesMergeByIdAndKeepTheNewest200) {
  Linked l;
  l.room_events->send(RoomLinesEvent{{line(5), line(3), line(5), line(4)}, kWorldRoom});
  l.room_events->send(RoomLinesEvent{{line(4), line(1)}, kWorldRoom});
  l.room_events->send(RoomNoticeEvent{RoomNotice::clear(), kWorldRoom});
  poll_social(l.s);
  const auto& view = l.s.room_views.at(kWorldRoom);
  ASSERT_EQ(view.lines.size(), 4u);
  EXPECT_EQ(view.lines.front().id, 1u);
  EXPECT_EQ(view.lines.back().id, 5u);
  EXPECT_EQ(view.notice, RoomNotice::clear());

  std::vector<RoomLine> many;
  for (std::uint64_t id = 1000; id < 1250; ++id) many.push_back(line(id));
  Linked m;
  m.room_events->send(RoomLinesEvent{many, kLfgRoom});
  poll_social(m.s);
  ASSERT_EQ(m.s.room_views.at(kLfgRoom).lines.size(), 200u);
  EXPECT_EQ(m.s.room_views.at(kLfgRoom).lines.front().id, 1050u);
  // Only those 200 reach the talk state.
  const auto& place = m.s.net.talk.lines.at(net_client::TalkKey::chat_room(ChannelKey::lfg()));
  EXPECT_EQ(place.lines.size(), 200u);
  EXPECT_EQ(place.line_ids.front(), 1050u);
  EXPECT_EQ(m.s.room_line_marks[kLfgRoom], 1249u);

  // A room the views do not hold takes nothing.
  m.s.room_views.erase(kWorldRoom);
  m.room_events->send(RoomLinesEvent{{line(1)}, kWorldRoom});
  poll_social(m.s);
  EXPECT_FALSE(m.s.room_views.contains(kWorldRoom));
}

TEST(SocialPoll, SentAndFailedLinesSettleTheRoomsSendState) {
  Linked l;
  l.s.room_pending[kWorldRoom] = "first";
  l.s.room_drafts[kWorldRoom] = "";
  l.room_events->send(LineFailedEvent{"first", "Play once to unlock chat.", kWorldRoom});
  poll_social(l.s);
  EXPECT_FALSE(l.s.room_pending.contains(kWorldRoom));
  EXPECT_EQ(l.s.room_drafts.at(kWorldRoom), "first");  // back into an empty draft
  EXPECT_EQ(l.s.room_errors.at(kWorldRoom), "Play once to unlock chat.");

  l.s.room_drafts[kLfgRoom] = "typed since";
  l.room_events->send(LineFailedEvent{"old", "Brusk Net does not answer.", kLfgRoom});
  poll_social(l.s);
  EXPECT_EQ(l.s.room_drafts.at(kLfgRoom), "typed since");  // the new draft stays
  l.room_events->send(LineSentEvent{"next", 9, kLfgRoom});
  poll_social(l.s);
  EXPECT_FALSE(l.s.room_errors.contains(kLfgRoom));
}

TEST(SocialPoll, HandedOverRoomLinesCountAndClearDrafts) {
  Linked l;
  l.s.net.model.own_code = "ME";
  l.s.net.model.own_name = "nick";
  const auto world = net_client::TalkKey::chat_room(ChannelKey::world());
  const auto lfg = net_client::TalkKey::chat_room(ChannelKey::lfg());
  l.s.net.talk.pending[world] = "my words";
  l.s.net.talk.open_place = net_client::PlaceKey::revavorore_room(0);
  l.room_events->send(RoomLinesEvent{{line(1, "ME", "other words"), line(2, "ME", "my words"), line(3, "B1", "hey nick")},
                                     kWorldRoom});
  l.room_events->send(RoomLinesEvent{{line(1, "B1", "@nick join?")}, kLfgRoom});
  poll_social(l.s);
  EXPECT_FALSE(l.s.net.talk.pending.contains(world));
  EXPECT_FALSE(l.s.net.talk.unread.contains(world));  // the World page is open
  EXPECT_EQ(l.s.net.talk.unread.at(lfg), 1u);
  EXPECT_EQ(l.s.net.talk.mentions.at(lfg), 1u);
  EXPECT_TRUE(l.s.net.talk.lines.at(world).lines[1].mine);
  // A second run hands over nothing new.
  poll_social(l.s);
  EXPECT_EQ(l.s.net.talk.lines.at(world).lines.size(), 3u);
}

TEST(SocialPoll, LinkEventsApplyInArrivalOrder) {
  Linked l;
  l.s.last_icon_sent = "class:warrior";
  l.link_events->send(LinkConnected{});
  l.link_events->send(LinkMessage{Welcome{"ME", "nick"}});
  poll_social(l.s);
  EXPECT_TRUE(l.s.link_connected);
  EXPECT_TRUE(l.s.net.talk.connected);
  EXPECT_FALSE(l.s.last_icon_sent.has_value());
  EXPECT_EQ(l.s.net.model.own_code, "ME");
  const auto sent = l.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(write_client_message(sent[0]), (std::vector<std::uint8_t>{0x0A, 0x00}));

  l.link_events->send(LinkDisconnected{"Brusk Net dropped the link."});
  poll_social(l.s);
  EXPECT_FALSE(l.s.link_connected);
  EXPECT_EQ(l.s.link_reason, "Brusk Net dropped the link.");
  EXPECT_EQ(l.s.net.talk.reason, "Brusk Net dropped the link.");
  l.link_events->send(LinkConnected{});
  poll_social(l.s);
  EXPECT_TRUE(l.s.net.talk.reason.empty());
  EXPECT_EQ(l.s.link_reason, "Brusk Net dropped the link.");  // kept for the status line

  // Twenty Listen Together messages, in order, none to the reducer.
  for (std::uint32_t i = 0; i < 20; ++i) l.link_events->send(LinkMessage{Together{PartyRefusal{Choice<9>{i % 9}}}});
  poll_social(l.s);
  ASSERT_EQ(l.s.together_inbox.size(), 20u);
  EXPECT_EQ(std::get<PartyRefusal>(l.s.together_inbox[19]).reason.value, 1u);

  // An empty run changes nothing.
  const auto before = l.s.together_inbox.size();
  poll_social(l.s);
  EXPECT_EQ(l.s.together_inbox.size(), before);
}

TEST(SocialPoll, WithoutALinkOnlyRoomsAreApplied) {
  Linked l;
  l.s.link_sender.reset();
  l.link_events->send(LinkConnected{});
  l.room_events->send(RoomNoticeEvent{RoomNotice::sign_in(), kLfgRoom});
  poll_social(l.s);
  EXPECT_EQ(l.s.room_views.at(kLfgRoom).notice, RoomNotice::sign_in());
  EXPECT_FALSE(l.s.link_connected);
}

TEST(SocialPoll, WhispersFromAnOpenTabAreNotUnread) {
  Linked l;
  l.s.chat_tabs = {ChatTab{"A1", "", false}, ChatTab{"B2", "", true}};
  l.link_events->send(LinkMessage{WhisperLine{"A1", "Ann", "x", 1, false}});
  l.link_events->send(LinkMessage{WhisperLine{"B2", "Bo", "y", 1, false}});
  poll_social(l.s);
  EXPECT_FALSE(l.s.net.model.unread.contains("A1"));
  EXPECT_EQ(l.s.net.model.unread.at("B2"), 1u);  // folded
}

// Lines the player sent wait for their echo: the echo confirms a whisper
// and the own channel line; a drop or the deadline leaves the rest not
// delivered, kept in the outbox.
TEST(SocialPoll, EchoesConfirmSentLinesAndADropOrTheDeadlineLeavesTheRestNotDelivered) {
  Linked l;
  const auto t0 = MonoClock::now();
  l.link_events->send(LinkConnected{});
  l.link_events->send(LinkMessage{Welcome{"ME", "Rook"}});
  poll_social(l.s, t0);
  const ChannelKey p7 = ChannelKey::private_channel(7);
  ASSERT_TRUE(send_line_to_link(l.s, protocol::Whisper{"A1", "echoed"}, t0));
  ASSERT_TRUE(send_line_to_link(l.s, protocol::Whisper{"A1", "late"}, t0 + 5s));
  ASSERT_TRUE(send_line_to_link(l.s, protocol::Whisper{"B2", "lost"}, t0 + 5s));
  ASSERT_TRUE(send_line_to_link(l.s, channel_request(SayInChannel{p7, "gate"}), t0));
  // A guild channel line, said as the Brusk Net window says it.
  flush_social_actions(l.s, {SayInGroupChannel{"raid at nine", GroupKey{3, GroupKind::Guild}, 11}}, t0);
  ASSERT_TRUE(send_line_to_link(l.s, group_request(SayInGroup{3, 12, "lost in the other channel", 0, false}), t0));
  EXPECT_EQ(l.sent().size(), 7u);  // the channel list, and the six lines as they were
  EXPECT_EQ(l.s.outbox.lines.size(), 6u);

  // The echoes: a whisper of the player's own (a friend's equal words are
  // no echo) and the player's line in the channel.
  l.link_events->send(LinkMessage{WhisperLine{"A1", "Ann", "echoed", 9, false}});
  l.link_events->send(LinkMessage{WhisperLine{"A1", "Ann", "echoed", 9, true}});
  l.link_events->send(LinkMessage{Channel{ChannelLineAdded{ChannelLine{p7, 1, 9, "ME", "Rook", "gate"}}}});
  // A guildmate's equal words are no echo; the player's own line is.
  GroupLine said;
  said.group_id = 3;
  said.channel_id = 11;
  said.line_id = 1;
  said.sender = "B2";
  said.text = "raid at nine";
  l.link_events->send(LinkMessage{Talk{LineAdded{said}}});
  ASSERT_EQ(outbox_group(l.s.outbox, 3, 11).size(), 1u);
  said.sender = "ME";
  l.link_events->send(LinkMessage{Talk{LineAdded{said}}});
  poll_social(l.s, t0 + 10s);
  EXPECT_EQ(outbox_whispers(l.s.outbox, "A1").size(), 1u);
  EXPECT_TRUE(outbox_channel(l.s.outbox, p7).empty());
  EXPECT_TRUE(outbox_group(l.s.outbox, 3, 11).empty());
  ASSERT_EQ(outbox_group(l.s.outbox, 3, 12).size(), 1u);
  EXPECT_EQ(l.s.net.model.conversations.at("A1").size(), 2u);

  // Sixteen seconds after they were sent, the two still waiting are overdue.
  poll_social(l.s, t0 + 21s);
  for (const auto* line : {outbox_whispers(l.s.outbox, "A1")[0], outbox_whispers(l.s.outbox, "B2")[0],
                           outbox_group(l.s.outbox, 3, 12)[0]}) {
    EXPECT_TRUE(line->undelivered) << line->text;
    EXPECT_EQ(line->reason, kNotConfirmed);
  }

  // A line sent just before a drop is not delivered because of it.
  ASSERT_TRUE(send_line_to_link(l.s, protocol::Whisper{"B2", "just before"}, t0 + 22s));
  l.link_events->send(LinkDisconnected{"Brusk Net dropped the link."});
  poll_social(l.s, t0 + 22s);
  const auto b2 = outbox_whispers(l.s.outbox, "B2");
  ASSERT_EQ(b2.size(), 2u);
  EXPECT_TRUE(b2[1]->undelivered);
  EXPECT_EQ(b2[1]->reason, kLinkEndedFirst);
  EXPECT_EQ(b2[1]->text, "just before");
}

// A new link's greeting repeats the whisper history: an own line the player
// was shown before, with the same words as one still waiting, is no echo of
// it. The waiting line stays not delivered until its own echo comes.
TEST(SocialPoll, AGreetingsEarlierLineWithTheSameWordsConfirmsNoWaitingWhisper) {
  Linked l;
  const auto t0 = MonoClock::now();
  l.link_events->send(LinkConnected{});
  l.link_events->send(LinkMessage{Welcome{"ME", "Rook"}});
  poll_social(l.s, t0);
  ASSERT_TRUE(send_line_to_link(l.s, protocol::Whisper{"A1", "hi"}, t0));
  l.link_events->send(LinkMessage{WhisperLine{"A1", "Ann", "hi", 9, true}});
  poll_social(l.s, t0 + 1s);
  EXPECT_TRUE(outbox_whispers(l.s.outbox, "A1").empty());

  ASSERT_TRUE(send_line_to_link(l.s, protocol::Whisper{"A1", "hi"}, t0 + 2s));
  l.link_events->send(LinkDisconnected{"Brusk Net dropped the link."});
  poll_social(l.s, t0 + 2s);
  l.link_events->send(LinkConnected{});
  l.link_events->send(LinkMessage{Welcome{"ME", "Rook"}});
  l.link_events->send(LinkMessage{WhisperLine{"A1", "Ann", "hi", 9, true}});  // the history
  poll_social(l.s, t0 + 5s);
  auto waiting = outbox_whispers(l.s.outbox, "A1");
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_TRUE(waiting[0]->undelivered);
  EXPECT_EQ(l.s.net.model.conversations.at("A1").size(), 1u);

  // Sent again, its echo arrives live and confirms it.
  ASSERT_TRUE(outbox_resent(l.s.outbox, waiting[0]->id, t0 + 6s));
  l.link_events->send(LinkMessage{WhisperLine{"A1", "Ann", "hi", 30, true}});
  poll_social(l.s, t0 + 7s);
  EXPECT_TRUE(outbox_whispers(l.s.outbox, "A1").empty());
  EXPECT_EQ(l.s.net.model.conversations.at("A1").size(), 2u);
}

ChannelInfo channel(ChannelKey key, bool show = true, bool invited = false) {
  return ChannelInfo{key, "c", "x", show, false, invited, {}};
}
ChannelLine cline(ChannelKey key, std::uint64_t id, std::string sender, std::string text) {
  return ChannelLine{key, id, 100 + id, std::move(sender), "Rook", std::move(text)};
}

TEST(SocialPoll, TheChatWindowKeepsItsOwnChannelCopy) {
  SocialState s;
  s.net.model.own_code = "ME";
  const ChannelKey p7 = ChannelKey::private_channel(7), p8 = ChannelKey::private_channel(8);
  const auto now = MonoClock::now();
  s.chosen_channel = p7;
  apply_channel_news_to_window(s, ChannelList{{channel(p7), channel(p8, true, true)}}, now);
  EXPECT_EQ(s.chosen_channel, p7);
  apply_channel_news_to_window(s, ChannelHistory{p8, {cline(p8, 1, "X", "a")}}, now);
  apply_channel_news_to_window(s, ChannelList{{channel(p7, false), channel(p8, true, true)}}, now);
  EXPECT_FALSE(s.chosen_channel.has_value());  // its button went
  EXPECT_EQ(find_by_key(s.channel_lines, p8), nullptr);  // only an invitation now

  // Single lines: seen ids, 20 kept, and the echo of the player's own line.
  entry_by_key(s.channel_drafts, p7) = "hello";
  for (std::uint64_t id = 1; id <= 25; ++id) apply_channel_news_to_window(s, ChannelLineAdded{cline(p7, id, "X", "x")}, now);
  apply_channel_news_to_window(s, ChannelLineAdded{cline(p7, 25, "X", "different text")}, now);
  EXPECT_EQ(find_by_key(s.channel_lines, p7)->size(), 20u);
  EXPECT_EQ(find_by_key(s.channel_seen_ids, p7)->size(), 20u);
  apply_channel_news_to_window(s, ChannelLineAdded{cline(p7, 26, "ME", "hello there")}, now);
  EXPECT_NE(find_by_key(s.channel_drafts, p7), nullptr);  // a different text stays
  apply_channel_news_to_window(s, ChannelLineAdded{cline(p7, 27, "ME", "hello")}, now);
  EXPECT_EQ(find_by_key(s.channel_drafts, p7), nullptr);
  EXPECT_TRUE(find_by_key(s.channel_lines, p7)->back().mine);
  // A history that brought the line before its echo: the echo still frees
  // the box, and the line shows once.
  entry_by_key(s.channel_drafts, p7) = "again";
  apply_channel_news_to_window(s, ChannelHistory{p7, {cline(p7, 27, "ME", "hello"), cline(p7, 28, "ME", "again")}}, now);
  EXPECT_NE(find_by_key(s.channel_drafts, p7), nullptr);
  apply_channel_news_to_window(s, ChannelLineAdded{cline(p7, 28, "ME", "again")}, now);
  EXPECT_EQ(find_by_key(s.channel_drafts, p7), nullptr);
  EXPECT_EQ(find_by_key(s.channel_lines, p7)->size(), 2u);

  // With no own code, an empty sender counts as the player's own here.
  SocialState t;
  apply_channel_news_to_window(t, ChannelLineAdded{cline(p7, 1, "", "x")}, now);
  EXPECT_TRUE(find_by_key(t.channel_lines, p7)->back().mine);

  s.chosen_channel = p7;
  apply_channel_news_to_window(s, ChannelClosed{p7}, now);
  EXPECT_FALSE(s.chosen_channel.has_value());
  EXPECT_EQ(find_by_key(s.channel_lines, p7), nullptr);
}

TEST(SocialPoll, ChannelRefusalsShowWithin15Seconds) {
  struct Case {
    std::optional<std::chrono::seconds> asked_ago;
    std::string text;
    std::optional<std::string> shown;
  };
  const std::string fixed(kChannelChangeFailed);
  const std::vector<Case> cases = {
      {14s, "That name is taken", "That name is taken."},
      {14s, "  Too many channels!  ", "Too many channels!"},
      {14s, "", fixed},
      {14s, "lower case", fixed},
      {14s, "Has a {brace}.", fixed},
      {14s, "Has a | bar.", fixed},
      {14s, std::string("A") + std::string(140, 'a'), fixed},  // 142 characters with its full stop
      {14s, "\xC3\x89tat.", "\xC3\x89tat."},                   // an upper-case letter outside ASCII
      {15s, "That name is taken.", std::nullopt},
      {std::nullopt, "That name is taken.", std::nullopt},
      {-5s, "That name is taken.", "That name is taken."},  // a request time ahead of now
  };
  for (const auto& c : cases) {
    SocialState s;
    const auto now = MonoClock::now();
    if (c.asked_ago) s.channel_request_time = now - *c.asked_ago;
    apply_channel_news_to_window(s, ChannelError{c.text}, now);
    EXPECT_FALSE(s.channel_request_time.has_value());
    if (c.shown) {
      EXPECT_TRUE(s.channels_window_open) << c.text;
      EXPECT_EQ(s.channel_status_text, *c.shown);
    } else {
      EXPECT_FALSE(s.channels_window_open) << c.text;
    }
  }
}

TEST(SocialPoll, AChannelMessageReachesTheWindowTheRecordAndTheTalkState) {
  Linked l;
  const ChannelKey p7 = ChannelKey::private_channel(7);
  l.link_events->send(LinkMessage{Channel{ChannelList{{channel(p7), channel(ChannelKey::world())}}}});
  l.link_events->send(LinkMessage{Channel{ChannelLineAdded{cline(p7, 1, "X", "hi")}}});
  poll_social(l.s);
  EXPECT_EQ(l.s.channel_list.size(), 2u);
  EXPECT_EQ(l.s.net.talk.channels.size(), 2u);
  EXPECT_EQ(find_by_key(l.s.channel_lines, p7)->size(), 1u);
  EXPECT_EQ(l.s.net.talk.lines.at(net_client::TalkKey::chat_room(p7)).lines.size(), 1u);
}

// ---- the outbox

const OutboxClock::time_point kOutboxStart{std::chrono::hours(100)};

OutgoingLine outbox_whisper(std::string code, std::string text) {
  return *outgoing_line_of(protocol::Whisper{std::move(code), std::move(text)});
}

std::vector<std::string> outbox_texts(const std::vector<const OutgoingLine*>& lines) {
  std::vector<std::string> out;
  for (const auto* l : lines) out.push_back(l->text + (l->undelivered ? " (not delivered)" : ""));
  return out;
}

TEST(Outbox, OnlyWhispersPrivateChannelAndGroupChannelLinesWaitForAnEcho) {
  EXPECT_TRUE(outgoing_line_of(protocol::Whisper{"A1", "hi"}).has_value());
  const auto in_channel =
      outgoing_line_of(protocol::channel_request(protocol::SayInChannel{ChannelKey::private_channel(7), "gate"}));
  ASSERT_TRUE(in_channel.has_value());
  EXPECT_EQ(in_channel->channel, ChannelKey::private_channel(7));
  EXPECT_FALSE(outgoing_line_of(protocol::channel_request(protocol::SayInChannel{ChannelKey::world(), "x"})));
  const auto in_group = outgoing_line_of(protocol::group_request(protocol::SayInGroup{3, 11, "@everyone go", 5, true}));
  ASSERT_TRUE(in_group.has_value());
  EXPECT_EQ(in_group->group, (GroupPlace{3, 11, 5, true}));
  EXPECT_FALSE(in_group->channel.has_value());
  // Sent again, it is said as it was: the same channel, reply and mention.
  EXPECT_EQ(outgoing_message(*in_group), protocol::group_request(protocol::SayInGroup{3, 11, "@everyone go", 5, true}));
  EXPECT_FALSE(outgoing_line_of(protocol::group_request(protocol::AcceptGroupRules{3})));
  EXPECT_FALSE(outgoing_line_of(protocol::channel_request(protocol::ListChannels{})));
  EXPECT_FALSE(outgoing_line_of(protocol::SetIcon{"class:mage"}));
}

TEST(Outbox, AnEchoConfirmsTheOldestEqualLineEvenLate) {
  Outbox box;
  outbox_sent(box, outbox_whisper("A1", "on my way"), kOutboxStart);
  outbox_sent(box, outbox_whisper("A1", "on my way"), kOutboxStart + 1s);
  outbox_sent(box, outbox_whisper("B2", "on my way"), kOutboxStart + 2s);
  // Another friend's echo, or other words, confirm nothing.
  EXPECT_FALSE(outbox_confirm_whisper(box, "C3", "on my way"));
  EXPECT_FALSE(outbox_confirm_whisper(box, "A1", "on my way!"));
  EXPECT_TRUE(outbox_confirm_whisper(box, "A1", "on my way"));
  ASSERT_EQ(outbox_whispers(box, "A1").size(), 1u);
  EXPECT_EQ(outbox_whispers(box, "A1")[0]->sent_at, kOutboxStart + 1s);
  // Past its deadline it is not delivered; an echo after that still counts.
  EXPECT_EQ(outbox_expire(box, kOutboxStart + 16s), std::optional<OutboxClock::duration>(1s));
  EXPECT_EQ(outbox_texts(outbox_whispers(box, "A1")), std::vector<std::string>{"on my way (not delivered)"});
  EXPECT_EQ(outbox_whispers(box, "A1")[0]->reason, kNotConfirmed);
  EXPECT_TRUE(outbox_confirm_whisper(box, "A1", "on my way"));
  EXPECT_TRUE(outbox_whispers(box, "A1").empty());
  EXPECT_EQ(outbox_whispers(box, "B2").size(), 1u);
}

TEST(Outbox, ALinkThatEndsLeavesEveryWaitingLineNotDeliveredUntilSentAgain) {
  Outbox box;
  outbox_sent(box, outbox_whisper("A1", "first"), kOutboxStart);
  outbox_sent(box, outbox_whisper("A1", "second"), kOutboxStart + 1s);
  outbox_link_ended(box);
  EXPECT_EQ(outbox_texts(outbox_whispers(box, "A1")),
            (std::vector<std::string>{"first (not delivered)", "second (not delivered)"}));
  EXPECT_EQ(outbox_whispers(box, "A1")[0]->reason, kLinkEndedFirst);
  EXPECT_EQ(outbox_expire(box, kOutboxStart + 60s), std::nullopt);  // nothing waits
  // Sent again: waiting from now, after the other.
  const std::uint64_t first = outbox_whispers(box, "A1")[0]->id;
  ASSERT_TRUE(outbox_resent(box, first, kOutboxStart + 70s));
  EXPECT_EQ(outbox_texts(outbox_whispers(box, "A1")), (std::vector<std::string>{"second (not delivered)", "first"}));
  EXPECT_EQ(outbox_expire(box, kOutboxStart + 80s), std::optional<OutboxClock::duration>(5s));
  // Let go, it is gone; an unknown id changes nothing.
  outbox_forget(box, outbox_whispers(box, "A1")[0]->id);
  EXPECT_EQ(outbox_texts(outbox_whispers(box, "A1")), std::vector<std::string>{"first"});
  EXPECT_FALSE(outbox_resent(box, 999, kOutboxStart));
}

// Sent again with the same words, a line not delivered is that line, not a
// second one; a line still waiting is not, and other words are not.
TEST(Outbox, TheSameWordsSentAgainAreTheLineNotDelivered) {
  Outbox box;
  const auto say = [](std::uint64_t id, std::string text) {
    return *outgoing_line_of(protocol::channel_request(protocol::SayInChannel{ChannelKey::private_channel(id), text}));
  };
  outbox_sent(box, say(7, "gate at nine"), kOutboxStart);
  outbox_sent(box, say(8, "gate at nine"), kOutboxStart);
  outbox_sent(box, outbox_whisper("A1", "gate at nine"), kOutboxStart);
  outbox_link_ended(box);
  outbox_sent(box, say(7, "gate at nine"), kOutboxStart + 5s);
  outbox_sent(box, say(7, "gate at ten"), kOutboxStart + 5s);
  outbox_sent(box, say(7, "gate at ten"), kOutboxStart + 6s);
  EXPECT_EQ(outbox_texts(outbox_channel(box, ChannelKey::private_channel(7))),
            (std::vector<std::string>{"gate at nine", "gate at ten", "gate at ten"}));
  EXPECT_EQ(outbox_channel(box, ChannelKey::private_channel(7))[0]->sent_at, kOutboxStart + 5s);
  EXPECT_EQ(outbox_texts(outbox_channel(box, ChannelKey::private_channel(8))),
            std::vector<std::string>{"gate at nine (not delivered)"});
  EXPECT_EQ(outbox_texts(outbox_whispers(box, "A1")), std::vector<std::string>{"gate at nine (not delivered)"});
  EXPECT_FALSE(outbox_confirm_channel(box, ChannelKey::private_channel(8), "gate at ten"));
  EXPECT_TRUE(outbox_confirm_channel(box, ChannelKey::private_channel(7), "gate at ten"));
  EXPECT_EQ(outbox_channel(box, ChannelKey::private_channel(7)).size(), 2u);
  EXPECT_TRUE(outbox_whispers(box, "").empty());  // channel lines are no whispers
}

// A box keeps a channel or guild line's words until their echo: Enter there
// again, while they are on their way, puts nothing more on the link. Other
// words, another place, a whisper (its box is emptied), a line that came
// back or one not delivered (sent again as itself) do go.
TEST(Outbox, TheSameWordsStillOnTheirWayAreNotSentTwice) {
  const ClientMessage raiders = channel_request(SayInChannel{ChannelKey::private_channel(7), "gate at nine"});
  const ClientMessage guild = group_request(SayInGroup{41, 1, "gate at nine", 0, false});
  enum class Between { Nothing, Echo, LinkEnded };
  struct Case {
    const char* name;
    ClientMessage first;
    Between between;
    ClientMessage second;
    std::size_t sent, waiting;
  };
  const Case cases[] = {
      {"private channel, twice", raiders, Between::Nothing, raiders, 1, 1},
      {"guild channel, twice", guild, Between::Nothing, guild, 1, 1},
      {"guild channel, as a reply", guild, Between::Nothing, group_request(SayInGroup{41, 1, "gate at nine", 9, true}),
       1, 1},
      {"other words", raiders, Between::Nothing,
       channel_request(SayInChannel{ChannelKey::private_channel(7), "gate at ten"}), 2, 2},
      {"another channel", raiders, Between::Nothing,
       channel_request(SayInChannel{ChannelKey::private_channel(8), "gate at nine"}), 2, 2},
      {"another guild channel", guild, Between::Nothing, group_request(SayInGroup{41, 2, "gate at nine", 0, false}), 2,
       2},
      {"whisper", protocol::Whisper{"A1", "gate at nine"}, Between::Nothing, protocol::Whisper{"A1", "gate at nine"}, 2, 2},
      {"after the echo", raiders, Between::Echo, raiders, 2, 1},
      {"guild, after the echo", guild, Between::Echo, guild, 2, 1},
      {"not delivered, sent again", guild, Between::LinkEnded, guild, 2, 1},
  };
  for (const auto& c : cases) {
    Linked l;
    const auto t0 = kOutboxStart;
    EXPECT_TRUE(send_line_to_link(l.s, c.first, t0)) << c.name;
    if (c.between == Between::Echo) {
      outbox_confirm_channel(l.s.outbox, ChannelKey::private_channel(7), "gate at nine");
      outbox_confirm_group(l.s.outbox, 41, 1, "gate at nine");
    } else if (c.between == Between::LinkEnded) {
      outbox_link_ended(l.s.outbox);
    }
    EXPECT_EQ(send_line_to_link(l.s, c.second, t0 + 1400ms), c.sent == 2) << c.name;
    const auto sent = l.sent();
    ASSERT_EQ(sent.size(), c.sent) << c.name;
    EXPECT_EQ(sent[0], c.first) << c.name;
    EXPECT_EQ(l.s.outbox.lines.size(), c.waiting) << c.name;
    for (const auto& line : l.s.outbox.lines) EXPECT_FALSE(line.undelivered) << c.name;
  }
}

}  // namespace
}  // namespace brusk::app::social
