#pragma once
// Where a friend is, in which words, and which friends match a search.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "brusk-net-client/social_model.h"

namespace brusk::net_client {

enum class PresenceCode : std::uint32_t { InRun = 0, InDevavazer = 1, InHomestead = 2, InLauncher = 3, Away = 4, Offline = 5 };

struct Presence {
  PresenceCode code = PresenceCode::Offline;
  std::uint32_t wave = 0;  // only for InRun
  bool operator==(const Presence&) const = default;
};

using FriendStates = std::map<std::string, std::uint8_t>;

Presence friend_presence(const FriendStates& states, const FriendEntry& entry);
std::string presence_text(Presence presence);
// 0 in a run, 1 online elsewhere, 2 offline.
std::uint8_t presence_group(const FriendStates& states, const FriendEntry& entry);

// The matching friends with their presence group, in display order; the
// pointers are into the model's friend list and valid until it changes.
std::vector<std::pair<std::uint8_t, const FriendEntry*>> search_friends(const SocialModel& model,
                                                                        std::string_view query);

}  // namespace brusk::net_client
