/*
 * Works out a friend's presence from the live state map, falling back to the friend entry's own
 * online flag and activity when the map has no entry for the code, gives its label, and orders
 * search matches by presence group and then name.
 */
#include "brusk-net-client/presence.h"

#include <algorithm>

#include <fmt/format.h>

#include "brusk-protocol/text.h"

namespace brusk::net_client {

Presence friend_presence(const FriendStates& states, const FriendEntry& entry) {
  auto it = states.find(entry.code);
  // A map entry wins over the entry's fields: 1 is the launcher, 3 away, 2 is split by activity,
  // and any other value, 0 included, is offline.
  if (it != states.end()) {
    switch (it->second) {
      case 1: return {PresenceCode::InLauncher, 0};
      case 3: return {PresenceCode::Away, 0};
      case 2:
        if (entry.activity == "run") return {PresenceCode::InRun, entry.wave};
        if (entry.activity == "city") return {PresenceCode::InDevavazer, 0};
        return {PresenceCode::InHomestead, 0};
      default: return {PresenceCode::Offline, 0};
    }
  }
  // Without a map entry only "run" is told apart; any other activity of an online friend, "city"
  // included, reads as in the launcher.
  if (!entry.online) return {PresenceCode::Offline, 0};
  if (entry.activity == "run") return {PresenceCode::InRun, entry.wave};
  return {PresenceCode::InLauncher, 0};
}

std::string presence_text(Presence presence) {
  switch (presence.code) {
    case PresenceCode::InRun:
      // A wave of 0 prints no wave number.
      return presence.wave == 0 ? "In a run" : fmt::format("In a run \xC2\xB7 Wave {}", presence.wave);
    case PresenceCode::InDevavazer: return "In Devavazer";
    case PresenceCode::InHomestead: return "In the homestead";
    case PresenceCode::InLauncher: return "In the launcher";
    case PresenceCode::Away: return "Away";
    case PresenceCode::Offline: return "Offline";
  }
  // Reached only for a code outside the enum's six values.
  return "Offline";
}

std::uint8_t presence_group(const FriendStates& states, const FriendEntry& entry) {
  auto it = states.find(entry.code);
  if (it != states.end()) {
    // Same split as friend_presence, except that every state other than 0 and 2 is group 1.
    if (it->second == 0) return 2;
    if (it->second == 2) return entry.activity == "run" ? 0 : 1;
    return 1;
  }
  if (!entry.online) return 2;
  return entry.activity == "run" ? 0 : 1;
}

std::vector<std::pair<std::uint8_t, const FriendEntry*>> search_friends(const SocialModel& model,
                                                                        std::string_view query) {
  std::vector<std::pair<std::uint8_t, const FriendEntry*>> out;
  if (!model.friend_list) return out;
  // Trimmed and lowercased once; an empty query keeps every friend.
  const std::string q = protocol::unicode_lower(protocol::trim_white_space(query));
  for (const auto& f : model.friend_list->friends) {
    bool match = q.empty() || protocol::unicode_lower(f.name).find(q) != std::string::npos ||
                 protocol::unicode_lower(f.code).find(q) != std::string::npos;
    if (match) out.emplace_back(presence_group(model.presence, f), &f);
  }
  // Group first, so a friend in a run comes before an offline one whatever their names; the sort
  // is stable, so names lower_less holds equal keep their list order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return protocol::lower_less(a.second->name, b.second->name);
  });
  return out;
}

}  // namespace brusk::net_client
