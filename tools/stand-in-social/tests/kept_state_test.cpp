// The demo player's world kept from one start of the social stand-in to the
// next: the file's records read back byte for byte, a file that does not
// read is moved aside and told, the friends, channels and guild come back as
// the player left them, and the stand-in itself goes on from its file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "tools/stand-in-social/friends.h"
#include "tools/stand-in-social/guild.h"
#include "tools/stand-in-social/kept_state.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::stand_in_social {
namespace {

using namespace protocol;
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Texts as players write them: emoji, the room's bar, a line break, nothing.
KeptState odd_state() {
  KeptState s;
  FriendEntry f;
  f.code = "W8RN4E";
  f.name = "Wren \xF0\x9F\x90\xA6";
  f.online = true;
  f.activity = "menu";
  s.friends = {f};
  s.requests = {TextPair{"K7QD2M", "Kestrel"}};
  s.favourites = {"W8RN4E"};
  s.blocked = {"Brannoc", "", "a b|c"};
  s.channels = {ChannelInfo{ChannelKey::private_channel(21), "Night \xE2\x9A\x94\nwatch", "", true, true, false, {"x"}}};
  s.next_channel = 22;
  s.guild.rules_accepted = true;
  PartyPost post;
  post.post_id = 1000;
  post.poster = "DEMO42";
  post.note = "bring potions \xF0\x9F\x8E\xAF";
  s.guild.posts = {post};
  GroupEvent event;
  event.event_id = 1001;
  event.title = "Gate run";
  s.guild.events = {event};
  s.guild.next_id = 1002;
  s.next_line = 731;
  s.guild.motto = "Hold | the gate.";
  s.guild.blocks = {ProfileBlock{2}, ProfileBlock{0}};
  s.guild.audiences.fill(Choice<3>{2});
  s.guild.appear_offline = true;
  // Room lines are kept as sent, whatever bytes they hold.
  s.world = {{3, 1700000000, "DEMO42", "Rook", "", "good afternoon"},
             {4, 1700000001, "DEMO42", "Rook", "", std::string("\xFF\x00 line\nbreak", 14)}};
  s.lfg = {{5, 1700000002, "DEMO42", "Rook", "Wave 10+", "-"}};
  return s;
}

TEST(KeptState, ReadsBackWhatItWroteByteForByte) {
  const KeptState s = odd_state();
  const std::string text = write_kept_state(s);
  auto back = read_kept_state(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, s);
  EXPECT_EQ(write_kept_state(*back), text);
  // A fresh world reads back too.
  auto empty = read_kept_state(write_kept_state(KeptState{}));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, KeptState{});
}

TEST(KeptState, RefusesWhatItDidNotWriteAndNamesTheLine) {
  const std::string good = write_kept_state(odd_state());
  const std::string header = good.substr(0, good.find('\n') + 1);
  const std::pair<std::string, std::string> cases[] = {
      {"", "it is empty"},
      {"some other file\n", "it is not a kept state of this stand-in"},
      {header + "friends zz\n", "line 2 does not read"},
      {header + "favourites 0a\n", "line 2 does not read"},
      {header + "next-channel 12a\n", "line 2 does not read"},
      {header + "next-channel 99999999999999999999999\n", "line 2 does not read"},
      {header + "guild-rules 2\n", "line 2 does not read"},
      {header + "next-line -1\n", "line 2 does not read"},
      {header + "room world 1 2 aa bb\n", "line 2 does not read"},
      {header + "room chat 1 2 - - - -\n", "line 2 does not read"},
      {header + "something 00\n", "line 2 does not read"},
      // A favourites message where the friends belong.
      {header + "friends " + basics::hex_lower(write_server_message(Favourites{{"W8RN4E"}})) + "\n",
       "line 2 does not read"},
      // Cut off in the middle of the last line, as a full disk leaves it.
      {good.substr(0, good.size() - 5), "is cut short"},
  };
  for (const auto& [text, why] : cases) {
    auto r = read_kept_state(text);
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.error().find(why), std::string::npos) << text << " -> " << r.error();
  }
}

TEST(KeptState, ADamagedFileIsMovedAsideAndTold) {
  basics::testing::TempDir folder("brusk-kept-state");
  const fs::path file = folder.path / "social-state.txt";
  // No file yet: a fresh world, nothing to tell.
  LoadedState none = load_kept_state(file);
  EXPECT_FALSE(none.state);
  EXPECT_FALSE(none.problem);
  EXPECT_TRUE(none.may_save);

  ASSERT_TRUE(save_kept_state(file, odd_state()));
  LoadedState kept = load_kept_state(file);
  ASSERT_TRUE(kept.state) << kept.problem.value_or("");
  EXPECT_EQ(*kept.state, odd_state());

  const std::string damaged = "brusk-stand-in-social kept state 1\nfriends 0\n";
  std::ofstream(file, std::ios::binary) << damaged;
  LoadedState bad = load_kept_state(file);
  EXPECT_FALSE(bad.state);
  ASSERT_TRUE(bad.problem);
  EXPECT_NE(bad.problem->find("line 2 does not read"), std::string::npos) << *bad.problem;
  EXPECT_NE(bad.problem->find("social-state.txt.damaged"), std::string::npos) << *bad.problem;
  EXPECT_TRUE(bad.may_save);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(slurp(folder.path / "social-state.txt.damaged"), damaged);
}

