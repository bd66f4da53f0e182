/*
 * Checks how a friend's presence is worked out, grouped and worded, and how friend search filters
 * and sorts. A code's entry in the FriendStates map wins over the entry's own online flag and
 * activity. friend_presence gives a Presence, presence_group gives the sort group derived from it,
 * and presence_text words it.
 */
#include <gtest/gtest.h>

#include "brusk-net-client/presence.h"

namespace brusk::net_client {
namespace {

// Builds a FriendEntry from its fields; wave defaults to 0, and a wave of 0 leaves the "Wave" part
// out of the text.
FriendEntry entry(std::string code, std::string name, bool online, std::string activity, std::uint32_t wave = 0) {
  FriendEntry f;
  f.code = std::move(code);
  f.name = std::move(name);
  f.online = online;
  f.activity = std::move(activity);
  f.wave = wave;
  return f;
}

TEST(Presence, StatesActivitiesAndWords) {
  // State 2 reads the activity: only the exact "run" is a run, "Run" and "" mean the homestead,
  // "city" means Devavazer. States 0, 1 and 3 ignore the activity.
  FriendStates states = {{"A", 2}, {"B", 2}, {"C", 2}, {"D", 2}, {"E", 0}, {"F", 1}, {"G", 3}};
  struct Case {
    FriendEntry f;
    Presence want;
    std::uint8_t group;
    std::string text;
  };
  // Groups: 0 for a run, 1 for other online places, 2 for offline.
  const std::vector<Case> cases = {
      {entry("A", "a", false, "run", 12), {PresenceCode::InRun, 12}, 0, "In a run \xC2\xB7 Wave 12"},
      {entry("A", "a", false, "run", 0), {PresenceCode::InRun, 0}, 0, "In a run"},
      {entry("B", "b", false, "Run"), {PresenceCode::InHomestead, 0}, 1, "In the homestead"},
      {entry("C", "c", false, "city"), {PresenceCode::InDevavazer, 0}, 1, "In Devavazer"},
      {entry("D", "d", false, ""), {PresenceCode::InHomestead, 0}, 1, "In the homestead"},
      {entry("E", "e", true, "run"), {PresenceCode::Offline, 0}, 2, "Offline"},
      {entry("F", "f", false, ""), {PresenceCode::InLauncher, 0}, 1, "In the launcher"},
      {entry("G", "g", false, ""), {PresenceCode::Away, 0}, 1, "Away"},
      // No state: the entry's own flags.
      {entry("X", "x", true, "city"), {PresenceCode::InLauncher, 0}, 1, "In the launcher"},
      {entry("X", "x", true, "run", 3), {PresenceCode::InRun, 3}, 0, "In a run \xC2\xB7 Wave 3"},
      {entry("X", "x", false, "run"), {PresenceCode::Offline, 0}, 2, "Offline"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(friend_presence(states, c.f), c.want) << c.f.code << " " << c.f.activity;
    EXPECT_EQ(presence_group(states, c.f), c.group) << c.f.code;
    EXPECT_EQ(presence_text(friend_presence(states, c.f)), c.text);
  }
}

TEST(Presence, SearchMatchesAndOrders) {
  SocialModel model;
  // With no friend list at all, even an empty query finds nothing.
  EXPECT_TRUE(search_friends(model, "").empty());  // no friend list yet
  model.friend_list = FriendList{};
  auto& friends = model.friend_list->friends;
  friends = {entry("K1", "zed", false, ""), entry("K2", "Bob", true, "run"), entry("K3", "amy", true, ""),
             entry("K4", "bob", true, "run"), entry("QQ77", "Carl", true, ""), entry("K6", "Anna", false, "")};
  auto names = [](const auto& list) {
    std::vector<std::string> out;
    // Each result is a group paired with a pointer into the friend list.
    for (const auto& [group, f] : list) out.push_back(f->name);
    return out;
  };
  // In a run first, then online, then offline; equal names keep list order.
  EXPECT_EQ(names(search_friends(model, "   ")), (std::vector<std::string>{"Bob", "bob", "amy", "Carl", "Anna", "zed"}));
  // The query is trimmed and matched without regard to case, so "  BOB " finds both spellings.
  EXPECT_EQ(names(search_friends(model, "  BOB ")), (std::vector<std::string>{"Bob", "bob"}));
  // A part of the friend code matches too, here "qq7" within "QQ77".
  EXPECT_EQ(names(search_friends(model, "qq7")), (std::vector<std::string>{"Carl"}));  // by code
  EXPECT_TRUE(search_friends(model, "nobody").empty());
}

}  // namespace
}  // namespace brusk::net_client
