// The rules behind the social side: starting the workers, the status byte,
// sending the icon, outgoing actions and room lines, chat tabs and boxes,
// the sample friends and social-pass.txt across a sign-out.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/social/actions.h"
#include "app/social/chat_boxes.h"
#include "app/social/room_lines.h"
#include "app/social/sample_friends.h"
#include "app/social/status.h"
#include "app/social/workers.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-basics/user_folder.h"
#include "brusk-net-client/presence.h"

namespace brusk::app::social {
namespace {

using namespace protocol;

// Lowercase hex of a message's written form, so frames compare as text.
std::string bytes(const ClientMessage& m) { return basics::hex_lower(write_client_message(m)); }

// Fake spawners that count each spawn and keep its last start argument, reporting success by
// returning true.
struct Spawns {
  int links = 0, rooms = 0;
  std::optional<net_client::LinkThreadStart> link;
  std::optional<RoomsStart> room;
  WorkerStart start(bool signed_in, std::string address, bool no_network = false) {
    WorkerStart w;
    w.signed_in = signed_in;
    w.service_address = std::move(address);
    w.no_network = no_network;
    // The lambdas capture this, so the Spawns must outlive any call made through the WorkerStart.
    w.spawn_link = [this](net_client::LinkThreadStart s) {
      ++links;
      link.emplace(std::move(s));
      return true;
    };
    w.spawn_rooms = [this](RoomsStart s) {
      ++rooms;
      room.emplace(std::move(s));
      return true;
    };
    return w;
  }
};

TEST(SocialWorkers, StartOncePerSignInAsTheAddressAllows) {
  {
    SocialState s;
    Spawns sp;
    bool started = false;
    start_social_workers(s, started, sp.start(false, "http://127.0.0.1:9000"));
    EXPECT_FALSE(started);  // signed out: nothing
    start_social_workers(s, started, sp.start(true, "http://127.0.0.1:9000"));
    EXPECT_TRUE(started);
    EXPECT_EQ(sp.links, 1);
    EXPECT_EQ(sp.rooms, 1);
    EXPECT_EQ(sp.link->address, (net_client::SocialAddress{"127.0.0.1", 8792, false}));
    EXPECT_EQ(sp.room->port, 8792);
    EXPECT_FALSE(sp.room->secure);
    EXPECT_TRUE(s.link_sender && s.link_receiver && s.rooms_sender && s.rooms_receiver);
    EXPECT_EQ(s.room_views.at(kWorldRoom).notice, RoomNotice::sentence("Connecting\xE2\x80\xA6"));
    // kConnecting is 13 bytes: the ten letters plus the three-byte UTF-8 ellipsis.
    EXPECT_EQ(room_text::kConnecting.size(), 13u);
    // With `started` already true, a second call spawns nothing.
    start_social_workers(s, started, sp.start(true, "http://127.0.0.1:9000"));
    EXPECT_EQ(sp.links, 1);  // once per sign-in
  }
  {
    SocialState s;
    Spawns sp;
    bool started = false;
    // An ftp address yields no Brusk Net address: a reason is set and neither worker spawns.
    start_social_workers(s, started, sp.start(true, "ftp://nowhere"));
    EXPECT_EQ(s.link_reason, "This launcher has no Brusk Net address.");
    EXPECT_EQ(sp.links + sp.rooms, 0);
    // The sentinel reason shows that the next call does not retry, even with a usable https
    // address.
    s.link_reason = "later";
    start_social_workers(s, started, sp.start(true, "https://a.example"));
    EXPECT_EQ(s.link_reason, "later");  // not tried again before a sign-out
  }
  {
    SocialState s;
    Spawns sp;
    bool started = false;
    // no_network skips the link but still spawns the rooms; the https host is lowercased and its
    // explicit port 8443 is kept with TLS.
    start_social_workers(s, started, sp.start(true, "https://Social.Example:8443/base", true));
    EXPECT_EQ(s.link_reason, "Offline (picture or test start).");
    EXPECT_EQ(sp.links, 0);
    EXPECT_FALSE(s.link_sender.has_value());
    EXPECT_EQ(sp.rooms, 1);
    EXPECT_EQ(sp.room->host, "social.example");
    EXPECT_EQ(sp.room->port, 8443);
    EXPECT_TRUE(sp.room->secure);
    EXPECT_EQ(s.room_views.size(), 2u);
  }
}

// last_icon_sent marks what went over this connection: nothing goes while disconnected or for no
// icon, a repeat sends nothing, a change sends once, and clearing the mark sends the same icon
// again.
TEST(SocialWorkers, TheIconGoesOncePerConnectionAndChange) {
  SocialState s;
  auto [sender, receiver] = net_client::RequestChannel::make();
  s.link_sender.emplace(std::move(sender));
  // Drains the receiver, checking that each queued request is a SetIcon, and returns how many
  // there were.
  auto count = [&] {
    int n = 0;
    while (auto m = receiver.try_receive()) {
      EXPECT_TRUE(std::holds_alternative<SetIcon>(*m));
      ++n;
    }
    return n;
  };
  sync_account_icon(s, std::string("class:warrior"));
  EXPECT_EQ(count(), 0);  // not connected
  s.link_connected = true;
  sync_account_icon(s, std::nullopt);
  EXPECT_EQ(count(), 0);
  sync_account_icon(s, std::string("class:warrior"));
  sync_account_icon(s, std::string("class:warrior"));
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(s.last_icon_sent, std::optional<std::string>("class:warrior"));
  sync_account_icon(s, std::string("icon:boss_ashfield"));
  EXPECT_EQ(count(), 1);
  s.last_icon_sent.reset();  // a new connection
  sync_account_icon(s, std::string("icon:boss_ashfield"));
  EXPECT_EQ(count(), 1);
}

// Being signed out comes first, then a missing link reads as not connected; only after that does
// the service byte count, and only for a remote https address, where 0 is checking, 1 online and 2
// offline. Any other address reads online once connected.
TEST(SocialStatus, FollowsTheServiceTheSignInAndTheLink) {
  struct Case {
    const char* address;
    std::uint8_t service;
    bool signed_in, connected;
    std::uint8_t status;
  };
  const Case cases[] = {
      {"https://LOCALHOST:9/x", 2, true, false, kStatusNotConnected},  // not remote: the poller is not asked
      {"https://127.0.0.1", 0, false, false, kStatusSignedOut},
      {"https://127.0.0.10", 0, true, true, kStatusChecking},  // a host of ten bytes is remote
      {"http://a.example", 2, true, true, kStatusOnline},
      {"https://", 0, true, true, kStatusOnline},
      {"https://a.example", 0, true, true, kStatusChecking},
      {"https://a.example", 2, true, true, kStatusOffline},
      {"https://a.example", 1, false, true, kStatusSignedOut},
      {"https://a.example", 1, true, false, kStatusNotConnected},
      {"https://a.example", 1, true, true, kStatusOnline},
  };
  for (const auto& c : cases)
    EXPECT_EQ(social_status_for(c.address, c.service, c.signed_in, c.connected), c.status) << c.address;
}

// A SocialState wired to in-memory channels whose receivers the test keeps; both room notices are
// cleared because a notice makes a room refuse lines.
struct Channels {
  SocialState s;
  std::optional<net_client::RequestChannel::Receiver> link;
  std::optional<RoomCommands::Receiver> rooms;
  explicit Channels(bool with_rooms = true) {
    auto [ls, lr] = net_client::RequestChannel::make();
    s.link_sender.emplace(std::move(ls));
    link.emplace(std::move(lr));
    if (with_rooms) {
      auto [rs, rr] = RoomCommands::make();
      s.rooms_sender.emplace(std::move(rs));
      rooms.emplace(std::move(rr));
    }
    s.room_views = new_social_worker_state();
    s.room_views[kWorldRoom].notice = RoomNotice::clear();
    s.room_views[kLfgRoom].notice = RoomNotice::clear();
  }
  // Drains every request queued for the link, as hex.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    while (auto m = link->try_receive()) out.push_back(bytes(*m));
    return out;
  }
};

TEST(SocialActions, RequestsRoomLinesAndCardsGoWhereTheyBelong) {
  Channels c;
  const auto now = MonoClock::now();
  flush_social_actions(c.s, {}, now);
  EXPECT_TRUE(c.sent().empty());

  // A World line goes to the rooms, not the link, and is no channel change.
  flush_social_actions(c.s, {SendRequest{channel_request(SayInChannel{ChannelKey::world(), "  hello  "})}}, now);
  EXPECT_TRUE(c.sent().empty());
  // The World line arrives trimmed of its spaces and does not stamp a channel change.
  EXPECT_EQ(c.rooms->try_receive(), (RoomCommand{"hello", kWorldRoom}));
  EXPECT_FALSE(c.s.channel_request_time.has_value());
  flush_social_actions(c.s, {SendRequest{channel_request(SayInChannel{ChannelKey::lfg(), "a|b"})}}, now);
  // The refusal is stored under its room in room_errors.
  EXPECT_EQ(c.s.room_errors.at(kLfgRoom), "A line is 1-240 characters, without '|'.");

  // A private channel's line goes to the link and stamps the change.
  flush_social_actions(c.s, {SendRequest{channel_request(SayInChannel{ChannelKey::private_channel(300), "x"})}}, now);
  EXPECT_EQ(c.sent(), (std::vector<std::string>{"0a0802ac020178"}));
  // A private line stamps channel_request_time with the time passed in; the stamp is reset so the
  // next two requests are checked on their own.
  EXPECT_EQ(c.s.channel_request_time, now);
  c.s.channel_request_time.reset();
  flush_social_actions(c.s,
                       {SendRequest{channel_request(OpenChannel{ChannelKey::lfg(), 0})}, SendRequest{channel_request(ListChannels{})}},
                       now);
  EXPECT_EQ(c.sent(), (std::vector<std::string>{"0a070100", "0a00"}));
  // Opening and listing channels reach the link without stamping the time.
  EXPECT_FALSE(c.s.channel_request_time.has_value());

  // Without a rooms thread a World line goes to the link.
  Channels d(false);
  // With no rooms sender, the World line falls back to the link and is stamped like a private one.
  flush_social_actions(d.s, {SendRequest{channel_request(SayInChannel{ChannelKey::world(), "hi"})}}, now);
  EXPECT_EQ(d.sent(), (std::vector<std::string>{"0a08000268" "69"}));
  EXPECT_EQ(d.s.channel_request_time, now);

  // A group line mentions everyone by its start only.
  flush_social_actions(c.s, {SayInGroupChannel{"  @ALL raid now", GroupKey{5, GroupKind::Guild}, 2},
                             SayInGroupChannel{"raid @all now", GroupKey{5, GroupKind::Guild}, 2}},
                       now);
  const auto group = c.sent();
  ASSERT_EQ(group.size(), 2u);
  // The last byte of each group frame carries the everyone mention: 01 for a leading "@ALL" once
  // spaces are trimmed, and 00 for "@all" in mid-line.
  EXPECT_EQ(group[0].substr(group[0].size() - 2), "01");
  EXPECT_EQ(group[1].substr(group[1].size() - 2), "00");

  // Block and report open the card with the friend's name shown.
  c.s.net.model.friend_list = FriendList{};
  c.s.net.model.friend_list->friends.push_back(FriendEntry{"F1", "Ann", true, "", "", 0, ""});
  flush_social_actions(c.s, {AskBlock{"F1"}}, now);
  // Blocking a listed friend shows the friend's name, Ann, rather than the code.
  EXPECT_EQ(std::get<BlockForm>(*c.s.report_form).shown_name, "Ann");
  flush_social_actions(c.s, {AskReport{"ZZ", std::nullopt}}, now);
  // A report for a code that is not in the list shows the code itself.
  EXPECT_EQ(std::get<ReportForm>(*c.s.report_form).shown_name, "ZZ");
}

// With the talk side connected, the profile request is queued before the batch's other requests,
// its code trimmed and upper-cased, while open_place keeps the code as typed.
TEST(SocialActions, OpeningAProfileFlushesItsRequestsFirst) {
  Channels c;
  c.s.net.talk.connected = true;
  flush_social_actions(c.s, {OpenProfile{" ab12 "}, SendRequest{channel_request(ListChannels{})}});
  const auto sent = c.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], bytes(profile_request(ProfileByCode{"AB12"})));
  EXPECT_EQ(sent[1], "0a00");
  EXPECT_EQ(c.s.net.talk.open_place, net_client::PlaceKey::profile(" ab12 "));
}

