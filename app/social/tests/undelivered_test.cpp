// A line shown "Not delivered" is sent again from its row alone: the box
// that kept its words lets them go when the line is marked, so that Enter
// there does not send the same line a second time.
#include <gtest/gtest.h>

#include "app/social/poll.h"
#include "app/social/social_state.h"

namespace brusk::app::social::undelivered_tests {
namespace {

using namespace protocol;
using namespace std::chrono_literals;
using net_client::TalkKey;

const MonoClock::time_point kStart{std::chrono::hours(10)};

struct Linked {
  SocialState s;
  std::optional<net_client::RequestChannel::Receiver> requests;
  std::optional<net_client::LinkEventChannel::Sender> link_events;
  Linked() {
    auto [rs, rr] = net_client::RequestChannel::make();
    auto [ls, lr] = net_client::LinkEventChannel::make();
    s.link_sender.emplace(std::move(rs));
    s.link_receiver.emplace(std::move(lr));
    requests.emplace(std::move(rr));
    link_events.emplace(std::move(ls));
    s.link_connected = true;
    s.net.talk.connected = true;
  }
  // A guild line and a private channel line sent from their boxes, which
  // keep their words until the echo; and a guild line whose box the player
  // has since written over.
  void send_lines() {
    s.net.talk.pending[TalkKey::group_channel(1, 41, GroupKind::Guild)] = "gate at nine";
    ASSERT_TRUE(send_line_to_link(s, group_request(SayInGroup{41, 1, "gate at nine", 0, false}), kStart));
    s.channel_drafts.emplace_back(ChannelKey::private_channel(7), "rally");
    s.net.talk.pending[TalkKey::chat_room(ChannelKey::private_channel(7))] = "rally";
    ASSERT_TRUE(send_line_to_link(s, channel_request(SayInChannel{ChannelKey::private_channel(7), "rally"}), kStart));
    ASSERT_TRUE(send_line_to_link(s, group_request(SayInGroup{41, 2, "old words", 0, false}), kStart));
    s.net.talk.pending[TalkKey::group_channel(2, 41, GroupKind::Guild)] = "new words";
  }
  bool kept(const TalkKey& key) const { return s.net.talk.pending.contains(key); }
};

TEST(Undelivered, TheBoxesLetGoOfALineOnceItIsNotDelivered) {
  for (const bool link_ends : {false, true}) {
    Linked l;
    ASSERT_NO_FATAL_FAILURE(l.send_lines());
    // Waiting for its echo, a line stays in its box.
    poll_social(l.s, kStart + 10s);
    EXPECT_TRUE(l.kept(TalkKey::group_channel(1, 41, GroupKind::Guild)));
    EXPECT_NE(find_by_key(l.s.channel_drafts, ChannelKey::private_channel(7)), nullptr);
    if (link_ends) {
      l.link_events->send(net_client::LinkDisconnected{"Brusk Net dropped the link."});
      poll_social(l.s, kStart + 11s);
    } else {
      poll_social(l.s, kStart + 16s);
    }
    for (const auto& line : l.s.outbox.lines) EXPECT_TRUE(line.undelivered) << line.text << " " << link_ends;
    EXPECT_FALSE(l.kept(TalkKey::group_channel(1, 41, GroupKind::Guild))) << link_ends;
    EXPECT_FALSE(l.kept(TalkKey::chat_room(ChannelKey::private_channel(7)))) << link_ends;
    EXPECT_EQ(find_by_key(l.s.channel_drafts, ChannelKey::private_channel(7)), nullptr) << link_ends;
    // Words the player wrote since are theirs.
    EXPECT_EQ(l.s.net.talk.pending[TalkKey::group_channel(2, 41, GroupKind::Guild)], "new words") << link_ends;
    // A box written into again after that keeps what is written.
    l.s.net.talk.pending[TalkKey::group_channel(1, 41, GroupKind::Guild)] = "gate at nine";
    poll_social(l.s, kStart + 40s);
    EXPECT_TRUE(l.kept(TalkKey::group_channel(1, 41, GroupKind::Guild))) << link_ends;
  }
}

}  // namespace
}  // namespace brusk::app::social::undelivered_tests
