#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "brusk-basics/hex.h"
#include "brusk-net-client/link_thread.h"
#include "brusk-net-client/social_address.h"
#include "brusk-net-client/social_link.h"
#include "brusk-net-client/social_poll.h"
#include "brusk-net-client/talk_queries.h"
#include "brusk-net-client/talk_state.h"
#include "brusk-net-client/tests/stand_in.h"
#include "brusk-pass/text.h"
#include "brusk-basics/testing/free_port.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::net_client {
namespace {

using namespace protocol;
using testing::read_text;
using testing::StandIn;
using testing::TempFolder;
using testing::TestAuthority;
using testing::write_script;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The link thread writes the activity log when it drops a link: into a
// user root of the tests' own, never the developer's.
class OwnUserRoot : public ::testing::Environment {
 public:
  void SetUp() override { root_ = std::make_unique<basics::testing::ScopedEnv>("LOCALAPPDATA", folder_.path.string()); }
  void TearDown() override { root_.reset(); }

 private:
  basics::testing::TempDir folder_{"link-test-root"};
  std::unique_ptr<basics::testing::ScopedEnv> root_;
};
const auto* const own_user_root = ::testing::AddGlobalTestEnvironment(new OwnUserRoot);

const std::string kPass = "pass-\x01\xFFz";

std::span<const std::uint8_t> pass_span() {
  return {reinterpret_cast<const std::uint8_t*>(kPass.data()), kPass.size()};
}

SocialAddress local(int port, bool secure = false, std::string host = "127.0.0.1") {
  return SocialAddress{std::move(host), static_cast<std::uint16_t>(port), secure};
}

std::string hex(const ServerMessage& m) { return basics::hex_lower(write_server_message(m)); }

LinkTimings quick() {
  LinkTimings t;
  t.connect = milliseconds(2000);
  t.handshake = milliseconds(800);
  t.write = milliseconds(800);
  return t;
}

TEST(SocialAddress, ParsesServiceAddresses) {
  struct Case {
    std::string text;
    std::optional<SocialAddress> want;
  };
  const std::vector<Case> cases = {
      {"https://Social.Example.COM", SocialAddress{"social.example.com", 443, true}},
      {"https://a.example:8443/v1/base", SocialAddress{"a.example", 8443, true}},
      {"https://a.example:+7", SocialAddress{"a.example", 7, true}},
      {"https://a.example:0", SocialAddress{"a.example", 0, true}},
      {"https://[::1]:9:10", SocialAddress{"[::1]:9", 10, true}},
      {"http://127.0.0.1", SocialAddress{"127.0.0.1", 8792, false}},
      {"http://localhost:9000/x", SocialAddress{"localhost", 8792, false}},
      {"http://127.0.0.2", std::nullopt},
      {"http://192.168.1.2", std::nullopt},
      {"http://LOCALHOST", std::nullopt},
      {"HTTPS://a.example", std::nullopt},
      {"https://", std::nullopt},
      {"https://:443", std::nullopt},
      {"https://a.example:", std::nullopt},
      {"https://a.example:+", std::nullopt},
      {"https://a.example:-", std::nullopt},
      {"https://a.example:-1", std::nullopt},
      {"https://a.example:65536", std::nullopt},
      {"https://a.example:8o", std::nullopt},
      {"ftp://a.example", std::nullopt},
      {"http:/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_social_address(c.text), c.want) << c.text;
}

TEST(SocialLink, HandshakeHeadIsExactAndHelloComesFirst) {
  TempFolder dir;
  auto script = write_script(dir.path, "s", {"expect 0001", "send " + hex(Welcome{"ME", "nick"})});
  StandIn server({"--pass", kPass, "--record", dir.path.string(), "--script", script});
  ASSERT_GT(server.port(), 0);
  auto link = open_social_link(local(server.port()), pass_span(), nullptr, quick());
  ASSERT_TRUE(link.has_value()) << link.error();
  auto got = (*link)->read(milliseconds(3000));
  ASSERT_EQ(got.status, SocialLink::ReadStatus::Frame);
  EXPECT_TRUE(std::holds_alternative<Welcome>(*read_server_message(got.bytes)));

  const std::string head = read_text(dir.path / "handshake-0.txt");
  // Exactly these lines; the key is 16 random bytes in base64 (22 letters
  // and "==").
  const std::string before_key = "GET /social HTTP/1.1\r\n"
                                 "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                                 "Connection: Upgrade\r\n"
                                 "Upgrade: websocket\r\n"
                                 "Sec-WebSocket-Version: 13\r\n"
                                 "Sec-WebSocket-Key: ";
  const std::string after_key = "==\r\nauthorization: Bearer " + pass::base64url_encode(kPass) + "\r\n\r\n";
  EXPECT_EQ(head.substr(0, before_key.size()), before_key) << head;
  if (head.size() >= before_key.size() + 22) {
    const std::string key = head.substr(before_key.size(), 22);
    EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    })) << key;
    EXPECT_EQ(head.substr(before_key.size() + 22), after_key) << head;
  } else {
    ADD_FAILURE() << "handshake too short: " << head;
  }
  EXPECT_EQ(read_text(dir.path / "frames-0.txt").substr(0, 5), "0001\n");
}