TEST(RoomLines, RoomsRefuseLinesTheyCannotTake) {
  Channels c;
  // An accepted line returns no error and reaches the rooms trimmed.
  EXPECT_EQ(submit_room_line(c.s, kWorldRoom, "  fine  "), std::nullopt);
  EXPECT_EQ(c.rooms->try_receive(), (RoomCommand{"fine", kWorldRoom}));
  c.s.room_views[kLfgRoom].notice = RoomNotice::sentence("Play once to unlock chat.");
  // A sentence notice refuses a line with the notice's own text.
  EXPECT_EQ(submit_room_line(c.s, kLfgRoom, "x"), std::optional<std::string>("Play once to unlock chat."));
  c.s.room_views[kLfgRoom].notice = RoomNotice::sign_in();
  EXPECT_EQ(submit_room_line(c.s, kLfgRoom, "x"), std::optional<std::string>("Sign in to chat."));
  c.s.room_views.erase(kLfgRoom);
  // A room with no view reads as needing sign-in.
  EXPECT_EQ(room_state(c.s, kLfgRoom), RoomState(RoomSignIn{}));
  EXPECT_EQ(submit_room_line(c.s, kWorldRoom, "{bruskitem:7:3:1-2-3-4-5}"),
            std::optional<std::string>("A line is 1-240 characters, without '|'."));
  // With the receiving end dropped, a line is refused as unanswered.
  c.rooms.reset();  // the rooms thread is gone
  EXPECT_EQ(submit_room_line(c.s, kWorldRoom, "fine"), std::optional<std::string>("Brusk Net does not answer."));
}