// What the player did in one run, kept and restored in the next: the world
// greets them as they left it.
TEST(KeptWorld, FriendsChannelsAndGuildComeBackAsThePlayerLeftThem) {
  KeptState kept;
  {
    DemoFriends friends("DEMO42", true);
    EXPECT_EQ(friends.answer(FriendAction{1, "W8RN4E"}).size(), 2u);            // Wren's request accepted
    EXPECT_EQ(friends.answer(FriendAction{4, "W8RN4E"}).size(), 1u);            // Wren a favourite
    EXPECT_EQ(friends.answer(FriendAction{5, "H2LM9X"}).size(), 1u);            // Hollis no more
    EXPECT_EQ(friends.answer(FriendAction{3, "C9VE1P"}).size(), 2u);            // Corvane removed
    EXPECT_EQ(friends.answer(BlockPlayer{"Mirelle"}).size(), 3u);
    friends.keep(kept);
    DemoChannels channels(true);
    channels.answer(CreateChannel{"Gate \xF0\x9F\x94\xA5", "x", {"W8RN4E"}});
    channels.keep(kept);
    DemoGuild guild("DEMO42", "Rook", 1700000000);
    guild.answer(GroupRequestMessage{AcceptGroupRules{DemoGuild::kGuildId}}, 1700000000);
    guild.answer(ProfileRequestMessage{SaveProfile{"class:rogue", "gloamwood", "", "Onwards.", {1, 0}, {}, {}}}, 1700000000);
    kept.guild = guild.kept();
  }
  auto back = read_kept_state(write_kept_state(kept));
  ASSERT_TRUE(back) << back.error();

  DemoFriends friends("DEMO42", true);
  friends.restore(*back);
  const auto greeting = friends.greeting(1700000100);
  const auto* list = std::get_if<FriendList>(&greeting.at(0));
  ASSERT_NE(list, nullptr);
  std::vector<std::string> codes;
  for (const auto& f : list->friends) codes.push_back(f.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"B4N8RT", "H2LM9X", "T3AW6Q", "W8RN4E"}));
  EXPECT_TRUE(list->requests.empty());
  bool favourites_seen = false;
  for (const auto& m : greeting)
    if (const auto* f = std::get_if<Favourites>(&m)) {
      favourites_seen = true;
      EXPECT_EQ(f->codes, (std::vector<std::string>{"W8RN4E"}));
    }
  EXPECT_TRUE(favourites_seen);

  DemoChannels channels(true);
  channels.restore(*back);
  EXPECT_TRUE(channels.knows(ChannelKey::private_channel(20)));
  const auto created = channels.answer(CreateChannel{"Another", "y", {}});
  ASSERT_EQ(created.size(), 1u);
  // The next channel is numbered after the kept one.
  EXPECT_TRUE(channels.knows(ChannelKey::private_channel(21)));

  DemoGuild guild("DEMO42", "Rook", 1700000100);
  guild.restore(back->guild);
  const auto own = guild.answer(ProfileRequestMessage{OwnProfile{}}, 1700000100);
  ASSERT_EQ(own.size(), 1u);
  const auto* reply = std::get_if<OwnProfileReply>(&std::get<Profile>(own[0]).news);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->first_text, "class:rogue");
  EXPECT_EQ(reply->fourth_text, "Onwards.");
  EXPECT_EQ(reply->blocks, (std::vector<ProfileBlock>{ProfileBlock{1}, ProfileBlock{0}}));
  const auto detail = guild.answer(GroupRequestMessage{FetchGroup{DemoGuild::kGuildId}}, 1700000100);
  ASSERT_FALSE(detail.empty());
  const auto* d = std::get_if<GroupDetail>(&std::get<Talk>(detail[0]).event);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->rules_accepted);
}

TEST(KeptWorld, ABlockedFriendWritesNoMoreAfterTheRestart) {
  DemoFriends before("DEMO42", true);
  auto whispers = [](const DemoFriends& f) {
    int n = 0;
    for (const auto& m : f.greeting(1700000000)) n += std::holds_alternative<WhisperLine>(m);
    return n;
  };
  EXPECT_EQ(whispers(before), 1);
  before.answer(BlockPlayer{"Hollis"});
  KeptState kept;
  before.keep(kept);
  DemoFriends after("DEMO42", true);
  after.restore(*read_kept_state(write_kept_state(kept)));
  EXPECT_EQ(whispers(after), 0);
}