TEST(SocialLink, WritesWhileAReadWaits) {
  TempFolder dir;
  auto script = write_script(dir.path, "s", {"expect 0001", "expect 0a00", "send " + hex(Welcome{"ME", "nick"})});
  StandIn server({"--script", script});
  auto link = open_social_link(local(server.port()), pass_span(), nullptr, quick());
  ASSERT_TRUE(link.has_value()) << link.error();
  EXPECT_EQ((*link)->read(milliseconds(50)).status, SocialLink::ReadStatus::TimedOut);
  EXPECT_EQ((*link)->write(write_client_message(channel_request(ListChannels{})), milliseconds(800)),
            SocialLink::SendStatus::Sent);
  auto got = (*link)->read(milliseconds(3000));
  ASSERT_EQ(got.status, SocialLink::ReadStatus::Frame);
  EXPECT_TRUE(std::holds_alternative<Welcome>(*read_server_message(got.bytes)));
}

TEST(SocialLink, RefusedUpgradesGiveTheirSentences) {
  const std::vector<std::pair<std::string, std::string_view>> statuses = {
      {"401", link_text::kSignInRefused},
      {"429", link_text::kBusy},
      {"403", link_text::kNotReached},
      {"503", link_text::kNotReached}};
  for (const auto& [status, text] : statuses) {
    StandIn server({"--status", status});
    auto link = open_social_link(local(server.port()), pass_span(), nullptr, quick());
    ASSERT_FALSE(link.has_value());
    EXPECT_EQ(link.error(), text) << status;
  }
  // The wrong pass is not taken.
  StandIn server({"--pass", "another"});
  auto link = open_social_link(local(server.port()), pass_span(), nullptr, quick());
  ASSERT_FALSE(link.has_value());
  EXPECT_EQ(link.error(), link_text::kSignInRefused);
}

TEST(SocialLink, SilentAndAbsentServersEndWithinDeadlines) {
  StandIn silent({"--stall-handshake"});
  auto start = Clock::now();
  auto link = open_social_link(local(silent.port()), pass_span(), nullptr, quick());
  ASSERT_FALSE(link.has_value());
  EXPECT_EQ(link.error(), link_text::kNotReached);
  EXPECT_LT(Clock::now() - start, milliseconds(3000));

  // A port nobody listens on.
  const int port = basics::testing::free_loopback_port();
  auto none = open_social_link(local(port), pass_span(), nullptr, quick());
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), link_text::kNoAnswer);
}

TEST(SocialLink, TlsChecksTheServiceCertificate) {
  const TestAuthority authority;
  ASSERT_TRUE(authority.made());
  StandIn server(authority.serving());
  auto trusting = [&](bool with_ca) { return authority.trusting(with_ca); };
  auto ok = open_social_link(local(server.port(), true, "localhost"), pass_span(), trusting(true), quick());
  ASSERT_TRUE(ok.has_value()) << ok.error();
  auto greeting = (*ok)->read(milliseconds(3000));
  ASSERT_EQ(greeting.status, SocialLink::ReadStatus::Frame);
  EXPECT_TRUE(std::holds_alternative<Welcome>(*read_server_message(greeting.bytes)));

  auto untrusted = open_social_link(local(server.port(), true, "localhost"), pass_span(), trusting(false), quick());
  ASSERT_FALSE(untrusted.has_value());
  EXPECT_EQ(untrusted.error(), link_text::kNotReached);
  // The certificate names localhost, not the address.
  auto wrong_name = open_social_link(local(server.port(), true), pass_span(), trusting(true), quick());
  ASSERT_FALSE(wrong_name.has_value());
  EXPECT_EQ(wrong_name.error(), link_text::kNotReached);
  auto no_config = open_social_link(local(server.port(), true, "localhost"), pass_span(),
                                    [](std::string_view) { return std::shared_ptr<SSL_CTX>(); }, quick());
  EXPECT_EQ(no_config.error(), link_text::kNoCertificates);
  EXPECT_FALSE(is_valid_server_name("bad name"));
  EXPECT_TRUE(is_valid_server_name("::1"));
}

// Over TLS too: a message spread over several TLS records, a write while a
// read waits, a ping, and a close that ends well within its deadline.
TEST(SocialLink, TlsCarriesLargeMessagesWritesPingsAndTheClose) {
  TempFolder dir;
  const TestAuthority authority;
  ASSERT_TRUE(authority.made());
  auto script = write_script(dir.path, "s", {"expect 0001", "send-size 60000", "expect 0a00"});
  auto args = authority.serving();
  args.insert(args.end(), {"--record", dir.path.string(), "--script", script});
  StandIn server(args);
  auto link = open_social_link(local(server.port(), true, "localhost"), pass_span(), authority.trusting(), quick());
  ASSERT_TRUE(link.has_value()) << link.error();
  auto big = (*link)->read(milliseconds(3000));
  ASSERT_EQ(big.status, SocialLink::ReadStatus::Frame);
  EXPECT_EQ(big.bytes.size(), 60000u);
  EXPECT_EQ((*link)->read(milliseconds(50)).status, SocialLink::ReadStatus::TimedOut);
  const auto list = write_client_message(channel_request(ListChannels{}));
  EXPECT_EQ((*link)->write(list, milliseconds(800)), SocialLink::SendStatus::Sent);
  EXPECT_EQ((*link)->ping(milliseconds(800)), SocialLink::SendStatus::Sent);
  const auto start = Clock::now();
  (*link)->close(milliseconds(3000));
  EXPECT_LT(Clock::now() - start, milliseconds(2500));
  EXPECT_EQ(read_text(dir.path / "frames-0.txt"), "0001\n" + basics::hex_lower(list) + "\nping\n");
}