// Opening a tab leaves the room and channel views and clears its unread count; reopening moves it
// to the end, unfolded with its draft kept, and a fourth tab pushes out the oldest, so three stay.
TEST(ChatTabs, OpenCloseAndTheBoxesThatFit) {
  SocialState s;
  s.room_view = kWorldRoom;
  s.chosen_channel = ChannelKey::private_channel(3);
  s.net.model.unread["A"] = 2;
  open_chat_tab(s, "A");
  EXPECT_EQ(s.room_view, kNoRoomView);
  EXPECT_FALSE(s.chosen_channel.has_value());
  EXPECT_FALSE(s.net.model.unread.contains("A"));
  open_chat_tab(s, "B");
  open_chat_tab(s, "C");
  s.chat_tabs[0].draft = "kept";
  s.chat_tabs[0].folded = true;
  open_chat_tab(s, "A");  // moved to the end, unfolded, its draft kept
  EXPECT_EQ(s.chat_tabs.back(), (ChatTab{"A", "kept", false}));
  open_chat_tab(s, "D");  // the oldest, B, goes
  ASSERT_EQ(s.chat_tabs.size(), 3u);
  EXPECT_EQ(s.chat_tabs[0].code, "C");

  const look::Rect area{{0, 0}, {1000, 600}};
  // Boxes run newest first from the right: the last tab, index 2, sits at x 688, then 368 and 48,
  // each 320 further left, and a box 240 high ends at the bottom edge, so 600 - 240 = 360.
  auto boxes = chat_frame_layout(s.chat_tabs, area);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].first, 2u);
  EXPECT_EQ(boxes[0].second.min.x, 688);
  EXPECT_EQ(boxes[1].second.min.x, 368);
  EXPECT_EQ(boxes[2].second.min.x, 48);
  EXPECT_EQ(boxes[2].second.min.y, 360);  // 240 high at the bottom edge
  s.chat_tabs[0].folded = true;
  // A folded tab's box is 30 high, an area 100 high caps a box at 100, and an area 311 wide gets
  // no boxes.
  EXPECT_EQ(chat_frame_layout(s.chat_tabs, area)[2].second.height(), 30);
  EXPECT_EQ(chat_frame_layout(s.chat_tabs, {{0, 0}, {1000, 100}})[0].second.height(), 100);
  EXPECT_TRUE(chat_frame_layout(s.chat_tabs, {{0, 0}, {311, 600}}).empty());

  // The end of a frame: the whisper goes (and clears the error) only over a link.
  s.net.model.error_code = 4;
  s.net.model.unread["A"] = 1;
  // Without a link the whisper is not sent and error_code stays, but the unfolded tab's unread
  // count still clears.
  close_chat_tab(s, false, 0, Whisper{"A", "hi"});
  EXPECT_EQ(s.net.model.error_code, 4);  // no link: not sent, not cleared
  EXPECT_FALSE(s.net.model.unread.contains("A"));  // an unfolded tab
  auto [sender, receiver] = net_client::RequestChannel::make();
  s.link_sender.emplace(std::move(sender));
  close_chat_tab(s, true, 2, Whisper{"A", "hi"});
  // Over a link the whisper is queued and error_code goes to 255, the value the sample friends
  // also start with; two tabs remain.
  EXPECT_EQ(s.net.model.error_code, 255);
  EXPECT_EQ(bytes(*receiver.try_receive()), "0501410268" "69");
  EXPECT_EQ(s.chat_tabs.size(), 2u);
}