// The stand-in program: a line written in World is there after a restart,
// before the seeded lines; a file that does not read is moved aside and the
// stand-in starts all the same.
class KeptStandIn : public ::testing::Test {
 protected:
  std::unique_ptr<stand_in::StandInProcess> start(std::vector<std::string> more) {
    std::vector<std::string> args{"--port", "0", "--demo", "--keep-state", file.string()};
    args.insert(args.end(), more.begin(), more.end());
    auto p = std::make_unique<stand_in::StandInProcess>(BRUSK_STAND_IN_SOCIAL, std::move(args));
    p->http_port = p->ws_port;  // the rooms answer plain HTTP on the same port
    return p;
  }
  basics::testing::TempDir folder{"brusk-kept-stand-in"};
  fs::path file = folder.path / "social-state.txt";
};

TEST_F(KeptStandIn, ARoomLineIsThereAfterARestart) {
  const std::string line = "good afternoon \xF0\x9F\x8C\x99";
  {
    auto first = start({});
    ASSERT_TRUE(first->running());
    EXPECT_EQ(first->body_of("POST", "/social/world", "7|" + line), "ok|1");
  }
  auto second = start({"--room-line", "world|B4N8RT|Brannoc|-|Wave 12 cleared!", "--player-name", "Rook"});
  ASSERT_TRUE(second->running());
  const std::string rows = second->body_of("GET", "/social/world?after=0");
  const std::size_t own = rows.find("|DEMO42|Rook|" + line + "\n"), seeded = rows.find("|B4N8RT|Brannoc|");
  ASSERT_NE(own, std::string::npos) << rows;
  ASSERT_NE(seeded, std::string::npos) << rows;
  EXPECT_LT(own, seeded) << rows;
  EXPECT_TRUE(rows.starts_with("row|1|")) << rows;
}

// A room's rows without their ids (a restart numbers them anew), in order.
std::vector<std::string> rows_without_ids(const std::string& body) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t end = body.find('\n', at);
    const std::string row = body.substr(at, end - at);
    at = end == std::string::npos ? body.size() : end + 1;
    const std::size_t after_id = row.find('|', row.find('|') + 1);
    rows.push_back(row.substr(after_id + 1));
  }
  return rows;
}

// Seeded lines keep the times of the first start: the player's line written
// after them stays the newest, in both rooms. A line no longer seeded goes;
// a newly seeded one comes after what was kept.
TEST_F(KeptStandIn, SeededLinesKeepTheirTimesAfterARestart) {
  const std::vector<std::string> seeds{"--room-line", "world|B4N8RT|Brannoc|-|Wave 12 cleared!",
                                       "--room-line", "lfg|C9VE1P|Corvane|Wave 10+|Healer tonight"};
  std::vector<std::string> world, lfg;
  {
    auto first = start(seeds);
    ASSERT_TRUE(first->running());
    EXPECT_TRUE(first->body_of("POST", "/social/world", "7|good afternoon").starts_with("ok|"));
    EXPECT_TRUE(first->body_of("POST", "/social/lfg", "8|-|a run?").starts_with("ok|"));
    world = rows_without_ids(first->body_of("GET", "/social/world?after=0"));
    lfg = rows_without_ids(first->body_of("GET", "/social/lfg?after=0"));
  }
  ASSERT_EQ(world.size(), 2u);
  ASSERT_EQ(lfg.size(), 2u);
  // The seeded line is older than the player's.
  const auto time_of = [](const std::string& row) { return std::stoull(row.substr(0, row.find('|'))); };
  EXPECT_LT(time_of(world[0]), time_of(world[1])) << world[0] << "\n" << world[1];
  EXPECT_LT(time_of(lfg[0]), time_of(lfg[1])) << lfg[0] << "\n" << lfg[1];
  {
    auto second = start(seeds);
    ASSERT_TRUE(second->running());
    EXPECT_EQ(rows_without_ids(second->body_of("GET", "/social/world?after=0")), world);
    EXPECT_EQ(rows_without_ids(second->body_of("GET", "/social/lfg?after=0")), lfg);
  }
  auto third = start({"--room-line", "world|M5TS3K|Mirelle|-|Good evening"});
  ASSERT_TRUE(third->running());
  const auto rows = rows_without_ids(third->body_of("GET", "/social/world?after=0"));
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
  EXPECT_EQ(rows[0], world[1]);
  EXPECT_NE(rows[1].find("|M5TS3K|Mirelle|Good evening"), std::string::npos) << rows[1];
}

TEST_F(KeptStandIn, ADamagedFileIsMovedAsideAndTheStandInStartsFresh) {
  std::ofstream(file, std::ios::binary) << "not a state\n";
  auto p = start({});
  ASSERT_TRUE(p->running());
  EXPECT_EQ(slurp(folder.path / "social-state.txt.damaged"), "not a state\n");
  EXPECT_EQ(p->body_of("POST", "/social/world", "7|hello"), "ok|1");
  // What this run changes is kept in a new file.
  auto state = load_kept_state(file);
  ASSERT_TRUE(state.state) << state.problem.value_or("");
  ASSERT_EQ(state.state->world.size(), 1u);
  EXPECT_EQ(state.state->world[0].text, "hello");
}

}  // namespace
}  // namespace brusk::stand_in_social