// ---- the link thread against scripted sequences ----

using Requests = RequestChannel;
using Events = LinkEventChannel;

// What the frame update does with link events, as far as these tests look.
void apply_event(SocialState& state, const LinkEvent& e, const Requests::Sender& requests) {
  if (std::holds_alternative<LinkConnected>(e)) {
    state.talk.connected = true;
    requests.send(channel_request(ListChannels{}));
  } else if (const auto* down = std::get_if<LinkDisconnected>(&e)) {
    state.talk.connected = false;
    state.talk.reason = down->reason;
  } else {
    const ServerMessage& m = std::get<LinkMessage>(e).message;
    if (const auto* talk = std::get_if<Talk>(&m)) {
      apply_talk_event(state, talk->event);
      apply_talk_event_aux(state.pages, talk->event);
    } else if (const auto* channel = std::get_if<Channel>(&m)) {
      apply_channel_news(state, channel->news);
    } else {
      apply_social_message(state.model, m, state.talk.open_place, {});
    }
  }
}

struct Harness {
  std::optional<Requests::Sender> requests;
  std::optional<Events::Receiver> events;
  SocialState state;
  std::vector<LinkEvent> seen;
  std::vector<Clock::time_point> seen_at;  // when each event was taken

  // With `tls`, the link goes over TLS to "localhost".
  Harness(int port, LinkTimings timings, std::chrono::milliseconds keep_alive = milliseconds(45'000),
          TlsConfigProvider tls = nullptr) {
    auto [req_send, req_recv] = Requests::make();
    auto [ev_send, ev_recv] = Events::make();
    const bool secure = tls != nullptr;
    LinkThreadStart start{std::move(req_recv), std::move(ev_send), local(port, secure, secure ? "localhost" : "127.0.0.1"),
                          [] { return std::optional<basics::SecretBuffer>(basics::SecretBuffer(kPass)); }};
    start.tls_source = std::move(tls);
    start.timings = timings;
    start.read_wait = milliseconds(50);
    start.delay_unit = milliseconds(50);
    start.keep_alive = keep_alive;
    requests.emplace(std::move(req_send));
    events.emplace(std::move(ev_recv));
    EXPECT_TRUE(spawn_social_link_thread(std::move(start)));
  }
  // Dropping both ends ends the thread, as a sign-out does.
  ~Harness() { stop(); }
  void stop() {
    requests.reset();
    events.reset();
  }

  // Polls like the frame update until `until` holds or the time is up.
  template <class Pred>
  bool pump(Pred until, milliseconds limit = milliseconds(8000)) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      while (auto e = events->try_receive()) {
        apply_event(state, *e, *requests);
        seen.push_back(std::move(*e));
        seen_at.push_back(Clock::now());
      }
      if (until()) return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }
  std::optional<std::string> first_disconnect() const {
    for (const auto& e : seen)
      if (auto* d = std::get_if<LinkDisconnected>(&e)) return d->reason;
    return std::nullopt;
  }
  // How many times the link came up so far.
  int connections() const {
    int n = 0;
    for (const auto& e : seen) n += std::holds_alternative<LinkConnected>(e);
    return n;
  }
  // When each event of the kind was taken, in order.
  template <class Kind>
  std::vector<Clock::time_point> times_of() const {
    std::vector<Clock::time_point> out;
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (std::holds_alternative<Kind>(seen[i])) out.push_back(seen_at[i]);
    return out;
  }
  std::vector<std::string> reasons() const {
    std::vector<std::string> out;
    for (const auto& e : seen)
      if (auto* d = std::get_if<LinkDisconnected>(&e)) out.push_back(d->reason);
    return out;
  }
};

// The activity log written under the user folder `root`.
std::string activity_log(const std::filesystem::path& root) {
  std::string log;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.path().filename() == "launcher-activity.txt") log = read_text(entry.path());
  return log;
}