// The sample sets the own code, five friends, two favourites, a connected link and error_code 255;
// the presence groups come out 0, 1, 1, 2, 2 in list order.
TEST(SampleFriends, FiveFriendsTwoFavouritesAndAConnectedLink) {
  SocialState s;
  seed_sample_friends(s);
  const auto& m = s.net.model;
  EXPECT_EQ(m.own_code, "K7Q2WD");
  ASSERT_EQ(m.friend_list->friends.size(), 5u);
  EXPECT_EQ(m.favourites, (std::set<std::string>{"C9VE1P", "H2LM9X"}));
  EXPECT_TRUE(s.link_connected);
  std::vector<std::uint8_t> groups;
  for (const auto& f : m.friend_list->friends) groups.push_back(net_client::presence_group(m.presence, f));
  EXPECT_EQ(groups, (std::vector<std::uint8_t>{0, 1, 1, 2, 2}));
  EXPECT_EQ(m.error_code, 255);
}

TEST(SocialPassFile, ARetiredSignInCanNoLongerWriteIt) {
  basics::testing::TempDir dir;
  // This sets where social-pass.txt goes for the whole process.
  basics::set_process_pass_folder(dir.path);
  SocialPassFile file;
  const auto mark = file.mark();
  file.keep(mark, "pass-1");
  EXPECT_TRUE(std::filesystem::exists(dir.path / "social-pass.txt"));
  file.retire();
  EXPECT_FALSE(std::filesystem::exists(dir.path / "social-pass.txt"));
  // A mark taken before retire() can no longer write the file, whether given a pass or nullopt;
  // only a fresh mark writes it again.
  file.keep(mark, "late pass of the old sign-in");
  file.keep(mark, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "social-pass.txt"));
  file.keep(file.mark(), "pass-2");
  EXPECT_TRUE(std::filesystem::exists(dir.path / "social-pass.txt"));
}

}  // namespace
}  // namespace brusk::app::social