TEST(LinkThread, ScriptedSequenceEndsInTheTalkState) {
  TempFolder dir;
  GroupInfo guild;
  guild.id = 7;
  guild.name = "Emberwatch";
  GroupDetail detail;
  detail.group = guild;
  detail.ranks = {GroupRank{0, "Guildmaster", 0x7FFF}};
  detail.channels = {GroupChannel{2, "Talk", "general", Choice<7>{0}, 0xFF, 0xFF, "", 0}};
  GroupLine line;
  line.group_id = 7;
  line.channel_id = 2;
  line.line_id = 11;
  line.sender = "R1";
  line.sender_name = "Rook";
  line.text = "@nick raid at nine";
  line.mentions_you = true;
  ChannelList channels;
  channels.channels.push_back(ChannelInfo{ChannelKey::world(), "World", "1f30d", true, false, false, {}});

  auto script = write_script(
      dir.path, "s",
      {"expect 0001", "send " + hex(FriendState{"F1", Choice<4>{1}}), "send " + hex(Welcome{"ME", "nick"}),
       "expect 0a00", "send " + hex(Channel{channels}), "send " + hex(Talk{Groups{{guild}, 7, {}}}),
       "send " + hex(Talk{detail}), "send " + hex(Talk{LineAdded{line}}), "send 0b", "send-text hello",
       "send " + hex(PassRenewal{}), "expect 01", "send " + hex(Welcome{"ME", "nick"}), "close"});
  StandIn server({"--pass", kPass, "--record", dir.path.string(), "--script", script});
  Harness h(server.port(), quick());
  ASSERT_TRUE(h.pump([&] { return h.first_disconnect().has_value(); }));
  h.stop();

  EXPECT_EQ(h.first_disconnect(), std::string(kClosedText));
  EXPECT_FALSE(h.state.talk.connected);
  // One Connected, just before the first greeting; the state before it is forwarded too.
  ASSERT_GE(h.seen.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<LinkMessage>(h.seen[0]));
  EXPECT_TRUE(std::holds_alternative<LinkConnected>(h.seen[1]));
  EXPECT_EQ(h.connections(), 1);

  EXPECT_EQ(h.state.model.own_code, "ME");
  EXPECT_EQ(h.state.model.presence.at("F1"), 1);
  ASSERT_EQ(h.state.talk.channels.size(), 1u);
  ASSERT_EQ(h.state.talk.places.size(), 1u);
  EXPECT_TRUE(h.state.talk.places[0].main);
  EXPECT_TRUE(h.state.talk.places[0].channels.at(0).can_write);
  const auto key = TalkKey::group_channel(2, 7, GroupKind::Guild);
  EXPECT_EQ(h.state.talk.lines.at(key).lines.at(0).text, "@nick raid at nine");
  EXPECT_EQ(h.state.talk.unread.at(key), 1u);
  EXPECT_EQ(h.state.talk.mentions.at(key), 1u);
  ASSERT_EQ(h.state.talk.notices.size(), 1u);
  EXPECT_EQ(notice_text(h.state.talk.notices[0]), "Rook mentioned you in general.");
  EXPECT_TRUE(h.state.pages.details.contains(7));

  // The service heard the hello, the channel list request and the fresh pass.
  const std::string frames = read_text(dir.path / "frames-0.txt");
  const std::string fresh = basics::hex_lower(write_client_message(FreshPass{kPass}));
  EXPECT_EQ(frames, "0001\n0a00\n" + fresh + "\n");
}

TEST(LinkThread, StalledPeerEndsTheLinkAtTheSendDeadline) {
  TempFolder dir;
  auto script = write_script(dir.path, "s", {"send " + hex(Welcome{"ME", "nick"}), "stall"});
  StandIn server({"--script", script});
  Harness h(server.port(), quick());
  ASSERT_TRUE(h.pump([&] { return h.state.talk.connected; }));
  // Far more than the socket buffers hold, to a peer that reads nothing.
  for (int i = 0; i < 400; ++i) h.requests->send(Whisper{"F1", std::string(60000, 'x')});
  auto start = Clock::now();
  ASSERT_TRUE(h.pump([&] { return h.first_disconnect().has_value(); }));
  EXPECT_EQ(h.first_disconnect(), std::string(link_text::kNotReached));
  EXPECT_LT(Clock::now() - start, milliseconds(4000));
}

// A peer stuck in the middle of a frame still reads our pings, so they all
// leave; it sends nothing back, not even a pong. Two ping periods after it
// was last heard the link is dropped, and it reconnects as after any drop.
TEST(LinkThread, PeerSilentMidFrameIsDroppedAfterTwoPingPeriods) {
  TempFolder dir;
  basics::testing::ScopedEnv user_root("LOCALAPPDATA", dir.path.string());
  auto script = write_script(dir.path, "s", {"send " + hex(Welcome{"ME", "nick"}), "send-part 4000 10"});
  StandIn server({"--record", dir.path.string(), "--script", script});
  const milliseconds period(300);
  Harness h(server.port(), quick(), period);
  ASSERT_TRUE(h.pump([&] { return h.state.talk.connected; }));
  const auto connected_at = Clock::now();
  // Whispers meanwhile leave, as they did: only the missing answers tell.
  h.requests->send(Whisper{"F1", "anyone there?"});
  ASSERT_TRUE(h.pump([&] { return h.first_disconnect().has_value(); }, milliseconds(5000)));
  const auto after = Clock::now() - connected_at;
  EXPECT_EQ(h.first_disconnect(), std::string(kDroppedText));
  EXPECT_FALSE(h.state.talk.connected);
  // Not at the first ping, and well before the peer would give up itself.
  EXPECT_GE(after, period);
  EXPECT_LT(after, 2 * period + milliseconds(1000));
  const std::string frames = read_text(dir.path / "frames-0.txt");
  EXPECT_NE(frames.find("ping"), std::string::npos) << frames;
  EXPECT_NE(frames.find(basics::hex_lower(write_client_message(Whisper{"F1", "anyone there?"}))), std::string::npos)
      << frames;
  // The link comes back after the short wait.
  ASSERT_TRUE(h.pump([&] { return h.connections() >= 2; }));
  const std::string log = activity_log(dir.path);
  EXPECT_NE(log.find("Brusk Net sent nothing for"), std::string::npos) << log;
}

// A peer that says nothing but answers pings is kept, also while requests
// keep flowing (when no ping would be due for the link's own sake).
TEST(LinkThread, QuietPeerThatAnswersPingsIsKeptWhileRequestsFlow) {
  TempFolder dir;
  auto script = write_script(dir.path, "s", {"send " + hex(Welcome{"ME", "nick"})});
  StandIn server({"--record", dir.path.string(), "--script", script});
  const milliseconds period(200);
  Harness h(server.port(), quick(), period);
  ASSERT_TRUE(h.pump([&] { return h.state.talk.connected; }));
  const auto until = Clock::now() + 6 * period;
  while (Clock::now() < until) {
    h.requests->send(Whisper{"F1", "hello"});
    h.pump([] { return false; }, milliseconds(40));
  }
  EXPECT_FALSE(h.first_disconnect().has_value()) << *h.first_disconnect();
  EXPECT_TRUE(h.state.talk.connected);
  const std::string frames = read_text(dir.path / "frames-0.txt");
  EXPECT_NE(frames.find("ping"), std::string::npos) << frames;
}

// The service greets every link with the same whisper history: one whisper
// of 100,000 characters makes every greeting too large to read. The link is
// opened again after 2 s, then after 30 s doubling to five minutes, so in
// any minute it is reopened at most twice; each refusal says why and is
// logged. One "second" of the waits is 50 ms here, a minute 3 s.
TEST(LinkThread, AGreetingOverTheCapIsReopenedLessAndLessOftenAndSaysWhy) {
  const std::vector<std::pair<std::uint32_t, std::uint64_t>> schedule = {
      {1, 2}, {2, 30}, {3, 60}, {4, 120}, {5, 240}, {6, 300}, {7, 300}, {1000, 300}};
  for (const auto& [refusals, wait] : schedule) EXPECT_EQ(too_large_wait(refusals), wait) << refusals;

  const TestAuthority authority;
  ASSERT_TRUE(authority.made());
  for (const bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "over TLS" : "plain");
    TempFolder dir;
    basics::testing::ScopedEnv user_root("LOCALAPPDATA", dir.path.string());
    std::vector<std::string> args{"--record", dir.path.string(), "--whisper-line",
                                  "B4N8RT|Brannoc|" + std::string(100'000, 'Q')};
    if (secure) for (const auto& a : authority.serving()) args.push_back(a);
    StandIn server(args);
    Harness h(server.port(), quick(), milliseconds(45'000), secure ? authority.trusting() : nullptr);
    ASSERT_TRUE(h.pump([&] { return h.connections() >= 1; }));
    const auto first = h.times_of<LinkConnected>().front();
    // A minute of the waits after the first link opened.
    h.pump([] { return false; }, milliseconds(3000) - std::chrono::duration_cast<milliseconds>(Clock::now() - first));
    const auto opened = h.times_of<LinkConnected>();
    const auto dropped = h.times_of<LinkDisconnected>();
    // Opened at 0, about 2 and about 32: reopened twice, no more.
    ASSERT_EQ(opened.size(), 3u);
    ASSERT_GE(dropped.size(), 2u);
    EXPECT_LT(opened[1] - dropped[0], milliseconds(1000));
    EXPECT_GE(opened[2] - dropped[1], milliseconds(1400));
    for (const auto& reason : h.reasons()) EXPECT_EQ(reason, kTooLargeText);
    EXPECT_EQ(h.state.talk.reason, kTooLargeText);
    EXPECT_FALSE(h.state.talk.connected);
    // The service saw exactly those three links.
    EXPECT_TRUE(std::filesystem::exists(dir.path / "handshake-2.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "handshake-3.txt"));
    const std::string log = activity_log(dir.path);
    EXPECT_NE(log.find("Brusk Net sent a message over 64 KiB; the link was closed and is opened again in 2 s."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("opened again in 30 s."), std::string::npos) << log;
  }
}

// However the peer ends the link after a message over the cap (it ends TLS
// with its close notification, it just drops the socket, or it stays and
// answers the close), the link says the message was too large, over TLS as
// over plain TCP: a whisper of 100,000 characters, and a list of 10,000
// friends (one message of about 240 KB).
TEST(LinkThread, AMessageOverTheCapIsToldAsSuchHoweverThePeerEndsTheLink) {
  const TestAuthority authority;
  ASSERT_TRUE(authority.made());
  FriendList friends;
  for (int i = 0; i < 10'000; ++i)
    friends.friends.push_back(
        FriendEntry{fmt::format("F{:05}", i), fmt::format("Friend {:05}", i), i % 2 == 0, "menu", "", 0, ""});
  ASSERT_GT(write_server_message(friends).size(), 200'000u);
  const std::vector<std::pair<std::string, ServerMessage>> messages = {
      {"a whisper of 100,000 characters", WhisperLine{"B4N8RT", "Brannoc", std::string(100'000, 'Q'), 5, false}},
      {"10,000 friends", friends}};
  const std::vector<std::pair<std::string, std::string>> endings = {
      {"ends TLS", "end"}, {"drops the socket", "hangup"}, {"stays", "sleep 1"}};
  for (const bool secure : {false, true})
    for (const auto& [what, message] : messages)
      for (const auto& [how, step] : endings) {
        SCOPED_TRACE(fmt::format("{}, {}, the peer {}", secure ? "over TLS" : "plain", what, how));
        TempFolder dir;
        basics::testing::ScopedEnv user_root("LOCALAPPDATA", dir.path.string());
        auto script = write_script(dir.path, "s",
                                   {"expect 0001", "send " + hex(Welcome{"ME", "nick"}), "send " + hex(message), step});
        std::vector<std::string> args{"--script", script};
        if (secure) for (const auto& a : authority.serving()) args.push_back(a);
        StandIn server(args);
        Harness h(server.port(), quick(), milliseconds(45'000), secure ? authority.trusting() : nullptr);
        ASSERT_TRUE(h.pump([&] { return h.first_disconnect().has_value(); }));
        h.stop();
        EXPECT_EQ(h.connections(), 1);
        EXPECT_EQ(h.first_disconnect(), std::string(kTooLargeText));
        // Nothing of the message reached the record.
        EXPECT_FALSE(h.state.model.friend_list.has_value());
        EXPECT_TRUE(h.state.model.conversations.empty());
        const std::string log = activity_log(dir.path);
        EXPECT_NE(log.find("Brusk Net sent a message over 64 KiB; the link was closed and is opened again in 2 s."),
                  std::string::npos)
            << log;
      }
}

// The whisper lines the interface was handed so far.
std::size_t whispers_seen(const Harness& h) {
  return static_cast<std::size_t>(std::count_if(h.seen.begin(), h.seen.end(), [](const LinkEvent& e) {
    const auto* m = std::get_if<LinkMessage>(&e);
    return m && std::holds_alternative<WhisperLine>(m->message);
  }));
}

const std::vector<std::pair<std::string, std::string>> kLinkEndings = {{"ends TLS", "end"},
                                                                        {"drops the socket", "hangup"}};

// Brusk Net greets every link with a whisper history of 250 lines from one
// friend, more than a conversation keeps. Five times the link ends right
// after the greeting and comes back. Over TLS and plain, whichever way the
// service ends it, the conversation holds the last 200 lines once, and its
// count never exceeds what it shows: 200 at sign-in. The player reads the
// conversation once the first greeting is in (each link waits for the
// player to open the World room before it ends, so the next greeting comes
// after that): the five greetings after it repeat only lines read, and
// count none again.
TEST(LinkThread, AWhisperHistoryLongerThanAConversationIsShownOnceOverSixLinks) {
  const TestAuthority authority;
  ASSERT_TRUE(authority.made());
  const ClientMessage world = channel_request(OpenChannel{ChannelKey::world(), 0});
  for (const bool secure : {false, true})
    for (const auto& [how, ending] : kLinkEndings) {
      SCOPED_TRACE(fmt::format("{}, the service {}", secure ? "over TLS" : "plain", how));
      TempFolder dir;
      std::vector<std::string> args;
      for (int i = 0; i < 250; ++i) args.insert(args.end(), {"--whisper-line", fmt::format("F1|Fen|line {}", i)});
      const auto ends = write_script(
          dir.path, "ends",
          {"expect 0001", "greet", "expect 0a00", "expect " + basics::hex_lower(write_client_message(world)), ending});
      for (int link = 0; link < 5; ++link) args.insert(args.end(), {"--script", ends});
      args.insert(args.end(), {"--script", write_script(dir.path, "stays", {"expect 0001", "greet"})});
      if (secure) for (const auto& a : authority.serving()) args.push_back(a);
      StandIn server(args);
      Harness h(server.port(), quick(), milliseconds(45'000), secure ? authority.trusting() : nullptr);
      std::size_t most_lines = 0;
      std::uint64_t most_counted = 0;
      std::size_t greetings_in = 0;  // the links whose greeting the player has seen whole
      ASSERT_TRUE(h.pump([&] {
        const auto& model = h.state.model;
        if (auto c = model.conversations.find("F1"); c != model.conversations.end())
          most_lines = std::max(most_lines, c->second.size());
        if (auto u = model.unread.find("F1"); u != model.unread.end()) most_counted = std::max(most_counted, u->second);
        while (greetings_in < static_cast<std::size_t>(h.connections()) && whispers_seen(h) >= (greetings_in + 1) * 250) {
          if (greetings_in++ == 0) {
            // Read: the conversation opened, then left for the friends.
            open_place(h.state, PlaceKey::whispers("F1"));
            open_place(h.state, PlaceKey::of(PlaceKey::Friends));
            EXPECT_FALSE(h.state.model.unread.contains("F1"));
          }
          h.requests->send(world);
        }
        return h.connections() == 6 && whispers_seen(h) == 6 * 250u;
      }, milliseconds(15000))) << h.connections() << " links, " << whispers_seen(h) << " whispers";
      h.stop();
      const auto& lines = h.state.model.conversations.at("F1");
      ASSERT_EQ(lines.size(), 200u);
      for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].text, fmt::format("line {}", 50 + i));
      EXPECT_FALSE(h.state.model.unread.contains("F1")) << h.state.model.unread.at("F1") << " counted again";
      EXPECT_EQ(most_lines, 200u);
      EXPECT_EQ(most_counted, 200u);
    }
}

// A friend's "ok" twice in one second and the player's own "hi" twice (both
// echoed) are two lines each, counted as two. The next link's greeting
// repeats all four and adds none; what the friend writes after it does.
TEST(LinkThread, TwoEqualWhispersInOneSecondAreTwoLinesOverEveryLink) {
  const TestAuthority authority;
  ASSERT_TRUE(authority.made());
  const std::uint64_t now = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  const std::string ok = "send " + hex(WhisperLine{"F1", "Fen", "ok", now, false});
  const std::string hi = "send " + hex(WhisperLine{"F1", "Fen", "hi", now, true});
  for (const bool secure : {false, true})
    for (const auto& [how, ending] : kLinkEndings) {
      SCOPED_TRACE(fmt::format("{}, the service {}", secure ? "over TLS" : "plain", how));
      TempFolder dir;
      const auto first = write_script(dir.path, "first", {"expect 0001", "greet", ok, ok, hi, hi, "expect 0a00", ending});
      const auto second = write_script(
          dir.path, "second",
          {"expect 0001", "greet", ok, ok, hi, hi, "send " + hex(WhisperLine{"F1", "Fen", "ok", now + 1, false})});
      std::vector<std::string> args{"--script", first, "--script", second};
      if (secure) for (const auto& a : authority.serving()) args.push_back(a);
      StandIn server(args);
      Harness h(server.port(), quick(), milliseconds(45'000), secure ? authority.trusting() : nullptr);
      ASSERT_TRUE(h.pump([&] { return h.connections() == 2 && whispers_seen(h) == 9u; }));
      h.stop();
      std::vector<std::pair<std::string, bool>> rows;
      for (const auto& l : h.state.model.conversations.at("F1")) rows.emplace_back(l.text, l.mine);
      EXPECT_EQ(rows, (std::vector<std::pair<std::string, bool>>{
                          {"ok", false}, {"ok", false}, {"hi", true}, {"hi", true}, {"ok", false}}));
      EXPECT_EQ(h.state.model.unread.at("F1"), 3u);
    }
}

// The player's line in the demo guild's "general" channel, as the window
// sends it: remembered as the channel's composer text until it comes back.
void say_in_guild(Harness& h, const std::string& text) {
  const auto request = request_from_action(say_in_group_channel(h.state.talk.pending, GroupKey{41, GroupKind::Guild}, 1, text));
  ASSERT_TRUE(request.has_value());
  h.requests->send(*request);
}

// The id of the line with this text in that channel, once it shows and its
// composer text is gone; none before.
std::optional<std::uint64_t> shown_guild_line(const Harness& h, const std::string& text) {
  const auto key = TalkKey::group_channel(1, 41, GroupKind::Guild);
  const auto store = h.state.talk.lines.find(key);
  if (store == h.state.talk.lines.end() || h.state.talk.pending.contains(key)) return std::nullopt;
  for (std::size_t i = 0; i < store->second.lines.size() && i < store->second.line_ids.size(); ++i)
    if (store->second.lines[i].text == text) return store->second.line_ids[i];
  return std::nullopt;
}

// The launcher takes a guild line in only once by its id. Brusk Net numbers
// them for the player, so the player's line said after the link came back,
// and after Brusk Net itself started again from its kept world, shows like
// the first one, and each frees its composer.
TEST(LinkThread, GuildLinesSaidAfterAReconnectOrARestartShow) {
  TempFolder dir;
  const std::string kept = (dir.path / "social-state.txt").string();
  const auto once = write_script(dir.path, "once", {"greet", "serve 1", "end"});
  const auto stays = write_script(dir.path, "stays", {"greet", "serve"});
  std::vector<std::uint64_t> ids;
  auto say_and_see = [&](Harness& h, const std::string& text) {
    ASSERT_TRUE(h.pump([&] { return h.state.talk.connected && !h.state.talk.places.empty(); }));
    say_in_guild(h, text);
    ASSERT_TRUE(h.pump([&] { return shown_guild_line(h, text).has_value(); })) << text;
    ids.push_back(*shown_guild_line(h, text));
  };
  {
    StandIn server({"--demo", "--keep-state", kept, "--script", once, "--script", stays});
    Harness h(server.port(), quick());
    ASSERT_NO_FATAL_FAILURE(say_and_see(h, "before the link drops"));
    ASSERT_TRUE(h.pump([&] { return h.connections() == 2; }));
    ASSERT_NO_FATAL_FAILURE(say_and_see(h, "after it came back"));
  }
  {
    StandIn server({"--demo", "--keep-state", kept});
    Harness h(server.port(), quick());
    ASSERT_NO_FATAL_FAILURE(say_and_see(h, "after Brusk Net started again"));
  }
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_LT(ids[0], ids[1]);
  EXPECT_LT(ids[1], ids[2]);
}

// A link that held a minute starts the waits again at 2 s.
TEST(LinkThread, ALinkThatHeldAMinuteStartsTheOversizeWaitsAgain) {
  TempFolder dir;
  const std::string welcome = "send " + hex(Welcome{"ME", "nick"});
  auto quick_refusal = write_script(dir.path, "a", {welcome, "send-size 70000", "sleep 2000"});
  auto held_refusal = write_script(dir.path, "b", {welcome, "sleep 3300", "send-size 70000", "sleep 2000"});
  StandIn server({"--script", quick_refusal, "--script", held_refusal, "--script", quick_refusal});
  Harness h(server.port(), quick());
  ASSERT_TRUE(h.pump([&] { return h.connections() >= 4; }, milliseconds(15000)));
  const auto opened = h.times_of<LinkConnected>();
  const auto dropped = h.times_of<LinkDisconnected>();
  ASSERT_GE(dropped.size(), 3u);
  EXPECT_LT(opened[1] - dropped[0], milliseconds(1000));
  EXPECT_GE(dropped[1] - opened[1], milliseconds(3000));
  // After the link that held: 2 s again, then 30 s.
  EXPECT_LT(opened[2] - dropped[1], milliseconds(1000));
  EXPECT_GE(opened[3] - dropped[2], milliseconds(1400));
  for (const auto& reason : h.reasons()) EXPECT_EQ(reason, kTooLargeText);
}

TEST(LinkThread, HangUpDropsTheLinkAndIdleLinksPing) {
  TempFolder dir;
  auto hangup = write_script(dir.path, "a", {"send " + hex(Welcome{"ME", "nick"}), "hangup"});
  auto idle = write_script(dir.path, "b", {"send " + hex(Welcome{"ME", "nick"})});
  StandIn server({"--record", dir.path.string(), "--script", hangup, "--script", idle});
  Harness h(server.port(), quick(), milliseconds(100));
  ASSERT_TRUE(h.pump([&] { return read_text(dir.path / "frames-1.txt").find("ping") != std::string::npos; },
                     milliseconds(5000)));
  EXPECT_EQ(h.first_disconnect(), std::string(kDroppedText));
  const std::string frames = read_text(dir.path / "frames-1.txt");
  EXPECT_TRUE(frames.starts_with("0001\n")) << frames;
  EXPECT_NE(frames.find("\nping\n"), std::string::npos) << frames;
}

TEST(LinkThread, SignedOutWaitsGrowAndAnEndedThreadAsksForNoPass) {
  auto [req_send, req_recv] = Requests::make();
  auto [ev_send, ev_recv] = Events::make();
  auto asked = std::make_shared<std::atomic<int>>(0);
  LinkThreadStart start{std::move(req_recv), std::move(ev_send), local(1), [asked] {
                          ++*asked;
                          return std::optional<basics::SecretBuffer>();
                        }};
  start.delay_unit = milliseconds(20);
  ASSERT_TRUE(spawn_social_link_thread(std::move(start)));
  // Attempts at 0, 2, 6 and 14 units: waits of 2, 4 and 8.
  std::vector<Clock::time_point> at;
  auto end = Clock::now() + milliseconds(5000);
  while (at.size() < 4 && Clock::now() < end) {
    std::optional<LinkEvent> e;
    if (ev_recv.receive_until(Clock::now() + milliseconds(50), e) == Events::Status::Item) {
      EXPECT_EQ(std::get<LinkDisconnected>(*e).reason, kNotSignedInText);
      at.push_back(Clock::now());
    }
  }
  ASSERT_EQ(at.size(), 4u);
  // Taken where the events arrive, so each time can be late by however long
  // a busy machine keeps this thread waiting (which shortens the gap after
  // it): the waits of 4 and 8 units (80 and 160 ms) are checked with 20 and
  // 40 ms to spare, and the second is not shorter than the first by more.
  EXPECT_GE(at[2] - at[1], milliseconds(60));
  EXPECT_GE(at[3] - at[2], milliseconds(120));
  EXPECT_GE(at[3] - at[2] + milliseconds(40), at[2] - at[1]);
  // The interface goes during a wait: the thread ends at once, without
  // asking for another pass.
  const int before = asked->load();
  { auto gone = std::move(req_send); }
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(asked->load(), before);
  std::optional<LinkEvent> e;
  EXPECT_EQ(ev_recv.receive_until(Clock::now() + milliseconds(2000), e), Events::Status::Disconnected);
}

}  // namespace
}  // namespace brusk::net_client
